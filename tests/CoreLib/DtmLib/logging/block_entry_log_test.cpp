// The scope tracer writes "<name> Entering " and "<name> Leaving " at DEBUG,
// with its own location, only while the function-trace switch is on.
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <log4cxx/level.h>
#include <log4cxx/logger.h>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Logging.h"
#include "LogFolder.h"

namespace {

using namespace logging_test;

std::vector<std::string> Lines(const fs::path& file) {
  std::vector<std::string> lines;
  std::istringstream in(ReadAll(file));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The message part of each line ("... file:line - message").
std::vector<std::string> Messages(const fs::path& file) {
  std::vector<std::string> messages;
  for (const std::string& line : Lines(file)) {
    std::size_t dash = line.find(" - ");
    messages.push_back(dash == std::string::npos ? line : line.substr(dash + 3));
  }
  return messages;
}

class BlockEntryLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DtmLib::InitializeLogger(folder_.wpath(), 0, ShippedConfiguration());
    // The shipped configuration keeps the DTM at INFO; the trace is written at
    // DEBUG, which the DTM turns on with the function trace.
    DtmLib::Logger()->setLevel(log4cxx::Level::getDebug());
    logFile_ = OnlyLogFile(folder_.path());
    ASSERT_FALSE(logFile_.empty()) << "the shipped configuration wrote no log file into " << folder_.path();
  }
  void TearDown() override {
    DtmLib::SetFunctionTraceEnabled(true);
    DtmLib::Logger()->setLevel(log4cxx::Level::getDebug());
    log4cxx::Logger::getRootLogger()->removeAllAppenders();
  }

  // An operation with a line of its own between the trace lines.
  static void InitNew(bool fail) {
    DtmLib::BlockEntryLog trace("IDtm::InitNew");
    DTM_LOG_DEBUG("operation body");
    if (fail) throw std::runtime_error("failed");
  }

  TempFolder folder_;
  fs::path logFile_;
};

TEST_F(BlockEntryLogTest, SwitchIsOnWhenTheLibraryIsLoaded) {
  // Every test puts the switch back on, so it reads as it did at load.
  EXPECT_TRUE(DtmLib::IsFunctionTraceEnabled());
  DtmLib::SetFunctionTraceEnabled(false);
  EXPECT_FALSE(DtmLib::IsFunctionTraceEnabled());
}

TEST_F(BlockEntryLogTest, SwitchOnAtDebugBracketsTheOperationAlsoOnException) {
  InitNew(false);
  EXPECT_THROW(InitNew(true), std::runtime_error);

  const std::vector<std::string> expected = {
      "IDtm::InitNew Entering ", "operation body", "IDtm::InitNew Leaving ",
      "IDtm::InitNew Entering ", "operation body", "IDtm::InitNew Leaving ",
  };
  EXPECT_EQ(Messages(logFile_), expected);
  // The trace lines carry the tracer's own location, at DEBUG.
  for (const std::string& line : Lines(logFile_)) {
    if (line.find("IDtm::InitNew") == std::string::npos) continue;
    EXPECT_NE(line.find("DEBUG"), std::string::npos) << line;
    EXPECT_NE(line.find("BlockEntryLog.cpp:"), std::string::npos) << line;
  }
}

TEST_F(BlockEntryLogTest, NoTraceLinesWhenSwitchIsOffOrLevelIsInfo) {
  DtmLib::SetFunctionTraceEnabled(false);
  InitNew(false);
  EXPECT_THROW(InitNew(true), std::runtime_error);
  DTM_LOG_INFO("switch off done");

  DtmLib::SetFunctionTraceEnabled(true);
  DtmLib::Logger()->setLevel(log4cxx::Level::getInfo());
  InitNew(false);
  DTM_LOG_INFO("info level done");

  EXPECT_EQ(Messages(logFile_), (std::vector<std::string>{"operation body", "operation body", "switch off done",
                                                          "info level done"}));
}

TEST_F(BlockEntryLogTest, SwitchIsTestedAgainAtDestruction) {
  {
    DtmLib::BlockEntryLog trace("Turned::Off");
    DtmLib::SetFunctionTraceEnabled(false);
  }
  {
    DtmLib::BlockEntryLog trace("Turned::On");
    DtmLib::SetFunctionTraceEnabled(true);
  }
  // Entry without exit; exit with an empty name (the name was not kept).
  EXPECT_EQ(Messages(logFile_), (std::vector<std::string>{"Turned::Off Entering ", " Leaving "}));
}

}  // namespace
