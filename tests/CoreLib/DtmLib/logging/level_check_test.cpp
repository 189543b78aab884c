// A DTM log statement writes its line exactly when the library's logger takes
// the statement's level, however that level was set: on the logger itself,
// on an ancestor, on the root, or by the repository's threshold. (The
// statements test the logger's cached level inline; a cache that missed a
// change would drop lines or build ones nobody takes.)
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <log4cxx/level.h>
#include <log4cxx/logger.h>
#include <log4cxx/logmanager.h>
#include <log4cxx/spi/loggerrepository.h>

#include "CoreLib/DtmLib/Log.h"
#include "tests/support/DtmLogCapture.h"

namespace {

using log4cxx::Level;

TEST(DtmLogLevelTest, AStatementWritesExactlyWhenTheLoggerTakesItsLevel) {
  const log4cxx::LoggerPtr parent = log4cxx::Logger::getLogger("zq.fieldbus");
  const log4cxx::LoggerPtr root = log4cxx::Logger::getRootLogger();
  const log4cxx::spi::LoggerRepositoryPtr repository = log4cxx::LogManager::getLoggerRepository();
  const log4cxx::LevelPtr parentLevel = parent->getLevel();
  const log4cxx::LevelPtr rootLevel = root->getLevel();
  const log4cxx::LevelPtr threshold = repository->getThreshold();
  DtmLogCapture capture;  // restores the library logger's level
  log4cxx::LoggerPtr& logger = DtmLib::Logger();

  struct Case {
    const char* what;
    std::function<void()> set;
  };
  const std::vector<Case> cases = {
      {"own level WARN", [&] { logger->setLevel(Level::getWarn()); }},
      {"own level unset, parent ERROR", [&] {
         logger->setLevel(nullptr);
         parent->setLevel(Level::getError());
       }},
      {"parent unset, root INFO", [&] {
         parent->setLevel(nullptr);
         root->setLevel(Level::getInfo());
       }},
      {"root OFF", [&] { root->setLevel(Level::getOff()); }},
      {"root DEBUG", [&] { root->setLevel(Level::getDebug()); }},
      {"parent FATAL over root DEBUG", [&] { parent->setLevel(Level::getFatal()); }},
      {"own DEBUG under parent FATAL", [&] { logger->setLevel(Level::getDebug()); }},
      {"repository threshold ERROR", [&] { repository->setThreshold(Level::getError()); }},
      {"repository threshold ALL, own OFF", [&] {
         repository->setThreshold(Level::getAll());
         logger->setLevel(Level::getOff());
       }},
  };
  const std::vector<std::pair<const char*, log4cxx::LevelPtr>> levels = {
      {"DEBUG", Level::getDebug()}, {"INFO", Level::getInfo()},   {"WARN", Level::getWarn()},
      {"ERROR", Level::getError()}, {"FATAL", Level::getFatal()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set();
    capture.Clear();
    DTM_LOG_DEBUG("line DEBUG");
    DTM_LOG_INFO("line INFO");
    DTM_LOG_WARN("line WARN");
    DTM_LOG_ERROR("line ERROR");
    DTM_LOG_FATAL("line FATAL");
    std::vector<std::string> expected;
    for (const auto& [name, level] : levels) {
      if (logger->isEnabledFor(level)) expected.push_back(std::string(name) + " line " + name);
    }
    std::vector<std::string> written;
    for (const auto& line : capture.Lines()) written.push_back(line.level + " " + line.text);
    EXPECT_EQ(written, expected);
  }
  repository->setThreshold(threshold);
  root->setLevel(rootLevel);
  parent->setLevel(parentLevel);
}

}  // namespace
