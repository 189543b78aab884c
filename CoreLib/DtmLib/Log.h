// Logging of the DTM framework: every line goes to the one logger
// "zq.fieldbus.dtmvarn" with the writer's location (file, function, line).
// Messages are narrow stream expressions; wrap wide text in DtmLib::Narrow().
//
// A log statement whose level is off costs the logger's cached level compared
// with the statement's, inline: no call, no message built. The logger keeps
// that cached level itself (log4cxx updates it whenever a level of the logger
// or of one of its ancestors changes); a level that is on is checked in full
// (the repository's threshold as well) before the line is written.
#pragma once

#include <log4cxx/logger.h>

#include "platform/log.h"

namespace DtmLib {

// The library's logger, made on first use and never destroyed: a worker
// thread that is still ending while the process exits may log after static
// destruction, and must find the logger alive.
[[gnu::always_inline]] inline log4cxx::LoggerPtr& Logger() {
  static auto* const logger = new log4cxx::LoggerPtr(log4cxx::Logger::getLogger("zq.fieldbus.dtmvarn"));
  return *logger;
}
using platform::Narrow;

}  // namespace DtmLib

// A line of `msg` (a stream expression) at the level that `isOn` (one of
// log4cxx::Logger's inline level checks) and `level` name, built only when
// the logger takes that level.
#define DTM_LOG_AT_LEVEL_(isOn, level, msg)                                                     \
  do {                                                                                          \
    const ::log4cxx::LoggerPtr& dtmLogLogger_ = ::DtmLib::Logger();                             \
    if (LOG4CXX_UNLIKELY(::log4cxx::Logger::isOn(dtmLogLogger_))) {                             \
      ::log4cxx::helpers::MessageBuffer dtmLogBuffer_;                                          \
      ::platform::LogUtf8Line(dtmLogLogger_, ::log4cxx::Level::level(),                         \
                              dtmLogBuffer_.str(dtmLogBuffer_ << msg), LOG4CXX_LOCATION);       \
    }                                                                                           \
  } while (0)

#define DTM_LOG_DEBUG(msg) DTM_LOG_AT_LEVEL_(isDebugEnabledFor, getDebug, msg)
#define DTM_LOG_INFO(msg) DTM_LOG_AT_LEVEL_(isInfoEnabledFor, getInfo, msg)
#define DTM_LOG_WARN(msg) DTM_LOG_AT_LEVEL_(isWarnEnabledFor, getWarn, msg)
#define DTM_LOG_ERROR(msg) DTM_LOG_AT_LEVEL_(isErrorEnabledFor, getError, msg)
#define DTM_LOG_FATAL(msg) DTM_LOG_AT_LEVEL_(isFatalEnabledFor, getFatal, msg)
