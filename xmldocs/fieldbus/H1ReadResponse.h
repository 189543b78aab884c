// The frame's answer to an FMS read request: the connection's reference and the value bytes.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"

// The default interface; its members start at slot 7 in this order.
struct _H1ReadResponse : IDispatch {
  static constexpr GUID kIID{0x4293b90c, 0xebeb, 0x491c, {0xb8, 0x33, 0xc1, 0x6d, 0x78, 0x8f, 0x22, 0x63}};
  using BaseInterface = IDispatch;

  virtual HRESULT get_CommunicationReference(BSTR* value) = 0;  // 7
  virtual HRESULT get_CommunicationByteData(SAFEARRAY** value) = 0;  // 8
};

inline constexpr CLSID CLSID_H1ReadResponse{0x6016b768, 0xb294, 0x44f7, {0x96, 0x1a, 0x0f, 0xf6, 0xc1, 0x8c, 0x22, 0x54}};
