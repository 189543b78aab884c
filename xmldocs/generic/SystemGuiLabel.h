// GenericVarnP.SystemGuiLabel: the frame's label for the DTM
// (IDtm2::SetSystemGuiLabel), the attribute "fdt:systemGuiLabel" of
// "fdt:FDT/fdt:SystemGuiLabel", fdt standing for the namespace of the root
// element. GuiLabel traps every failure: it logs it under "SystemGuiLabel"
// and answers empty text.
#pragma once

#include "platform/com/dispatch.h"

struct _SystemGuiLabel : IDispatch {
  static constexpr GUID kIID{0x21441784, 0x338b, 0x45ef, {0x84, 0x90, 0x7b, 0x29, 0x95, 0x44, 0xce, 0x3b}};
  using BaseInterface = IDispatch;

  virtual HRESULT get_GuiLabel(BSTR* value) = 0;  // 7
};

inline constexpr CLSID CLSID_SystemGuiLabel{0x5e24bf4b, 0xd405, 0x4f8f, {0xbd, 0xe9, 0xfa, 0xc8, 0x71, 0xee, 0x6c, 0x6e}};
