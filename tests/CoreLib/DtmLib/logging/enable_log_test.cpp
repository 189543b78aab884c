// A container asks its DTM object whether logging is wanted (EnableLog) and,
// in a fresh process, sets log4cxx up with the DTM object's settings.
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <log4cxx/consoleappender.h>
#include <log4cxx/logger.h>
#include <log4cxx/simplelayout.h>

#include "CoreLib/DtmLib/Logging.h"
#include "LogFolder.h"
#include "tests/support/FakeGenericDtm.h"

namespace {

using namespace logging_test;

// The root logger is shared by the whole process, so appenders left by one test would be seen by
// the next.
log4cxx::LoggerPtr Root() { return log4cxx::Logger::getRootLogger(); }

void GiveRootAnAppender() {
  // Clearing first leaves exactly one appender, whatever was attached before.
  Root()->removeAllAppenders();
  Root()->addAppender(log4cxx::AppenderPtr(
      new log4cxx::ConsoleAppender(log4cxx::LayoutPtr(new log4cxx::SimpleLayout()))));
}

class EnableLogTest : public ::testing::Test {
 protected:
  // ConfigureLoggingTest inherits this cleanup, which also detaches the appenders that
  // ConfigureLogging installs.
  void TearDown() override { Root()->removeAllAppenders(); }
  com::ComPtr<FakeGenericDtm> dtm_ = com::MakeObject<FakeGenericDtm>();
};

TEST_F(EnableLogTest, NullDtmAnswersFalse) {
  GiveRootAnAppender();
  EXPECT_FALSE(DtmLib::EnableLog(nullptr));
  // A null DTM gives the answer false but does not switch logging off: the appenders stay, unlike
  // with a DTM that answers false.
  EXPECT_FALSE(Root()->getAllAppenders().empty());
}

TEST_F(EnableLogTest, UnknownKeyOrFailedCallAnswersTrueAndKeepsAppenders) {
  GiveRootAnAppender();
  EXPECT_TRUE(DtmLib::EnableLog(dtm_.get()));
  EXPECT_EQ(dtm_->QueriedKeys(), std::vector<std::wstring>{L"EnableLog"});

  // The stored false must be ignored because the call itself fails. Had it been used, EnableLog
  // would have returned false and removed the appenders.
  dtm_->SetValue(L"EnableLog", com::Variant::Bool(false));
  dtm_->FailKey(L"EnableLog", E_FAIL);
  EXPECT_TRUE(DtmLib::EnableLog(dtm_.get()));
  EXPECT_FALSE(Root()->getAllAppenders().empty());
}

TEST_F(EnableLogTest, TrueAnswersWhetherTheRootLoggerHasAnAppender) {
  dtm_->SetValue(L"EnableLog", com::Variant::Bool(true));
  // The wish alone is not enough: with no appender attached, a DTM value of true still gives
  // false.
  Root()->removeAllAppenders();
  EXPECT_FALSE(DtmLib::EnableLog(dtm_.get()));
  GiveRootAnAppender();
  EXPECT_TRUE(DtmLib::EnableLog(dtm_.get()));
  EXPECT_FALSE(Root()->getAllAppenders().empty());
}

TEST_F(EnableLogTest, FalseRemovesTheRootAppenders) {
  dtm_->SetValue(L"EnableLog", com::Variant::Bool(false));
  GiveRootAnAppender();
  EXPECT_FALSE(DtmLib::EnableLog(dtm_.get()));
  EXPECT_TRUE(Root()->getAllAppenders().empty());
}

// Starts each test with no appenders, a marker value in LOGDIR, a full set of DTM settings and one
// old log file, so that any effect of ConfigureLogging can be seen.
class ConfigureLoggingTest : public EnableLogTest {
 protected:
  void SetUp() override {
    Root()->removeAllAppenders();
    ::setenv("LOGDIR", "unchanged", 1);
    dtm_->SetValue(L"DTM_LOG_DIRECTORY_PATH", com::Variant::Str(folder_.wpath()));
    dtm_->SetValue(L"DTM_LOGFILE_PATH", com::Variant::Str(ShippedConfiguration()));
    dtm_->SetValue(L"DTM_LOG_LIFE", com::Variant::Int(1));
    // Five days old (432000 seconds) against a life of one day, so a sweep that runs must delete
    // it.
    folder_.Make("frame-1.log", std::time(nullptr) - 5 * 86400);
  }
  // True only if no trace of a setup exists: no appender, LOGDIR untouched, the old file not
  // swept, and no second log file created. OnlyLogFile returns an empty path when it finds two,
  // which makes the last comparison fail.
  bool NothingSetUp() const {
    return Root()->getAllAppenders().empty() && std::string(std::getenv("LOGDIR")) == "unchanged" &&
           folder_.Exists("frame-1.log") && OnlyLogFile(folder_.path()) == folder_.path() / "frame-1.log";
  }
  TempFolder folder_;
};

TEST_F(ConfigureLoggingTest, SetsUpLoggingWithTheDtmSettings) {
  DtmLib::ConfigureLogging(dtm_.get());

  // The comparison covers the order of the queries and shows that no other key is asked for.
  EXPECT_EQ(dtm_->QueriedKeys(),
            (std::vector<std::wstring>{L"DTM_LOG_DIRECTORY_PATH", L"DTM_LOGFILE_PATH", L"DTM_LOG_LIFE"}));
  EXPECT_EQ(std::string(std::getenv("LOGDIR")), folder_.path().string());
  EXPECT_FALSE(Root()->getAllAppenders().empty());
  EXPECT_FALSE(folder_.Exists("frame-1.log"));  // swept: older than one day
  // The old file is gone by now, so the single log file found here is the one the new
  // configuration opened.
  EXPECT_FALSE(OnlyLogFile(folder_.path()).empty());

  // With logging set up, a container's EnableLog now answers true.
  dtm_->SetValue(L"EnableLog", com::Variant::Bool(true));
  EXPECT_TRUE(DtmLib::EnableLog(dtm_.get()));
}

TEST_F(ConfigureLoggingTest, MissingLifeMeansNoSweep) {
  dtm_->RemoveValue(L"DTM_LOG_LIFE");
  DtmLib::ConfigureLogging(dtm_.get());
  EXPECT_FALSE(Root()->getAllAppenders().empty());
  // Without a life value the five-day-old file survives, although logging itself is set up.
  EXPECT_TRUE(folder_.Exists("frame-1.log"));
}

TEST_F(ConfigureLoggingTest, NothingWithoutBothPathsOrWithoutDtm) {
  DtmLib::ConfigureLogging(nullptr);
  EXPECT_TRUE(NothingSetUp());

  struct Case {
    const wchar_t* key;
    bool remove;  // remove the key, or set it to the empty text
  };
  // Two keys, each either missing or empty, make four cases; either path alone is not enough to
  // set logging up.
  for (Case c : {Case{L"DTM_LOG_DIRECTORY_PATH", true}, Case{L"DTM_LOG_DIRECTORY_PATH", false},
                 Case{L"DTM_LOGFILE_PATH", true}, Case{L"DTM_LOGFILE_PATH", false}}) {
    // A new object for each case, so that a key removed or emptied in one case is intact in the
    // next.
    com::ComPtr<FakeGenericDtm> dtm = com::MakeObject<FakeGenericDtm>();
    dtm->SetValue(L"DTM_LOG_DIRECTORY_PATH", com::Variant::Str(folder_.wpath()));
    dtm->SetValue(L"DTM_LOGFILE_PATH", com::Variant::Str(ShippedConfiguration()));
    // The life is set even here, so the surviving old file shows that the sweep was skipped too,
    // not merely left unconfigured.
    dtm->SetValue(L"DTM_LOG_LIFE", com::Variant::Int(1));
    if (c.remove) {
      dtm->RemoveValue(c.key);
    } else {
      dtm->SetValue(c.key, com::Variant::Str(L""));
    }
    DtmLib::ConfigureLogging(dtm.get());
    EXPECT_TRUE(NothingSetUp()) << fs::path(c.key).string() << (c.remove ? " missing" : " empty");
  }
}

}  // namespace
