// The DTM object's view of the frame's lock on its data set.
//
// LockDataSet / UnlockDataSet ask the frame through its IFdtContainer, taken
// out of the Global Interface Table under the container cookie, so they may
// run in any COM apartment of the process. OnLockDataSet / OnUnlockDataSet
// record what the frame reports through the DTM object's IFdtEvents (another
// user locked or unlocked the data set); they run on the frame's thread.
//
// The lock state is read and written from both kinds of caller: it is an
// atomic, and the user name is guarded by a mutex that is never held across a
// call to the frame (the frame thread may be serving a worker's proxied call
// while it reports an event).
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "interfaces/GenericDtm.h"
#include "platform/com/bstr.h"
#include "platform/com/git.h"
#include "platform/win/types.h"

namespace DtmLib {

class DataSetHandler {
 public:
  // Values of the lock state.
  static constexpr LONG kNotLocked = 0;
  static constexpr LONG kLockedByThisDtm = 1;
  static constexpr LONG kLockedByOtherUser = 2;

  // A null generic DTM is logged and accepted; a null table makes every frame
  // request fail (logged).
  DataSetHandler(com::ComPtr<IGlobalInterfaceTable> git, DWORD containerCookie, com::ComPtr<IGenericDtm> genericDtm,
                 BSTR systemTag);
  virtual ~DataSetHandler();

  DataSetHandler(const DataSetHandler&) = delete;
  DataSetHandler& operator=(const DataSetHandler&) = delete;

  // True when this DTM holds the lock afterwards. Asks the frame only from
  // the state "not locked"; never throws.
  bool LockDataSet();
  // Always asks the frame; true when the state is "not locked" afterwards.
  // Never throws.
  bool UnlockDataSet();

  // Another user locked the data set: E_FAIL (nothing changes) while this
  // DTM holds the lock, else S_OK. The system tag is not compared.
  HRESULT OnLockDataSet(BSTR systemTag, BSTR userName);
  // The data set was unlocked: state "not locked", *result = VARIANT_TRUE.
  HRESULT OnUnlockDataSet(BSTR systemTag, BSTR userName, VARIANT_BOOL* result);

  LONG LockState() const { return lockState_.load(); }
  // The user named by the frame in the last lock or unlock event.
  std::wstring UserName() const;

 private:
  mutable std::mutex userNameMutex_;
  std::wstring userName_;
  std::atomic<LONG> lockState_{kNotLocked};
  com::Bstr systemTag_;
  com::ComPtr<IGenericDtm> genericDtm_;
  com::ComPtr<IGlobalInterfaceTable> git_;
  DWORD containerCookie_;
};

}  // namespace DtmLib
