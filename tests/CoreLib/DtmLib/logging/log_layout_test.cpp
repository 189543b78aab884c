// The layout of the log lines after the configuration is read: the source
// file name (%F) is appended as it is, and every line reads as log4cxx's own
// pattern layout writes it.
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <log4cxx/consoleappender.h>
#include <log4cxx/helpers/pool.h>
#include <log4cxx/logger.h>
#include <log4cxx/patternlayout.h>
#include <log4cxx/spi/loggingevent.h>

#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Logging.h"
#include "LogFolder.h"
#include "platform/log_layout.h"

namespace {

using namespace logging_test;

// An event at `file`:`line` with `message`.
log4cxx::spi::LoggingEventPtr Event(const char* file, int line, const std::string& message,
                                    const log4cxx::LevelPtr& level = log4cxx::Level::getDebug()) {
  const log4cxx::spi::LocationInfo where(file, file, "Function", line);
  return std::make_shared<log4cxx::spi::LoggingEvent>(LOG4CXX_STR("layout.test"), level, message, where);
}

// The line `layout` writes for `event`.
std::string LayoutLine(const log4cxx::LayoutPtr& layout, const log4cxx::spi::LoggingEventPtr& event) {
  log4cxx::helpers::Pool pool;
  log4cxx::LogString text;
  layout->format(text, event, pool);
  return text;
}

TEST(PlainFileNameLayoutTest, LinesAreThoseOfThePatternLayoutItReplaces) {
  // Patterns with the file name as the shipped one has it, padded, cut and
  // under its long name, beside the other location fields.
  // The shipped pattern and others of the parts written directly (a literal
  // percent sign among them), and patterns with parts left to log4cxx: other
  // conversions, other padding, a date in another form, an option.
  const std::vector<std::string> patterns = {
      "%d{yyyy-MM-dd HH:mm:ss,SSS} %-5p [%t] %F:%L - %m%n",
      "%-5p [%t] %F:%L - %m%n",
      "%p|%t|%L|%m 100%% %n",
      "[%-40F] [%.12F] [%30file] %M:%L %c %m",
      "%m (no file name)",
      "%d %-6p %5t %m%n",
      "%d{HH:mm:ss} %level %message %pid",
      "%d{yyyy-MM-dd HH:mm:ss,SSS}{GMT+05:45} %m%n",
  };
  const std::vector<log4cxx::LevelPtr> levels = {log4cxx::Level::getDebug(), log4cxx::Level::getInfo(),
                                                 log4cxx::Level::getError(), log4cxx::Level::getFatal()};
  // An ASCII path as the sources have, one that is not ASCII (taken through
  // log4cxx's decoding), and an empty one.
  const char* const files[] = {"../../CoreLib/DtmLib/TransactionManager.cpp", "../../src/D\xC3\xA9j\xC3\xA0.cpp", ""};

  const log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("layout.test");
  for (const std::string& pattern : patterns) {
    SCOPED_TRACE(pattern);
    auto original = std::make_shared<log4cxx::PatternLayout>(pattern);
    auto appender = std::make_shared<log4cxx::ConsoleAppender>(original);
    logger->addAppender(appender);

    platform::UsePlainFileNameLayouts();

    auto replaced = log4cxx::cast<log4cxx::PatternLayout>(appender->getLayout());
    ASSERT_NE(replaced, nullptr);
    EXPECT_NE(replaced, original);
    EXPECT_EQ(replaced->getConversionPattern(), pattern);
    for (const char* file : files) {
      for (const log4cxx::LevelPtr& level : levels) {
        const auto event = Event(file, 479, "<FDT/> \xC3\xBC", level);
        EXPECT_EQ(LayoutLine(replaced, event), LayoutLine(original, event)) << "file: " << file;
      }
    }
    // A second call keeps the layout it gave.
    platform::UsePlainFileNameLayouts();
    EXPECT_EQ(appender->getLayout(), replaced);
    logger->removeAppender(appender);
  }
}

TEST(PlainFileNameLayoutTest, TheDtmLogFileNamesTheWritersSourceFile) {
  TempFolder folder;
  DtmLib::InitializeLogger(folder.wpath(), 0, ShippedConfiguration());
  const int line = __LINE__ + 1;
  DTM_LOG_ERROR("layout test line");

  const std::string text = ReadAll(OnlyLogFile(folder.path()));
  const std::string expected = std::string(__FILE__) + ":" + std::to_string(line) + " - layout test line\n";
  ASSERT_GE(text.size(), expected.size()) << text;
  EXPECT_EQ(text.substr(text.size() - expected.size()), expected) << text;
  EXPECT_NE(text.find(" ERROR ["), std::string::npos) << text;

  log4cxx::Logger::getRootLogger()->removeAllAppenders();
}

}  // namespace
