// The scope tracer: an entry line when an operation starts and an exit line
// when its scope ends (also through an exception), at DEBUG on the library's
// logger, while the process-wide function-trace switch is on.
#pragma once

#include <atomic>

#include "CoreLib/DtmLib/Log.h"

namespace DtmLib {

namespace detail {
// The function-trace switch itself (constant-initialised, so it is on before
// any static constructor runs); read inline by every tracer.
extern std::atomic<bool> functionTraceSwitch;
}  // namespace detail

// The function-trace switch. On when the library is loaded; a DTM object sets it
// from its EnableFunctionLog setting while it initialises. Read by every thread
// without a lock (an atomic with relaxed ordering: either value is correct).
void SetFunctionTraceEnabled(bool enabled);
inline bool IsFunctionTraceEnabled() { return detail::functionTraceSwitch.load(std::memory_order_relaxed); }

class BlockEntryLog {
 public:
  // Declare as the first statement of the traced operation. The name is a
  // text that outlives the tracer (a literal); it is used only when the switch
  // is on at construction. While the switch is off or DEBUG is off, a tracer
  // costs the switch and the logger's level test, both inline.
  [[gnu::always_inline]] explicit BlockEntryLog(const char* name) {
    if (!IsFunctionTraceEnabled()) return;
    name_ = name;
    if (log4cxx::Logger::isDebugEnabledFor(Logger())) LogEntering();
  }
  [[gnu::always_inline]] ~BlockEntryLog() {
    if (IsFunctionTraceEnabled() && log4cxx::Logger::isDebugEnabledFor(Logger())) LogLeaving();
  }

  BlockEntryLog(const BlockEntryLog&) = delete;
  BlockEntryLog& operator=(const BlockEntryLog&) = delete;

 private:
  // The lines themselves; they carry these functions' location.
  void LogEntering() const;
  void LogLeaving() const;

  const char* name_ = nullptr;
};

}  // namespace DtmLib
