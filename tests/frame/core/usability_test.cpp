// The program as a user meets it with the device's own DTM: one project held
// by one command at a time, saves that keep the file's mode and links, the
// simulated transmitter kept between commands, values checked before they are
// written, and the help and the refusal of option values.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <fstream>
#include <thread>

#include "frame/core/AtomicFile.h"
#include "frame/core/CommandSupport.h"
#include "frame/core/ProjectFile.h"
#include "tests/frame/core/FrameCoreFixture.h"

namespace {

using frame_test::CommandResult;
using frame_test::Contains;
using frame_test::RunCommand;
namespace fs = std::filesystem;

class UsabilityTest : public frame_test::DeviceProjectTest {
 protected:
  // The device's value of an item as `read` prints it ("" when not read).
  std::string DeviceValue(const std::string& item, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"read", project_, item};
    args.insert(args.end(), more.begin(), more.end());
    const CommandResult result = RunCommand(args);
    const std::size_t at = result.out.find("  " + item + " ");
    if (result.code != 0 || at == std::string::npos) return "";
    const std::size_t equals = result.out.find(" = ", at);
    const std::size_t end = result.out.find("  (status", equals);
    return result.out.substr(equals + 3, end - equals - 3);
  }
};

TEST_F(UsabilityTest, ACommandWaitsForTheProjectAndFailsWhileAnotherHoldsIt) {
  std::string error;
  auto held = frame::ProjectLock::Acquire(project_, frame::ProjectLock::Mode::Existing,
                                          std::chrono::milliseconds(0), &error);
  ASSERT_NE(held, nullptr) << error;
  const auto started = std::chrono::steady_clock::now();
  CommandResult busy = RunCommand({"info", project_});
  EXPECT_EQ(busy.code, 1) << busy.out;
  EXPECT_TRUE(Contains(busy.err, "project in use")) << busy.err;
  EXPECT_GE(std::chrono::steady_clock::now() - started, frame::kProjectLockWait);
  // A second `new` on a path being created is refused the same way.
  const std::string fresh = (folder_ / "fresh.dtmproj").string();
  auto creating = frame::ProjectLock::Acquire(fresh, frame::ProjectLock::Mode::CreateNew,
                                              std::chrono::milliseconds(0), &error);
  ASSERT_NE(creating, nullptr) << error;
  CommandResult second = RunCommand({"new", fresh});
  EXPECT_EQ(second.code, 1);
  EXPECT_TRUE(Contains(second.err, "project in use")) << second.err;
  creating->DiscardIfUnsaved();
  creating.reset();
  EXPECT_FALSE(fs::exists(fresh));

  // Held briefly: the command waits and then runs.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    held.reset();
  });
  CommandResult waited = RunCommand({"info", project_});
  release.join();
  EXPECT_EQ(waited.code, 0) << waited.err;

  // `new` never writes over a project, also one another command just made.
  ASSERT_EQ(RunCommand({"new", fresh}).code, 0);
  CommandResult again = RunCommand({"new", fresh});
  EXPECT_EQ(again.code, 1);
  EXPECT_TRUE(Contains(again.err, "exists")) << again.err;
}

TEST_F(UsabilityTest, ASaveKeepsTheFileModeWritesThroughALinkAndRemovesStaleTemporaries) {
  const fs::path project = project_;
  const fs::path link = folder_ / "link.dtmproj";
  fs::create_symlink(project, link);
  ASSERT_EQ(::chmod(project.c_str(), 0640), 0);
  // Left by a write that crashed (no such process), and a file of someone else's.
  const fs::path stale = project.string() + ".tmp.2147483646.0";
  const fs::path foreign = project.string() + ".tmp.notours";
  std::ofstream(stale) << "half";
  std::ofstream(foreign) << "kept";
  const auto before = frame::ReadWholeFile(project);

  CommandResult uploaded = RunCommand({"upload", link.string()});
  ASSERT_EQ(uploaded.code, 0) << uploaded.out << uploaded.err;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), project);
  EXPECT_NE(frame::ReadWholeFile(project), before);
  struct stat info {};
  ASSERT_EQ(::stat(project.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(foreign));
}

// A project file its user made read-only (in a folder that stays writable)
// is not replaced by a save: the command fails naming the file and its mode,
// and the file keeps its bytes and its mode. Modes are checked, not the
// process's access, as a process of root may write any file.
TEST_F(UsabilityTest, ASaveRefusesAReadOnlyProjectFileAndLeavesItAsItWas) {
  const fs::path project = project_;
  struct Case {
    const char* what;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"upload", {"upload", project_}},
      {"an offline Apply",
       {"open", project_, "103", "--offline", "--tab", "Communication Parameters", "--set", "PARAM_LINK_ID=23",
        "--press", "Apply"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(::chmod(project.c_str(), 0444), 0);
    const auto before = frame::ReadWholeFile(project);
    ASSERT_TRUE(before.has_value());
    const CommandResult result = RunCommand(c.args);
    EXPECT_EQ(result.code, 1) << result.out << result.err;
    EXPECT_TRUE(Contains(result.err, "cannot write " + project.string() + ": the file is read-only (mode 0444)"))
        << result.err;
    EXPECT_EQ(frame::ReadWholeFile(project), before);
    struct stat info {};
    ASSERT_EQ(::stat(project.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0444u);
    // Writable again, the same command saves.
    ASSERT_EQ(::chmod(project.c_str(), 0644), 0);
    const CommandResult saved = RunCommand(c.args);
    EXPECT_EQ(saved.code, 0) << saved.out << saved.err;
    EXPECT_NE(frame::ReadWholeFile(project), before);
  }
}

// A project name with no room for the device's state file beside it
// (NAME.sim) is refused by `new` before anything is made; one a byte shorter
// is taken.
TEST_F(UsabilityTest, NewRefusesANameWithoutRoomForItsStateFile) {
  const std::size_t longest = frame::LongestFileName(folder_);
  const fs::path tooLong = folder_ / std::string(longest - 3, 'p');
  CommandResult refused = RunCommand({"new", tooLong.string()});
  EXPECT_EQ(refused.code, 1) << refused.out;
  EXPECT_TRUE(Contains(refused.err, "is too long (" + std::to_string(longest - 3) + " bytes)")) << refused.err;
  EXPECT_TRUE(Contains(refused.err, "take a name of at most " + std::to_string(longest - 4) + " bytes")) << refused.err;
  EXPECT_FALSE(fs::exists(tooLong));
  const fs::path fits = folder_ / std::string(longest - 4, 'p');
  CommandResult made = RunCommand({"new", fits.string()});
  EXPECT_EQ(made.code, 0) << made.out << made.err;
  EXPECT_TRUE(fs::exists(fits));
}

TEST_F(UsabilityTest, TheSimulatedTransmitterKeepsItsStateBetweenCommands) {
  const std::string initial = DeviceValue("rb_tag_desc");
  ASSERT_EQ(RunCommand({"write", project_, "rb_tag_desc=KEPT BETWEEN COMMANDS"}).code, 0);
  EXPECT_EQ(DeviceValue("rb_tag_desc"), "KEPT BETWEEN COMMANDS");
  // --sim changes stay as well.
  ASSERT_EQ(RunCommand({"connect", project_, "--sim", "rb_strategy=7"}).code, 0);
  EXPECT_EQ(DeviceValue("rb_strategy"), "7");
  // A new device on request.
  EXPECT_EQ(DeviceValue("rb_tag_desc", {"--sim-reset"}), initial);
  EXPECT_EQ(DeviceValue("rb_tag_desc"), initial);

  // The state file may have been edited: a broken one is refused, naming the
  // line, and --sim-reset starts afresh.
  const fs::path state = frame::cmd::SimulatorStatePath(project_);
  ASSERT_TRUE(fs::exists(state));
  auto text = frame::ReadWholeFile(state);
  ASSERT_TRUE(text.has_value());
  ASSERT_TRUE(frame::WriteFileAtomically(state, *text + "Object=4000000000:00\n"));
  CommandResult broken = RunCommand({"read", project_, "rb_tag_desc"});
  EXPECT_EQ(broken.code, 1);
  EXPECT_TRUE(Contains(broken.err, state.string())) << broken.err;
  EXPECT_TRUE(Contains(broken.err, "no object 4000000000")) << broken.err;
  EXPECT_TRUE(Contains(broken.err, "--sim-reset")) << broken.err;
  EXPECT_EQ(DeviceValue("rb_tag_desc", {"--sim-reset"}), initial);
}

// A file of another kind where a project's device keeps its state (another
// project, the registry store) is neither read as the device's state nor
// replaced by a new one, --sim-reset or not: the command fails before it
// does anything, the file stays as it was and so does the device. An empty
// file there holds nothing to lose: --sim-reset puts a new device's state
// in it.
TEST_F(UsabilityTest, AFileOfAnotherKindWhereTheDeviceKeepsItsStateIsNeitherReadNorReplaced) {
  const auto bytesOf = [](const fs::path& file) {
    const auto text = frame::ReadWholeFile(file);
    return text.value_or("<unreadable>");
  };
  // Another project named as the state of this one: Boiler.sim beside Boiler.
  const fs::path boiler = folder_ / "Boiler";
  const fs::path other = folder_ / "Boiler.sim";
  ASSERT_EQ(RunCommand({"new", other.string(), "--tag", "B1"}).code, 0);
  ASSERT_EQ(RunCommand({"new", boiler.string(), "--tag", "B2"}).code, 0);
  // The registry store named as the state of a project: Kiln.sim beside Kiln.
  const fs::path kiln = folder_ / "Kiln";
  const fs::path store = folder_ / "Kiln.sim";
  ASSERT_EQ(RunCommand({"new", kiln.string(), "--tag", "K1"}).code, 0);
  fs::copy_file(folder_ / "registry.ini", store);
  struct Case {
    const char* what;
    fs::path project;
    fs::path file;
    std::vector<std::string> options;
    std::string says;
  };
  const std::string anotherKind = "it holds no simulated transmitter's state";
  const Case cases[] = {
      {"another project, --sim-reset", boiler, other, {"--sim-reset"}, anotherKind},
      {"another project, --sim-reset and --sim", boiler, other, {"--sim-reset", "--sim", "rb_strategy=7"}, anotherKind},
      {"another project, read as the state", boiler, other, {}, anotherKind},
      {"the registry store, --sim-reset", kiln, store, {"--sim-reset"}, "it is the registry store"},
      {"the registry store, read as the state", kiln, store, {}, "it is the registry store"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.file == store) ::setenv("DTM_REGISTRY", store.c_str(), 1);
    const std::string before = bytesOf(c.file);
    std::vector<std::string> args = {"connect", c.project.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CommandResult refused = RunCommand(args);
    EXPECT_EQ(refused.code, 1) << refused.out << refused.err;
    EXPECT_TRUE(Contains(refused.err, "the simulated transmitter's state " + c.file.string() +
                                          " is neither read nor replaced: " + c.says))
        << refused.err;
    EXPECT_FALSE(Contains(refused.out, "Simulated transmitter:")) << refused.out;
    EXPECT_EQ(bytesOf(c.file), before);
    // Still what it was.
    const CommandResult info = RunCommand({"info", c.file == store ? kiln.string() : other.string()});
    EXPECT_EQ(info.code, 0) << info.out << info.err;
    ::setenv("DTM_REGISTRY", (folder_ / "registry.ini").c_str(), 1);
  }
  // An empty file holds nothing: a new device's state goes there.
  const fs::path state = frame::cmd::SimulatorStatePath(project_);
  std::ofstream(state).flush();
  ASSERT_TRUE(fs::exists(state));
  const CommandResult reset = RunCommand({"connect", project_, "--sim-reset"});
  EXPECT_EQ(reset.code, 0) << reset.out << reset.err;
  EXPECT_TRUE(bytesOf(state).starts_with("# The simulated transmitter")) << bytesOf(state);
}

// A FIFO, folder or device named as the project is refused at once with what
// it is. Opening a FIFO to read would wait for a writer: a watcher thread
// plays the writer and tells when a command sat there.
TEST_F(UsabilityTest, AProjectPathThatIsNoRegularFileIsRefusedAtOnce) {
  const fs::path fifo = folder_ / "pipe.dtmproj";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{"info", fifo.string()}, "is not a regular file (a FIFO)"},
      {{"new", fifo.string()}, "is not a regular file (a FIFO)"},
      {{"connect", fifo.string()}, "is not a regular file (a FIFO)"},
      {{"info", folder_.string()}, "is not a regular file (a folder)"},
      {{"new", folder_.string()}, "is not a regular file (a folder)"},
      {{"info", "/dev/null"}, "is not a regular file (a character device)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    std::atomic<bool> done{false};
    std::atomic<bool> readerWaited{false};
    std::thread writer([&] {
      while (!done) {
        // Opens only while a reader has the FIFO open: then it lets the reader go on.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
          readerWaited = true;
          ::close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    const CommandResult result = RunCommand(c.args);
    done = true;
    writer.join();
    EXPECT_FALSE(readerWaited) << "the command opened the FIFO to read";
    EXPECT_EQ(result.code, 1) << result.out;
    EXPECT_TRUE(Contains(result.err, c.says)) << result.err;
  }
  // Nothing was made beside them.
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_FALSE(fs::exists(frame::cmd::SimulatorStatePath(fifo.string())));
}

// The device's identity in the state file is bytes: whatever the file held
// (also bytes that are not UTF-8) is written back as it stood, so the next
// command reads the state its predecessor wrote.
TEST_F(UsabilityTest, TheDeviceStateIsReadBackByTheNextCommandWhateverItsIdentityBytes) {
  ASSERT_EQ(RunCommand({"connect", project_}).code, 0);
  const fs::path state = frame::cmd::SimulatorStatePath(project_);
  auto text = frame::ReadWholeFile(state);
  ASSERT_TRUE(text.has_value());
  // 100 bytes of 0xFF: read as text, each would come back as three bytes of U+FFFD.
  std::string odd;
  for (int i = 0; i < 100; ++i) odd += "ff";
  const std::size_t line = text->find("\nDeviceId=");
  ASSERT_NE(line, std::string::npos);
  text->replace(line + 10, text->find('\n', line + 1) - line - 10, odd);
  ASSERT_TRUE(frame::WriteFileAtomically(state, *text));
  for (int command = 0; command < 2; ++command) {
    const CommandResult connected = RunCommand({"connect", project_});
    ASSERT_EQ(connected.code, 0) << connected.out << connected.err;
    const auto written = frame::ReadWholeFile(state);
    ASSERT_TRUE(written.has_value());
    EXPECT_TRUE(Contains(*written, "\nDeviceId=" + odd + "\n")) << *written;
  }
}

// --sim takes only a value its item holds: an empty value is no number and
// is refused as a wrong one is (exit 2, the device as it was); a text item
// takes the empty text.
TEST_F(UsabilityTest, TheSimOptionRefusesAValueItsItemCannotTake) {
  ASSERT_EQ(RunCommand({"connect", project_, "--sim", "rb_strategy=7", "--sim", "rb_tag_desc=BEFORE"}).code, 0);
  struct Case {
    std::string assignment;
    int code;
    std::string err;  // what the refusal says
  };
  const Case cases[] = {
      {"rb_strategy=", 2, "--sim rb_strategy= has no value; the UInt16 item takes a value after the ="},
      {"rb_alert_key=", 2, "--sim rb_alert_key= has no value"},
      {"tb1_primary_value_range_1_eu_100_r_1=", 2, "has no value; the Float item"},
      {"rb_strategy=abc", 2, "not an integer"},
      {"rb_tag_desc=", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assignment);
    CommandResult result = RunCommand({"connect", project_, "--sim", c.assignment});
    EXPECT_EQ(result.code, c.code) << result.out << result.err;
    EXPECT_TRUE(Contains(result.err, c.err)) << result.err;
  }
  EXPECT_EQ(DeviceValue("rb_strategy"), "7");
  const CommandResult tag = RunCommand({"read", project_, "rb_tag_desc"});
  ASSERT_EQ(tag.code, 0) << tag.out << tag.err;
  EXPECT_TRUE(Contains(tag.out, ") =   (status 0x00000000, good)")) << tag.out;
}

TEST_F(UsabilityTest, WriteChecksEveryValueAndWritesNothingWhenOneIsRefused) {
  ASSERT_EQ(RunCommand({"write", project_, "rb_tag_desc=BEFORE", "rb_alert_key=9", "rb_strategy=3"}).code, 0);
  struct Case {
    std::string assignment;
    std::string reason;
  };
  const Case cases[] = {
      {"rb_alert_key=1.5", "takes whole numbers only"},
      {"rb_alert_key=300", "outside the range of a UInt8 item (0 to 255)"},
      {"rb_alert_key=0", "Enter an alert key from 1 to 255."},  // the item's validator, its message
      {"rb_tag_desc=" + std::string(33, 'T'), "the text has 33 characters; the item holds 32"},
      {"rb_block_tag=Ofen-\xE6\xB8\xA9\xE5\xBA\xA6", "cannot hold the character"},
      {"tb1_sensor_type_1=Thermometer", "is none of its values"},
      {"rb_dev_type=7", "the item is read-only"},
      {"no_such_item=1", "has no such item"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assignment);
    // Each with a good value beside it, which is not written either.
    CommandResult result = RunCommand({"write", project_, "rb_strategy=5", c.assignment});
    EXPECT_EQ(result.code, 1) << result.out << result.err;
    EXPECT_TRUE(Contains(result.out, ": refused, ")) << result.out;
    EXPECT_TRUE(Contains(result.out, c.reason)) << result.out;
    EXPECT_TRUE(Contains(result.err, "nothing was written")) << result.err;
  }
  EXPECT_EQ(DeviceValue("rb_tag_desc"), "BEFORE");
  EXPECT_EQ(DeviceValue("rb_alert_key"), "9");
  EXPECT_EQ(DeviceValue("rb_strategy"), "3");

  // An observer's pages change nothing; neither does write.
  for (const char* level : {"observer", "Observer"}) {
    CommandResult observer = RunCommand({"write", project_, "rb_tag_desc=AFTER", "--user-level", level});
    EXPECT_EQ(observer.code, 1);
    EXPECT_TRUE(Contains(observer.err, "observer may not write")) << observer.err;
  }
  EXPECT_EQ(DeviceValue("rb_tag_desc"), "BEFORE");
  CommandResult operatorWrite = RunCommand({"write", project_, "rb_tag_desc=AFTER", "--user-level", "operator"});
  EXPECT_EQ(operatorWrite.code, 0) << operatorWrite.out << operatorWrite.err;
}

// A stream project whose stored records are damaged (a text without its
// closing NUL, a text cut short, a length no text has) is refused saying
// which value is damaged and how, beside the DTM's "Read Failed", and the
// file stays as it was.
TEST_F(UsabilityTest, AStreamProjectWithADamagedRecordIsRefusedSayingWhatIsWrong) {
  frame::Project project;
  std::string error;
  ASSERT_TRUE(frame::LoadProjectFile(project_, &project, &error)) << error;
  ASSERT_EQ(project.entries.size(), 1u);
  const std::vector<BYTE> stream = project.entries.front().stream;
  // The value record after the key "OffLineData": its count's offset in the stream.
  std::vector<BYTE> key = {0x08, 0x00, 24, 0, 0, 0};
  for (char c : std::string("OffLineData")) key.insert(key.end(), {static_cast<BYTE>(c), 0});
  key.insert(key.end(), {0, 0});
  const auto found = std::search(stream.begin(), stream.end(), key.begin(), key.end());
  ASSERT_NE(found, stream.end());
  const std::size_t count = static_cast<std::size_t>(found - stream.begin()) + key.size() + 2;
  ASSERT_EQ(stream[count - 2], 0x08);  // a text follows
  std::uint32_t bytes = 0;
  std::memcpy(&bytes, &stream[count], sizeof bytes);
  ASSERT_LE(count + 4 + bytes, stream.size());
  struct Damage {
    const char* name;
    std::function<void(std::vector<BYTE>&)> make;
    const char* what;
  };
  const Damage damages[] = {
      {"no closing NUL", [&](std::vector<BYTE>& b) { b[count + 4 + bytes - 2] = 'A'; },
       "the value of OffLineData: its text lacks its closing NUL"},
      {"cut short", [&](std::vector<BYTE>& b) { b.resize(count + 4 + bytes / 2); },
       "the value of OffLineData: the data ends within its text of "},
      {"an odd length", [&](std::vector<BYTE>& b) { b[count] ^= 1; },
       " is no length of a text (two bytes a character)"},
      // The last entry, the VFD tag, begun and cut short within its text.
      {"its last entry cut short", [&](std::vector<BYTE>& b) { b.resize(b.size() - 3); },
       "the value of VfdTag: the data ends within its text of "},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    frame::Project damaged = project;
    damage.make(damaged.entries.front().stream);
    const std::string path = (folder_ / (std::string(damage.name) + ".dtmproj")).string();
    ASSERT_TRUE(frame::SaveProjectFile(path, damaged, &error)) << error;
    const auto before = frame::ReadWholeFile(path);
    const CommandResult info = RunCommand({"info", path});
    EXPECT_EQ(info.code, 1) << info.out << info.err;
    EXPECT_TRUE(Contains(info.err, "the project " + path + " cannot be opened: ")) << info.err;
    EXPECT_TRUE(Contains(info.err, "\"Read Failed: ")) << info.err;
    EXPECT_TRUE(Contains(info.err, damage.what)) << info.err;
    EXPECT_EQ(frame::ReadWholeFile(path), before);
  }
}

// A document the DTM reads as it is made, damaged in its data folder (cut
// short, empty or garbled), is named with where and why it cannot be read; a
// command that needs it fails before it makes or changes anything: every one
// for the configuration and the fieldbus commands, `new` for the template of
// a new data set (a stored project brings its own, and is used with a warning).
TEST_F(UsabilityTest, ADamagedDataDocumentIsNamedAndFailsTheCommandsThatNeedIt) {
  struct Document {
    const char* name;
    bool neededByStoredProjects;
  };
  const Document documents[] = {{"DtmConfiguration.xml", true},
                                {"FieldbusConfiguration.xml", true},
                                {"OffLineDataSourceTemplate.xml", false}};
  struct Damage {
    const char* name;
    std::function<std::string(const std::string&)> make;
  };
  const Damage damages[] = {
      {"cut", [](const std::string& whole) { return whole.substr(0, whole.size() / 2); }},
      {"empty", [](const std::string&) { return std::string(); }},
      // Bytes spoilt within the first element, past the comment the file opens with.
      {"garbled",
       [](const std::string& whole) {
         const std::size_t root = whole.find("<configuration>") + std::string("<configuration>").size();
         return whole.substr(0, root) + "<<&&>>" + whole.substr(root);
       }},
  };
  const fs::path data = DTM_SOURCE_DIR "/data";
  const auto before = frame::ReadWholeFile(project_);
  for (const Document& document : documents) {
    for (const Damage& damage : damages) {
      SCOPED_TRACE(std::string(document.name) + " " + damage.name);
      // A data folder of the real documents with this one damaged.
      const fs::path copy = folder_ / (std::string("data-") + document.name + "-" + damage.name);
      fs::create_directories(copy);
      for (const fs::directory_entry& entry : fs::directory_iterator(data))
        if (entry.path().filename() != document.name) fs::create_symlink(entry.path(), copy / entry.path().filename());
      std::ifstream in(data / document.name, std::ios::binary);
      const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::ofstream(copy / document.name, std::ios::binary) << damage.make(whole);
      const CommandResult registered = RunCommand({"register", "--data", copy.string(), "--no-log", "--log-dir",
                                                   (folder_ / "log").string()});
      ASSERT_EQ(registered.code, 0) << registered.out << registered.err;
      const std::string named = "the DTM's data document " + (copy / document.name).string() + " cannot be read";

      const std::string fresh = (folder_ / "fresh.dtmproj").string();
      fs::remove(fresh);
      const CommandResult made = RunCommand({"new", fresh});
      EXPECT_EQ(made.code, 1) << made.out << made.err;
      EXPECT_TRUE(Contains(made.err, "dtmframe: " + named)) << made.err;
      EXPECT_FALSE(fs::exists(fresh));

      const CommandResult info = RunCommand({"info", project_});
      if (document.neededByStoredProjects) {
        EXPECT_EQ(info.code, 1) << info.out << info.err;
        EXPECT_TRUE(Contains(info.err, "dtmframe: " + named)) << info.err;
      } else {
        EXPECT_EQ(info.code, 0) << info.out << info.err;
        EXPECT_TRUE(Contains(info.err, "dtmframe: warning: " + named)) << info.err;
      }
      EXPECT_EQ(frame::ReadWholeFile(project_), before);
    }
  }
}

TEST_F(UsabilityTest, HelpDescribesEveryCommandAndWrongOptionValuesExitWithTwo) {
  CommandResult help = RunCommand({"--help"});
  EXPECT_EQ(help.code, 0);
  for (const char* command : {"register", "new", "info", "functions", "items", "connect", "status", "compare",
                              "upload", "download", "read", "write", "doc"})
    EXPECT_TRUE(Contains(help.out, std::string("\n  ") + command + " ")) << command << "\n" << help.out;
  for (const char* flag : {"--help", "-h"}) {
    CommandResult upload = RunCommand({"upload", flag});
    EXPECT_EQ(upload.code, 0);
    EXPECT_TRUE(Contains(upload.out, "usage: dtmframe upload PROJECT")) << upload.out;
    EXPECT_TRUE(Contains(upload.out, "--cancel-at PERCENT ")) << upload.out;
    EXPECT_TRUE(Contains(upload.out, "--sim-reset ")) << upload.out;
  }

  struct Case {
    std::vector<std::string> args;
    const char* choices;
  };
  const Case cases[] = {
      {{"info", project_, "--fdt-version", "2.0"}, "choose 1.2 or 1.2.1"},
      {{"read", project_, "rb_tag_desc", "--user-level", "nonsense"}, "choose one of: observer operator"},
      {{"connect", project_, "--language", "0"}, "choose 1033"},
      {{"info", project_, "--language", "1031"}, "choose 1033"},
      {{"new", project_ + ".2", "--tag", ""}, "--tag takes the instance's system tag"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[2] + " " + c.args.back());
    CommandResult result = RunCommand(c.args);
    EXPECT_EQ(result.code, 2) << result.out << result.err;
    EXPECT_TRUE(Contains(result.err, c.choices)) << result.err;
  }
  EXPECT_FALSE(std::filesystem::exists(project_ + ".2")) << "new made a project it refused";
}

TEST_F(UsabilityTest, ItemsListsTheDeviceItemsAndReadShowsTheirLabels) {
  CommandResult items = RunCommand({"items", project_, "--block", "rb"});
  ASSERT_EQ(items.code, 0) << items.out << items.err;
  // Its line, with the columns' padding taken out.
  const std::size_t line = items.out.find("\n  rb_tag_desc ");
  ASSERT_NE(line, std::string::npos) << items.out;
  std::string columns;
  for (std::size_t i = line + 1; i < items.out.size() && items.out[i] != '\n'; ++i)
    if (items.out[i] != ' ' || (!columns.empty() && columns.back() != ' ')) columns += items.out[i];
  EXPECT_EQ(columns, "rb_tag_desc Tag desc ascii read/write") << items.out;
  EXPECT_FALSE(Contains(items.out, "tb1_")) << items.out;
  CommandResult all = RunCommand({"items", project_});
  ASSERT_EQ(all.code, 0) << all.err;
  EXPECT_TRUE(Contains(all.out, "tb1_primary_value_1_value")) << all.out;
  CommandResult none = RunCommand({"items", project_, "--block", "zz"});
  EXPECT_EQ(none.code, 1);

  CommandResult read = RunCommand({"read", project_, "rb_tag_desc", "--sim", "rb_tag_desc=LABELLED"});
  ASSERT_EQ(read.code, 0) << read.err;
  EXPECT_TRUE(Contains(read.out, "  rb_tag_desc (Tag desc) = LABELLED  (status")) << read.out;
  // The frame's events only when asked for.
  EXPECT_FALSE(Contains(read.out, "event: ")) << read.out;
  EXPECT_TRUE(Contains(RunCommand({"read", project_, "rb_tag_desc", "--verbose"}).out, "event: "));
}

}  // namespace
