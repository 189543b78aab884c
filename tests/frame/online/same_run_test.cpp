// One command run by dtmframe in processes of its own, each started at
// another millisecond of the wall clock's second, some with their start held
// back again and again as on a loaded machine: the device gets the same
// services at the same clock times from each, byte for byte. What a command
// reads from the device, and when, follows from its steps alone: not from the
// real time its start took, nor from the millisecond it started at (a cached
// value's age is clock time).
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/frame/core/FrameCoreFixture.h"
#include "tests/frame/online/ChildProgram.h"

namespace {

namespace fs = std::filesystem;
using frame_test::ChildProgram;
using frame_test::CommandResult;
using namespace std::chrono_literals;

// The transmitter's record of the services (--verbose): the "read ..." and
// "write ..." lines after its heading.
std::string ServiceRecord(const std::string& out) {
  const std::size_t from = out.find("Device services:\n");
  if (from == std::string::npos) return {};
  std::istringstream lines(out.substr(from + 17));
  std::string record;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("read ", 0) != 0 && line.rfind("write ", 0) != 0) break;
    record += line + "\n";
  }
  return record;
}

// The clock time of the record's last service, in seconds (0 without one).
double LastServiceSeconds(const std::string& record) {
  const std::size_t at = record.rfind(" at ");
  return at == std::string::npos ? 0.0 : std::stod(record.substr(at + 4));
}

// Sleeps until the wall clock next shows `millisecond` within its second.
void SleepUntilWallMillisecond(int millisecond) {
  const auto now = std::chrono::system_clock::now();
  const auto second = std::chrono::floor<std::chrono::seconds>(now);
  auto at = second + std::chrono::milliseconds(millisecond);
  if (at <= now) at += 1s;
  std::this_thread::sleep_until(at);
}

// Holds the process back for the first `during` of its life: stopped for
// 3 ms, let go for 1 ms, over and over, as a machine that gives it a quarter
// of a processor would; then lets it run.
void HoldBack(pid_t pid, std::chrono::milliseconds during) {
  const auto end = std::chrono::steady_clock::now() + during;
  while (std::chrono::steady_clock::now() < end) {
    if (::kill(pid, SIGSTOP) != 0) return;  // already gone
    std::this_thread::sleep_for(3ms);
    ::kill(pid, SIGCONT);
    std::this_thread::sleep_for(1ms);
  }
  ::kill(pid, SIGCONT);
}

// A run of the command: the millisecond of the wall clock's second it starts
// at, and how long its start is held back.
struct Start {
  int wallMillisecond;
  std::chrono::milliseconds heldBack;
};

// Spread over the second, so that the second of wall time turns at another
// point of each run; two of them held back.
constexpr Start kStarts[] = {{40, 0ms}, {370, 150ms}, {700, 300ms}};

class SameRunTest : public frame_test::InstalledDtmTest {
 protected:
  // Runs `args` once for each of kStarts, all at once, each on a new project
  // of its own ("PROJECT" in `args` names it) whose instance has a tag of its
  // own (a method holds its tag's method mutex for every process); their
  // results in the order of kStarts.
  std::vector<CommandResult> RunFromEachStart(const std::string& name, const std::vector<std::string>& args) {
    std::vector<fs::path> projects;
    for (std::size_t i = 0; i < std::size(kStarts); ++i) {
      projects.push_back(folder_ / (name + "-" + std::to_string(i) + ".dtmproj"));
      const CommandResult created =
          frame_test::RunCommand({"new", projects.back().string(), "--tag", "TT-10" + std::to_string(i)});
      EXPECT_EQ(created.code, 0) << created.out << created.err;
    }
    std::vector<ChildProgram> children;
    std::vector<std::thread> holders;
    for (std::size_t i = 0; i < std::size(kStarts); ++i) {
      std::vector<std::string> childArgs = args;
      for (std::string& arg : childArgs)
        if (arg == "PROJECT") arg = projects[i].string();
      SleepUntilWallMillisecond(kStarts[i].wallMillisecond);
      children.push_back(frame_test::StartProgram(folder_, projects[i].stem().string(), childArgs));
      if (kStarts[i].heldBack > 0ms && children.back().pid > 0)
        holders.emplace_back(HoldBack, children.back().pid, kStarts[i].heldBack);
    }
    for (std::thread& holder : holders) holder.join();
    std::vector<CommandResult> results;
    for (const ChildProgram& child : children) results.push_back(frame_test::FinishProgram(child));
    return results;
  }

  // Every run ended well and left the same record of services as the first.
  static void ExpectTheSameServices(const std::vector<CommandResult>& runs) {
    ASSERT_EQ(runs.size(), std::size(kStarts));
    const std::string first = ServiceRecord(runs[0].out);
    for (std::size_t i = 0; i < runs.size(); ++i) {
      SCOPED_TRACE("run started at wall millisecond " + std::to_string(kStarts[i].wallMillisecond) + ", held back " +
                   std::to_string(kStarts[i].heldBack.count()) + " ms");
      ASSERT_EQ(runs[i].code, 0) << runs[i].out << runs[i].err;
      EXPECT_EQ(ServiceRecord(runs[i].out), first);
    }
  }
};

// A screen open that waits long enough for the cached values to age: the
// alert items read at the start are read again once their cache time has
// passed, at the same clock time in every run, and every read after them too.
TEST_F(SameRunTest, AnOpenThatOutlastsTheCacheReadsTheSameItemsAtTheSameTimes) {
  const std::vector<CommandResult> runs =
      RunFromEachStart("open", {"open", "PROJECT", "100", "--sim-reset", "--wait", "2000", "--wait", "4000", "--verbose"});
  ExpectTheSameServices(runs);
  // The record reaches past the cache time of the alert items (5 s).
  const std::string record = ServiceRecord(runs[0].out);
  EXPECT_NE(record.find("read isel_select_type"), record.rfind("read isel_select_type")) << record;
  EXPECT_GT(LastServiceSeconds(record), 5.0) << record;
}

// A method whose mode change the device makes late: its reads and writes,
// from the first read on, at the same clock times in every run.
TEST_F(SameRunTest, AMethodReadsAndWritesAtTheSameTimes) {
  const std::vector<CommandResult> runs = RunFromEachStart(
      "method", {"method", "PROJECT", "3160", "--sim-reset", "--sim", "tb1_sensor_cal_method_1=104", "--sim-mode-delay",
                 "tb1=1280", "--press", "Next", "--press", "Sensor 1", "--press", "Next", "--verbose"});
  ExpectTheSameServices(runs);
  EXPECT_NE(ServiceRecord(runs[0].out).find("write "), std::string::npos) << runs[0].out;
}

}  // namespace
