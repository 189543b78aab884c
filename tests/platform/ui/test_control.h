// The hosted test control of the window system tests (libUiTestControl):
// a coloured gauge with a caption that draws itself in its own window.
// Persisted stream: 3 bytes red, green, blue, then the caption in UTF-16LE;
// fewer than 3 bytes is a load error. Property bag: "Caption", "Color"
// ("#RRGGBB"). Fires dispid 1 with one BSTR on its event interface.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/unknown.h"

namespace ui_test {

inline constexpr GUID kGaugeClsid{0x6d3c1c70, 0x2f1e, 0x4b7a, {0x9a, 0x51, 0x0e, 0x44, 0x8b, 0x21, 0x3c, 0x01}};
inline constexpr const wchar_t* kGaugeProgId = L"UiTest.Gauge";
inline constexpr GUID kGaugeEvents{0x6d3c1c70, 0x2f1e, 0x4b7a, {0x9a, 0x51, 0x0e, 0x44, 0x8b, 0x21, 0x3c, 0x02}};

struct ITestGauge : IUnknown {
  static constexpr GUID kIID{0x6d3c1c70, 0x2f1e, 0x4b7a, {0x9a, 0x51, 0x0e, 0x44, 0x8b, 0x21, 0x3c, 0x03}};
  using BaseInterface = IUnknown;
  virtual HRESULT Fire(BSTR text) = 0;
  virtual HRESULT GetCaption(BSTR* caption) = 0;
  virtual HRESULT GetExtentSeen(LONG* cx, LONG* cy) = 0;  // the last SetExtent (HIMETRIC)
  virtual HWND GetWindow() = 0;
};

}  // namespace ui_test
