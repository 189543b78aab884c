// Logging of the DTM framework: every line goes to the one logger
// "zq.fieldbus.dtmvarn" with the writer's location (file, function, line).
// Messages are narrow stream expressions; wrap wide text in DtmLib::Narrow().
#pragma once

#include <log4cxx/logger.h>

#include "platform/log.h"

namespace DtmLib {

log4cxx::LoggerPtr& Logger();
using platform::Narrow;

}  // namespace DtmLib

#define DTM_LOG_DEBUG(msg) LOG4CXX_DEBUG(::DtmLib::Logger(), msg)
#define DTM_LOG_INFO(msg) LOG4CXX_INFO(::DtmLib::Logger(), msg)
#define DTM_LOG_WARN(msg) LOG4CXX_WARN(::DtmLib::Logger(), msg)
#define DTM_LOG_ERROR(msg) LOG4CXX_ERROR(::DtmLib::Logger(), msg)
#define DTM_LOG_FATAL(msg) LOG4CXX_FATAL(::DtmLib::Logger(), msg)
