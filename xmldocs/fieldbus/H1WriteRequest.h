// The FMS write request of one object, built from the template "WriteRequest.xml"; carries the value
// as raw bytes.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"

// The default interface; its members start at slot 7 in this order.
struct _H1WriteRequest : IDispatch {
  static constexpr GUID kIID{0x451349ff, 0xa733, 0x4e22, {0x85, 0xd1, 0x60, 0xc3, 0x3a, 0x57, 0x20, 0x7f}};
  using BaseInterface = IDispatch;

  virtual HRESULT WriteRequest(BSTR comRef, LONG index, LONG subIndex, SAFEARRAY** data) = 0;  // 7
};

inline constexpr CLSID CLSID_H1WriteRequest{0x172e40a7, 0x9333, 0x4fe0, {0xa0, 0x5d, 0xc2, 0xc9, 0xb2, 0x87, 0x2f, 0x6e}};
