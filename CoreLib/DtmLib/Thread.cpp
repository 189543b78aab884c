/*
 * Runs a thread object's virtual operations on a Win32 thread and settles who closes the handle
 * and who deletes the object. The starter fills in the object while the thread is still suspended;
 * after the resume, the thread procedure takes it to its end.
 */
#include "CoreLib/DtmLib/Thread.h"

#include <exception>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"

namespace DtmLib {

CThread::~CThread() {
  // Null when the caller took the handle, so it is not closed twice. Closing it does not end the
  // thread, so an auto-delete object may do this on its own thread.
  if (handle_) CloseHandle(handle_);
  handle_ = nullptr;
}

bool CreateNewThread(CThread* thread, HANDLE* threadHandle) {
  BlockEntryLog trace("DtmLib::CreateNewThread");
  if (threadHandle) *threadHandle = nullptr;
  if (!thread) return false;

  DWORD threadId = 0;
  HANDLE handle = CreateThread(nullptr, 0, &_ThreadFunc, thread, CREATE_SUSPENDED, &threadId);
  if (!handle) {
    DTM_LOG_ERROR("DtmLib::CreateNewThread CreateThread failed, error = " << GetLastError());
    return false;
  }
  thread->threadId_ = threadId;
  if (threadHandle) {
    *threadHandle = handle;
  } else {
    thread->handle_ = handle;
  }
  thread->running_ = true;
  // From here on the object may end (and delete itself) at any time.
  if (ResumeThread(handle) == static_cast<DWORD>(-1)) {
    DTM_LOG_ERROR("DtmLib::CreateNewThread ResumeThread failed, error = " << GetLastError());
  }
  return true;
}

DWORD _ThreadFunc(LPVOID parameter) {  // NOLINT
  BlockEntryLog trace("DtmLib::_ThreadFunc");
  auto* thread = static_cast<CThread*>(parameter);
  if (!thread) return 0;
  // If ThreadEntry throws, Run is skipped; ThreadExit has its own try and still follows.
  try {
    thread->ThreadEntry();
    thread->Run();
  } catch (const std::exception& e) {
    DTM_LOG_ERROR("DtmLib::_ThreadFunc exception in the thread's work: " << e.what());
  } catch (...) {
    DTM_LOG_ERROR("DtmLib::_ThreadFunc unknown exception in the thread's work");
  }
  try {
    thread->ThreadExit();
  } catch (const std::exception& e) {
    DTM_LOG_ERROR("DtmLib::_ThreadFunc exception in ThreadExit: " << e.what());
  } catch (...) {
    DTM_LOG_ERROR("DtmLib::_ThreadFunc unknown exception in ThreadExit");
  }
  // Read before OnFinished: once finished, the owner of an object without
  // auto-delete may destroy it.
  const bool autoDelete = thread->IsAutoDelete();
  // Repeats the base ThreadExit's work, since an override may throw or not call the base.
  thread->running_ = false;
  try {
    thread->OnFinished();
  } catch (...) {
    DTM_LOG_ERROR("DtmLib::_ThreadFunc exception in OnFinished");
  }
  if (autoDelete) delete thread;
  return 0;
}

}  // namespace DtmLib
