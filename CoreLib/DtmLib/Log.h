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

#define DTM_LOG_DEBUG(msg) PLATFORM_LOG_UTF8(::DtmLib::Logger(), ::log4cxx::Level::getDebug(), msg)
#define DTM_LOG_INFO(msg) PLATFORM_LOG_UTF8(::DtmLib::Logger(), ::log4cxx::Level::getInfo(), msg)
#define DTM_LOG_WARN(msg) PLATFORM_LOG_UTF8(::DtmLib::Logger(), ::log4cxx::Level::getWarn(), msg)
#define DTM_LOG_ERROR(msg) PLATFORM_LOG_UTF8(::DtmLib::Logger(), ::log4cxx::Level::getError(), msg)
#define DTM_LOG_FATAL(msg) PLATFORM_LOG_UTF8(::DtmLib::Logger(), ::log4cxx::Level::getFatal(), msg)
