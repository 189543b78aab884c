#include "CoreLib/DtmLib/Callback.h"

#include <algorithm>

#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Wait.h"
#include "platform/com/unknown.h"
#include "platform/win/clock.h"
#include "platform/win/message.h"
#include "platform/win/window.h"

namespace DtmLib {

namespace {

bool IsSignalled(HANDLE event) { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

bool IsAbortMessage(const MSG& msg) {
  return msg.message == kSyncWaitAbortMessage && msg.wParam == kSyncWaitAbortWParam &&
         msg.lParam == kSyncWaitAbortLParam;
}

// Puts a message taken out of the queue back: to its window, or as a thread
// message of the calling thread.
void Repost(const MSG& msg) {
  if (msg.hwnd) {
    PostMessageW(msg.hwnd, msg.message, msg.wParam, msg.lParam);
  } else {
    PostThreadMessageW(GetCurrentThreadId(), msg.message, msg.wParam, msg.lParam);
  }
}

}  // namespace

Callback::~Callback() = default;

// ---------------------------------------------------------------------------

SyncCallback::SyncCallback() : Callback(false), event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  if (!event_) throw com::ComError(E_OUTOFMEMORY, L"SyncCallback: the completion event cannot be created");
}

SyncCallback::~SyncCallback() = default;

SyncWaitOperation SyncCallback::Wait() {
  SyncWaitOperation result = WaitWithMessageLoop(event_.get(), timeoutMs_);
  if (result == SyncWaitOperation::Aborted) {
    state_ = kCancelled;
    status_ = Status::kGeneralFailure;
  }
  return result;
}

void SyncCallback::Cancel() {
  state_ = kCancelled;
  SetEvent(event_.get());
  ClearResults();
}

void SyncCallback::ReadCall() {
  state_ = kCompleted;
  SetEvent(event_.get());
}

void SyncCallback::WriteCall() {
  state_ = kCompleted;
  SetEvent(event_.get());
}

SyncWaitOperation SyncCallback::WaitWithMessageLoop(HANDLE event, DWORD timeoutMs) {
  if (GetUiThread() != 0 && !IsUiThread()) {
    DTM_LOG_ERROR("SynCallback::WaitMessageLoop called from Non-UI Thread");
  }

  LARGE_INTEGER frequency{};
  LARGE_INTEGER start{};
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  const LONGLONG ticksPerMs = frequency.QuadPart / 1000 > 0 ? frequency.QuadPart / 1000 : 1;
  Sleep(1);
  if (IsSignalled(event)) return SyncWaitOperation::Signalled;

  for (;;) {
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (IsAbortMessage(msg)) return SyncWaitOperation::Aborted;

      MSG taken{};
      const BOOL got = IsWindowUnicode(msg.hwnd) || !msg.hwnd ? PeekMessageW(&taken, nullptr, 0, 0, PM_REMOVE)
                                                             : PeekMessageA(&taken, nullptr, 0, 0, PM_REMOVE);
      if (!got) continue;
      // Another thread may have posted in between, so the message taken is
      // not necessarily the one looked at: the abort message must stay.
      if (IsAbortMessage(taken)) {
        Repost(taken);
        return SyncWaitOperation::Aborted;
      }
      if (taken.message == WM_QUIT) {
        // Swallowing it would keep the application's message loop from ever
        // ending; post it again and give up the wait (nothing is dispatched
        // any more once the application quits).
        DTM_LOG_WARN("SynCallback::WaitMessageLoop WM_QUIT received while waiting, wait abandoned");
        PostQuitMessage(static_cast<int>(taken.wParam));
        return SyncWaitOperation::Aborted;
      }
      TranslateMessage(&taken);
      if (IsWindowUnicode(taken.hwnd) || !taken.hwnd) {
        DispatchMessageW(&taken);
      } else {
        DispatchMessageA(&taken);
      }
      if (IsSignalled(event)) return SyncWaitOperation::Signalled;
    }

    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    const LONGLONG elapsedMs = (now.QuadPart - start.QuadPart) / ticksPerMs;
    if (elapsedMs > static_cast<LONGLONG>(timeoutMs)) return SyncWaitOperation::TimedOut;

    // The queue is empty: the event or the next message (the abort message
    // among them) ends the wait, or the time-out once it has been exceeded.
    // One wait for both, not polls: the event ends it at the clock time it is
    // set.
    const LONGLONG left = static_cast<LONGLONG>(timeoutMs) - elapsedMs + 1;
    const DWORD wait = static_cast<DWORD>(std::min<LONGLONG>(left, INFINITE - 1));
    if (MsgWaitForMultipleObjects(1, &event, FALSE, wait, QS_ALLINPUT) == WAIT_OBJECT_0)
      return SyncWaitOperation::Signalled;
  }
}

// ---------------------------------------------------------------------------

void AsyncCallback::Cancel() {
  state_ = kCancelled;
  ClearResults();
}

void AsyncCallback::ReadCall() {
  if (target_) {
    target_->ReadCallbackFunc(readResults_, context_, status_);
  } else {
    DTM_LOG_ERROR("AsyncCallback::ReadCall no callback target, read completion of " << Narrow(context_)
                                                                                     << " dropped");
  }
  ClearResults();
}

void AsyncCallback::WriteCall() {
  if (target_) {
    target_->WriteCallbackFunc(writeResults_, context_, status_);
  } else {
    DTM_LOG_ERROR("AsyncCallback::WriteCall no callback target, write completion of " << Narrow(context_)
                                                                                      << " dropped");
  }
  ClearResults();
}

}  // namespace DtmLib
