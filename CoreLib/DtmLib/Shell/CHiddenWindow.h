// CHiddenWindow: a hidden window (class "CMainWindow", title "DTM Window")
// that receives message 2259 and hands it to its owner's message handler.
// The DTM object posts 2259 to close a user interface by invoke id, so that
// the close runs from its thread's message loop after the call that asked for
// it has returned.
//
// Home thread: the thread that constructs the object; the window belongs to
// it and its messages are handled there. Destroyed on that thread, the object
// destroys its window, and messages still queued for it are not delivered;
// destroyed on another thread, it detaches itself from the window and asks
// the window's thread to close it. Any thread may post to the window.
#pragma once

#include <memory>
#include <string>

#include "CoreLib/DtmLib/DeviceDtm/MessageHandler.h"
#include "platform/win/module.h"
#include "platform/win/types.h"
#include "platform/win/window.h"

// The message of a deferred close (WM_USER + 1235).
inline constexpr UINT kHiddenWindowCloseMessage = 2259;

class CHiddenWindow {
 public:
  // Creates the window on the calling thread (Create with the executable's
  // instance handle).
  CHiddenWindow();
  virtual ~CHiddenWindow();

  CHiddenWindow(const CHiddenWindow&) = delete;
  CHiddenWindow& operator=(const CHiddenWindow&) = delete;

  // Creates the hidden window with this object as its creation parameter and
  // returns it. Every instance gets a window of its own.
  HWND Create(HINSTANCE instance);

  // The window procedure: message 2259 goes to the object stored in the
  // window's GWL_USERDATA; everything else, and a 2259 the object leaves
  // unhandled, to DefWindowProcW.
  static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  // Message 2259 for this window: calls the handler's HandleMessage with
  // wParam and lParam unchanged (when a handler is set) and reports the
  // message handled. Anything else: not handled, 0.
  virtual LRESULT ProcessWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);

  // The receiver of 2259 (not owned); null until the owner sets it.
  void SetMessageHandler(IMessageHandler* handler) { _MessageHandler = handler; }
  IMessageHandler* GetMessageHandler() const { return _MessageHandler; }
  HWND GetHwnd() const { return _Hwnd; }
  // The creating thread.
  DWORD GetThreadId() const { return _ThreadId; }

  // Window class and window styles the window is created with.
  static constexpr UINT kClassStyle = 0x000B;           // CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW
  static constexpr DWORD kOverlappedWindow = 0x00CF0000;  // WS_OVERLAPPEDWINDOW

 private:
  // Routes the window's messages into WindowProc; on WM_CREATE (inside
  // Create, on this thread) it first stores the object in the window's
  // GWL_USERDATA. The window shares it, so it outlives a detached object.
  class Router : public WindowHandler {
   public:
    explicit Router(CHiddenWindow* owner) : _Owner(owner) {}
    LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

   private:
    CHiddenWindow* const _Owner;
  };

  IMessageHandler* _MessageHandler = nullptr;
  HWND _Hwnd = nullptr;
  DWORD _ExStyle = 0;
  DWORD _Style = kOverlappedWindow;
  std::wstring _ClassName = L"CMainWindow";
  std::wstring _WindowName = L"DTM Window";
  DWORD _ThreadId = 0;
};
