// GenericVarnP.DeviceType: the protocol identifiers (bus categories) and
// language identifiers a device-type or DTM-information document names.
//
// Both lists are one-dimensional BSTR arrays with lower bound 0 and upper
// bound n for n values: entries 0 to n-1 hold the texts in document order,
// entry n stays a null string. The DTM's array conversion takes upper bound
// minus lower bound entries, so the two agree on exactly n values.
#pragma once

#include "platform/com/dispatch.h"
#include "platform/com/safearray.h"

struct _DeviceType : IDispatch {
  static constexpr GUID kIID{0xb3fa9f8c, 0x4c46, 0x4bec, {0xa7, 0x0e, 0x5c, 0x9d, 0x1f, 0x5c, 0x28, 0x4f}};
  using BaseInterface = IDispatch;

  // "busCategory" of every "fdt:BusCategory" element.
  virtual HRESULT get_BusCategory(SAFEARRAY** result) = 0;  // 7
  // "languageId" of every "fdt:LanguageId" element.
  virtual HRESULT get_Language(SAFEARRAY** result) = 0;  // 8
};

inline constexpr CLSID CLSID_DeviceType{0x709c0087, 0xeaed, 0x4ec3, {0x99, 0x47, 0x42, 0x65, 0x06, 0xac, 0x6d, 0x0c}};
