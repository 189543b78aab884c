/*
 * Passes a message from a worker to the window's thread through a shared, locked state: SetMessage
 * stores the texts and posts, and the window's handler copies them out and calls ShowUserDialog.
 * The table and cookie must be in place before the post is handled, or the message is dropped. The
 * state holds one message: a second SetMessage before the first post is handled replaces the
 * texts, and both posts then show the later ones.
 */
#include "CoreLib/DtmLib/Shell/CDTMUserMessage.h"

#include "interfaces/GenericDtm.h"
#include "platform/win/message.h"
#include "platform/win/sync.h"

class CDTMUserMessage::Handler : public WindowHandler {
 public:
  explicit Handler(std::shared_ptr<State> state) : _State(std::move(state)) {}
  LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kDtmUserMessage) return ShowStoredMessage(*_State);
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }

 private:
  std::shared_ptr<State> _State;
};

CDTMUserMessage::CDTMUserMessage() : _State(std::make_shared<State>()) {
  platform::win::WindowCreateInfo info;
  info.className = kClassName;
  info.style = 0x00CF0000;  // WS_OVERLAPPEDWINDOW; the window is never shown
  _Hwnd = platform::win::CreateWindowWithHandler(std::make_shared<Handler>(_State), info);
}

CDTMUserMessage::~CDTMUserMessage() {
  if (_Hwnd == nullptr) return;
  if (GetWindowThreadProcessId(_Hwnd, nullptr) == GetCurrentThreadId()) {
    DestroyWindow(_Hwnd);
  } else {
    // DestroyWindow works only on the thread that created the window; the posted WM_CLOSE reaches
    // DefWindowProcW on that thread, which destroys it.
    PostMessageW(_Hwnd, WM_CLOSE, 0, 0);
  }
}

void CDTMUserMessage::SetMessage(com::Bstr icon, com::Bstr buttons, com::Bstr defaultButton, com::Bstr title,
                                 com::Bstr message) {
  {
    std::lock_guard guard(_State->lock);
    _State->icon = std::move(icon);
    _State->buttons = std::move(buttons);
    _State->defaultButton = std::move(defaultButton);
    _State->title = std::move(title);
    _State->message = std::move(message);
  }
  // Comes after the texts are stored, so the handler cannot take this post and find the previous
  // message.
  PostMessageW(_Hwnd, kDtmUserMessage, 0, 0);
}

LRESULT CDTMUserMessage::OnUserMessage(WPARAM, LPARAM) { return ShowStoredMessage(*_State); }

LRESULT CDTMUserMessage::ShowStoredMessage(State& state) {
  com::ComPtr<IGlobalInterfaceTable> table;
  DWORD cookie = 0;
  com::Bstr icon, buttons, defaultButton, title, message;
  {
    std::lock_guard guard(state.lock);
    table = state.globalInterfaceTable;
    cookie = state.genericDtmCookie;
    icon = state.icon;
    buttons = state.buttons;
    defaultButton = state.defaultButton;
    title = state.title;
    message = state.message;
  }
  if (!table) return 0;
  com::ComPtr<IGenericDtm> dtm;
  if (FAILED(table->GetInterfaceFromGlobal(cookie, uuidof<IGenericDtm>(), dtm.OutVoid())) || !dtm) return 0;
  // The dialog runs without the lock: it may pump, and a worker may store
  // its next message meanwhile.
  com::Bstr pressed;
  // The pressed button is discarded here, so the worker gets no answer from the user.
  dtm->ShowUserDialog(icon.get(), buttons.get(), defaultButton.get(), title.get(), message.get(), pressed.Out());
  return 0;
}

void CDTMUserMessage::SetGlobalInterfaceTable(IGlobalInterfaceTable* table) {
  std::lock_guard guard(_State->lock);
  _State->globalInterfaceTable = table;
}

void CDTMUserMessage::SetGenericDtmCookie(DWORD cookie) {
  std::lock_guard guard(_State->lock);
  _State->genericDtmCookie = cookie;
}
