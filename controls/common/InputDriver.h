// Input drivers: play the user's keystrokes, mouse clicks and focus changes
// on a window, as window messages in the order the window system delivers
// them (used by tests and by the frame stand-in's scripted user).
//
// A keystroke is WM_KEYDOWN (the key code), then WM_CHAR when the key makes
// a character (Ctrl with a letter makes the control character: Ctrl+C is 3),
// then the key's release; the shift state of the keystroke is what
// CurrentShiftState() answers meanwhile. A click is a press and a release of
// the left button; a double click adds the double-click message and a second
// release. Focus moves through SetFocus (WM_KILLFOCUS to the window that had
// it, WM_SETFOCUS to the new one).
//
// Home thread: the target window's; every call is made on that thread.
#pragma once

#include <string>

#include "platform/ui/defs.h"

namespace controls {

// The shift state (kShiftMask, kCtrlMask, kAltMask) of the keystroke being
// played on this thread; 0 between keystrokes.
short CurrentShiftState();

// Key codes of the keys that do not stand for their character.
inline constexpr short kKeyBack = 8;
inline constexpr short kKeyReturn = 13;
inline constexpr short kKeyEscape = 27;
inline constexpr short kKeySpace = 32;
inline constexpr short kKeyEnd = 35;
inline constexpr short kKeyHome = 36;
inline constexpr short kKeyLeft = 37;
inline constexpr short kKeyUp = 38;
inline constexpr short kKeyRight = 39;
inline constexpr short kKeyDown = 40;
inline constexpr short kKeyDelete = 46;
inline constexpr short kKeyComma = 188;
inline constexpr short kKeyMinus = 189;
inline constexpr short kKeyPeriod = 190;
inline constexpr short kKeySlash = 191;
// The key code of a character typed without a key of its own.
inline constexpr short kKeyPacket = 0xE7;

// The key and shift state that type `character` (letters, digits, space and
// the keys above; any other character comes as kKeyPacket).
struct KeyStroke {
  short keyCode = 0;
  short shift = 0;
};
KeyStroke KeyStrokeFor(wchar_t character);
// The character a key makes with a shift state; 0 for none.
wchar_t CharacterFor(short keyCode, short shift);

// One keystroke on the window (down, character when the key makes one, up).
void PressKey(HWND target, short keyCode, short shift = 0);
// Types each character of the text as one keystroke.
void TypeText(HWND target, const std::wstring& text);

// A click at a point of the client area (the centre when none is given).
void ClickAt(HWND target, POINT at);
void Click(HWND target);
void DoubleClickAt(HWND target, POINT at);
void DoubleClick(HWND target);

// Gives the window the keyboard focus; false when it cannot take it
// (no such window, disabled).
bool FocusOn(HWND target);

}  // namespace controls
