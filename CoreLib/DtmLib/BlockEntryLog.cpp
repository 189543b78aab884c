#include "CoreLib/DtmLib/BlockEntryLog.h"

#include <string>

#include <log4cxx/level.h>
#include <log4cxx/spi/location/locationinfo.h>

namespace DtmLib {

namespace detail {
std::atomic<bool> functionTraceSwitch{true};
}  // namespace detail

void SetFunctionTraceEnabled(bool enabled) { detail::functionTraceSwitch.store(enabled, std::memory_order_relaxed); }

// The lines carry the tracer's own location (this file, the writing
// function's signature and line), not the traced operation's.
void BlockEntryLog::LogEntering() const {
  Logger()->forcedLog(log4cxx::Level::getDebug(), std::string(name_ ? name_ : "") + " Entering ", LOG4CXX_LOCATION);
}

void BlockEntryLog::LogLeaving() const {
  Logger()->forcedLog(log4cxx::Level::getDebug(), std::string(name_ ? name_ : "") + " Leaving ", LOG4CXX_LOCATION);
}

}  // namespace DtmLib
