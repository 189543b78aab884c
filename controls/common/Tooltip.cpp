/*
 * Provides both ends of a tooltip: a window that stores tools, width and times as messages arrive,
 * and the cTooltip wrapper that creates it and sends those messages. Create has to come before
 * AddControl and the time setters, which reach only a living window. The maximum width is also
 * kept in the wrapper and sent again to each new window, whereas times start from the window's
 * defaults.
 */
#include "controls/common/Tooltip.h"

#include <algorithm>
#include <utility>

#include "CoreLib/FieldbusLib/Converters/AnsiCodePage.h"

namespace controls {

int TooltipWindow::DelayTime(WPARAM kind) const {
  if (kind == TTDT_AUTOPOP) return autoPop_;
  if (kind == TTDT_INITIAL) return initial_;
  return 0;
}

LRESULT TooltipWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case TTM_SETMAXTIPWIDTH:
      // Returns the previous width, -1 on the first call.
      return static_cast<LRESULT>(std::exchange(maxWidth_, static_cast<int>(lParam)));
    case TTM_SETDELAYTIME: {
      // The time is the low word of lParam; -1 puts the default back.
      const int time = static_cast<short>(lParam & 0xFFFF) < 0 ? -1 : static_cast<int>(lParam & 0xFFFF);
      // A low word of 0xFFFF restores 5000 here or 500 below; other time kinds change nothing.
      if (wParam == TTDT_AUTOPOP) autoPop_ = time < 0 ? 5000 : time;
      if (wParam == TTDT_INITIAL) initial_ = time < 0 ? 500 : time;
      return 0;
    }
    case TTM_GETDELAYTIME:
      return DelayTime(wParam);
    case TTM_ADDTOOLA: {
      const auto* info = reinterpret_cast<const TOOLINFOA*>(lParam);
      if (info == nullptr || info->cbSize < kToolInfoSize) return FALSE;
      TooltipTool tool;
      tool.flags = info->uFlags;
      tool.owner = info->hwnd;
      tool.id = info->uId;
      tool.rect = info->rect;
      // Converts byte by byte into the tool's own string, so the sender's buffer is needed only
      // during the message. The BYTE cast keeps characters above 0x7F from being sign-extended.
      for (const char* c = info->lpszText; c != nullptr && *c != '\0'; ++c)
        tool.text += FieldbusLib::AnsiToWide(static_cast<BYTE>(*c));
      tools_.push_back(std::move(tool));
      return TRUE;
    }
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}

const TooltipWindow* TooltipWindowOf(HWND hwnd) {
  return dynamic_cast<const TooltipWindow*>(platform::ui::WindowObject(hwnd));
}

cTooltip::~cTooltip() { Destroy(); }

void cTooltip::Create(HWND lngHwndParent) {
  window_ = nullptr;
  // A null parent is accepted, but a handle whose window is gone leaves the wrapper without a
  // tooltip.
  if (lngHwndParent != nullptr && !::IsWindow(lngHwndParent)) return;
  auto* made = new TooltipWindow;
  if (!made->CreateEx(0, kTooltipClass, L"", TTS_ALWAYSTIP | TTS_BALLOON, RECT{}, CWnd::FromHandle(lngHwndParent), 0)) {
    delete made;
    return;
  }
  // From here the window owns its object (deleted when the window goes).
  window_ = made->GetSafeHwnd();
  ::SendMessageW(window_, TTM_SETMAXTIPWIDTH, 0, maxWidth_);
}

void cTooltip::Destroy() {
  if (window_ == nullptr) return;
  // The window may already have been destroyed by other means, so the handle is tested first;
  // clearing it afterwards makes a second call harmless.
  if (::IsWindow(window_)) ::DestroyWindow(window_);
  window_ = nullptr;
}

void cTooltip::SetMaxWidth(std::int32_t& value) {
  maxWidth_ = value;
  if (window_ != nullptr && ::IsWindow(window_)) ::SendMessageW(window_, TTM_SETMAXTIPWIDTH, 0, value);
}

namespace {

std::int32_t TooltipTime(HWND window, WPARAM kind) {
  if (window == nullptr || !::IsWindow(window)) return 0;
  return static_cast<std::int32_t>(::SendMessageW(window, TTM_GETDELAYTIME, kind, 0));
}

void SetTooltipTime(HWND window, WPARAM kind, std::int32_t& value) {
  // Limited and written back even without a window: 40000 becomes 32767. The window reads the low
  // word as signed, so 32768 would count as negative and bring the default back.
  value = std::clamp<std::int32_t>(value, 0, 32767);
  if (window != nullptr && ::IsWindow(window)) ::SendMessageW(window, TTM_SETDELAYTIME, kind, MAKELPARAM(static_cast<WORD>(value), 0));
}

}  // namespace

std::int32_t cTooltip::VisibleTime() const { return TooltipTime(window_, TTDT_AUTOPOP); }
void cTooltip::SetVisibleTime(std::int32_t& value) { SetTooltipTime(window_, TTDT_AUTOPOP, value); }
std::int32_t cTooltip::DelayTime() const { return TooltipTime(window_, TTDT_INITIAL); }
void cTooltip::SetDelayTime(std::int32_t& value) { SetTooltipTime(window_, TTDT_INITIAL, value); }

// Each call appends a tool, also for a window added before. The client rectangle is the one at the
// time of the call.
void cTooltip::AddControl(HWND ohWnd, const std::wstring& strCaption, bool blnCenterTip) {
  if (window_ == nullptr || !::IsWindow(window_)) return;
  std::string ansi;
  ansi.reserve(strCaption.size());
  // One byte per character; a character the code page lacks becomes the default character.
  for (wchar_t c : strCaption)
    ansi.push_back(static_cast<char>(FieldbusLib::WideToAnsi(c).value_or(FieldbusLib::kAnsiDefaultChar)));
  TOOLINFOA info;
  info.cbSize = kToolInfoSize;
  info.uFlags = TTF_IDISHWND | TTF_SUBCLASS | (blnCenterTip ? TTF_CENTERTIP : 0u);
  info.hwnd = ohWnd;
  // With TTF_IDISHWND the tool's identifier is the window handle itself.
  info.uId = reinterpret_cast<UINT_PTR>(ohWnd);
  ::GetClientRect(ohWnd, &info.rect);
  info.hinst = nullptr;
  // Points into the local string, which outlives the message because SendMessageW returns only
  // after it is handled.
  info.lpszText = ansi.c_str();
  ::SendMessageW(window_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
}

}  // namespace controls
