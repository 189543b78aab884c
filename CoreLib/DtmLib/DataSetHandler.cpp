/*
 * Tracks who holds the lock on the FDT data set. LockDataSet and UnlockDataSet ask the frame's
 * container, while OnLockDataSet and OnUnlockDataSet record what the frame reports. All four meet
 * in one atomic state: not locked, locked by this DTM or locked by another user. The name from the
 * latest recorded event has its own mutex.
 */
#include "CoreLib/DtmLib/DataSetHandler.h"

#include <utility>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "platform/com/bstr_view.h"
#include "platform/fdt/FdtFrame.h"

namespace DtmLib {

// The tag is copied by its stored length, so the caller keeps its own BSTR and embedded null
// characters survive; a null tag stays null. A missing genericDtm is logged but does not stop
// construction.
DataSetHandler::DataSetHandler(com::ComPtr<IGlobalInterfaceTable> git, DWORD containerCookie,
                               com::ComPtr<IGenericDtm> genericDtm, BSTR systemTag)
    : systemTag_(com::Bstr::Attach(systemTag ? SysAllocStringLen(systemTag, SysStringLen(systemTag)) : nullptr)),
      genericDtm_(std::move(genericDtm)),
      git_(std::move(git)),
      containerCookie_(containerCookie) {
  BlockEntryLog trace("DataSetHandler::DataSetHandler");
  if (!genericDtm_) DTM_LOG_ERROR("DataSetHandler::DataSetHandler genericDtm is NULL");
}

DataSetHandler::~DataSetHandler() = default;

// Returns a copy, because a reference would be read after the mutex is released.
std::wstring DataSetHandler::UserName() const {
  std::lock_guard lock(userNameMutex_);
  return userName_;
}

bool DataSetHandler::LockDataSet() {
  BlockEntryLog trace("DataSetHandler::LockDataSet");
  // Only the "not locked" state leads to a call to the container. A lock already held succeeds at
  // once, and one recorded for another user is refused at once.
  LONG state = lockState_.load();
  if (state == kLockedByThisDtm) return true;
  if (state == kLockedByOtherUser) {
    DTM_LOG_DEBUG("DataSetHandler::LockDataSet Unable to lock data set, because data set locked by user "
                  << Narrow(UserName()));
    return false;
  }
  if (!git_) {
    DTM_LOG_ERROR("DataSetHandler::LockDataSet GIT pointer is NULL");
    return false;
  }
  try {
    com::ComPtr<IFdtContainer> container;
    // Starts as refused, so a container that could not be fetched leaves the state unchanged.
    VARIANT_BOOL answer = VARIANT_FALSE;
    // The Global Interface Table gives a pointer usable in the calling thread's apartment, so the
    // container is fetched for each call instead of being kept.
    HRESULT hr = git_->GetInterfaceFromGlobal(containerCookie_, uuidof<IFdtContainer>(), container.OutVoid());
    if (hr != S_OK || !container) {
      DTM_LOG_ERROR("DataSetHandler::LockDataSet getting FdtContainer interface from GIT failed hr = " << hr);
      // A success code without a usable pointer becomes a failure, so the check and log below do
      // not report success.
      if (SUCCEEDED(hr)) hr = E_NOINTERFACE;
    } else {
      hr = container->LockDataSet(systemTag_.get(), &answer);
    }
    if (FAILED(hr) || answer == VARIANT_FALSE) {
      DTM_LOG_ERROR("DataSetHandler::LockDataSet failed hr = " << hr << ", result = " << answer);
    }
    // Refused: the state stays "not locked" (or whatever an event recorded
    // meanwhile on the frame's thread).
    if (answer == VARIANT_TRUE) lockState_ = kLockedByThisDtm;
    // Reads the state again rather than returning the answer, so an event that changed it in the
    // meantime counts.
    return lockState_.load() == kLockedByThisDtm;
  } catch (const com::ComError& e) {
    DTM_LOG_ERROR("DataSetHandler::LockDataSet catch block hr = " << e.Error() << ", Description = "
                                                                   << Narrow(e.Description()));
    return false;
  }
}

// Unlike LockDataSet, this does not look at the recorded state first: the container is asked every
// time.
bool DataSetHandler::UnlockDataSet() {
  BlockEntryLog trace("DataSetHandler::UnlockDataSet");
  if (!git_) {
    DTM_LOG_ERROR("DataSetHandler::UnlockDataSet doesn't have Global Interface Table");
    return false;
  }
  try {
    com::ComPtr<IFdtContainer> container;
    VARIANT_BOOL answer = VARIANT_FALSE;
    HRESULT hr = git_->GetInterfaceFromGlobal(containerCookie_, uuidof<IFdtContainer>(), container.OutVoid());
    if (hr != S_OK || !container) {
      // The unlock path shares the lock path's text for this failure.
      DTM_LOG_ERROR("DataSetHandler::LockDataSet getting FdtContainer interface from GIT failed hr = " << hr);
      if (SUCCEEDED(hr)) hr = E_NOINTERFACE;
    } else {
      hr = container->UnlockDataSet(systemTag_.get(), &answer);
    }
    // Both the call and the answer must succeed before the state changes; otherwise the lock stays
    // recorded as it was.
    if (SUCCEEDED(hr) && answer == VARIANT_TRUE) {
      lockState_ = kNotLocked;
    } else {
      DTM_LOG_ERROR("DataSetHandler::UnlockDataSet failed hr = " << hr << ", result = " << answer);
    }
    // The result is the recorded state, not the answer: if it was already "not locked", a refused
    // unlock still returns true.
    return lockState_.load() == kNotLocked;
  } catch (const com::ComError& e) {
    DTM_LOG_ERROR("DataSetHandler::UnlockDataSet catch block hr = " << e.Error() << ", Description = "
                                                                     << Narrow(e.Description()));
    return false;
  }
}

HRESULT DataSetHandler::OnLockDataSet(BSTR systemTag, BSTR userName) {
  LONG expected = kNotLocked;
  // From "not locked" or "locked by another user" to "locked by another
  // user"; a lock this DTM holds is kept.
  while (!lockState_.compare_exchange_weak(expected, kLockedByOtherUser)) {
    // A failed exchange stores the current state in expected, and the next pass tries from there.
    // If another user already holds the lock, the second pass swaps the same value in and the name
    // is refreshed below.
    if (expected == kLockedByThisDtm) {
      DTM_LOG_WARN("DataSetHandler::OnLockDataSet dataset locked by me. It is not possible other to access dataset "
                   "without my permission ");
      return E_FAIL;
    }
  }
  {
    std::lock_guard lock(userNameMutex_);
    userName_ = com::BstrToWString(userName);
  }
  DTM_LOG_INFO("DataSetHandler::OnLockDataSet systemTag = " << Narrow(com::BstrView(systemTag))
                                                            << ", userName = " << Narrow(com::BstrView(userName)));
  return S_OK;
}

HRESULT DataSetHandler::OnUnlockDataSet(BSTR systemTag, BSTR userName, VARIANT_BOOL* result) {
  // Set whatever the state was before, so a later LockDataSet asks the container again.
  lockState_ = kNotLocked;
  {
    std::lock_guard lock(userNameMutex_);
    userName_ = com::BstrToWString(userName);
  }
  // The out parameter is optional; the event itself is recorded either way.
  if (result) *result = VARIANT_TRUE;
  DTM_LOG_INFO("DataSetHandler::OnUnlockDataSet systemTag = " << Narrow(com::BstrView(systemTag))
                                                              << ", userName = " << Narrow(com::BstrView(userName)));
  return S_OK;
}

}  // namespace DtmLib
