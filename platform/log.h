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

// Writes a line whose text is UTF-8 as log4cxx holds its own text, without
// the decoding of log4cxx's narrow path (which copies a line byte by byte and
// takes what is not ASCII through the process's character type). For loggers
// that write many lines (the DTM's debug lines, on every refresh of a page).
inline void LogUtf8Line(const log4cxx::LoggerPtr& logger, const log4cxx::LevelPtr& level, const std::string& text,
                        const log4cxx::spi::LocationInfo& where) {
  logger->forcedLogLS(level, text, where);
}
inline void LogUtf8Line(const log4cxx::LoggerPtr& logger, const log4cxx::LevelPtr& level, const std::wstring& text,
                        const log4cxx::spi::LocationInfo& where) {
  logger->forcedLog(level, text, where);
}

}  // namespace platform

// A line of `msg` (a stream expression) at `level`, built only when the
// logger takes that level.
#define PLATFORM_LOG_UTF8(logger, level, msg)                                                     \
  do {                                                                                            \
    const ::log4cxx::LoggerPtr& platformLogLogger_ = (logger);                                    \
    const ::log4cxx::LevelPtr& platformLogLevel_ = (level);                                       \
    if (LOG4CXX_UNLIKELY(platformLogLogger_->isEnabledFor(platformLogLevel_))) {                  \
      ::log4cxx::helpers::MessageBuffer platformLogBuffer_;                                       \
      ::platform::LogUtf8Line(platformLogLogger_, platformLogLevel_,                              \
                              platformLogBuffer_.str(platformLogBuffer_ << msg), LOG4CXX_LOCATION); \
    }                                                                                             \
  } while (0)

#define PLATFORM_LOG_DEBUG(msg) LOG4CXX_DEBUG(::platform::PlatformLogger(), msg)
#define PLATFORM_LOG_INFO(msg) LOG4CXX_INFO(::platform::PlatformLogger(), msg)
#define PLATFORM_LOG_WARN(msg) LOG4CXX_WARN(::platform::PlatformLogger(), msg)
#define PLATFORM_LOG_ERROR(msg) LOG4CXX_ERROR(::platform::PlatformLogger(), msg)
