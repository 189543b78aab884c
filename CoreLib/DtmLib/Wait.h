// The user-interface thread of the library and the wait that keeps its
// messages flowing.
#pragma once

#include "platform/win/sync.h"
#include "platform/win/types.h"

namespace DtmLib {

// The user-interface thread is the thread on which the library was loaded:
// the thread of the frame that creates the DTM objects. The DTM library
// records it when it is loaded (or, at the latest, when its first object is
// created) with RecordUiThread; SetUiThread replaces the record (tests).
// Until a thread is recorded, no thread counts as the user-interface thread
// and the checks that need one are skipped.
void SetUiThread(DWORD threadId);
// Records the calling thread unless a thread is recorded already.
void RecordUiThread();
DWORD GetUiThread();  // 0 when none is recorded
bool IsUiThread();

// Waits until `handle` is signalled (1) or `timeoutMs` has passed (0),
// dispatching the calling thread's messages meanwhile. The time-out is
// tested only while the queue is empty, and must be exceeded, not just
// reached. A WM_QUIT met during the wait is posted again with its exit code
// and ends the wait with 0, so that the caller's message loop still sees it.
int WaitWithMessageLoop(HANDLE handle, DWORD timeoutMs);

}  // namespace DtmLib
