/*
 * Plays keystrokes, clicks and focus changes on a window by sending messages synchronously, so
 * each one is handled before the next goes out. TypeText turns characters into strokes with
 * KeyStrokeFor and hands them to PressKey, which gets the WM_CHAR back from key and shift through
 * CharacterFor; the two mappings must stay inverse for typed text to arrive unchanged. Since a
 * handler may destroy the target, the window is tested again before each follow-up message.
 */
#include "controls/common/InputDriver.h"

#include <cwctype>

#include "controls/common/Constituent.h"
#include "platform/ui/wnd.h"

namespace controls {
namespace {

thread_local short inputDriverShiftState = 0;

// Sets the shift state for one keystroke and puts the previous one back.
class ShiftStateScope {
 public:
  // Putting back the previous state instead of 0 allows nesting: when a handler plays a keystroke
  // of its own, the outer stroke's shift state returns once the inner one ends.
  explicit ShiftStateScope(short shift) : previous_(inputDriverShiftState) { inputDriverShiftState = shift; }
  ~ShiftStateScope() { inputDriverShiftState = previous_; }
  ShiftStateScope(const ShiftStateScope&) = delete;
  ShiftStateScope& operator=(const ShiftStateScope&) = delete;

 private:
  short previous_;
};

LPARAM DriverPointParam(POINT at) {
  // Going through short keeps the sign of points left of or above the client area: x = -1 becomes
  // the low word 0xFFFF, which reads back as -1.
  return MAKELPARAM(static_cast<WORD>(static_cast<short>(at.x)), static_cast<WORD>(static_cast<short>(at.y)));
}

POINT DriverCentreOf(HWND target) {
  RECT client;
  ::GetClientRect(target, &client);
  return POINT{client.Width() / 2, client.Height() / 2};
}

}  // namespace

short CurrentShiftState() { return inputDriverShiftState; }

KeyStroke KeyStrokeFor(wchar_t c) {
  if (c >= L'a' && c <= L'z') return {static_cast<short>(c - L'a' + L'A'), 0};
  if (c >= L'A' && c <= L'Z') return {static_cast<short>(c), kShiftMask};
  if (c >= L'0' && c <= L'9') return {static_cast<short>(c), 0};
  switch (c) {
    case L' ': return {kKeySpace, 0};
    case L'\b': return {kKeyBack, 0};
    case L'\r': return {kKeyReturn, 0};
    case L'-': return {kKeyMinus, 0};
    case L'_': return {kKeyMinus, kShiftMask};
    case L'.': return {kKeyPeriod, 0};
    case L',': return {kKeyComma, 0};
    case L'/': return {kKeySlash, 0};
    default: return {kKeyPacket, 0};
  }
}

wchar_t CharacterFor(short keyCode, short shift) {
  const bool ctrl = (shift & kCtrlMask) != 0;
  const bool upper = (shift & kShiftMask) != 0;
  if (keyCode >= 'A' && keyCode <= 'Z') {
    // Ctrl wins over Shift for letters: key 67 (C) gives 67 - 65 + 1 = 3 with or without Shift.
    if (ctrl) return static_cast<wchar_t>(keyCode - 'A' + 1);
    return upper ? static_cast<wchar_t>(keyCode) : static_cast<wchar_t>(keyCode - 'A' + 'a');
  }
  // Letters have returned by now, so Alt silences only the other keys; Alt+A still makes a
  // character.
  if (ctrl || (shift & kAltMask) != 0) return 0;
  if (keyCode >= '0' && keyCode <= '9' && !upper) return static_cast<wchar_t>(keyCode);
  switch (keyCode) {
    case kKeySpace: return L' ';
    case kKeyBack: return L'\b';
    case kKeyReturn: return L'\r';
    case kKeyEscape: return 27;
    case kKeyMinus: return upper ? L'_' : L'-';
    case kKeyPeriod: return upper ? 0 : L'.';
    case kKeyComma: return upper ? 0 : L',';
    case kKeySlash: return upper ? 0 : L'/';
    default: return 0;
  }
}

void PressKey(HWND target, short keyCode, short shift) {
  ShiftStateScope scope(shift);
  ::SendMessageW(target, WM_KEYDOWN, static_cast<WPARAM>(static_cast<unsigned short>(keyCode)), 0);
  if (const wchar_t c = CharacterFor(keyCode, shift); c != 0 && ::IsWindow(target))
    ::SendMessageW(target, WM_CHAR, static_cast<WPARAM>(c), 0);
  if (::IsWindow(target))
    ::SendMessageW(target, kKeyUpMessage, static_cast<WPARAM>(static_cast<unsigned short>(keyCode)), 0);
}

void TypeText(HWND target, const std::wstring& text) {
  for (wchar_t c : text) {
    if (!::IsWindow(target)) return;
    const KeyStroke stroke = KeyStrokeFor(c);
    // PressKey would send no WM_CHAR for this key, as CharacterFor gives 0 for it.
    if (stroke.keyCode == kKeyPacket) {
      // A character without a key of its own comes as a packet keystroke carrying it.
      ShiftStateScope scope(0);
      ::SendMessageW(target, WM_KEYDOWN, static_cast<WPARAM>(kKeyPacket), 0);
      if (::IsWindow(target)) ::SendMessageW(target, WM_CHAR, static_cast<WPARAM>(c), 0);
      if (::IsWindow(target)) ::SendMessageW(target, kKeyUpMessage, static_cast<WPARAM>(kKeyPacket), 0);
      continue;
    }
    PressKey(target, stroke.keyCode, stroke.shift);
  }
}

void ClickAt(HWND target, POINT at) {
  ::SendMessageW(target, WM_LBUTTONDOWN, 0, DriverPointParam(at));
  if (::IsWindow(target)) ::SendMessageW(target, WM_LBUTTONUP, 0, DriverPointParam(at));
}

void Click(HWND target) { ClickAt(target, DriverCentreOf(target)); }

void DoubleClickAt(HWND target, POINT at) {
  ClickAt(target, at);
  if (::IsWindow(target)) ::SendMessageW(target, kDoubleClickMessage, 0, DriverPointParam(at));
  if (::IsWindow(target)) ::SendMessageW(target, WM_LBUTTONUP, 0, DriverPointParam(at));
}

void DoubleClick(HWND target) { DoubleClickAt(target, DriverCentreOf(target)); }

bool FocusOn(HWND target) {
  if (target == nullptr || !::IsWindow(target) || !::IsWindowEnabled(target)) return false;
  ::SetFocus(target);
  // The focus is read back because a handler run by SetFocus may have moved it on.
  return ::GetFocus() == target;
}

}  // namespace controls
