// GenericVarnP.DTMFunctionCall: the FDT function-call document (which
// function a user interface or method was opened for).
#pragma once

#include "platform/com/dispatch.h"

struct _DTMFunctionCall : IDispatch {
  static constexpr GUID kIID{0xccde23ea, 0x174b, 0x40ba, {0x9b, 0xaf, 0x04, 0x1c, 0x26, 0x2d, 0xa0, 0x0b}};
  using BaseInterface = IDispatch;

  // The function identifier: attribute "func:functionId" of fdt:FDT/fdt:FDTFunctionCall.
  virtual HRESULT get_functionID(SHORT* value) = 0;  // 7
  virtual HRESULT put_functionID(SHORT value) = 0;   // 8
};

inline constexpr CLSID CLSID_DTMFunctionCall{0xab74277d, 0x5902, 0x40af, {0xbf, 0x9c, 0x7e, 0xf7, 0xb2, 0xde, 0x0c, 0xd2}};
