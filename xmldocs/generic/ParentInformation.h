// GenericVarnP.ParentInformation: the parent component's FDT version
// (IFdtCommunicationEvents2::OnConnectResponse2), read from
// "x:FDT/x:ParentVersion/dtmInfo:FDTVersion" with x standing for
// "x-schema:FDTConnectResponseSchema.xml" and dtmInfo for
// "x-schema:DTMInformationSchema.xml".
#pragma once

#include "platform/com/dispatch.h"
#include "xmldocs/generic/XmlDomNode.h"

struct _ParentInformation : IDispatch {
  static constexpr GUID kIID{0x65d581fd, 0x70e9, 0x4c85, {0xb8, 0x5d, 0xf3, 0x3b, 0x7a, 0x8b, 0x6d, 0x8e}};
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

inline constexpr CLSID CLSID_ParentInformation{0xa81abc37, 0x22aa, 0x4d90, {0x8d, 0x4f, 0x63, 0x9f, 0x40, 0xe7, 0x51, 0x8e}};
