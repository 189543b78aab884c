// Scope lock over a critical section: enters when made, leaves when it goes
// out of scope (also when an exception passes). Accepts the Win32-style
// CRITICAL_SECTION and its C++ form (platform::win::CriticalSection).
#pragma once

#include <mutex>

#include "platform/win/sync.h"

namespace DtmLib {

class CriticalSectionLock {
 public:
  explicit CriticalSectionLock(CRITICAL_SECTION& section) : mutex_(section.mutex) { mutex_.lock(); }
  explicit CriticalSectionLock(platform::win::CriticalSection& section) : mutex_(section) { mutex_.lock(); }
  ~CriticalSectionLock() { mutex_.unlock(); }

  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

 private:
  std::recursive_mutex& mutex_;
};

}  // namespace DtmLib
