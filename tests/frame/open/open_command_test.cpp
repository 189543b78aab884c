// dtmframe open with the device's own DTM: the DTM names the user interface
// of a function (here the test container, named in a copy of the data
// folder), the frame shows it, the user's steps act on it in order, and the
// frame prints what it sees. Also the DTM's own open and close requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "frame/core/CommandSupport.h"
#include "interfaces/GenericDtm.h"
#include "platform/win/process.h"
#include "tests/frame/open/OpenFixture.h"

namespace open_test {
namespace {

using frame_test::CommandResult;
using frame_test::Contains;
using frame_test::RunCommand;

// The DTM installed from a copy of the data folder whose screen function
// (103) is shown by the test container; a project with one instance TT-101.
class OpenCommandTest : public frame_test::FrameFolderTest {
 protected:
  void SetUp() override {
    FrameFolderTest::SetUp();
    if (!fs::exists(fs::path(platform::GetProgramFolder()) / "libDTMVarn.so"))
      GTEST_SKIP() << "libDTMVarn.so is not in the program folder";
    const fs::path data = folder_ / "data";
    std::string why;
    ASSERT_TRUE(CopyEditedData(folder_, {{"DtmConfiguration.xml", "progId=\"DtmVarn.DtmGuiContainer\"",
                                          "progId=\"FrameOpenTest.Container\""}},
                               &why))
        << why;

    CommandResult registered = RunCommand({"register", "--data", data.string(), "--no-log", "--log-dir",
                                           (folder_ / "log").string(), "--library", "FrameOpenTestContainer"});
    ASSERT_EQ(registered.code, 0) << registered.out << registered.err;
    project_ = (folder_ / "device.dtmproj").string();
    CommandResult created = RunCommand({"new", project_, "--tag", "TT-101"});
    ASSERT_EQ(created.code, 0) << created.out << created.err;
    ContainerSettings() = FakeContainerSettings{};
    ContainerRecord() = FakeContainerRecord{};
  }

  std::string project_;
};

TEST_F(OpenCommandTest, OpenShowsTheFunctionRunsTheStepsInOrderAndClosesIt) {
  const std::string first = PicturePath("open_process.png");
  const std::string second = PicturePath("open_setup_written.png");
  fs::remove(first);
  fs::remove(second);
  CommandResult result = RunCommand({"open", project_, "103", "--offline", "--png", first, "--tab", "Setup", "--set",
                                     "damping=3.5", "--answer-next", "buttonYes", "--press", "Apply", "--png", second});
  ASSERT_EQ(result.code, 0) << result.out << result.err;
  EXPECT_TRUE(Contains(result.out, "Function 103 of TT-101 open as {")) << result.out;
  EXPECT_TRUE(Contains(result.out, "(FrameOpenTest.Container)")) << result.out;
  EXPECT_TRUE(Contains(result.out, "\"Apply\": ")) << result.out;
  EXPECT_TRUE(Contains(result.out, " -> buttonYes (scripted)\n")) << result.out;
  EXPECT_TRUE(Contains(result.out, "Function 103 closed")) << result.out;
  // The pictures in the order of the steps: the first before the tab was picked.
  const std::size_t firstAt = result.out.find("Picture written: " + first);
  const std::size_t dialogAt = result.out.find("  Dialog \"Apply\"");
  const std::size_t secondAt = result.out.find("Picture written: " + second);
  ASSERT_NE(firstAt, std::string::npos);
  ASSERT_NE(secondAt, std::string::npos);
  EXPECT_LT(firstAt, dialogAt);
  EXPECT_LT(dialogAt, secondAt);
  EXPECT_TRUE(fs::exists(first));
  EXPECT_TRUE(fs::exists(second));
  // The DTM itself was handed to the user interface with the function call.
  const FakeContainerRecord& record = ContainerRecord();
  EXPECT_TRUE(record.gotDtm);
  EXPECT_EQ(frame::ReadFunctionCall(record.functionCall), 103);
  EXPECT_EQ(record.written, L"damping=3.5");
  EXPECT_TRUE(record.released);
}

// Without --verbose the frame prints what a person at the frame sees: each
// dialog with its answer, the audit trail, the DTM's error messages and save
// requests; with it, every event.
TEST_F(OpenCommandTest, OnlyVerboseOutputShowsEveryEvent) {
  const std::vector<std::string> steps = {"open", project_, "103", "--offline", "--tab", "Setup", "--set",
                                          "damping=3.5", "--answer-next", "buttonYes", "--press", "Apply"};
  auto eventLines = [](const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream text(out);
    for (std::string line; std::getline(text, line);)
      if (line.rfind("  event: ", 0) == 0) lines.push_back(line.substr(9, line.find(' ', 9) - 9));
    return lines;
  };
  const CommandResult plain = RunCommand(steps);
  ASSERT_EQ(plain.code, 0) << plain.out << plain.err;
  EXPECT_TRUE(Contains(plain.out, "  Dialog \"Apply\": ")) << plain.out;
  const std::set<std::string> seen = {"OnStartTransaction", "OnAuditTrailEvent", "OnEndTransaction",
                                      "OnErrorMessage", "SaveRequest"};
  for (const std::string& event : eventLines(plain.out))
    EXPECT_TRUE(seen.count(event)) << event << " printed without --verbose:\n" << plain.out;

  std::vector<std::string> verboseSteps = steps;
  verboseSteps.push_back("--verbose");
  const CommandResult verbose = RunCommand(verboseSteps);
  ASSERT_EQ(verbose.code, 0) << verbose.out << verbose.err;
  const std::vector<std::string> all = eventLines(verbose.out);
  for (const char* event : {"UserDialog", "IDtmActiveXControl::Init", "IDtmActiveXControl::PrepareToRelease"})
    EXPECT_NE(std::find(all.begin(), all.end(), event), all.end()) << event << " not printed with --verbose:\n"
                                                                   << verbose.out;
  EXPECT_TRUE(Contains(verbose.out, "  Dialog \"Apply\": ")) << verbose.out;
}

TEST_F(OpenCommandTest, OnlineTheDeviceIsConnectedFirst) {
  CommandResult result =
      RunCommand({"open", project_, "103", "--sim", "rb_tag_desc=ONLINE-TT", "--answer-next", "buttonNo", "--press",
                  "Apply"});
  ASSERT_EQ(result.code, 0) << result.out << result.err;
  EXPECT_TRUE(Contains(result.out, " -> buttonNo (scripted)\n")) << result.out;
  EXPECT_TRUE(Contains(result.out, "Function 103 closed")) << result.out;
  EXPECT_EQ(ContainerRecord().dialogAnswers, std::vector<std::wstring>{L"buttonNo"});
  EXPECT_TRUE(ContainerRecord().written.empty());
}

TEST_F(OpenCommandTest, AFailingStepFailsTheCommandAndTheUserInterfaceStillCloses) {
  CommandResult result = RunCommand({"open", project_, "103", "--offline", "--press", "Calibrate"});
  EXPECT_EQ(result.code, 1) << result.out << result.err;
  EXPECT_TRUE(Contains(result.err, "--press Calibrate: no button Calibrate is shown")) << result.err;
  EXPECT_TRUE(Contains(result.out, "Function 103 closed")) << result.out;
  EXPECT_TRUE(ContainerRecord().released);
}

// The user interface ends the process (as the method host's forced end
// does): dtmframe stands in for the end of the process, stops the steps and
// fails the command with a message instead of ending with exit code 0.
TEST_F(OpenCommandTest, AUserInterfaceThatEndsTheProcessFailsTheCommand) {
  std::vector<UINT> endedHere;
  auto previous = platform::win::SetProcessExitHandler([&](UINT code) { endedHere.push_back(code); });
  ContainerSettings().endProcessOnApply = true;
  const std::string picture = PicturePath("open_after_process_end.png");
  fs::remove(picture);
  CommandResult result =
      RunCommand({"open", project_, "103", "--offline", "--press", "Apply", "--png", picture});
  platform::win::SetProcessExitHandler(previous);
  EXPECT_EQ(result.code, 1) << result.out << result.err;
  EXPECT_TRUE(Contains(result.err, "dtmframe: open: the DTM ended the process (exit code 0)")) << result.err;
  EXPECT_TRUE(Contains(result.err, "--png " + picture + ": not run, the DTM ended the process")) << result.err;
  EXPECT_FALSE(fs::exists(picture));
  EXPECT_TRUE(endedHere.empty()) << "the request reached the test's own handler";
  // What the frame holds is still released.
  EXPECT_EQ(ContainerRecord().alive, 0);
}

TEST_F(OpenCommandTest, WrongUsageAndUnknownFunctionsAreRefused) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* says;
  };
  const Case cases[] = {
      {{"open", project_, "abc", "--offline"}, 2, "FUNCTION-ID is an FDT function id"},
      {{"open", project_, "0", "--offline"}, 2, "FUNCTION-ID is an FDT function id"},
      {{"open", project_, "103", "--offline", "--wait", "later"}, 2, "whole number of milliseconds"},
      {{"open", project_, "103", "--offline", "--sim", "rb_dev_rev=3"}, 2, "do not go with --offline"},
      {{"open", project_, "9999", "--offline"}, 1, "names no user interface"},
  };
  for (const Case& c : cases) {
    CommandResult result = RunCommand(c.args);
    EXPECT_EQ(result.code, c.code) << result.out << result.err;
    EXPECT_TRUE(Contains(result.err, c.says)) << result.err;
  }
  EXPECT_EQ(ContainerRecord().created, 0);
}

// A picture replaces a picture or an empty file, nothing else: a --png that
// names the project, the place of its device's state (a state there or not
// yet), another project or the registry store fails the command before it
// does anything (no user interface, no device set up or changed), and the
// file stays as it was.
TEST_F(OpenCommandTest, APictureReplacesNoFileOfAnotherKind) {
  const auto bytesOf = [](const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : "<none>";
  };
  const fs::path state = frame::cmd::SimulatorStatePath(project_);
  const fs::path other = folder_ / "other.dtmproj";
  const fs::path store = folder_ / "registry.ini";
  ASSERT_EQ(RunCommand({"new", other.string(), "--tag", "OTHER"}).code, 0);
  ASSERT_EQ(RunCommand({"connect", project_}).code, 0);
  ASSERT_TRUE(fs::exists(state));
  struct Case {
    const char* what;
    fs::path picture;
    std::vector<std::string> options;
    std::string says;
  };
  const Case cases[] = {
      {"the project", project_, {"--offline"}, "is the project"},
      {"the project online, the device changed", project_, {"--sim", "rb_tag_desc=CHANGED"}, "is the project"},
      {"the device's state", state, {"--sim-reset"}, "is where the simulated transmitter of the project keeps its state"},
      {"another project", other, {"--offline"}, "holds no PNG picture"},
      {"another project online, the device changed", other, {"--sim-reset", "--sim", "rb_tag_desc=CHANGED"},
       "holds no PNG picture"},
      {"the registry store", store, {"--offline"}, "is the registry store"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = bytesOf(c.picture);
    const std::string stateBefore = bytesOf(state);
    std::vector<std::string> args = {"open", project_, "103", "--png", c.picture.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CommandResult refused = RunCommand(args);
    EXPECT_EQ(refused.code, 1) << refused.out << refused.err;
    EXPECT_TRUE(Contains(refused.err, "--png " + c.picture.string() + ": " + c.picture.string() + " " + c.says))
        << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(bytesOf(c.picture), before);
    EXPECT_EQ(bytesOf(state), stateBefore);
  }
  EXPECT_EQ(ContainerRecord().created, 0);
  EXPECT_EQ(RunCommand({"info", other.string()}).code, 0);

  // Where the device's state is not kept yet, no picture goes either: the
  // next online command would find a picture for the device's state.
  fs::remove(state);
  const CommandResult first = RunCommand({"open", project_, "103", "--offline", "--png", state.string()});
  EXPECT_EQ(first.code, 1) << first.out << first.err;
  EXPECT_FALSE(fs::exists(state));

  // A picture and an empty file are replaced.
  const fs::path picture = folder_ / "picture.png";
  const fs::path empty = folder_ / "empty.png";
  ASSERT_EQ(RunCommand({"open", project_, "103", "--offline", "--png", picture.string()}).code, 0);
  std::ofstream(empty).flush();
  const CommandResult replaced =
      RunCommand({"open", project_, "103", "--offline", "--png", picture.string(), "--png", empty.string()});
  EXPECT_EQ(replaced.code, 0) << replaced.out << replaced.err;
  EXPECT_TRUE(bytesOf(empty).starts_with("\x89PNG\r\n\x1a\n"));
  EXPECT_TRUE(bytesOf(picture).starts_with("\x89PNG\r\n\x1a\n"));
}

TEST_F(OpenCommandTest, TheHelpListsTheSteps) {
  CommandResult result = RunCommand({"open", "--help"});
  ASSERT_EQ(result.code, 0);
  for (const char* step : {"--set ITEM=TEXT", "--press ID|CAPTION", "--tab NAME", "--nav NAME", "--wait MILLISECONDS",
                           "--answer-next BUTTON", "--png FILE", "--offline"})
    EXPECT_TRUE(Contains(result.out, step)) << result.out;
}

// The device's own user interface of the function, from the unchanged data
// folder: created by its name, started, sized, released on close.
TEST_F(OpenCommandTest, TheDevicesOwnUserInterfaceOpensAndCloses) {
  CommandResult registered = RunCommand({"register", "--data", DTM_SOURCE_DIR "/data", "--no-log", "--log-dir",
                                         (folder_ / "log").string()});
  ASSERT_EQ(registered.code, 0) << registered.out << registered.err;
  const std::string png = PicturePath("open_device_103.png");
  CommandResult result = RunCommand({"open", project_, "103", "--offline", "--png", png});
  ASSERT_EQ(result.code, 0) << result.out << result.err;
  EXPECT_TRUE(Contains(result.out, "(DtmVarn.DtmGuiContainer)")) << result.out;
  EXPECT_TRUE(Contains(result.out, "event: OnStartTransaction TT-101: accepted")) << result.out;
  EXPECT_TRUE(Contains(result.out, "event: OnEndTransaction TT-101: accepted")) << result.out;
  EXPECT_TRUE(Contains(result.out, "Function 103 closed")) << result.out;
  EXPECT_EQ(ContainerRecord().created, 0);
  // Without pages the user interface asks for 50 by 100 pixels; the window
  // is never smaller than a person can read its caption in.
  std::ifstream picture(png, std::ios::binary);
  unsigned char header[24] = {};
  ASSERT_TRUE(picture.read(reinterpret_cast<char*>(header), sizeof header));
  const auto bigEndian = [&](int at) {
    return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
  };
  EXPECT_GE(bigEndian(16), frame::ContainerHost::kMinimumWidth);
  EXPECT_GE(bigEndian(20), frame::ContainerHost::kMinimumHeight);
}

// The user chose to apply the changed values as the window closed: an Apply
// the DTM refused (a value out of range, the data set offline, a locked
// device) fails the command with a line that names the values and quotes
// the DTM's reason; one it took does not.
TEST_F(OpenCommandTest, AnApplyOnClosingThatTheDtmRefusedFailsTheCommand) {
  CommandResult registered = RunCommand({"register", "--data", DTM_SOURCE_DIR "/data", "--no-log", "--log-dir",
                                         (folder_ / "log").string()});
  ASSERT_EQ(registered.code, 0) << registered.out << registered.err;
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
    const char* said;  // in the failure's line ("" none)
  };
  const std::string yes = "not applied=buttonYes";
  const Case cases[] = {
      {"out of range, online",
       {"240", "--sim-reset", "--tab", "Standard Parameters", "--set", "rb_strategy=70000", "--answer", yes},
       1,
       "(rb_strategy=70000) were to be applied as it closed, but the DTM did not write them: Strategy: 70000 is "
       "outside the range of a UInt16 item"},
      {"out of range, offline, two values",
       {"101", "--offline", "--nav", "RBStandard", "--set", "rb_strategy=70000", "--set", "rb_alert_key=9", "--answer",
        yes},
       1,
       "(rb_strategy=70000, rb_alert_key=9) were to be applied as it closed, but the DTM did not write them"},
      {"device write locked",
       {"240", "--sim-reset", "--sim", "rb_write_lock=2", "--tab", "Standard Parameters", "--set", "rb_alert_key=9",
        "--answer", yes},
       1,
       "but the DTM did not write them: Writing data to the device failed"},
      {"taken", {"240", "--sim-reset", "--tab", "Standard Parameters", "--set", "rb_strategy=7", "--answer", yes}, 0,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"open", project_};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CommandResult result = RunCommand(args);
    EXPECT_EQ(result.code, c.code) << result.out << result.err;
    if (*c.said != '\0') {
      EXPECT_TRUE(Contains(result.err, c.said)) << result.err;
    } else {
      EXPECT_FALSE(Contains(result.err, "did not write them")) << result.err;
    }
  }
}

// The DTM asks the frame to open and to close a user interface; the frame
// answers first and shows or closes it when it next serves its messages.
class DtmRequestTest : public OpenCommandTest {};

TEST_F(DtmRequestTest, TheFrameShowsAndClosesTheUserInterfaceAfterTheDtmsCallHasReturned) {
  frame::FrameOptions options;
  options.schemaFolder = platform::Widen(DTM_SOURCE_DIR "/data/schemas");
  com::ScopedCoInit coInit;
  auto frame = std::make_unique<frame::Frame>(options);
  std::string error;
  frame::DtmInstance* instance = frame->CreateNew(L"DTMVarn.DtmBO", L"TT-102", frame::PersistenceKind::Stream, &error);
  ASSERT_NE(instance, nullptr) << error;
  auto generic = instance->As<IGenericDtm>();
  ASSERT_TRUE(generic);

  ASSERT_EQ(generic->OpenActiveXControl(103), S_OK);
  const auto opened = frame->Container().Events().Of(frame::FrameEventKind::OpenUserInterface, L"TT-102");
  ASSERT_EQ(opened.size(), 1u);
  ASSERT_TRUE(opened[0].flag);
  const std::wstring invokeId = opened[0].text;
  EXPECT_EQ(ContainerRecord().created, 0);  // not inside the DTM's call
  frame->Settle();
  ASSERT_NE(frame->UserInterfaces().Find(invokeId), nullptr);
  EXPECT_EQ(ContainerRecord().invokeId, invokeId);
  EXPECT_TRUE(ContainerRecord().startedUp);

  VARIANT_BOOL accepted = VARIANT_FALSE;
  ASSERT_EQ(frame->Container().CloseActiveXControlRequest(com::Bstr(invokeId).get(), &accepted), S_OK);
  EXPECT_EQ(accepted, VARIANT_TRUE);
  EXPECT_NE(frame->UserInterfaces().Find(invokeId), nullptr);
  frame->Settle();
  EXPECT_EQ(frame->UserInterfaces().Find(invokeId), nullptr);
  EXPECT_TRUE(ContainerRecord().released);

  // A user interface still open when its DTM is released goes first.
  ASSERT_EQ(generic->OpenActiveXControl(103), S_OK);
  frame->Settle();
  ASSERT_EQ(frame->UserInterfaces().Hosted().size(), 1u);
  generic = nullptr;
  ASSERT_TRUE(frame->ReleaseInstance(*instance, &error)) << error;
  EXPECT_TRUE(frame->UserInterfaces().Hosted().empty());
  EXPECT_TRUE(ContainerRecord().released);
  frame.reset();
}

}  // namespace
}  // namespace open_test
