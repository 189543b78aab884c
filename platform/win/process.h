// The process as the Win32 process functions see it: the pseudo handle of the
// current process, ending it, and the foreground permission handed to another
// process.
//
// TerminateProcess of the current process calls the process-exit handler;
// without one it ends the process at once (no destructors, no exit handlers,
// as the original does). Tests set a handler that records the exit instead,
// so a path that ends the process can run inside a test program; when the
// handler returns, TerminateProcess returns TRUE and the caller goes on.
//
// All functions may be called from any thread.
#pragma once

#include <functional>

#include "platform/win/sync.h"
#include "platform/win/types.h"

// The pseudo handle of the current process ((HANDLE)-1, as on the original).
HANDLE GetCurrentProcess();
// Ends the current process with the exit code. Another process's handle:
// FALSE with ERROR_ACCESS_DENIED (processes are not opened here).
BOOL TerminateProcess(HANDLE process, UINT exitCode);
// Lets the process take the foreground; recorded (see below). Always TRUE.
BOOL AllowSetForegroundWindow(DWORD processId);

namespace platform::win {

using ProcessExitHandler = std::function<void(UINT exitCode)>;
// Replaces the handler that ends the process; null restores the default.
// Returns the previous handler.
ProcessExitHandler SetProcessExitHandler(ProcessExitHandler handler);
// The process id of the last AllowSetForegroundWindow, 0 before any.
DWORD LastForegroundPermission();

}  // namespace platform::win
