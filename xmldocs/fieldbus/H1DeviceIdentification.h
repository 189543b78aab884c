// The fieldbus device-type identification document; loaded with schema validation, it reports whether
// a parse ever failed.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"

// The default interface; its members start at slot 7 in this order.
struct _H1DeviceIdentification : IDispatch {
  static constexpr GUID kIID{0x2a533e57, 0xdc85, 0x4552, {0x9d, 0x44, 0x1e, 0x5f, 0xa3, 0xf5, 0x17, 0x84}};
  using BaseInterface = IDispatch;

  virtual HRESULT IsParseError(VARIANT_BOOL* value) = 0;  // 7
};

inline constexpr CLSID CLSID_H1DeviceIdentification{0x7b5e9b15, 0xcc1f, 0x4918, {0x95, 0xe3, 0xda, 0xa1, 0x18, 0x8f, 0xb9, 0x97}};
