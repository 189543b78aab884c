// Collects the lines one named log4cxx logger writes while the object lives.
#pragma once

#include <log4cxx/appenderskeleton.h>
#include <log4cxx/logger.h>
#include <log4cxx/spi/loggingevent.h>

#include <memory>
#include <string>
#include <vector>

namespace controls_host_test {

// Attaches an appender of its own to a named logger for as long as the object lives and keeps each
// event as one string, so a test can compare what was logged word for word. Create it before the
// call under test, since earlier events are not caught; the destructor detaches the appender
// again.
class LoggerCapture {
 public:
  explicit LoggerCapture(const std::string& logger)
      : logger_(log4cxx::Logger::getLogger(logger)), appender_(std::make_shared<Appender>()) {
    logger_->addAppender(appender_);
  }
  ~LoggerCapture() { logger_->removeAppender(appender_); }
  LoggerCapture(const LoggerCapture&) = delete;
  LoggerCapture& operator=(const LoggerCapture&) = delete;

  // "LEVEL text" of every line, in order.
  const std::vector<std::string>& Lines() const { return appender_->lines; }

 private:
  struct Appender : log4cxx::AppenderSkeleton {
    void append(const log4cxx::spi::LoggingEventPtr& event, log4cxx::helpers::Pool&) override {
      std::string level;
      // toString overwrites the string with the level's name, so an error event becomes "ERROR "
      // followed by its message.
      event->getLevel()->toString(level);
      lines.push_back(level + " " + event->getRenderedMessage());
    }
    void close() override {}
    bool requiresLayout() const override { return false; }
    std::vector<std::string> lines;
  };
  log4cxx::LoggerPtr logger_;
  std::shared_ptr<Appender> appender_;
};

}  // namespace controls_host_test
