// The window table: windows as handles with handler objects. A window belongs
// to the thread that creates it; its messages are handled on that thread.
// This layer knows hidden and message-only windows; the headless window
// system (platform/ui) builds its windows on it by creating each window with
// a handler of its own (its window object) and finding that object again
// with GetWindowHandler.
#pragma once

#include <memory>
#include <string>

#include "platform/win/message.h"
#include "platform/win/types.h"

// Receives the messages of one window, on the window's thread.
class WindowHandler {
 public:
  virtual ~WindowHandler() = default;
  virtual LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

// The parent of message-only windows.
inline HWND const HWND_MESSAGE = reinterpret_cast<HWND>(std::intptr_t{-3});

constexpr int GWLP_USERDATA = -21;
constexpr int GWL_USERDATA = -21;
constexpr int GWLP_ID = -12;

BOOL DestroyWindow(HWND hwnd);  // only on the window's thread (else ERROR_ACCESS_DENIED)
BOOL IsWindow(HWND hwnd);
BOOL IsWindowUnicode(HWND hwnd);  // every window here is a Unicode window
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);
HWND GetParent(HWND hwnd);
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);  // returns the previous value
// Default handling: WM_CLOSE destroys the window; everything else gives 0.
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

namespace platform::win {

struct WindowCreateInfo {
  std::wstring className;
  std::wstring text;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;  // null, HWND_MESSAGE or a window of the same thread
  UINT_PTR controlId = 0;
};

// Creates a window owned by the calling thread whose messages go to
// `handler`; the handler receives WM_CREATE (lParam 0) before this returns.
// The first form does not own the handler: it must outlive the window (or
// destroy the window first). The second shares ownership until the window
// is destroyed. Returns null (ERROR_INVALID_WINDOW_HANDLE) for a parent that
// does not exist.
HWND CreateWindowWithHandler(WindowHandler* handler, const WindowCreateInfo& info = {});
HWND CreateWindowWithHandler(std::shared_ptr<WindowHandler> handler, const WindowCreateInfo& info = {});

// A hidden message-only window (parent HWND_MESSAGE).
inline HWND CreateMessageWindow(WindowHandler* handler) {
  WindowCreateInfo info;
  info.parent = HWND_MESSAGE;
  return CreateWindowWithHandler(handler, info);
}

// Moves a window under another parent of the same thread (null: no parent).
// False (ERROR_INVALID_WINDOW_HANDLE) when either window does not exist, the
// parent belongs to another thread or is the window itself or one of its
// descendants. The window system's SetParent (platform/ui) uses it and keeps
// its own records in step.
bool SetWindowParent(HWND hwnd, HWND parent);

// The handler of a window; null for a window that does not exist.
WindowHandler* GetWindowHandler(HWND hwnd);
// The creation data of a window (class name, text, styles, parent, id);
// false for a window that does not exist.
bool GetWindowCreateInfo(HWND hwnd, WindowCreateInfo* info);
// Marks a window for painting: its thread receives one WM_PAINT when no
// posted message and no WM_QUIT is waiting. Taking the WM_PAINT out of the
// queue clears the mark. ValidateWindow clears it without a message.
void InvalidateWindow(HWND hwnd);
void ValidateWindow(HWND hwnd);

// Calls the window's handler on the calling thread (no thread check): the
// path of DispatchMessage and same-thread SendMessage. 0 for a window that
// does not exist.
LRESULT CallWindowHandler(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace platform::win
