#include "CoreLib/DtmLib/Shell/CHiddenWindow.h"

#include "platform/win/sync.h"

CHiddenWindow::CHiddenWindow() { Create(GetModuleHandleW(nullptr)); }

CHiddenWindow::~CHiddenWindow() {
  if (_Hwnd == nullptr) return;
  // From now on a 2259 finds no object and goes to DefWindowProcW.
  SetWindowLongPtrW(_Hwnd, GWL_USERDATA, 0);
  // Only the creating thread may destroy the window; from elsewhere the
  // window's own thread closes it (WM_CLOSE destroys it there).
  if (GetWindowThreadProcessId(_Hwnd, nullptr) == GetCurrentThreadId()) {
    DestroyWindow(_Hwnd);
  } else {
    PostMessageW(_Hwnd, WM_CLOSE, 0, 0);
  }
  _Hwnd = nullptr;
}

HWND CHiddenWindow::Create(HINSTANCE /*instance*/) {
  // The window table has no class registry: every window is created with its
  // class name, so a second instance simply gets a second window.
  platform::win::WindowCreateInfo info;
  info.className = _ClassName;
  info.text = _WindowName;
  info.style = _Style;
  info.exStyle = _ExStyle;
  _ThreadId = GetCurrentThreadId();
  _Hwnd = platform::win::CreateWindowWithHandler(std::make_shared<Router>(this), info);
  // Windows of this layer are never shown: the window stays hidden.
  return _Hwnd;
}

LRESULT CHiddenWindow::Router::OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) SetWindowLongPtrW(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(_Owner));
  return CHiddenWindow::WindowProc(hwnd, message, wParam, lParam);
}

LRESULT CHiddenWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kHiddenWindowCloseMessage) {
    auto* self = reinterpret_cast<CHiddenWindow*>(GetWindowLongPtrW(hwnd, GWL_USERDATA));
    if (self != nullptr) {
      BOOL handled = FALSE;
      LRESULT result = self->ProcessWindowMessage(hwnd, message, wParam, lParam, handled);
      if (handled) return result;
    }
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CHiddenWindow::ProcessWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                            BOOL& handled) {
  handled = FALSE;
  if (hwnd != _Hwnd || message != kHiddenWindowCloseMessage) return 0;
  if (_MessageHandler != nullptr) _MessageHandler->HandleMessage(wParam, lParam);
  handled = TRUE;
  return 0;
}
