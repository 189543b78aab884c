// The disconnect request of an FF H1 connection, built from "DisconnectRequest.xml". Registered as
// "FieldbusVarnP.H1DisConnectRequest"; ProgIDs resolve without regard to case, so
// "FieldbusVarnP.H1DisconnectRequest" finds it too.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"

// The default interface; its members start at slot 7 in this order.
struct _H1DisConnectRequest : IDispatch {
  static constexpr GUID kIID{0xc5f021db, 0x44d7, 0x423a, {0x81, 0x0c, 0x0d, 0x69, 0x17, 0x9f, 0xfb, 0x9f}};
  using BaseInterface = IDispatch;

  virtual HRESULT put_CommunicationReference(BSTR value) = 0;  // 7
};

inline constexpr CLSID CLSID_H1DisConnectRequest{0x845d5495, 0xf2a6, 0x4398, {0xb7, 0x4d, 0xfc, 0x46, 0x37, 0xee, 0xd1, 0x61}};
