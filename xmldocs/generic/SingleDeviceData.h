// The single-device data-access documents (item lists of the DTM, the
// frame's read and write requests, the DTM's read and write answers).
// Namespace of the item-list elements: kItemListNamespace.
#pragma once

#include "platform/com/dispatch.h"
#include "platform/com/safearray.h"

inline constexpr const wchar_t* kItemListNamespace = L"x-schema:DTMItemListSchema.xml";

// GenericVarnP.SingleDeviceData: the list of the DTM's items.
struct _SingleDeviceData : IDispatch {
  static constexpr GUID kIID{0x8109a48a, 0xf440, 0x4a6a, {0xa1, 0x79, 0x46, 0xb2, 0xf0, 0x5c, 0xed, 0x1f}};
  using BaseInterface = IDispatch;

  // Appends DtmItemInfo{...}/fdt:SemanticInformation, ItemKind to
  // fdt:FDT/fdt:DtmItemInfoList (nothing when the document has no such list).
  virtual HRESULT AddDtmItemInfo(SHORT id, BSTR name, BSTR dataType, BSTR itemType, BSTR label, SHORT readAccess,
                                 SHORT writeAccess, BSTR applicationDomain, BSTR semanticId,
                                 BSTR itemKind) = 0;  // 7
};

inline constexpr CLSID CLSID_SingleDeviceData{0xcb1223ba, 0x654a, 0x48ff, {0xb8, 0x67, 0xc8, 0x55, 0x70, 0x23, 0x79, 0x32}};
