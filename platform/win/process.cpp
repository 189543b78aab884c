/*
 * Ends the current process or passes the exit code to a replaceable handler, whose slot one mutex
 * guards, and keeps the last foreground permission in a separate atomic.
 */
#include "platform/win/process.h"

#include <unistd.h>

#include <atomic>
#include <mutex>
#include <utility>

#include "platform/log.h"

namespace {

std::mutex g_processExitMutex;
// Built on first use, so static initializers elsewhere can already set a handler.
platform::win::ProcessExitHandler& ProcessExitHandlerSlot() {
  static platform::win::ProcessExitHandler handler;
  return handler;
}
std::atomic<DWORD> g_foregroundPermission{0};

}  // namespace

HANDLE GetCurrentProcess() { return INVALID_HANDLE_VALUE; }

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
  if (process != GetCurrentProcess()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  platform::win::ProcessExitHandler handler;
  {
    std::lock_guard lock(g_processExitMutex);
    // Copied so that the handler runs with the mutex released: one that calls
    // SetProcessExitHandler would otherwise lock it twice.
    handler = ProcessExitHandlerSlot();
  }
  PLATFORM_LOG_INFO("TerminateProcess: exit code " << exitCode);
  if (!handler) ::_exit(static_cast<int>(exitCode));
  handler(exitCode);
  return TRUE;
}

BOOL AllowSetForegroundWindow(DWORD processId) {
  g_foregroundPermission = processId;
  return TRUE;
}

namespace platform::win {

ProcessExitHandler SetProcessExitHandler(ProcessExitHandler handler) {
  std::lock_guard lock(g_processExitMutex);
  return std::exchange(ProcessExitHandlerSlot(), std::move(handler));
}

DWORD LastForegroundPermission() { return g_foregroundPermission; }

}  // namespace platform::win
