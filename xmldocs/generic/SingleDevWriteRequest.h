// GenericVarnP.SingleDevWriteRequest: the frame's single-device write request.
#pragma once

#include "platform/com/dispatch.h"

struct _SingleDevWriteRequest : IDispatch {
  static constexpr GUID kIID{0x06971784, 0x2cc0, 0x4b6b, {0xb0, 0x0b, 0xb8, 0x7a, 0x58, 0x79, 0xb3, 0x07}};
  using BaseInterface = IDispatch;

  // Reads the ids and values of fdt:FDT/fdt:DtmItemList's items (Parse calls it).
  virtual HRESULT ParseRequestData() = 0;                          // 7
  virtual HRESULT GetItemListSize(SHORT* count) = 0;               // 8
  // The id / value of the item at *index (0 to count - 1).
  virtual HRESULT GetItemID(SHORT* index, SHORT* id) = 0;          // 9
  virtual HRESULT GetItemValue(SHORT* index, VARIANT* value) = 0;  // 10
};

inline constexpr CLSID CLSID_SingleDevWriteRequest{0x2bb1edb0, 0xfbe8, 0x42b0, {0xbb, 0xfa, 0x74, 0xff, 0x18, 0x8d, 0xc5, 0x57}};
