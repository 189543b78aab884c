// The two single-device answers (read and write) share their members; each
// class has its own default interface of the same shape.
#pragma once

#include "platform/com/dispatch.h"

// Declares the three add methods for both interfaces below, so one class template can override
// them in either. IUnknown and IDispatch take vtable slots 0 to 6, which puts these at 7, 8 and 9;
// changing their order or signatures breaks clients built against the interface. Comments inside
// use the block form because a line comment would swallow the continued lines after it.
#define XMLDOCS_SINGLE_DEV_RESPONSE_MEMBERS                                                                  \
  /* Appends DtmItem{fdt:id}/TimeStamp, Quality, fdt:Variant{dataType}/fdt:NumberData{number}. */        \
  virtual HRESULT AddDtmItemInfo(SHORT id, BSTR timeStamp, BSTR qualityBits, BSTR dataType,                 \
                                 BSTR numberData) = 0; /* 7 */                                              \
  /* Appends DtmItem with ItemError/fdt:CommunicationError{communicationError, tag}. */                    \
  virtual HRESULT AddDtmItemInfoWithComError(SHORT id, BSTR timeStamp, BSTR qualityBits,                    \
                                             BSTR communicationError, BSTR tag) = 0; /* 8 */                \
  /* Appends DtmItem with ItemError/ItemErrorDescription{itemErrorDescription}. */                          \
  virtual HRESULT AddDtmItemInfoWithError(SHORT id, BSTR timeStamp, BSTR qualityBits,                       \
                                          BSTR ErrorDescription) = 0; /* 9 */

// GenericVarnP.SingleDevReadResponse
struct _SingleDevReadResponse : IDispatch {
  static constexpr GUID kIID{0xdb5e959a, 0x64e1, 0x4216, {0xad, 0xbf, 0xa5, 0xda, 0x40, 0x95, 0x2a, 0x31}};
  using BaseInterface = IDispatch;
  // Expanded here rather than inherited from a common interface, so IDispatch stays the direct
  // base that BaseInterface names.
  XMLDOCS_SINGLE_DEV_RESPONSE_MEMBERS
};

// GenericVarnP.SingleDevWriteResponse
struct _SingleDevWriteResponse : IDispatch {
  // Its own identifier keeps the write interface distinct in QueryInterface although the members
  // match.
  static constexpr GUID kIID{0x43a72371, 0x36b7, 0x43bf, {0x94, 0xa9, 0xbe, 0x4d, 0x81, 0x6d, 0xfc, 0x28}};
  using BaseInterface = IDispatch;
  XMLDOCS_SINGLE_DEV_RESPONSE_MEMBERS
};

#undef XMLDOCS_SINGLE_DEV_RESPONSE_MEMBERS

inline constexpr CLSID CLSID_SingleDevReadResponse{0x3a6eb6f3, 0x91a5, 0x46fa, {0x95, 0xc0, 0x36, 0x7a, 0xc5, 0x26, 0x6f, 0xa6}};
inline constexpr CLSID CLSID_SingleDevWriteResponse{0xacd26e20, 0x76cd, 0x4b67, {0x82, 0x5b, 0xab, 0x3d, 0x9b, 0x52, 0x0f, 0x3a}};
