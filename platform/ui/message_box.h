// Message boxes, answered by whoever stands in for the user: the frame sets
// an answerer (its scripted user); without one every box takes its default
// button, and that is logged. An answerer may also say the box failed to
// appear (answer 0): MessageBoxW then returns 0, as the original does when
// it cannot show the box.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/defs.h"

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_ICONSTOP = 0x10;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_DEFBUTTON1 = 0x0;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONMASK = 0xF0;
constexpr UINT MB_DEFMASK = 0xF00;

// Shows the box and returns the pressed button (IDOK, IDYES, ...); 0 when
// the box failed to appear (GetLastError then says why).
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

namespace platform::ui {

struct MessageBoxRequest {
  HWND owner = nullptr;
  std::wstring text;
  std::wstring caption;
  UINT type = MB_OK;
  std::vector<int> buttons;  // the buttons offered, in order (IDOK, IDCANCEL, ...)
  int defaultButton = IDOK;
};

// Returns the button pressed, or 0 for "the box failed to appear". An
// answer the box does not offer is logged and the default taken instead.
using MessageBoxAnswerer = std::function<int(const MessageBoxRequest&)>;

// Sets the answerer for every thread (null: defaults). Returns the previous one.
MessageBoxAnswerer SetMessageBoxAnswerer(MessageBoxAnswerer answerer);

}  // namespace platform::ui
