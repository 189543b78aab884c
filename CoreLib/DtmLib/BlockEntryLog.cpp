#include "CoreLib/DtmLib/BlockEntryLog.h"

#include <atomic>
#include <string>

#include <log4cxx/level.h>
#include <log4cxx/spi/location/locationinfo.h>

#include "CoreLib/DtmLib/Log.h"

namespace DtmLib {

namespace {

std::atomic<bool>& FunctionTraceSwitch() {
  static std::atomic<bool> enabled{true};
  return enabled;
}

}  // namespace

void SetFunctionTraceEnabled(bool enabled) { FunctionTraceSwitch().store(enabled, std::memory_order_relaxed); }

bool IsFunctionTraceEnabled() { return FunctionTraceSwitch().load(std::memory_order_relaxed); }

// The lines carry the tracer's own location (this file, the constructor's or the
// destructor's signature and line), not the traced operation's.
BlockEntryLog::BlockEntryLog(const char* name) {
  if (!IsFunctionTraceEnabled()) return;
  name_ = name;
  log4cxx::LoggerPtr& logger = Logger();
  // The logger's own cached threshold first (kept current by every level
  // change): with debug off no level walk is made.
  if (log4cxx::Logger::isDebugEnabledFor(logger)) {
    logger->forcedLog(log4cxx::Level::getDebug(), std::string(name_ ? name_ : "") + " Entering ", LOG4CXX_LOCATION);
  }
}

BlockEntryLog::~BlockEntryLog() {
  if (!IsFunctionTraceEnabled()) return;
  log4cxx::LoggerPtr& logger = Logger();
  if (log4cxx::Logger::isDebugEnabledFor(logger)) {
    logger->forcedLog(log4cxx::Level::getDebug(), std::string(name_ ? name_ : "") + " Leaving ", LOG4CXX_LOCATION);
  }
}

}  // namespace DtmLib
