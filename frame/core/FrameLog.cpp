/*
 * Sets up log4cxx for the "dtmframe" and "platform" loggers, with a file as target or stderr as
 * fallback, and formats codes as hex text.
 */
#include "frame/core/FrameLog.h"

#include <log4cxx/consoleappender.h>
#include <log4cxx/fileappender.h>
#include <log4cxx/helpers/loglog.h>
#include <log4cxx/patternlayout.h>

#include <cstdio>
#include <filesystem>

namespace frame {

log4cxx::LoggerPtr& FrameLogger() {
  static log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("dtmframe");
  return logger;
}

void ConfigureFrameLogging(const std::wstring& logDirectory) {
  auto layout = std::make_shared<log4cxx::PatternLayout>(LOG4CXX_STR("%d{ISO8601} %-5p %c - %m%n"));
  log4cxx::AppenderPtr appender;
  log4cxx::LevelPtr level = log4cxx::Level::getInfo();
  std::error_code ec;
  // create_directories returns false when the directory already exists, so the comma expression
  // discards its result and lets the error code decide.
  if (!logDirectory.empty() && (std::filesystem::create_directories(platform::Narrow(logDirectory), ec), !ec)) {
    const std::string file = (std::filesystem::path(platform::Narrow(logDirectory)) / "dtmframe.log").string();
    // The last argument opens the file for appending, so earlier runs stay in it.
    appender = std::make_shared<log4cxx::FileAppender>(layout, LOG4CXX_STR(file), true);
  } else {
    appender = std::make_shared<log4cxx::ConsoleAppender>(layout, log4cxx::ConsoleAppender::getSystemErr());
    level = log4cxx::Level::getWarn();
  }
  for (const char* name : {"dtmframe", "platform"}) {
    log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger(name);
    // Removing the old appenders first makes a repeated call replace the target rather than write
    // each line twice. With additivity off, lines do not also travel up to the root logger's
    // appenders.
    logger->removeAllAppenders();
    logger->addAppender(appender);
    logger->setAdditivity(false);
    logger->setLevel(level);
  }
  // A DTM whose logging is off leaves its logger without appenders; its lines
  // are meant to go nowhere, so log4cxx need not warn about it on the console.
  log4cxx::helpers::LogLog::setQuietMode(true);
}

std::string HexCode(std::uint32_t code) {
  // "0x", eight digits and the terminator take 11 of the 16 characters.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(code));
  return buffer;
}

}  // namespace frame
