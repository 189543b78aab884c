// The SM identify request that asks the device at a data-link address for its tag and device id, built
// from "FFH1SmIdentifyRequest.xml".
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"

// The default interface; its members start at slot 7 in this order.
struct _H1SmIdentifyRequest : IDispatch {
  static constexpr GUID kIID{0x85bdfa41, 0x063f, 0x4513, {0xa7, 0x45, 0x77, 0x5f, 0xd2, 0xc0, 0xea, 0x53}};
  using BaseInterface = IDispatch;

  virtual HRESULT SmIdentifyRequest(BSTR comRef, LONG linkId, LONG nodeId, LONG selector) = 0;  // 7
};

inline constexpr CLSID CLSID_H1SmIdentifyRequest{0xcdab782b, 0x699a, 0x4725, {0x9d, 0x94, 0x1b, 0x30, 0xeb, 0x0d, 0x12, 0xa2}};
