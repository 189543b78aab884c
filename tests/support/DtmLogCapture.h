// Collects the lines the DTM library's logger writes while the object lives
// (the logger is set to DEBUG meanwhile and restored afterwards).
#pragma once

#include <log4cxx/appenderskeleton.h>
#include <log4cxx/level.h>
#include <log4cxx/spi/loggingevent.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Log.h"

// Hooks an in-memory appender into the shared logger, so each event that passes the level becomes
// a level and text pair in a list guarded by a mutex. Readers get copies of that list, filtered or
// whole, and can empty it between steps of a test. Captures that overlap must end in reverse order
// of creation, since each puts back the level it found.
class DtmLogCapture {
 public:
  struct Line {
    std::string level;
    std::string text;
  };

  // The old level is read in the initializer list, before the body overwrites it with DEBUG.
  DtmLogCapture() : appender_(std::make_shared<Appender>()), level_(DtmLib::Logger()->getLevel()) {
    DtmLib::Logger()->setLevel(log4cxx::Level::getDebug());
    DtmLib::Logger()->addAppender(appender_);
  }
  ~DtmLogCapture() {
    DtmLib::Logger()->removeAppender(appender_);
    DtmLib::Logger()->setLevel(level_);
  }
  DtmLogCapture(const DtmLogCapture&) = delete;
  DtmLogCapture& operator=(const DtmLogCapture&) = delete;

  std::vector<Line> Lines() const {
    std::lock_guard lock(appender_->mutex);
    return appender_->lines;
  }
  // Lines at `level` ("DEBUG", "INFO", "WARN", "ERROR") that start with `prefix`.
  std::vector<std::string> At(const std::string& level, const std::string& prefix = {}) const {
    std::vector<std::string> out;
    for (const auto& line : Lines())
      if (line.level == level && line.text.rfind(prefix, 0) == 0) out.push_back(line.text);
    return out;
  }
  void Clear() {
    std::lock_guard lock(appender_->mutex);
    appender_->lines.clear();
  }

 private:
  struct Appender : log4cxx::AppenderSkeleton {
    void append(const log4cxx::spi::LoggingEventPtr& event, log4cxx::helpers::Pool&) override {
      // Logging threads may append while a test reads or clears, hence the lock.
      std::lock_guard lock(mutex);
      std::string level;
      event->getLevel()->toString(level);
      lines.push_back({level, event->getRenderedMessage()});
    }
    void close() override {}
    bool requiresLayout() const override { return false; }
    std::mutex mutex;
    std::vector<Line> lines;
  };
  std::shared_ptr<Appender> appender_;
  log4cxx::LevelPtr level_;
};
