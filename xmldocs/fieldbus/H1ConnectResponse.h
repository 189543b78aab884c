// The frame's connect response: the communication reference of the new connection or a communication
// error.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"

// The default interface; its members start at slot 7 in this order.
struct _H1ConnectResponse : IDispatch {
  static constexpr GUID kIID{0xbab6a531, 0xe809, 0x4b56, {0xaf, 0x64, 0x7c, 0x10, 0xe3, 0x28, 0xc0, 0xec}};
  using BaseInterface = IDispatch;

  virtual HRESULT get_CommunicationReference(BSTR* value) = 0;  // 7
  virtual HRESULT get_IsCommunicationError(VARIANT_BOOL* value) = 0;  // 8
};

inline constexpr CLSID CLSID_H1ConnectResponse{0xa8e39fca, 0x1a0c, 0x4c9c, {0xa4, 0x5e, 0x6f, 0xfd, 0x54, 0x38, 0xc4, 0x2e}};
