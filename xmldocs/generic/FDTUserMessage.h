// GenericVarnP.FDTUserMessage: the FDT user-message document (the dialog the
// DTM asks the frame to show, and the frame's answer).
#pragma once

#include "platform/com/dispatch.h"

struct _FDTUserMessage : IDispatch {
  static constexpr GUID kIID{0xcb31ae6e, 0xe0f7, 0x4287, {0xa0, 0x36, 0xfb, 0x90, 0x4c, 0x1a, 0xbe, 0xeb}};
  using BaseInterface = IDispatch;

  // Attributes of fdt:FDT/fdt:FDTUserMessage; a get of a missing one answers
  // "" (logged), a let of a missing one changes nothing (logged).
  virtual HRESULT get_ResultMessage(BSTR* value) = 0;     // 7
  virtual HRESULT get_MessageType(BSTR* value) = 0;       // 8
  virtual HRESULT put_MessageType(BSTR value) = 0;        // 9
  virtual HRESULT get_MessageButtons(BSTR* value) = 0;    // 10
  virtual HRESULT put_MessageButtons(BSTR value) = 0;     // 11
  virtual HRESULT get_MessageDefault(BSTR* value) = 0;    // 12
  virtual HRESULT put_MessageDefault(BSTR value) = 0;     // 13
  virtual HRESULT get_Title(BSTR* value) = 0;             // 14
  virtual HRESULT put_Title(BSTR value) = 0;              // 15
  // Appends TextLine{fdt:string = textLine} to the message element.
  virtual HRESULT AddTextLine(BSTR textLine) = 0;         // 16
};

inline constexpr CLSID CLSID_FDTUserMessage{0xb9b4e615, 0x5e2d, 0x4ca7, {0x89, 0x85, 0xbf, 0x18, 0xb9, 0xc2, 0x41, 0x9d}};
