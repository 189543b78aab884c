// The connect request of an FF H1 connection, built from the template "ConnectRequest.xml".
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"

// The default interface; its members start at slot 7 in this order.
struct _H1ConnectRequest : IDispatch {
  static constexpr GUID kIID{0x44a06cc2, 0xde90, 0x4143, {0x97, 0x6f, 0xe4, 0x41, 0xb2, 0xfd, 0x4d, 0x7f}};
  using BaseInterface = IDispatch;

  virtual HRESULT put_api(SHORT value) = 0;  // 7
  virtual HRESULT put_BusAddress(SHORT value) = 0;  // 8
};

inline constexpr CLSID CLSID_H1ConnectRequest{0xfac84a28, 0x1210, 0x4976, {0xbb, 0x96, 0xbf, 0x5a, 0x86, 0x10, 0xda, 0x7e}};
