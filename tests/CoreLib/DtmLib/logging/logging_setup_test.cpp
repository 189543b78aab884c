// LOGPID/LOGDIR, configuration from the shipped file, and the sweep of old log files.
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include <gtest/gtest.h>
#include <log4cxx/logger.h>

#include "CoreLib/DtmLib/Logging.h"
#include "LogFolder.h"

namespace {

using namespace logging_test;

// The process name is what follows the last slash or backslash, cut at its last full stop, trimmed
// of blanks and put in lower case; a hyphen and the process id follow. " Padded Name .bin" with id
// 42 loses ".bin", then its outer blanks, and gives "padded name-42". An empty path leaves the
// name empty, so only "-1" remains.
TEST(LogPidTest, ProcessNameFromExecutablePath) {
  struct Case {
    const wchar_t* path;
    long pid;
    const char* logPid;
  };
  const Case cases[] = {
      {L"Frame.EXE", 1234, "frame-1234"},
      {L"C:\\Program Files\\Frame\\Frame.EXE", 1234, "frame-1234"},
      {L"/opt/frame/bin/Frame.EXE", 1234, "frame-1234"},
      {L"/opt/frame/bin/dtmframe", 1234, "dtmframe-1234"},  // no full stop: the whole name
      {L"/opt/frame.d/bin/frame", 7, "frame-7"},            // a full stop of a folder does not count
      {L"C:\\x\\My.Tool.exe", 5, "my.tool-5"},   // the last full stop separates the extension
      {L"/x/ Padded Name .bin", 42, "padded name-42"},
      {L"", 1, "-1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DtmLib::LogPidValue(c.path, c.pid), c.logPid) << "path: " << fs::path(c.path).string();
  }
}

// A name matches when it has a hyphen, digits only, then ".log", and after that nothing, a full
// stop with a number, or a full stop with a date of the form 2024-01-31. The part before the
// hyphen may be empty, since an empty executable path gives such a LOGPID. This match decides what
// the sweep may delete, so near misses count as much as hits.
TEST(LogFileNameTest, OnlyTheConfigurationsOwnFileNamesMatch) {
  struct Case {
    const wchar_t* name;
    bool match;
  };
  const Case cases[] = {
      {L"frame-1234.log", true},      {L"-1234.log", true},
      {L"my-tool-77.log", true},      {L"frame-1234.log.1", true},
      {L"frame-1234.log.12", true},   {L"frame.log", false},
      {L"frame-.log", false},         {L"frame-12a.log", false},
      {L"frame-1234.log.bak", false}, {L"frame-1234.log.", false},
      {L"frame-1234.logx", false},    {L"frame-1234.txt", false},
      {L"notes.txt", false},          {L"1234.log", false},
      {L"frame-1234", false},         {L"", false},
      {L"frame-1234.log.2024-01-31", true}, {L"frame-1234.log.2024-1-31", false},
      {L"frame-1234.log.2024-01-3x", false}, {L"frame-1234.log.2024_01_31", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DtmLib::IsLogFileName(c.name), c.match) << fs::path(c.name).string();
  }
}

TEST(DeleteOldLogFilesTest, DeletesOnlyOwnLogFilesStrictlyOlderThanTheLife) {
  TempFolder folder;
  const std::time_t now = 1'700'000'000;
  // Two days are 172800 seconds, so the cut-off is 1699827200. A file one second older goes, while
  // one at exactly that time stays.
  const std::time_t cutOff = now - 2 * 86400;
  folder.Make("frame-1234.log", cutOff - 1);
  folder.Make("frame-1234.log.3", cutOff - 86400);
  folder.Make("frame-1234.log.2023-11-01", cutOff - 86400);
  folder.Make("-99.log", cutOff - 10);
  folder.Make("frame-55.log", cutOff);        // exactly at the cut-off
  folder.Make("frame-56.log", now);           // young
  folder.Make("notes.txt", cutOff - 86400);   // not a log file of ours
  folder.Make("other.log", cutOff - 86400);   // not named by LOGPID
  // Apart from its leading full stop this name has the form of a log file, and it is old enough to
  // go; the sweep still has to leave it.
  folder.Make(".frame-1.log", cutOff - 86400);
  // The folder's name and age both fit the sweep, so only its being a folder keeps it.
  folder.Make("old-7.log", cutOff - 86400, /*folder=*/true);
  folder.Make("old-7.log/inner-8.log", cutOff - 86400);  // sub-folders are not entered

  DtmLib::DeleteOldLogFiles(folder.wpath(), 2, now);

  EXPECT_FALSE(folder.Exists("frame-1234.log"));
  EXPECT_FALSE(folder.Exists("frame-1234.log.3"));
  EXPECT_FALSE(folder.Exists("frame-1234.log.2023-11-01"));
  EXPECT_FALSE(folder.Exists("-99.log"));
  EXPECT_TRUE(folder.Exists("frame-55.log"));
  EXPECT_TRUE(folder.Exists("frame-56.log"));
  EXPECT_TRUE(folder.Exists("notes.txt"));
  EXPECT_TRUE(folder.Exists("other.log"));
  EXPECT_TRUE(folder.Exists(".frame-1.log"));
  EXPECT_TRUE(folder.Exists("old-7.log"));
  EXPECT_TRUE(folder.Exists("old-7.log/inner-8.log"));
}

TEST(DeleteOldLogFilesTest, NothingWithoutAPositiveLifeOrAReadableFolder) {
  TempFolder folder;
  const std::time_t now = 1'700'000'000;
  // Time 0 lies far before the cut-off of a one-day life, so the file's age cannot be what keeps
  // it below.
  folder.Make("frame-1.log", 0);
  // Taken at face value, a life of -1 would put the cut-off a day after now and sweep young files
  // too; zero and negative lives must therefore switch the sweep off.
  for (int life : {0, -1, -365}) {
    DtmLib::DeleteOldLogFiles(folder.wpath(), life, now);
    EXPECT_TRUE(folder.Exists("frame-1.log")) << "life " << life;
  }
  DtmLib::DeleteOldLogFiles((folder.path() / "missing").wstring(), 1, now);  // no crash, nothing
  EXPECT_TRUE(folder.Exists("frame-1.log"));
}

TEST(DeleteOldLogFilesTest, UsesTheCurrentTimeByDefault) {
  TempFolder folder;
  const std::time_t now = std::time(nullptr);
  // Two days and one hour lie well to either side of the one-day life, so the moments between this
  // clock reading and the sweep's own cannot change the result.
  folder.Make("frame-1.log", now - 2 * 86400);
  folder.Make("frame-2.log", now - 3600);
  DtmLib::DeleteOldLogFiles(folder.wpath(), 1);
  EXPECT_FALSE(folder.Exists("frame-1.log"));
  EXPECT_TRUE(folder.Exists("frame-2.log"));
}

// Three set-ups run on one folder, and each builds on the files the one before left. They change
// the environment and the root logger of the whole process, not just of this test.
TEST(InitializeLoggerTest, SetsTheVariablesConfiguresAndSweeps) {
  TempFolder folder;
  const std::time_t old = std::time(nullptr) - 10 * 86400;
  folder.Make("frame-1.log", old);
  folder.Make("readme.txt", old);

  DtmLib::InitializeLogger(folder.wpath(), 1, ShippedConfiguration());

  // The test program's name has no full stop: it is the process name whole.
  const std::string logPid =
      fs::read_symlink("/proc/self/exe").filename().string() + "-" + std::to_string(::getpid());
  // The check has to stop the test here, because building a std::string from a null pointer is
  // undefined.
  ASSERT_NE(std::getenv("LOGPID"), nullptr);
  EXPECT_EQ(std::string(std::getenv("LOGPID")), logPid);
  ASSERT_NE(std::getenv("LOGDIR"), nullptr);
  EXPECT_EQ(std::string(std::getenv("LOGDIR")), folder.path().string());

  EXPECT_FALSE(log4cxx::Logger::getRootLogger()->getAllAppenders().empty());
  // The new log file lies in the swept folder under a matching name, and stays because it is
  // young.
  EXPECT_TRUE(folder.Exists(logPid + ".log"));
  EXPECT_FALSE(folder.Exists("frame-1.log"));
  EXPECT_TRUE(folder.Exists("readme.txt"));

  // Life 0: no sweep.
  folder.Make("frame-2.log", old);
  DtmLib::InitializeLogger(folder.wpath(), 0, ShippedConfiguration());
  EXPECT_TRUE(folder.Exists("frame-2.log"));

  // The DTM's settings give Windows-style paths (a data folder ending with a
  // backslash joined with the file name): they reach the log system natively.
  log4cxx::Logger::getRootLogger()->removeAllAppenders();
  std::wstring windowsConfiguration = ShippedConfiguration();
  // The last slash becomes two backslash characters, so the path mixes both separators and has a
  // doubled one. The path must contain a slash: without one, rfind gives npos and replace throws.
  windowsConfiguration.replace(windowsConfiguration.rfind(L'/'), 1, L"\\\\");
  DtmLib::InitializeLogger(folder.wpath() + L"\\", 1, windowsConfiguration);
  EXPECT_EQ(std::string(std::getenv("LOGDIR")), folder.path().string() + "/");
  EXPECT_FALSE(log4cxx::Logger::getRootLogger()->getAllAppenders().empty());
  // Ten days old and spared by life 0, the file goes now that the life is one day, which shows
  // that the sweep also found the folder through its Windows-style path.
  EXPECT_FALSE(folder.Exists("frame-2.log"));

  // The root logger outlives the test; an appender left on it would take the lines of later tests
  // into this folder.
  log4cxx::Logger::getRootLogger()->removeAllAppenders();
}

}  // namespace
