// Logging of the platform layer: log4cxx logger "platform".
// Messages are narrow (UTF-8) stream expressions; convert wide text with platform::Narrow.
#pragma once

#include <log4cxx/logger.h>

#include <string>
#include <string_view>

namespace platform {

log4cxx::LoggerPtr& PlatformLogger();
// UTF-8 form of a wide text (for log lines, file names and narrow APIs).
std::string Narrow(std::wstring_view text);
// Wide form of a UTF-8 text; invalid bytes become U+FFFD.
std::wstring Widen(std::string_view text);

}  // namespace platform

#define PLATFORM_LOG_DEBUG(msg) LOG4CXX_DEBUG(::platform::PlatformLogger(), msg)
#define PLATFORM_LOG_INFO(msg) LOG4CXX_INFO(::platform::PlatformLogger(), msg)
#define PLATFORM_LOG_WARN(msg) LOG4CXX_WARN(::platform::PlatformLogger(), msg)
#define PLATFORM_LOG_ERROR(msg) LOG4CXX_ERROR(::platform::PlatformLogger(), msg)
