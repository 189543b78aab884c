// The frame's answer to an SM identify request: the device's tag and device id, or a communication
// error.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"

// The default interface; its members start at slot 7 in this order.
struct _H1SmIdentifyResponse : IDispatch {
  static constexpr GUID kIID{0x73d44940, 0x604d, 0x4a01, {0xb7, 0xe5, 0xfc, 0x06, 0x1b, 0x1b, 0x33, 0x94}};
  using BaseInterface = IDispatch;

  virtual HRESULT get_CommunicationReference(BSTR* value) = 0;  // 7
  virtual HRESULT get_ResponseEntryTag(BSTR* value) = 0;  // 8
  virtual HRESULT get_DeviceID(BSTR* value) = 0;  // 9
  virtual HRESULT get_IsCommunicationError(VARIANT_BOOL* value) = 0;  // 10
};

inline constexpr CLSID CLSID_H1SmIdentifyResponse{0x5d8f76b5, 0x1feb, 0x4254, {0xaf, 0xed, 0x4b, 0xfe, 0x1e, 0xf3, 0xe8, 0xe9}};
