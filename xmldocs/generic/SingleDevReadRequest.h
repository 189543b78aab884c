// GenericVarnP.SingleDevReadRequest: the frame's single-device read request.
#pragma once

#include "platform/com/dispatch.h"
#include "platform/com/safearray.h"

struct _SingleDevReadRequest : IDispatch {
  static constexpr GUID kIID{0x79d8b473, 0xb0bb, 0x4908, {0xb0, 0x08, 0x36, 0x57, 0x29, 0x44, 0x43, 0xa0}};
  using BaseInterface = IDispatch;

  // The fdt:id of each child of fdt:FDT/fdt:DtmItemSelectionList, in document
  // order, as a VT_I2 array from 0; a null array (logged) without the list.
  virtual HRESULT GetDtmItemSelectionList(SAFEARRAY** ids) = 0;  // 7
};

inline constexpr CLSID CLSID_SingleDevReadRequest{0xcd4794dd, 0x6bb6, 0x442e, {0x87, 0x98, 0x17, 0x41, 0xb1, 0xd8, 0xfe, 0x9d}};
