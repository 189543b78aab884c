// The outside method host: a process of its own that runs one method of the
// DTM in a window of its own. The DTM's method container starts it (ProgID
// "DTM.ActiveXHost") and registers it with the DTM object, which keeps each
// host by invoke id, probes it for its process and asks it to close its window.
// Dual; its own methods start at slot 7 in declaration order.
#pragma once

#include "platform/com/dispatch.h"
#include "platform/com/unknown.h"
#include "platform/fdt/Dtm.h"

struct IActiveXHost : IDispatch {
  static constexpr GUID kIID{0x3c0f5a61, 0x9d2e, 0x4b7a, {0x8e, 0x14, 0x52, 0x6b, 0x0d, 0x9a, 0x71, 0xe3}};
  using BaseInterface = IDispatch;

  // Takes the method: its invoke id, its FDT function-call document, the host
  // window's settings (INI text, section "DtmHostGui") and the DTM's IDtm.
  // A failure means the host will not show the method.
  virtual HRESULT Init(BSTR invokeId, BSTR functionCallXml, BSTR hostSettings, IDtm* dtm,
                       VARIANT_BOOL* result) = 0;  // 7
  // Closes the host's method window. flag: 0 asks, non-zero forces. result:
  // VARIANT_TRUE when the window was closed.
  virtual HRESULT CloseActiveXHostWindow(LONG flag, VARIANT_BOOL* result) = 0;  // 8
  // Brings the host's window to the front.
  virtual HRESULT Activate() = 0;  // 9
  // The host's process id; fails once the host's process has ended.
  virtual HRESULT GetProcessId(LONG* processId) = 0;  // 10
};
