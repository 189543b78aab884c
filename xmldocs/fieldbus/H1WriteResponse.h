// The frame's answer to an FMS write request: a standard response or a service error with its error
// class, code and description.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"

// The default interface; its members start at slot 7 in this order.
struct _H1WriteResponse : IDispatch {
  static constexpr GUID kIID{0xc171760a, 0xdc74, 0x496d, {0x9c, 0x60, 0x41, 0x47, 0x57, 0xba, 0xb2, 0x9a}};
  using BaseInterface = IDispatch;

  virtual HRESULT get_CommunicationReference(BSTR* value) = 0;  // 7
  virtual HRESULT get_ResponseType(BSTR* value) = 0;  // 8
  virtual HRESULT get_ErrorClass(BSTR* value) = 0;  // 9
  virtual HRESULT get_ErrorCode(BSTR* value) = 0;  // 10
  virtual HRESULT get_ErrorDesc(BSTR* value) = 0;  // 11
};

inline constexpr CLSID CLSID_H1WriteResponse{0xb1083bee, 0x8714, 0x4e1f, {0x8d, 0x89, 0x1a, 0xc4, 0xa9, 0xd2, 0x2b, 0x3e}};
