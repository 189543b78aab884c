// A test double of the frame's communication channel (IFdtCommunication), as
// the frame stand-in behaves: it answers every accepted transaction request
// later, on its own thread, from a posted message - never inside
// TransactionRequest.
//
// Create it on the frame's thread (it owns a hidden window there, through
// which its answers are posted). What "answering" means is the test's: the
// answer function runs on the frame's thread with the request's invoke id and
// text and typically calls TransactionManager::OnTransactionResponse; it may
// instead answer with another invoke id, abort the communication, stop the
// worker, or do nothing.
//
//   auto comm = com::MakeObject<FakeFrameCommunication>();   // on the frame thread
//   comm->SetAnswer([tm](const std::wstring& id, const std::wstring& request) {
//     tm->OnTransactionResponse(com::Bstr(id).get(), com::Bstr(L"<ok/>").get());
//   });
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"
#include "platform/fdt/FdtFrame.h"
#include "platform/win/message.h"
#include "platform/win/sync.h"
#include "platform/win/window.h"
#include "tests/support/DispatchObject.h"

class FakeFrameCommunication : public test_support::DispatchObject<IFdtCommunication> {
 public:
  using Answer = std::function<void(const std::wstring& invokeId, const std::wstring& request)>;

  struct Transaction {
    std::wstring invokeId;
    std::wstring request;
    DWORD threadId = 0;  // the thread TransactionRequest ran on
  };

  // The posted message that carries an answer to the frame's own window.
  static constexpr UINT kAnswerMessage = WM_APP + 0x41;

  FakeFrameCommunication() : state_(std::make_shared<State>()) {
    state_->threadId = GetCurrentThreadId();
    platform::win::WindowCreateInfo info;
    info.parent = HWND_MESSAGE;
    window_ = platform::win::CreateWindowWithHandler(std::static_pointer_cast<WindowHandler>(state_), info);
  }
  ~FakeFrameCommunication() override {
    // The window belongs to the frame's thread; it ends with that thread when
    // the object is released elsewhere. The shared state outlives both.
    if (GetCurrentThreadId() == state_->threadId && IsWindow(window_)) DestroyWindow(window_);
  }

  // What happens to an accepted request (on the frame's thread, later).
  void SetAnswer(Answer answer) {
    std::lock_guard lock(state_->mutex);
    state_->answer = std::move(answer);
  }
  // Refuse requests with VARIANT_FALSE, or fail them with an HRESULT.
  void SetAccept(bool accept) {
    std::lock_guard lock(state_->mutex);
    state_->accept = accept;
  }
  void SetFailure(HRESULT hr) {
    std::lock_guard lock(state_->mutex);
    state_->failure = hr;
  }

  std::vector<Transaction> Transactions() const {
    std::lock_guard lock(state_->mutex);
    return state_->transactions;
  }
  // The most requests that were accepted and not yet answered at one time.
  int MaxOutstanding() const {
    std::lock_guard lock(state_->mutex);
    return state_->maxOutstanding;
  }
  DWORD FrameThreadId() const { return state_->threadId; }

  // IFdtCommunication
  HRESULT ConnectRequest(IFdtCommunicationEvents*, BSTR, BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT TransactionRequest(BSTR invokeId, BSTR request, VARIANT_BOOL* result) override {
    if (result == nullptr) return E_POINTER;
    *result = VARIANT_FALSE;
    Transaction transaction{com::BstrToWString(invokeId), com::BstrToWString(request), GetCurrentThreadId()};
    {
      std::lock_guard lock(state_->mutex);
      state_->transactions.push_back(transaction);
      if (FAILED(state_->failure)) return state_->failure;
      if (!state_->accept) return S_OK;
      state_->pending.push_back(transaction);
      const int outstanding = static_cast<int>(state_->pending.size());
      if (outstanding > state_->maxOutstanding) state_->maxOutstanding = outstanding;
    }
    *result = VARIANT_TRUE;
    PostMessageW(window_, kAnswerMessage, 0, 0);
    return S_OK;
  }
  HRESULT DisconnectRequest(BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT AbortRequest(BSTR) override { return E_NOTIMPL; }
  HRESULT GetSupportedProtocols(BSTR*) override { return E_NOTIMPL; }

 private:
  struct State : WindowHandler {
    LRESULT OnMessage(HWND, UINT message, WPARAM, LPARAM) override {
      if (message != kAnswerMessage) return 0;
      Transaction next;
      Answer answer;
      {
        std::lock_guard lock(mutex);
        if (pending.empty()) return 0;
        next = pending.front();
        pending.pop_front();
        answer = this->answer;
      }
      if (answer) answer(next.invokeId, next.request);
      return 0;
    }

    mutable std::mutex mutex;
    DWORD threadId = 0;
    Answer answer;
    bool accept = true;
    HRESULT failure = S_OK;
    std::vector<Transaction> transactions;
    std::deque<Transaction> pending;
    int maxOutstanding = 0;
  };

  std::shared_ptr<State> state_;
  HWND window_ = nullptr;
};
