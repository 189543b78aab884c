// CDTMUserMessage: a hidden window through which a worker thread has the
// frame show a user message. The worker stores the message's texts and posts
// message 2258; the window, on the user-interface thread that created it,
// takes the DTM object's IGenericDtm out of the Global Interface Table and
// asks it to show the dialog. The upload and download workers own one each.
//
// Home thread: the constructing thread (the frame's user-interface thread);
// the window and message 2258 belong to it. SetMessage may be called from any
// thread. The object may be destroyed on any thread: on its home thread the
// window goes at once, elsewhere the home thread closes it when it next
// pumps (a message posted before that is still shown).
#pragma once

#include <memory>
#include <mutex>

#include "platform/com/bstr.h"
#include "platform/com/git.h"
#include "platform/win/types.h"
#include "platform/win/window.h"

// The message a worker posts to have its stored message shown (WM_USER + 1234).
inline constexpr UINT kDtmUserMessage = 2258;

class CDTMUserMessage {
 public:
  // Creates the hidden window on the calling thread.
  CDTMUserMessage();
  virtual ~CDTMUserMessage();

  CDTMUserMessage(const CDTMUserMessage&) = delete;
  CDTMUserMessage& operator=(const CDTMUserMessage&) = delete;

  // The run-time class name of the window.
  static constexpr const wchar_t* kClassName = L"CDTMUserMessage";

  // Stores the five texts and posts 2258 (wParam 0, lParam 0); returns at once.
  void SetMessage(com::Bstr icon, com::Bstr buttons, com::Bstr defaultButton, com::Bstr title, com::Bstr message);

  // Message 2258: shows the stored message through the DTM object's
  // ShowUserDialog; without a table, or when the table has no such cookie,
  // the message is dropped. Always 0.
  LRESULT OnUserMessage(WPARAM wParam, LPARAM lParam);

  // Set by the owning worker before it starts: the process's table (a
  // reference is taken, the previous one released) and the cookie of the DTM
  // object's IGenericDtm in it.
  void SetGlobalInterfaceTable(IGlobalInterfaceTable* table);
  void SetGenericDtmCookie(DWORD cookie);

  HWND GetHwnd() const { return _Hwnd; }

 private:
  // What the window needs to show a message: shared between the object and
  // its window, so that a window closed after the object was destroyed on
  // another thread still has it.
  struct State {
    std::mutex lock;  // SetMessage (worker) against OnUserMessage (home thread)
    com::Bstr icon;
    com::Bstr buttons;
    com::Bstr defaultButton;
    com::Bstr title;
    com::Bstr message;
    com::ComPtr<IGlobalInterfaceTable> globalInterfaceTable;
    DWORD genericDtmCookie = 0;
  };
  class Handler;
  static LRESULT ShowStoredMessage(State& state);

  std::shared_ptr<State> _State;
  HWND _Hwnd = nullptr;
};
