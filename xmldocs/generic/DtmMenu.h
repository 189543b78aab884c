// GenericVarnP.DtmMenu: the DTM's function list (which functions may be printed).
#pragma once

#include "platform/com/dispatch.h"

struct _DtmMenu : IDispatch {
  static constexpr GUID kIID{0x1953aa56, 0x5b70, 0x4756, {0xb4, 0xcb, 0x8e, 0xa0, 0x7b, 0x9a, 0x13, 0x62}};
  using BaseInterface = IDispatch;

  // The "printable" flag of the first x:Function whose "functionId" is
  // functionID (compared as text); false (logged) when none or on a failure.
  virtual HRESULT IsPrintIsEnabled(BSTR functionID, VARIANT_BOOL* enabled) = 0;  // 7
};

inline constexpr CLSID CLSID_DtmMenu{0x3c0b50c7, 0x3ceb, 0x40f0, {0xb5, 0x7b, 0xf0, 0xc6, 0x38, 0x77, 0x7b, 0xf4}};
