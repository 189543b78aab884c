// GenericVarnP.FrameInformation: the frame's FDT version (IDtm2::Environment2),
// read from "x:FDT/x:FrameVersion/fdtvers:FDTVersion" with x standing for
// "x-schema:DTMEnvironmentSchema.xml" and fdtvers for
// "x-schema:DTMInformationSchema.xml". Unlike the other documents, Parse
// fails with the parser's error code when the text is not well-formed.
#pragma once

#include "platform/com/dispatch.h"
#include "xmldocs/generic/XmlDomNode.h"

struct _FrameInformation : IDispatch {
  static constexpr GUID kIID{0x05ec2935, 0xe27f, 0x4f8c, {0xba, 0x4b, 0x26, 0x9d, 0x00, 0x3a, 0x37, 0xcc}};
  using BaseInterface = IDispatch;

  // "major", "minor", "release" and "build" of the version element as 16-bit
  // integers; 0 without the element, and 0 (logged) on any failure.
  virtual HRESULT get_MajorVersion(SHORT* value) = 0;    // 7
  virtual HRESULT get_MinorVersion(SHORT* value) = 0;    // 8
  virtual HRESULT get_ReleaseVersion(SHORT* value) = 0;  // 9
  virtual HRESULT get_BuildVersion(SHORT* value) = 0;    // 10
  // The version element, or null when there is none.
  virtual HRESULT GetFdtVersionNode(IXMLDOMNode** node) = 0;  // 11
};

inline constexpr CLSID CLSID_FrameInformation{0x1910904b, 0x44ec, 0x45eb, {0xac, 0x3d, 0xff, 0x53, 0x3b, 0xb6, 0x1a, 0x9c}};
