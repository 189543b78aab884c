// Logging of the frame stand-in: log4cxx logger "dtmframe".
// Messages are narrow (UTF-8) stream expressions; wrap wide text in platform::Narrow.
#pragma once

#include <log4cxx/logger.h>

#include <cstdint>
#include <string>

#include "platform/log.h"

namespace frame {

log4cxx::LoggerPtr& FrameLogger();

}  // namespace frame

#define FRAME_LOG_DEBUG(msg) LOG4CXX_DEBUG(::frame::FrameLogger(), msg)
#define FRAME_LOG_INFO(msg) LOG4CXX_INFO(::frame::FrameLogger(), msg)
#define FRAME_LOG_WARN(msg) LOG4CXX_WARN(::frame::FrameLogger(), msg)
#define FRAME_LOG_ERROR(msg) LOG4CXX_ERROR(::frame::FrameLogger(), msg)

namespace frame {

// The program's own log: the frame's and the platform layer's loggers write to
// "dtmframe.log" in `logDirectory` (created when needed), or, when it is empty
// or cannot be created, warnings and errors go to stderr. The root logger is
// left alone: it belongs to the DTM's logging set-up.
void ConfigureFrameLogging(const std::wstring& logDirectory);

// An HRESULT or a status word as the program prints it: "0x" and eight hex digits.
std::string HexCode(std::uint32_t code);

}  // namespace frame
