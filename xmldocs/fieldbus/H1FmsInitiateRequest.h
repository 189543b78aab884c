// The FMS initiate request that opens the FMS connection to the device's VFD, built from
// "FmsInitiateRequest.xml".
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"

// The default interface; its members start at slot 7 in this order.
struct _H1FmsInitiateRequest : IDispatch {
  static constexpr GUID kIID{0xdd84706e, 0x22b8, 0x431d, {0x9b, 0xf0, 0x64, 0xbd, 0x2c, 0x47, 0x55, 0x1d}};
  using BaseInterface = IDispatch;

  virtual HRESULT FmsInitiateRequest(BSTR connectOption, BSTR comRef, BSTR tag) = 0;  // 7
  virtual HRESULT DataLinkAddress(LONG linkId, LONG nodeId, LONG selector) = 0;  // 8
  virtual HRESULT vfdTag(BSTR vfdTag) = 0;  // 9
};

inline constexpr CLSID CLSID_H1FmsInitiateRequest{0xc8e8169e, 0x0007, 0x4428, {0x8b, 0x31, 0x93, 0x87, 0x84, 0x7e, 0x64, 0xed}};
