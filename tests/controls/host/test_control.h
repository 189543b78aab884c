// The control class of the host tests (libControlsHostTestControl): a status
// label on the user-control base. It paints its caption in its font on its
// back colour, with the status icon of its status number as a constituent
// at its left edge. Persisted properties, in this order:
//   Caption     text     default "Label1"
//   BackColor   32-bit   default 0x8000000F
//   Status      32-bit   default 0 (no icon; 101-106 the library's icons)
//   Font        font     always stored; default the container's font
// Late-bound members (by name, letter case ignored): Caption, Status (get
// and put; a put notifies the container under the member's name).
// Events (kHostTestEvents): 1 Click(), 2 KeyPress(KeyAscii by reference).
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"

namespace host_test {

inline constexpr GUID kHostTestLabelClsid{0x3f0e21a4, 0x5b7c, 0x4d2e, {0x91, 0x0a, 0x6c, 0x55, 0xe2, 0x17, 0x40, 0x01}};
inline constexpr const wchar_t* kHostTestLabelProgId = L"ControlsHostTest.HostTestLabel";
inline constexpr GUID kHostTestEvents{0x3f0e21a4, 0x5b7c, 0x4d2e, {0x91, 0x0a, 0x6c, 0x55, 0xe2, 0x17, 0x40, 0x02}};
inline constexpr DISPID kDispidCaption = 1;
inline constexpr DISPID kDispidStatus = 2;

struct IHostTestLabel : IDispatch {
  static constexpr GUID kIID{0x3f0e21a4, 0x5b7c, 0x4d2e, {0x91, 0x0a, 0x6c, 0x55, 0xe2, 0x17, 0x40, 0x03}};
  using BaseInterface = IDispatch;
  virtual HRESULT get_Caption(BSTR* caption) = 0;
  virtual HRESULT put_Caption(BSTR caption) = 0;
  virtual HRESULT get_Status(LONG* status) = 0;
  // 101-106 show the icon; 0 none; anything else fails with E_INVALIDARG.
  virtual HRESULT put_Status(LONG status) = 0;
  // Raises Click, then KeyPress(keyAscii) and returns the key after the sinks.
  virtual HRESULT RaiseKey(SHORT keyAscii, SHORT* afterSinks) = 0;
  // Adds a constituent push button (run time) of that name; removes one.
  virtual HRESULT AddBadge(BSTR name) = 0;
  virtual HRESULT RemoveBadge(BSTR name) = 0;
  // The extender properties of a constituent ("StatusIcon", or a badge).
  virtual HRESULT GetExtender(BSTR name, VARIANT_BOOL* visible, LONG* widthTwips) = 0;
  virtual HRESULT SetExtender(BSTR name, VARIANT_BOOL visible, LONG widthTwips) = 0;
  // Counts of the site routines Resize, EnterFocus, ExitFocus and
  // InitProperties run so far; the face name of the font in use.
  virtual HRESULT GetCounts(LONG* resize, LONG* enterFocus, LONG* exitFocus, LONG* initProperties) = 0;
  virtual HRESULT GetFontName(BSTR* face) = 0;
  virtual HWND GetWindow() = 0;
};

// Exported by the library: how many test controls ran Terminate, and how
// many are alive.
using HostTestCounter = LONG (*)();
inline constexpr const char* kTerminatedCountExport = "HostTestTerminatedCount";
inline constexpr const char* kAliveCountExport = "HostTestAliveCount";

}  // namespace host_test
