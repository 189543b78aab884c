// The frame's answer to an FMS initiate request: the communication reference that every later request
// repeats.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"

// The default interface; its members start at slot 7 in this order.
struct _H1FmsInitiateResponse : IDispatch {
  static constexpr GUID kIID{0xd34488ea, 0x590f, 0x4989, {0xa3, 0xdb, 0xd4, 0x1b, 0x48, 0x13, 0x00, 0x72}};
  using BaseInterface = IDispatch;

  virtual HRESULT get_CommunicationReference(BSTR* value) = 0;  // 7
  virtual HRESULT get_VersionOd(SHORT* value) = 0;  // 8
  virtual HRESULT get_ProfileNumberCalled(SHORT* value) = 0;  // 9
};

inline constexpr CLSID CLSID_H1FmsInitiateResponse{0xdc6f790a, 0xadbc, 0x4bd7, {0x8b, 0x8b, 0x60, 0x9a, 0x6f, 0x1b, 0xe5, 0xaf}};
