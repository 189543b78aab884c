// The tooltip service: `cTooltip` gives a control a balloon tooltip over one
// or more of its windows, through a window of the tooltip class
// "tooltips_class32" and its messages. The tooltip window keeps its tools,
// maximum width and times; TooltipWindowOf lets a caller (a test, a
// picture) read them.
//
// Home thread: the thread of the windows involved.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/wnd.h"

namespace controls {

inline constexpr const wchar_t* kTooltipClass = L"tooltips_class32";

// Styles, messages, tool flags and time kinds of the tooltip window.
inline constexpr DWORD TTS_ALWAYSTIP = 0x01;
inline constexpr DWORD TTS_BALLOON = 0x40;
inline constexpr UINT TTM_SETDELAYTIME = 0x403;
inline constexpr UINT TTM_ADDTOOLA = 0x404;
inline constexpr UINT TTM_GETDELAYTIME = 0x415;
inline constexpr UINT TTM_SETMAXTIPWIDTH = 0x418;
inline constexpr UINT TTF_IDISHWND = 0x01;
inline constexpr UINT TTF_CENTERTIP = 0x02;
inline constexpr UINT TTF_SUBCLASS = 0x10;
inline constexpr WPARAM TTDT_AUTOPOP = 2;
inline constexpr WPARAM TTDT_INITIAL = 3;

// The tool description TTM_ADDTOOLA carries; cbSize is that of the 40-byte
// ANSI record (kToolInfoSize) and the text is in the ANSI code page.
inline constexpr UINT kToolInfoSize = 40;
struct TOOLINFOA {
  UINT cbSize = kToolInfoSize;
  UINT uFlags = 0;
  HWND hwnd = nullptr;
  UINT_PTR uId = 0;
  RECT rect;
  void* hinst = nullptr;
  const char* lpszText = nullptr;
};

// One tool of a tooltip window, its text turned back into wide characters.
struct TooltipTool {
  UINT flags = 0;
  HWND owner = nullptr;
  UINT_PTR id = 0;
  RECT rect;
  std::wstring text;
};

// The window behind a tooltip window handle.
class TooltipWindow : public CWnd {
 public:
  const std::vector<TooltipTool>& Tools() const { return tools_; }
  int MaxTipWidth() const { return maxWidth_; }
  int DelayTime(WPARAM kind) const;  // TTDT_AUTOPOP, TTDT_INITIAL
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override { delete this; }

 private:
  std::vector<TooltipTool> tools_;
  int maxWidth_ = -1;
  int autoPop_ = 5000;
  int initial_ = 500;
};

// The tooltip window of a handle; null for any other window.
const TooltipWindow* TooltipWindowOf(HWND hwnd);

class cTooltip {  // NOLINT(readability-identifier-naming): the service's own name
 public:
  cTooltip() = default;
  // Destroys the window when the owner has not.
  ~cTooltip();
  cTooltip(const cTooltip&) = delete;
  cTooltip& operator=(const cTooltip&) = delete;

  // Pixels at which tip lines wrap; put sends it to the current window.
  std::int32_t MaxWidth() const { return maxWidth_; }
  void SetMaxWidth(std::int32_t& value);
  // Milliseconds a shown tip stays; put limits the value to 0..32767 and
  // writes the limited value back. Get asks the window (0 without one).
  std::int32_t VisibleTime() const;
  void SetVisibleTime(std::int32_t& value);
  // Milliseconds the pointer rests before the tip shows; as VisibleTime.
  std::int32_t DelayTime() const;
  void SetDelayTime(std::int32_t& value);

  // Makes the tooltip window over `lngHwndParent` (handle 0 when that fails)
  // and sends it the maximum width. A window made before is not destroyed.
  void Create(HWND lngHwndParent);
  void Destroy();
  // Adds the window as a tool showing `strCaption` (centred under the
  // pointer when `blnCenterTip`); nothing without a tooltip window.
  void AddControl(HWND ohWnd, const std::wstring& strCaption, bool blnCenterTip = false);

  HWND Window() const { return window_; }

 private:
  HWND window_ = nullptr;
  std::int32_t maxWidth_ = 300;
};

}  // namespace controls
