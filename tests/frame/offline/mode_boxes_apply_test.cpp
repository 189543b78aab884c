// A block's two target mode boxes changed in one Apply, as the functions that
// show a block page offer them, online and offline: the command lines a user
// runs, the device read back by a new command. Each session goes both ways
// (three Applies: there, back, there again), so every Apply after the first is
// judged against the target the Apply before it left.
// Every block page's boxes are also tested within one frame in
// tests/device/blockscreens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/frame/core/FrameCoreFixture.h"

namespace {

using frame_test::CommandResult;
using frame_test::Contains;
using frame_test::RunCommand;

// A function that shows a block's standard page with its mode boxes, and how
// the user gets to the page there.
struct BlockFunction {
  const char* online;   // the function's id online
  const char* offline;  // and offline
  std::vector<std::string> toPage;
  const char* block;
};

// The steps of one Apply that sets the target to `mode` ("auto" or "oos")
// with two boxes: that mode's box ticked, then the other's unticked.
std::vector<std::string> ApplyTarget(const std::string& block, const std::string& mode) {
  const std::string other = mode == "auto" ? "oos" : "auto";
  const std::string box = block + "_mode_blk_target_";
  return {"--set", box + mode + "_bit=1", "--set", box + other + "_bit=0", "--press", "Apply", "--wait", "3000"};
}

class ModeBoxesApplyTest : public frame_test::DeviceProjectTest {
 protected:
  // The command's lines that tell of a refused value or a failed write.
  static std::vector<std::string> Refusals(const std::string& out) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while ((at = out.find("Dialog \"", at)) != std::string::npos) {
      const std::size_t end = out.find('\n', at);
      const std::string line = out.substr(at, end - at);
      if (!Contains(line, "changed but not applied")) lines.push_back(line);
      at = end;
    }
    return lines;
  }
  // The text `read` shows for the item.
  std::string Read(const std::string& item) {
    const CommandResult read = RunCommand({"read", project_, item});
    EXPECT_EQ(read.code, 0) << read.out << read.err;
    const std::size_t at = read.out.find(item + " (");
    const std::size_t equals = read.out.find(" = ", at);
    const std::size_t status = read.out.find("  (status", equals);
    if (at == std::string::npos || equals == std::string::npos || status == std::string::npos) return read.out;
    return read.out.substr(equals + 3, status - equals - 3);
  }
};

TEST_F(ModeBoxesApplyTest, TwoBoxesOfOneApplyWriteTheTargetChosenOnlineAndOffline) {
  const BlockFunction functions[] = {
      {"100", "101", {"--nav", "TBStandard"}, "tb1"},
      {"240", "240", {"--tab", "Standard Parameters"}, "rb"},
      {"230", "230", {"--tab", "Standard Parameters"}, "tb2"},
      {"250", "250", {"--tab", "Standard Parameters"}, "tb1"},
  };
  for (const BlockFunction& function : functions) {
    SCOPED_TRACE(std::string("function ") + function.online);
    const std::string block = function.block;
    const std::string target = block + "_mode_blk_target";

    // Online, from Out of Service: to Auto, back, to Auto again.
    std::vector<std::string> online = {"open", project_, function.online, "--sim-reset", "--sim", target + "=128"};
    online.insert(online.end(), function.toPage.begin(), function.toPage.end());
    for (const char* mode : {"auto", "oos", "auto"}) {
      const auto apply = ApplyTarget(block, mode);
      online.insert(online.end(), apply.begin(), apply.end());
    }
    online.insert(online.end(), {"--answer", "not applied=buttonNo"});
    const CommandResult session = RunCommand(online);
    EXPECT_EQ(session.code, 0) << session.out << session.err;
    EXPECT_EQ(Refusals(session.out), std::vector<std::string>()) << session.out;
    EXPECT_EQ(Read(target), "Auto");
    EXPECT_EQ(Read(block + "_mode_blk_actual"), "Auto");

    // Offline, from the data set's Auto: to Out of Service, back, to Out of
    // Service again; a download writes it into a device that holds Auto.
    std::vector<std::string> offline = {"open", project_, function.offline, "--offline"};
    offline.insert(offline.end(), function.toPage.begin(), function.toPage.end());
    for (const char* mode : {"oos", "auto", "oos"}) {
      auto apply = ApplyTarget(block, mode);
      apply.resize(apply.size() - 2);  // no wait offline: nothing follows
      offline.insert(offline.end(), apply.begin(), apply.end());
    }
    offline.insert(offline.end(), {"--answer", "not applied=buttonNo"});
    const CommandResult parameterized = RunCommand(offline);
    EXPECT_EQ(parameterized.code, 0) << parameterized.out << parameterized.err;
    EXPECT_EQ(Refusals(parameterized.out), std::vector<std::string>()) << parameterized.out;
    const CommandResult download = RunCommand({"download", project_});
    EXPECT_EQ(download.code, 0) << download.out << download.err;
    EXPECT_EQ(Read(target), "Out of Service");
    EXPECT_EQ(Read(block + "_mode_blk_actual"), "Out of Service");
  }
}

// A target mode is one mode: the page shows the sensor block's Out of Service
// and Auto boxes only, and ticking one makes the target that mode alone,
// also where it was found in Manual, which no box shows - never "Out of
// Service/Manual". Online, the device read back by a new command; offline,
// the data set of a project uploaded from a device in Manual, downloaded
// into it.
TEST_F(ModeBoxesApplyTest, ATickedTargetBoxReplacesAModeNoBoxShows) {
  const std::vector<std::string> inManual = {"--sim-reset", "--sim", "tb1_mode_blk_permitted=152", "--sim",
                                             "tb1_mode_blk_target=16", "--sim", "tb1_mode_blk_actual=16"};
  struct Case {
    const char* name;
    std::vector<std::string> open;  // the function and how it is opened
    const char* mode;               // the box ticked
    const char* target;             // the target read back
  };
  const Case cases[] = {
      {"online, Out of Service", {"100"}, "oos", "Out of Service"},
      {"online, Auto", {"100"}, "auto", "Auto"},
      {"offline, Out of Service", {"101", "--offline"}, "oos", "Out of Service"},
      {"offline, Auto", {"101", "--offline"}, "auto", "Auto"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool offline = c.open.size() > 1;
    std::vector<std::string> args = {"open", project_};
    args.insert(args.end(), c.open.begin(), c.open.end());
    if (offline) {
      std::vector<std::string> upload = {"upload", project_};
      upload.insert(upload.end(), inManual.begin(), inManual.end());
      const CommandResult uploaded = RunCommand(upload);
      ASSERT_EQ(uploaded.code, 0) << uploaded.out << uploaded.err;
    } else {
      args.insert(args.end(), inManual.begin(), inManual.end());
    }
    args.insert(args.end(), {"--nav", "TBStandard"});
    auto apply = ApplyTarget("tb1", c.mode);
    if (offline) apply.resize(apply.size() - 2);
    args.insert(args.end(), apply.begin(), apply.end());
    args.insert(args.end(), {"--answer", "not applied=buttonNo"});
    const CommandResult session = RunCommand(args);
    EXPECT_EQ(session.code, 0) << session.out << session.err;
    EXPECT_EQ(Refusals(session.out), std::vector<std::string>()) << session.out;
    if (offline) {
      const CommandResult download = RunCommand({"download", project_});
      EXPECT_EQ(download.code, 0) << download.out << download.err;
    }
    EXPECT_EQ(Read("tb1_mode_blk_target"), c.target);
  }
}

}  // namespace
