// The outside method host: a process of its own that runs one method of the
// DTM in a window of its own. The DTM object keeps each host it is told about
// by invoke id and asks it, through this interface, to close its window.
#pragma once

#include "platform/com/dispatch.h"
#include "platform/com/unknown.h"

struct IActiveXHost : IDispatch {
  static constexpr GUID kIID{0x3c0f5a61, 0x9d2e, 0x4b7a, {0x8e, 0x14, 0x52, 0x6b, 0x0d, 0x9a, 0x71, 0xe3}};
  using BaseInterface = IDispatch;

  // Closes the host's method window. flag: reserved, 0. result: VARIANT_TRUE
  // when the window was closed.
  virtual HRESULT CloseActiveXHostWindow(LONG flag, VARIANT_BOOL* result) = 0;  // 7
};
