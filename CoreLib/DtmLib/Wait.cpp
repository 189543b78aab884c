#include "CoreLib/DtmLib/Wait.h"

#include <algorithm>
#include <atomic>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "platform/win/clock.h"
#include "platform/win/message.h"
#include "platform/win/window.h"

namespace DtmLib {
namespace {

std::atomic<DWORD> g_uiThread{0};

bool IsSignalled(HANDLE handle) { return WaitForSingleObject(handle, 0) == WAIT_OBJECT_0; }

}  // namespace

void SetUiThread(DWORD threadId) { g_uiThread.store(threadId); }

void RecordUiThread() {
  DWORD none = 0;
  g_uiThread.compare_exchange_strong(none, GetCurrentThreadId());
}

DWORD GetUiThread() { return g_uiThread.load(); }

bool IsUiThread() {
  DWORD ui = g_uiThread.load();
  return ui != 0 && ui == GetCurrentThreadId();
}

int WaitWithMessageLoop(HANDLE handle, DWORD timeoutMs) {
  BlockEntryLog trace("DtmLib::WaitWithMessageLoop");
  if (GetUiThread() != 0 && !IsUiThread()) DTM_LOG_ERROR("DtmLib::WaitWithMessageLoop called from Non-UI Thread");

  LARGE_INTEGER frequency;
  LARGE_INTEGER start;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  Sleep(1);
  const DWORD first = WaitForSingleObject(handle, 0);
  if (first == WAIT_FAILED) {
    // A handle that is not a waitable object can never become signalled: an
    // INFINITE wait on it would never end.
    DTM_LOG_ERROR("DtmLib::WaitWithMessageLoop called with an invalid handle");
    return 0;
  }
  if (first == WAIT_OBJECT_0) return 1;

  const LONGLONG ticksPerMs = frequency.QuadPart / 1000 > 0 ? frequency.QuadPart / 1000 : 1;
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      const bool unicode = msg.hwnd == nullptr || IsWindowUnicode(msg.hwnd);
      BOOL got = unicode ? GetMessageW(&msg, nullptr, 0, 0) : GetMessageA(&msg, nullptr, 0, 0);
      if (got > 0) {
        TranslateMessage(&msg);
        if (unicode)
          DispatchMessageW(&msg);
        else
          DispatchMessageA(&msg);
      } else if (got == 0) {
        // WM_QUIT belongs to the thread's own message loop: put it back and
        // end the wait so that the loop sees it.
        PostQuitMessage(static_cast<int>(msg.wParam));
        DTM_LOG_DEBUG("DtmLib::WaitWithMessageLoop ended by WM_QUIT");
        return 0;
      }
      if (IsSignalled(handle)) return 1;
    }
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const LONGLONG elapsedMs = (now.QuadPart - start.QuadPart) / ticksPerMs;
    if (elapsedMs > static_cast<LONGLONG>(timeoutMs)) break;
    // The queue is empty: the handle or the next message ends the wait, or
    // the time-out once it has been exceeded. One wait for both, not polls:
    // the handle ends it at the clock time it is signalled.
    const LONGLONG left = static_cast<LONGLONG>(timeoutMs) - elapsedMs + 1;
    const DWORD wait = static_cast<DWORD>(std::min<LONGLONG>(left, INFINITE - 1));
    if (MsgWaitForMultipleObjects(1, &handle, FALSE, wait, QS_ALLINPUT) == WAIT_OBJECT_0) return 1;
  }
  { BlockEntryLog timedOut("DtmLib::WaitWithMessageLoop Timed out Block"); }
  return 0;
}

}  // namespace DtmLib
