// The FMS read request of one object of the device's object dictionary, built from the template
// "ReadRequest.xml".
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"

// The default interface; its members start at slot 7 in this order.
struct _H1ReadRequest : IDispatch {
  static constexpr GUID kIID{0xe84d2764, 0x16d9, 0x421b, {0x95, 0xc8, 0x03, 0xe3, 0x98, 0xe7, 0xf7, 0x19}};
  using BaseInterface = IDispatch;

  virtual HRESULT ReadRequest(BSTR comRef, LONG index, LONG subIndex) = 0;  // 7
};

inline constexpr CLSID CLSID_H1ReadRequest{0x4ec59a1d, 0x617c, 0x47cb, {0xae, 0xd3, 0x8b, 0x84, 0x4c, 0xbd, 0x60, 0x7d}};
