// The program online with the device's own DTM (libDTMVarn.so), end to end:
// a connection to a device the DTM does not serve, a connection lost during
// the session, the release with its question about unsaved values, and a
// project saved by the dtmframe program that loads again in a new process.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "frame/core/Commands.h"
#include "frame/core/Connection.h"
#include "frame/core/DtmQueries.h"
#include "frame/core/FrameDocuments.h"
#include "frame/core/ProjectFile.h"
#include "frame/sim/ParameterTable.h"
#include "frame/sim/Transmitter.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "platform/win/module.h"
#include "tests/frame/core/FrameCoreFixture.h"
#include "tests/frame/online/ChildProgram.h"

namespace {

namespace fs = std::filesystem;
using frame_test::CommandResult;
using frame_test::ReadFile;
using frame_test::RunCommand;
using frame_test::RunProgram;

// The frame's texts of the device check and of a lost connection (the data
// folder's English language file).
constexpr char kInvalidDeviceText[] =
    "The connected device is not a VarnP FF temperature transmitter. The DTM works offline.";
constexpr char kUnsupportedRevisionText[] =
    "The connected device has revision 7, which this DTM does not support. Supported revisions: 2;3;";
constexpr wchar_t kAbortText[] = L"Communication with the device was aborted.";
constexpr wchar_t kDirtyQuestion[] = L"Some values were changed but not applied. Do you want to apply them now?";

using frame_test::Contains;
std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

frame::sim::ParameterTable Table() {
  std::wstring error;
  auto table = frame::sim::ParameterTable::Load(
      platform::Widen(DTM_SOURCE_DIR "/data/" + platform::Narrow(frame::sim::ParameterTable::DefaultFileName())),
      &error);
  if (!table) throw std::runtime_error(platform::Narrow(error));
  return std::move(*table);
}

// The DTM installed in the test's registry store.
class OnlineTest : public frame_test::InstalledDtmTest {
 protected:

  std::string NewProject(const std::string& persistence = "stream") {
    const std::string project = (folder_ / ("device-" + persistence + ".dtmproj")).string();
    CommandResult created = RunCommand({"new", project, "--tag", "TT-101", "--persistence", persistence});
    EXPECT_EQ(created.code, 0) << created.out << created.err;
    return project;
  }
};

TEST_F(OnlineTest, ConnectSucceedsOnlyWithADeviceTheDtmServes) {
  const std::string project = NewProject();
  struct Case {
    std::string sim;
    int code;
    std::string status;     // the status line
    std::string message;    // the DTM's message to the frame (empty: none)
    std::string functions;  // a function the DTM offers afterwards (empty: not listed)
    std::string notOffered;
  };
  const Case cases[] = {
      {"rb_pid_tag=XY-7", 0, "Connection status: 1 (online)\n", "", "", ""},
      // Another maker or type: the invalid-device function list only.
      {"rb_manufac_id=4242", 1, "Connection status: 3 (invalid device)\n", kInvalidDeviceText,
       "Functions: 103 Device Information\n", ""},
      {"rb_dev_type=9", 1, "Connection status: 3 (invalid device)\n", kInvalidDeviceText,
       "Functions: 103 Device Information\n", ""},
      // The right device in a revision the DTM does not support: offline.
      {"rb_dev_rev=7", 1, "Connection status: 0 (not connected)\n", kUnsupportedRevisionText,
       " 101 Offline Parameterize", " 102 Diagnosis"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sim);
    CommandResult result = RunCommand({"connect", project, "--sim-reset", "--sim", c.sim, "--verbose"});
    EXPECT_EQ(result.code, c.code) << result.out << result.err;
    EXPECT_TRUE(Contains(result.out, c.status)) << result.out;
    // The session ends with the release in every case.
    EXPECT_TRUE(Contains(result.out, "Disconnected\n")) << result.out;
    if (c.message.empty()) {
      EXPECT_FALSE(Contains(result.out, "OnErrorMessage")) << result.out;
      EXPECT_TRUE(Contains(result.out, "  Manufacturer: ")) << result.out;
      continue;
    }
    // The frame is told once; the command says why it failed.
    EXPECT_EQ(Occurrences(result.out, "event: OnErrorMessage TT-101: " + c.message + "\n"), 1u) << result.out;
    EXPECT_TRUE(Contains(result.err, c.message)) << result.err;
    EXPECT_TRUE(Contains(result.err, "did not connect to the device")) << result.err;
    EXPECT_TRUE(Contains(result.out, c.functions)) << result.out;
    if (!c.notOffered.empty()) {
      EXPECT_FALSE(Contains(result.out, c.notOffered)) << result.out;
    }
    // No identity is reported as read from a device the DTM refused.
    EXPECT_FALSE(Contains(result.out, "  Manufacturer: ")) << result.out;
  }
}

// The frame's connection in this process, over a transmitter the test shapes.
class OnlineConnectionTest : public OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    frame::FrameOptions options;
    options.schemaFolder = platform::Widen(DTM_SOURCE_DIR "/data/schemas");
    frame_ = std::make_unique<frame::Frame>(options);
    transmitter_ = std::make_shared<frame::sim::Transmitter>(Table());
    std::string error;
    instance_ = frame_->CreateNew(frame::kDefaultDtmProgId, L"TT-101", frame::PersistenceKind::Stream, &error);
    ASSERT_NE(instance_, nullptr) << error;
    dtm_ = instance_->As<IGenericDtm>();
    ASSERT_TRUE(dtm_);
  }
  void TearDown() override {
    dtm_.Reset();
    if (frame_) {
      std::string error;
      EXPECT_TRUE(frame_->ReleaseAll(&error)) << error;
      frame_.reset();
    }
    OnlineTest::TearDown();
  }

  LONG DtmState() {
    com::Variant value;
    VARIANT_BOOL found = VARIANT_FALSE;
    EXPECT_EQ(dtm_->GetApplicationData(com::Bstr(L"DTM_STATE_MACHINE").get(), value.get(), &found), S_OK);
    EXPECT_EQ(found, VARIANT_TRUE);
    return value.raw().lVal;
  }
  void SetDirty() {
    com::Variant dirty = com::Variant::Bool(true);
    VARIANT_BOOL found = VARIANT_FALSE;
    ASSERT_EQ(dtm_->SetApplicationData(com::Bstr(L"SET_CHECK_IS_DIRTY").get(), dirty.raw(), &found), S_OK);
  }
  std::vector<std::wstring> ErrorTexts() {
    std::vector<std::wstring> texts;
    for (const auto& event : frame_->Container().Events().Of(frame::FrameEventKind::ErrorMessage, L"TT-101"))
      texts.push_back(event.text);
    return texts;
  }

  com::ScopedCoInit coInit_;
  std::unique_ptr<frame::Frame> frame_;
  std::shared_ptr<frame::sim::Transmitter> transmitter_;
  frame::DtmInstance* instance_ = nullptr;
  com::ComPtr<IGenericDtm> dtm_;
};

TEST_F(OnlineConnectionTest, ConnectWaitsForTheDeviceCheckAndReportsTheRefusal) {
  ASSERT_TRUE(transmitter_->SetItem(L"rb_manufac_id", L"4242"));
  frame::DeviceConnection connection(*frame_, *instance_, transmitter_);
  std::string error;
  EXPECT_FALSE(connection.Connect(std::chrono::seconds(30), &error));
  EXPECT_TRUE(Contains(error, "connection status 3")) << error;
  EXPECT_TRUE(Contains(error, kInvalidDeviceText)) << error;
  EXPECT_FALSE(connection.DeviceCheckPending());
  EXPECT_EQ(connection.ConnectionStatus(), frame::kInvalidDevice);
  // Each notification of the invalid device reaches the frame once.
  const auto& events = frame_->Container().Events();
  EXPECT_EQ(ErrorTexts(), std::vector<std::wstring>{platform::Widen(kInvalidDeviceText)});
  const auto online = events.Of(frame::FrameEventKind::OnlineStateChanged, L"TT-101");
  ASSERT_EQ(online.size(), 2u);  // online after the initiate, offline after the check
  EXPECT_TRUE(online[0].flag);
  EXPECT_FALSE(online[1].flag);
  std::wstring document;
  ASSERT_TRUE(frame::QueryFunctions(*instance_, frame::kEngineeringPhase, &document, &error)) << error;
  const auto functions = frame::ReadFunctionList(document);
  ASSERT_TRUE(functions);
  ASSERT_EQ(functions->size(), 1u);
  EXPECT_EQ(functions->front().functionId, 103);
  ASSERT_TRUE(connection.Release(&error)) << error;
  EXPECT_EQ(DtmState(), 5);
}

TEST_F(OnlineConnectionTest, ALostConnectionIsReportedToTheFrame) {
  struct Case {
    const char* label;
    bool duringRead;  // lost at the next transaction, or while idle
  };
  const Case cases[] = {{"during a read", true}, {"while idle", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    frame_->Container().Events().Clear();
    frame::DeviceConnection connection(*frame_, *instance_, transmitter_);
    std::string error;
    ASSERT_TRUE(connection.Connect(std::chrono::seconds(30), &error)) << error;
    EXPECT_TRUE(ErrorTexts().empty());
    if (c.duringRead) {
      transmitter_->Bus().LoseConnectionAtNextTransaction();
      std::vector<frame::ReadValue> values;
      // The read ends (it does not wait for an answer that cannot come) and
      // gives no good value.
      if (connection.ReadItems({L"tb1_strategy"}, &values, &error)) {
        ASSERT_EQ(values.size(), 1u);
        EXPECT_FALSE(values[0].good());
      }
    } else {
      connection.Channel().LoseConnection();
    }
    frame_->PumpUntil([&] { return connection.ConnectionStatus() == frame::kConnectionAborted; },
                      std::chrono::seconds(30));
    EXPECT_EQ(connection.ConnectionStatus(), frame::kConnectionAborted);
    EXPECT_EQ(ErrorTexts(), std::vector<std::wstring>{kAbortText});
    const auto online = frame_->Container().Events().Of(frame::FrameEventKind::OnlineStateChanged, L"TT-101");
    ASSERT_FALSE(online.empty());
    EXPECT_FALSE(online.back().flag);
    // The frame still takes the communication back.
    ASSERT_TRUE(connection.Release(&error)) << error;
    EXPECT_EQ(DtmState(), 5);
    EXPECT_EQ(connection.ConnectionStatus(), frame::kNotConnected);
    transmitter_->Bus().ClearFaults();
  }
}

TEST_F(OnlineConnectionTest, ReleaseAsksAboutUnsavedValuesAndDisconnectsUnlessCancelled) {
  struct Case {
    const char* label;
    bool dirty;
    const wchar_t* answer;  // scripted answer to the unsaved-values question
    bool released;
  };
  const Case cases[] = {
      {"nothing unsaved", false, nullptr, true},
      {"yes", true, L"buttonYes", true},
      {"no", true, L"buttonNo", true},
      {"cancel", true, L"buttonCancel", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    frame::DeviceConnection connection(*frame_, *instance_, transmitter_);
    std::string error;
    ASSERT_TRUE(connection.Connect(std::chrono::seconds(30), &error)) << error;
    const LONG onlineState = DtmState();
    if (c.dirty) SetDirty();
    if (c.answer != nullptr) frame_->User().Script(L"not applied", c.answer);
    const std::size_t asked = frame_->User().History().size();

    EXPECT_EQ(connection.Release(&error), c.released) << error;
    const auto history = frame_->User().History();
    if (!c.dirty) {
      EXPECT_EQ(history.size(), asked);
    } else {
      ASSERT_EQ(history.size(), asked + 1);
      const frame::DialogRecord& question = history.back();
      EXPECT_EQ(question.request.title, L"Information");
      EXPECT_EQ(question.request.message, kDirtyQuestion);
      EXPECT_EQ(question.request.buttons, (std::vector<std::wstring>{L"buttonYes", L"buttonNo", L"buttonCancel"}));
      EXPECT_EQ(question.answer, c.answer);
      EXPECT_TRUE(question.scripted);
    }
    if (c.released) {
      // Disconnected and back to the configured state.
      EXPECT_FALSE(connection.Channel().IsConnected());
      EXPECT_EQ(DtmState(), 5);
      EXPECT_EQ(connection.ConnectionStatus(), frame::kNotConnected);
      continue;
    }
    // Cancelled: nothing changed; the DTM keeps the device.
    EXPECT_TRUE(connection.Channel().IsConnected());
    EXPECT_EQ(DtmState(), onlineState);
    EXPECT_EQ(connection.ConnectionStatus(), frame::kConnected);
    // Asked again, the user lets it go.
    frame_->User().Script(L"not applied", L"buttonNo");
    ASSERT_TRUE(connection.Release(&error)) << error;
    EXPECT_FALSE(connection.Channel().IsConnected());
    EXPECT_EQ(DtmState(), 5);
  }
}

// A project saved by the program loads in another process: the DTM's
// persisted record comes back as it was stored.
TEST_F(OnlineTest, ASavedProjectLoadsInANewProcess) {
  // The record of the fieldbus DTM in its stored order, with the VARIANT type of each value.
  const std::vector<std::pair<std::wstring, VARTYPE>> kRecord = {
      {L"DtmDataStage", VT_BSTR}, {L"DtmStorageState", VT_BSTR}, {L"LanguageCode", VT_I4},
      {L"NodeID", VT_I2},         {L"ThisNode", VT_I2},          {L"LinkID", VT_I2},
      {L"SelectorID", VT_I2},     {L"DeviceID", VT_BSTR},        {L"DeviceTag", VT_BSTR},
      {L"PdTag", VT_BSTR},        {L"SlaveAddress", VT_I2},      {L"OffLineData", VT_BSTR},
      {L"ChannelData", VT_BSTR},  {L"VfdTag", VT_BSTR},
  };
  // Values other than the defaults for the keys the DTM takes as they are.
  const std::vector<std::pair<std::wstring, com::Variant>> kChanged = {
      {L"NodeID", com::Variant::I2(0x21)},        {L"ThisNode", com::Variant::I2(-3)},
      {L"LinkID", com::Variant::I2(0x1234)},      {L"SelectorID", com::Variant::I2(7)},
      {L"DeviceID", com::Variant::Str(L"0011AA-3-42")}, {L"DeviceTag", com::Variant::Str(L"TT 9; %quoted\"")},
      {L"PdTag", com::Variant::Str(L"PD-9")},     {L"SlaveAddress", com::Variant::I2(300)},
      {L"VfdTag", com::Variant::Str(L"VFD 9")},
  };

  // Installed and saved by the program in processes of their own.
  CommandResult registered = RunProgram(folder_, {"register", "--data", DTM_SOURCE_DIR "/data", "--no-log",
                                                  "--log-dir", (folder_ / "log").string()});
  ASSERT_EQ(registered.code, 0) << registered.out << registered.err;
  const fs::path project = folder_ / "saved.dtmproj";
  CommandResult created = RunProgram(folder_, {"new", project.string(), "--tag", "TT-101", "--persistence", "bag"});
  ASSERT_EQ(created.code, 0) << created.out << created.err;

  frame::Project saved;
  std::string error;
  ASSERT_TRUE(frame::LoadProjectFile(project, &saved, &error)) << error;
  ASSERT_EQ(saved.entries.size(), 1u);
  ASSERT_EQ(saved.entries[0].persistence, frame::PersistenceKind::PropertyBag);
  auto& properties = saved.entries[0].properties;
  ASSERT_EQ(properties.size(), kRecord.size());
  for (std::size_t i = 0; i < kRecord.size(); ++i) {
    EXPECT_EQ(properties[i].first, kRecord[i].first) << i;
    EXPECT_EQ(properties[i].second.raw().vt, kRecord[i].second) << platform::Narrow(kRecord[i].first);
  }

  // The loading processes see the project as saved: `info` and `connect`.
  CommandResult info = RunProgram(folder_, {"info", project.string()});
  EXPECT_EQ(info.code, 0) << info.out << info.err;
  EXPECT_TRUE(Contains(info.out, "Instance TT-101\n")) << info.out;
  EXPECT_TRUE(Contains(info.out, "  Data set: saved (persistent)\n")) << info.out;
  CommandResult connected = RunProgram(folder_, {"connect", project.string()});
  EXPECT_EQ(connected.code, 0) << connected.out << connected.err;
  EXPECT_TRUE(Contains(connected.out, "Connection status: 1 (online)\n")) << connected.out;

  // Changed values, loaded by a new process and saved again, come back as
  // they were stored, in the same order and with the same types.
  for (auto& [key, value] : properties) {
    for (const auto& [changedKey, changedValue] : kChanged)
      if (key == changedKey) value = changedValue;
  }
  ASSERT_TRUE(frame::SaveProjectFile(project, saved, &error)) << error;
  CommandResult reloaded = RunProgram(folder_, {"info", project.string()});
  EXPECT_EQ(reloaded.code, 0) << reloaded.out << reloaded.err;

  const fs::path again = folder_ / "again.dtmproj";
  {
    com::ScopedCoInit coInit;
    frame::FrameOptions options;
    options.schemaFolder = platform::Widen(DTM_SOURCE_DIR "/data/schemas");
    frame::Frame frame(options);
    ASSERT_TRUE(frame.OpenProject(project, &error)) << error;
    ASSERT_TRUE(frame.SaveProject(again, &error)) << error;
    ASSERT_TRUE(frame.ReleaseAll(&error)) << error;
  }
  frame::Project resaved;
  ASSERT_TRUE(frame::LoadProjectFile(again, &resaved, &error)) << error;
  ASSERT_EQ(resaved.entries.size(), 1u);
  const auto& back = resaved.entries[0].properties;
  ASSERT_EQ(back.size(), properties.size());
  for (std::size_t i = 0; i < back.size(); ++i) {
    SCOPED_TRACE(platform::Narrow(properties[i].first));
    EXPECT_EQ(back[i].first, properties[i].first);
    ASSERT_EQ(back[i].second.raw().vt, properties[i].second.raw().vt);
    com::Variant expected = properties[i].second;
    com::Variant actual = back[i].second;
    ASSERT_EQ(expected.ChangeType(VT_BSTR), S_OK);
    ASSERT_EQ(actual.ChangeType(VT_BSTR), S_OK);
    EXPECT_EQ(com::BstrToWString(actual.raw().bstrVal), com::BstrToWString(expected.raw().bstrVal));
  }
}

// Sets the locale variables of the environment that child processes get, and
// puts them back as they were.
class ChildLocaleEnvironment {
 public:
  explicit ChildLocaleEnvironment(const std::vector<std::pair<const char*, const char*>>& set) {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      ::unsetenv(name);
    }
    for (const auto& [name, value] : set) ::setenv(name, value, 1);
  }
  ~ChildLocaleEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name, value->c_str(), 1);
      else
        ::unsetenv(name);
    }
  }
  ChildLocaleEnvironment(const ChildLocaleEnvironment&) = delete;
  ChildLocaleEnvironment& operator=(const ChildLocaleEnvironment&) = delete;

 private:
  static constexpr const char* kNames[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// The DTM's log and the frame's log hold the letters of a tag as the user
// typed them, in UTF-8, whatever locale the environment names (a UTF-8 one,
// none, the C locale or one that is not installed).
TEST_F(OnlineTest, TheLogsHoldTheNonAsciiLettersOfATagInUtf8) {
  const fs::path logs = folder_ / "log";
  CommandResult registered =
      RunProgram(folder_, {"register", "--data", DTM_SOURCE_DIR "/data", "--log-dir", logs.string()});
  ASSERT_EQ(registered.code, 0) << registered.out << registered.err;
  const std::string tag = "TEMP-\xC3\x84\xC3\x96\xC3\x9C \xC3\xA9t\xC3\xA9 \xCE\xB8-1";  // TEMP-ÄÖÜ été θ-1
  struct LocaleCase {
    const char* label;
    std::vector<std::pair<const char*, const char*>> environment;
  };
  const LocaleCase cases[] = {
      {"LC_ALL=C.UTF-8", {{"LC_ALL", "C.UTF-8"}}},
      {"no locale", {}},
      {"LC_ALL=C", {{"LC_ALL", "C"}}},
      {"LANG=POSIX, LC_CTYPE=C", {{"LANG", "POSIX"}, {"LC_CTYPE", "C"}}},
      {"LANG of a locale not installed", {{"LANG", "xx_YY.UTF-8"}}},
  };
  int run = 0;
  for (const LocaleCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::error_code ignored;
    fs::remove_all(logs, ignored);
    const fs::path project = folder_ / ("tagged-" + std::to_string(run++) + ".dtmproj");
    CommandResult created;
    {
      ChildLocaleEnvironment environment(c.environment);
      created = RunProgram(folder_, {"new", project.string(), "--tag", tag});
    }
    ASSERT_EQ(created.code, 0) << created.out << created.err;
    std::string dtmLog, frameLog;
    for (const auto& entry : fs::directory_iterator(logs)) {
      const std::string name = entry.path().filename().string();
      if (name == "dtmframe.log")
        frameLog = ReadFile(entry.path());
      else if (name.rfind("dtmframe-", 0) == 0)
        dtmLog += ReadFile(entry.path());
    }
    EXPECT_TRUE(Contains(dtmLog, "System Tag: " + tag + "\n")) << dtmLog;
    EXPECT_TRUE(Contains(frameLog, "as \"" + tag + "\"\n")) << frameLog;
    EXPECT_FALSE(Contains(dtmLog + frameLog, "TEMP-?")) << dtmLog << frameLog;
  }
}

// The DTM's log as installed, over the refreshes of a trend screen (the
// large chart 318): the DTM's INFO lines, none of them for each refresh (ten
// more seconds of the screen write no more lines) and no error; with the
// function trace asked for at registration, the DEBUG lines as well (every
// call traced, every request), which do come with every refresh.
TEST_F(OnlineTest, TheInstalledLogIsAtInfoWithoutErrorsAndTheFunctionLogAddsTheDebugLines) {
  const fs::path logs = folder_ / "log";
  // The DTM's log of one command on the screen (its own file: the process's).
  auto screenLog = [&](const std::string& project, const std::string& waitMs) {
    std::set<fs::path> before;
    for (const auto& entry : fs::directory_iterator(logs)) before.insert(entry.path());
    CommandResult opened = RunProgram(folder_, {"open", project, "318", "--wait", waitMs});
    EXPECT_EQ(opened.code, 0) << opened.out << opened.err;
    std::string log;
    for (const auto& entry : fs::directory_iterator(logs)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("dtmframe-", 0) == 0 && before.count(entry.path()) == 0) log += ReadFile(entry.path());
    }
    return log;
  };
  struct Case {
    const char* label;
    std::vector<std::string> options;
    bool debug;
  };
  const Case cases[] = {{"as installed", {}, false}, {"with --function-log", {"--function-log"}, true}};
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::error_code ignored;
    fs::remove_all(logs, ignored);
    std::vector<std::string> registration = {"register", "--data", DTM_SOURCE_DIR "/data", "--log-dir", logs.string()};
    registration.insert(registration.end(), c.options.begin(), c.options.end());
    CommandResult registered = RunProgram(folder_, registration);
    ASSERT_EQ(registered.code, 0) << registered.out << registered.err;
    const std::string project = (folder_ / ("logged-" + std::to_string(run++) + ".dtmproj")).string();
    CommandResult created = RunProgram(folder_, {"new", project, "--tag", "TT-101"});
    ASSERT_EQ(created.code, 0) << created.out << created.err;
    const std::string shorter = screenLog(project, "5000");
    const std::string longer = screenLog(project, "15000");
    for (const std::string* log : {&shorter, &longer}) {
      EXPECT_TRUE(Contains(*log, "System Tag: TT-101\n")) << *log;
      EXPECT_EQ(Occurrences(*log, "ERROR ["), 0u) << *log;
      EXPECT_EQ(Contains(*log, "DEBUG ["), c.debug) << log->substr(0, 20000);
    }
    if (c.debug) {
      EXPECT_TRUE(Contains(longer, " Entering ")) << longer.substr(0, 20000);
      EXPECT_GT(Occurrences(longer, "\n"), Occurrences(shorter, "\n"));
    } else {
      EXPECT_EQ(Occurrences(longer, "\n"), Occurrences(shorter, "\n")) << shorter << "\n---\n" << longer;
    }
  }
}

// A normal session logs no ERROR line: an upload (whose values of a short
// expiry are older than that at its end, and are no stale read), the offline
// parameterization's Apply (offline the frame gives no communication, and the
// navigation tree holds menu items only) and the documentation of a function
// (whose screens without a print group document nothing).
TEST_F(OnlineTest, ANormalSessionLogsNoErrorLine) {
  const fs::path logs = folder_ / "log";
  CommandResult registered =
      RunProgram(folder_, {"register", "--data", DTM_SOURCE_DIR "/data", "--log-dir", logs.string()});
  ASSERT_EQ(registered.code, 0) << registered.out << registered.err;
  const std::string project = (folder_ / "normal.dtmproj").string();
  ASSERT_EQ(RunProgram(folder_, {"new", project, "--tag", "TT-101"}).code, 0);
  const std::vector<std::vector<std::string>> commands = {
      {"upload", project},
      {"open", project, "101", "--offline", "--nav", "Calibrate", "--press", "Apply"},
      {"doc", project},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0] + " " + command.back());
    std::set<fs::path> before;
    for (const auto& entry : fs::directory_iterator(logs)) before.insert(entry.path());
    const CommandResult result = RunProgram(folder_, command);
    EXPECT_EQ(result.code, 0) << result.out << result.err;
    std::string errors;
    for (const auto& entry : fs::directory_iterator(logs)) {
      if (entry.path().filename().string().rfind("dtmframe-", 0) != 0 || before.count(entry.path()) != 0) continue;
      std::istringstream log(ReadFile(entry.path()));
      for (std::string line; std::getline(log, line);)
        if (Contains(line, " ERROR [")) errors += line + "\n";
    }
    EXPECT_EQ(errors, "");
  }
}

}  // namespace
