// The dtmframe commands run in-process exactly as the program runs them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string_view>

#include "frame/core/AtomicFile.h"
#include "frame/core/Registration.h"
#include "platform/win/registry.h"
#include "tests/frame/core/FrameCoreFixture.h"

extern char** environ;

namespace {

using frame_test::CommandResult;
using frame_test::Contains;
using frame_test::FrameFolderTest;
namespace fs = std::filesystem;
using frame_test::RunCommand;

class CommandsTest : public FrameFolderTest {};


TEST_F(CommandsTest, RegisterInstallsLibrariesAndSettings) {
  const CommandResult result = RunCommand({"register", "--data", DTM_SOURCE_DIR "/data", "--log-dir",
                                    (folder_ / "logs").string(), "--function-log", "--log-life", "3", "--library",
                                    "TestDtmServer"});
  ASSERT_EQ(result.code, 0) << result.out << result.err;
  EXPECT_TRUE(Contains(result.out, "GenericVarnP: registered")) << result.out;
  EXPECT_TRUE(Contains(result.out, "FieldbusVarnP: registered")) << result.out;
  EXPECT_TRUE(Contains(result.out, "KelFdtDtmComponent: registered")) << result.out;
  EXPECT_TRUE(Contains(result.out, "TestDtmServer: registered")) << result.out;
  EXPECT_TRUE(Contains(result.out, platform::registry::StorePath().string())) << result.out;

  auto settings = frame::ReadDtmSettings();
  ASSERT_TRUE(settings.has_value());
  EXPECT_EQ(fs::path(settings->appData), fs::weakly_canonical(DTM_SOURCE_DIR "/data"));
  EXPECT_EQ(settings->appPath + L"/", platform::GetProgramFolder());
  EXPECT_EQ(fs::path(settings->logDirectory), folder_ / "logs");
  EXPECT_TRUE(settings->enableLog);
  EXPECT_TRUE(settings->enableFunctionLog);
  EXPECT_EQ(settings->logLife, 3);
}

// A library the user names with --library is one the user wants: where it
// is not there, register fails naming it (the others are registered all
// the same, as when one fails to register).
TEST_F(CommandsTest, ALibraryNamedWithLibraryThatIsNotThereFailsRegister) {
  const CommandResult result = RunCommand({"register", "--data", DTM_SOURCE_DIR "/data", "--no-log", "--log-dir",
                                           (folder_ / "logs").string(), "--library", "TestDtmServer", "--library",
                                           "NoSuchServer"});
  EXPECT_EQ(result.code, 1) << result.out << result.err;
  EXPECT_TRUE(Contains(result.out, "NoSuchServer: not available (no library in the program folder)")) << result.out;
  EXPECT_TRUE(Contains(result.out, "TestDtmServer: registered")) << result.out;
  EXPECT_TRUE(Contains(result.err, "dtmframe: the library NoSuchServer given with --library is not available"))
      << result.err;
}

TEST_F(CommandsTest, NewThenInfoWithTheTestDtm) {
  Register();
  const std::string project = (folder_ / "one.dtmproj").string();
  CommandResult created =
      RunCommand({"new", project, "--progid", "TestDtmServer.TestDtm", "--tag", "TT-9", "--verbose"});
  ASSERT_EQ(created.code, 0) << created.out << created.err;
  EXPECT_TRUE(Contains(created.out, "New DTM instance TT-9 (TestDtmServer.TestDtm): configured")) << created.out;
  EXPECT_TRUE(Contains(created.out, "event: OnPreparedToRelease TT-9")) << created.out;
  const auto written = frame::ReadWholeFile(project);
  ASSERT_TRUE(written.has_value());
  EXPECT_TRUE(Contains(*written, "SystemTag=\"TT-9\"")) << *written;

  // An existing project is not written over.
  CommandResult again = RunCommand({"new", project, "--progid", "TestDtmServer.TestDtm"});
  EXPECT_EQ(again.code, 1);
  EXPECT_TRUE(Contains(again.err, "exists")) << again.err;
  EXPECT_EQ(frame::ReadWholeFile(project), written);

  CommandResult info = RunCommand({"info", project});
  ASSERT_EQ(info.code, 0) << info.out << info.err;
  EXPECT_TRUE(Contains(info.out, "Instance TT-9")) << info.out;
  EXPECT_TRUE(Contains(info.out, "ProgID: TestDtmServer.TestDtm")) << info.out;
  EXPECT_TRUE(Contains(info.out, "Frame step: configured")) << info.out;
  EXPECT_TRUE(Contains(info.out, "Data set: saved (persistent)")) << info.out;

  // The property-bag form through the program as well.
  const std::string bagProject = (folder_ / "bag.dtmproj").string();
  ASSERT_EQ(RunCommand({"new", bagProject, "--progid", "TestDtmServer.TestDtm", "--persistence", "bag"}).code, 0);
  CommandResult bagInfo = RunCommand({"info", bagProject});
  ASSERT_EQ(bagInfo.code, 0) << bagInfo.err;
  EXPECT_TRUE(Contains(bagInfo.out, "Instance DTM1")) << bagInfo.out;
  EXPECT_TRUE(Contains(bagInfo.out, "Persistence: PropertyBag")) << bagInfo.out;
}

TEST_F(CommandsTest, FailuresSayWhatIsMissing) {
  const std::string project = (folder_ / "p.dtmproj").string();
  // Before registration.
  CommandResult early = RunCommand({"new", project});
  EXPECT_EQ(early.code, 1);
  EXPECT_TRUE(Contains(early.err, "run 'dtmframe register' first")) << early.err;

  Register();
  // The default DTM class, when its library is not in the program folder.
  CLSID clsid{};
  if (FAILED(CLSIDFromProgID(frame::kDefaultDtmProgId, &clsid))) {
    CommandResult missing = RunCommand({"new", project});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(Contains(missing.err, "\"DTMVarn.DtmBO\" is not registered")) << missing.err;
    EXPECT_FALSE(fs::exists(project));
  }
  CommandResult noProject = RunCommand({"info", (folder_ / "none.dtmproj").string()});
  EXPECT_EQ(noProject.code, 1);
  EXPECT_TRUE(Contains(noProject.err, "cannot be opened")) << noProject.err;

  ASSERT_TRUE(frame::WriteFileAtomically(folder_ / "bad.dtmproj", "[Project]\nFormat=other\n"));
  CommandResult bad = RunCommand({"info", (folder_ / "bad.dtmproj").string()});
  EXPECT_EQ(bad.code, 1);
  EXPECT_TRUE(Contains(bad.err, "line 2")) << bad.err;

  CommandResult noData = RunCommand({"register", "--data", (folder_ / "nothing").string()});
  EXPECT_EQ(noData.code, 1);
  EXPECT_TRUE(Contains(noData.err, "does not exist")) << noData.err;
}

TEST_F(CommandsTest, ACorruptRegistryStoreAndAMissingDataFolderAreNamed) {
  const fs::path store = folder_ / "registry.ini";
  ASSERT_TRUE(frame::WriteFileAtomically(store, "garbage \x01\n[[[\n"));
  const std::string project = (folder_ / "p.dtmproj").string();
  CommandResult unread = RunCommand({"info", project});
  EXPECT_EQ(unread.code, 1);
  EXPECT_TRUE(Contains(unread.err, "registry store " + store.string() + " is corrupt")) << unread.err;

  const fs::path data = folder_ / "data";
  fs::create_directories(data);
  CommandResult registered = RunCommand({"register", "--data", data.string(), "--no-log"});
  ASSERT_EQ(registered.code, 0) << registered.err;
  EXPECT_TRUE(Contains(registered.out, "set aside as " + store.string() + ".corrupt")) << registered.out;
  EXPECT_EQ(frame::ReadWholeFile(store.string() + ".corrupt"), "garbage \x01\n[[[\n");

  fs::remove_all(data);
  CommandResult noData = RunCommand({"info", project});
  EXPECT_EQ(noData.code, 1);
  EXPECT_TRUE(Contains(noData.err, "the data folder " + data.string() + " registered in")) << noData.err;
  EXPECT_TRUE(Contains(noData.err, "does not exist")) << noData.err;
}

// A registry store path that names a folder is refused by name, by register
// as by every other command; the folder stays as it is (not set aside as
// corrupt, no file put in its place), also on a second try.
TEST_F(CommandsTest, ARegistryStoreThatIsAFolderIsRefusedAndLeftAlone) {
  const fs::path store = folder_ / "settings";
  fs::create_directories(store);
  ASSERT_TRUE(frame::WriteFileAtomically(store / "mine.txt", "the user's"));
  ::setenv("DTM_REGISTRY", store.c_str(), 1);
  const std::string refusal = "the registry store " + store.string() + " is a folder, not a file";
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    const CommandResult registered = RunCommand({"register", "--data", DTM_SOURCE_DIR "/data", "--no-log"});
    EXPECT_EQ(registered.code, 1) << registered.out << registered.err;
    EXPECT_TRUE(Contains(registered.err, refusal)) << registered.err;
    EXPECT_FALSE(Contains(registered.out, "registered\n")) << registered.out;
    EXPECT_TRUE(fs::is_directory(store));
    EXPECT_EQ(frame::ReadWholeFile(store / "mine.txt"), "the user's");
    EXPECT_FALSE(fs::exists(store.string() + ".corrupt"));
  }
  const CommandResult info = RunCommand({"info", (folder_ / "p.dtmproj").string()});
  EXPECT_EQ(info.code, 1);
  EXPECT_TRUE(Contains(info.err, refusal)) << info.err;
}

// The registry store's file as register meets it: a read-only file is
// refused before anything is registered, a loop of links is no store, and
// through a link the file it leads to is written (and set aside when corrupt,
// beside it, where register says).
TEST_F(CommandsTest, RegisterKeepsTheStoresLinkAndModeAndRefusesWhatItMayNotWrite) {
  const std::string garbage = "garbage \x01\n[[[\n";
  const std::string valid = "[HKEY_CURRENT_USER\\K]\n\"Old\"=sz:\"kept\"\n";
  struct Case {
    const char* label;
    std::function<void(const fs::path&)> make;  // makes what "store" names, in an empty folder
    const char* said;                            // in the output (code 0) or the error (code 1)
    int code;
    std::vector<std::string> files;  // the folder afterwards
  };
  const Case cases[] = {
      {"a read-only store",
       [&](const fs::path& dir) {
         ASSERT_TRUE(frame::WriteFileAtomically(dir / "store", valid));
         ASSERT_EQ(::chmod((dir / "store").c_str(), 0444), 0);
       },
       "the file is read-only (mode 0444); make it writable", 1, {"store", "store.lock"}},
      {"a loop of links",
       [](const fs::path& dir) {
         fs::create_symlink("other", dir / "store");
         fs::create_symlink("store", dir / "other");
       },
       "is a loop of symbolic links, not a file", 1, {"other", "store"}},
      {"a link to a corrupt store",
       [&](const fs::path& dir) {
         ASSERT_TRUE(frame::WriteFileAtomically(dir / "real.ini", garbage));
         fs::create_symlink("real.ini", dir / "store");
       },
       "set aside as ", 0, {"real.ini", "real.ini.corrupt", "real.ini.lock", "real.ini.objects", "store"}},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path dir = folder_ / ("store" + std::to_string(index++));
    fs::create_directories(dir);
    c.make(dir);
    const fs::path store = dir / "store";
    ::setenv("DTM_REGISTRY", store.c_str(), 1);
    const CommandResult registered = RunCommand({"register", "--data", DTM_SOURCE_DIR "/data", "--no-log"});
    EXPECT_EQ(registered.code, c.code) << registered.out << registered.err;
    EXPECT_TRUE(Contains(c.code == 0 ? registered.out : registered.err, c.said)) << registered.out << registered.err;
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, c.files);
    if (c.code != 0) {
      EXPECT_FALSE(Contains(registered.out, "registered\n")) << registered.out;
      std::error_code loop;
      if (fs::is_regular_file(store, loop)) {
        EXPECT_EQ(frame::ReadWholeFile(store), valid);
        struct stat info {};
        ASSERT_EQ(::stat(store.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0444u);
      }
    } else {
      EXPECT_TRUE(Contains(registered.out, "set aside as " + (dir / "real.ini.corrupt").string())) << registered.out;
      EXPECT_EQ(frame::ReadWholeFile(dir / "real.ini.corrupt"), garbage);
      EXPECT_TRUE(fs::is_symlink(store));
      const auto written = frame::ReadWholeFile(dir / "real.ini");
      EXPECT_TRUE(written && Contains(*written, "AppData")) << written.value_or("");
    }
  }
}

// A registry store that cannot be read is named for what is wrong with it,
// and the user is told what to do in words: what is no file (a socket cannot
// even be opened) is refused by every command and by register and left
// alone; a file without read permission says so and how to make it readable,
// and offers register only where register can write the store (it sets the
// file aside), saying otherwise why it cannot; a file larger than a store may
// be is not read, and register sets it aside whole. No message names a kept
// copy that was not made.
TEST_F(CommandsTest, AStoreThatCannotBeReadSaysWhatIsWrongAndWhatToDo) {
  const std::string valid = "[HKEY_CURRENT_USER\\K]\n\"Old\"=sz:\"kept\"\n";
  struct Case {
    const char* label;
    std::function<void(const fs::path&)> make;  // makes "store" in an empty folder
    std::string said;                            // by a command and by register
    std::string advice;                          // by a command, after it; "STORE" stands for the store's path
    int registerCode;
    const char* registerSaid;
    bool setAside;  // register keeps the file as "store.corrupt"
  };
  const auto file = [&](unsigned mode) {
    return [&valid, mode](const fs::path& dir) {
      ASSERT_TRUE(frame::WriteFileAtomically(dir / "store", valid));
      ASSERT_EQ(::chmod((dir / "store").c_str(), mode), 0);
    };
  };
  const std::string registerAnew = "run 'dtmframe register' to set it aside and write the store anew";
  const Case cases[] = {
      {"a socket",
       [](const fs::path& dir) {
         // Bound by its short relative name: a socket's path has a small limit.
         const fs::path before = fs::current_path();
         fs::current_path(dir);
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         ASSERT_GE(fd, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::snprintf(address.sun_path, sizeof address.sun_path, "store");
         const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
         ::close(fd);
         fs::current_path(before);
         ASSERT_EQ(bound, 0) << std::strerror(errno);
       },
       "is a socket, not a file", "", 1, "is a socket, not a file", false},
      {"no read permission", file(0200), "cannot be read: no permission to read it (mode 0200)",
       "; make it readable (chmod u+r STORE), or " + registerAnew, 0, "set aside as ", true},
      {"no permission at all", file(0000), "cannot be read: no permission to read it (mode 0000)",
       "; make it readable (chmod u+r STORE); 'dtmframe register' cannot write a new store: cannot write STORE: the "
       "file is read-only (mode 0000); make it writable",
       1, "the file is read-only (mode 0000)", false},
      {"larger than a store may be",
       [&valid](const fs::path& dir) {
         ASSERT_TRUE(frame::WriteFileAtomically(dir / "store", valid));
         ASSERT_EQ(::truncate((dir / "store").c_str(), static_cast<off_t>(platform::registry::kMaxStoreBytes) + 1), 0);
       },
       "cannot be read: it is larger than a registry store may be (" +
           std::to_string(platform::registry::kMaxStoreBytes) + " bytes)",
       "; " + registerAnew, 0, "set aside as ", true},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path dir = folder_ / ("unread" + std::to_string(index++));
    fs::create_directories(dir);
    c.make(dir);
    const fs::path store = dir / "store";
    ::setenv("DTM_REGISTRY", store.c_str(), 1);
    std::string advice = c.advice;
    for (std::size_t at; (at = advice.find("STORE")) != std::string::npos;) advice.replace(at, 5, store.string());
    for (const char* command : {"info", "items"}) {
      const CommandResult unread = RunCommand({command, (folder_ / "p.dtmproj").string()});
      EXPECT_EQ(unread.code, 1) << command;
      EXPECT_TRUE(Contains(unread.err, "the registry store " + store.string() + " " + c.said + advice)) << unread.err;
      EXPECT_FALSE(Contains(unread.err, "corrupt")) << unread.err;
    }
    EXPECT_FALSE(fs::exists(store.string() + ".corrupt"));
    const CommandResult registered = RunCommand({"register", "--data", DTM_SOURCE_DIR "/data", "--no-log"});
    EXPECT_EQ(registered.code, c.registerCode) << registered.out << registered.err;
    EXPECT_TRUE(Contains(c.registerCode == 0 ? registered.out : registered.err, c.registerSaid))
        << registered.out << registered.err;
    EXPECT_EQ(fs::exists(store.string() + ".corrupt"), c.setAside);
    if (c.setAside) {
      EXPECT_TRUE(Contains(registered.out, "set aside as " + store.string() + ".corrupt")) << registered.out;
      ASSERT_EQ(::chmod((store.string() + ".corrupt").c_str(), 0600), 0);
      const auto kept = frame::ReadRegularFile(store.string() + ".corrupt", platform::registry::kMaxStoreBytes + 1,
                                               "a kept store");
      ASSERT_TRUE(kept.has_value());
      EXPECT_EQ(kept->substr(0, valid.size()), valid);
      EXPECT_EQ(RunCommand({"info", (folder_ / "p.dtmproj").string()}).err.find("registry store"), std::string::npos);
    } else {
      EXPECT_TRUE(fs::is_socket(store) || (fs::status(store).permissions() & fs::perms::all) == fs::perms::none);
    }
  }
}

// register says why it cannot write a store in a folder it may not write,
// before it registers anything, and what to do: no number stands for the
// reason. (A part of the folder's path that is a file keeps out root as
// well; a folder without write permission keeps out only other users.)
TEST_F(CommandsTest, RegisterInAFolderItCannotWriteSaysWhyBeforeAnything) {
  ASSERT_TRUE(frame::WriteFileAtomically(folder_ / "plain", "x"));
  fs::create_directories(folder_ / "locked");
  ASSERT_EQ(::chmod((folder_ / "locked").c_str(), 0555), 0);
  struct Case {
    const char* label;
    fs::path store;
    std::string said;
    bool rootToo;
  };
  const Case cases[] = {
      {"a file in the folder's path", folder_ / "plain" / "registry.ini",
       (folder_ / "plain").string() + " is not a folder; name a store in another folder with DTM_REGISTRY", true},
      {"a folder without write permission", folder_ / "locked" / "registry.ini",
       "the folder " + (folder_ / "locked").string() +
           " cannot be written (Permission denied); make it writable, or name a store in another folder with "
           "DTM_REGISTRY",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (!c.rootToo && ::geteuid() == 0) continue;  // root writes any folder
    ::setenv("DTM_REGISTRY", c.store.c_str(), 1);
    // Every other command says what is wrong first, not to run register, which would refuse.
    const CommandResult info = RunCommand({"info", (folder_ / "p.dtmproj").string()});
    EXPECT_EQ(info.code, 1) << info.out << info.err;
    EXPECT_EQ(info.err.rfind("dtmframe: the registry store " + c.store.string() + " cannot be made: " + c.said, 0), 0u)
        << info.err;
    EXPECT_FALSE(Contains(info.err, "register' first")) << info.err;
    const CommandResult registered = RunCommand({"register", "--data", DTM_SOURCE_DIR "/data", "--no-log"});
    EXPECT_EQ(registered.code, 1) << registered.out << registered.err;
    EXPECT_TRUE(Contains(registered.err, "dtmframe: the registry store is not written: cannot write " +
                                             c.store.string() + ": " + c.said))
        << registered.err;
    EXPECT_FALSE(Contains(registered.err, "(error")) << registered.err;
    EXPECT_FALSE(Contains(registered.out, "registered\n")) << registered.out;
    EXPECT_FALSE(fs::exists(c.store));
  }
  ASSERT_EQ(::chmod((folder_ / "locked").c_str(), 0755), 0);
}

// A store with lines that cannot be read serves the commands with the rest,
// and each command says so once, with what sets the lines aside; a command
// that only reads the store copies nothing beside it. register sets the file
// aside whole and writes the store anew, and the warning is gone.
TEST_F(CommandsTest, AStoreWithLinesThatCannotBeReadIsUsedSayingSoOnceAndCopiedByNoReader) {
  Register();
  const std::string project = (folder_ / "p.dtmproj").string();
  ASSERT_EQ(RunCommand({"new", project, "--progid", "TestDtmServer.TestDtm"}).code, 0);
  // The store's lines and one more, under a name of its own (this process
  // looks at a store's file again only when a writer says it changed).
  const fs::path store = folder_ / "spoilt.ini";
  fs::copy_file(folder_ / "registry.ini", store);
  {
    std::ofstream append(store, std::ios::app);
    append << "garbage line\n";
  }
  ::setenv("DTM_REGISTRY", store.c_str(), 1);
  const auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
  const std::string warning = "dtmframe: warning: the registry store " + store.string() +
                              " has lines that cannot be read, left out (line ";
  for (int command = 0; command < 2; ++command) {
    SCOPED_TRACE(command);
    const CommandResult info = RunCommand({"info", project});
    EXPECT_EQ(info.code, 0) << info.out << info.err;
    EXPECT_EQ(info.err.rfind(warning, 0), 0u) << info.err;
    EXPECT_TRUE(Contains(info.err, ": garbage line); 'dtmframe register' sets the file aside as " + store.string() +
                                       ".corrupt and writes the store anew\n"))
        << info.err;
    EXPECT_EQ(lines(info.err), 1) << info.err;
    EXPECT_FALSE(fs::exists(store.string() + ".corrupt")) << "a command that only reads the store made a copy";
  }
  const CommandResult registered = RunCommand({"register", "--data", DTM_SOURCE_DIR "/data", "--no-log", "--library",
                                               "TestDtmServer"});
  ASSERT_EQ(registered.code, 0) << registered.out << registered.err;
  EXPECT_TRUE(Contains(registered.out, "set aside as " + store.string() + ".corrupt")) << registered.out;
  const auto kept = frame::ReadWholeFile(store.string() + ".corrupt");
  EXPECT_TRUE(kept && Contains(*kept, "\ngarbage line\n"));
  const CommandResult info = RunCommand({"info", project});
  EXPECT_EQ(info.code, 0) << info.out << info.err;
  EXPECT_EQ(info.err, "");
}

// What the program itself writes on its error stream for a store that is no
// file: the command's message alone, no line of its log before it.
TEST_F(CommandsTest, AStoreThatIsASocketIsToldInOneLineByTheProgram) {
  const fs::path before = fs::current_path();
  fs::current_path(folder_);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "socket.ini");
  const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::close(fd);
  fs::current_path(before);
  ASSERT_EQ(bound, 0) << std::strerror(errno);
  const fs::path store = folder_ / "socket.ini";
  const fs::path program = fs::path(platform::GetProgramFolder()) / "dtmframe";
  const fs::path errors = folder_ / "errors.txt";
  std::vector<std::string> argvText = {program.string(), "info", (folder_ / "p.dtmproj").string()};
  std::vector<char*> argv;
  for (std::string& arg : argvText) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::string named = "DTM_REGISTRY=" + store.string();
  std::vector<char*> envp;
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (std::string_view(*entry).rfind("DTM_REGISTRY=", 0) != 0) envp.push_back(*entry);
  envp.push_back(named.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child = -1;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ASSERT_EQ(spawned, 0) << program;
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(frame::ReadWholeFile(errors).value_or("(no file)"),
            "dtmframe: the registry store " + store.string() +
                " is a socket, not a file; nothing was read from it or written to it (name a file with DTM_REGISTRY)\n");
}

// What the program prints, run as a user runs it: its exit code, standard
// output and standard error, with DTM_REGISTRY naming `store`.
CommandResult RunProgram(const std::vector<std::string>& args, const fs::path& store, const fs::path& folder) {
  const fs::path program = fs::path(platform::GetProgramFolder()) / "dtmframe";
  const fs::path outFile = folder / "program-out.txt";
  const fs::path errFile = folder / "program-err.txt";
  std::vector<std::string> argvText = {program.string()};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argvText) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::string named = "DTM_REGISTRY=" + store.string();
  std::vector<char*> envp;
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (std::string_view(*entry).rfind("DTM_REGISTRY=", 0) != 0) envp.push_back(*entry);
  envp.push_back(named.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child = -1;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  CommandResult result;
  result.code = -1;
  if (spawned != 0) return result;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.code = WEXITSTATUS(status);
  result.out = frame::ReadWholeFile(outFile).value_or("");
  result.err = frame::ReadWholeFile(errFile).value_or("");
  return result;
}

// Without DTM_REGISTRY the store is the user's own. One another user could
// have put there, naming the libraries to load (its folder is written by
// all), is used by no command: each fails saying why and what to do, and
// nothing is read, written or made there; the same store, its folder the
// user's alone, is used. A user the system gives no home folder has no store.
TEST_F(CommandsTest, TheUsersOwnStoreIsNotUsedWhereAnotherUserCouldHaveChosenItOrWithoutAHome) {
  struct Saved {
    std::optional<std::string> xdg, home;
    Saved() {
      if (const char* v = std::getenv("XDG_CONFIG_HOME")) xdg = v;
      if (const char* v = std::getenv("HOME")) home = v;
    }
    ~Saved() {
      xdg ? ::setenv("XDG_CONFIG_HOME", xdg->c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
      home ? ::setenv("HOME", home->c_str(), 1) : ::unsetenv("HOME");
    }
  } saved;
  const fs::path config = folder_ / "config";
  const fs::path dtm = config / "dtm";
  const fs::path store = dtm / "registry.ini";
  fs::create_directories(dtm);
  const std::string planted = "[HKEY_CLASSES_ROOT\\TestDtmServer.TestDtm\\CLSID]\n@=sz:\"{0}\"\n";
  ASSERT_TRUE(frame::WriteFileAtomically(store, planted));
  ASSERT_EQ(::chmod(config.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(dtm.c_str(), 0777), 0);
  ::unsetenv("DTM_REGISTRY");
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  const std::string refusal = "dtmframe: the registry store " + store.string() +
                              " is not used, nothing was read from it or written to it: its folder " + dtm.string() +
                              " can be written by other users (mode 0777), who could name in it the libraries the "
                              "programs load; let its owner alone write it (chmod go-w " +
                              dtm.string() + "), or name a store with DTM_REGISTRY\n";
  const std::vector<std::vector<std::string>> commands = {
      {"register", "--data", DTM_SOURCE_DIR "/data", "--no-log"},
      {"new", (folder_ / "p.dtmproj").string()},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0]);
    const CommandResult result = RunCommand(args);
    EXPECT_EQ(result.code, 1) << result.out << result.err;
    EXPECT_EQ(result.err, refusal);
    EXPECT_FALSE(Contains(result.out, "registered")) << result.out;
  }
  EXPECT_EQ(frame::ReadWholeFile(store), planted);
  EXPECT_FALSE(fs::exists(store.string() + ".lock"));
  EXPECT_FALSE(fs::exists(store.string() + ".objects"));
  EXPECT_FALSE(fs::exists(folder_ / "p.dtmproj"));
  // Its folder the user's alone, the store is the user's.
  ASSERT_EQ(::chmod(dtm.c_str(), 0700), 0);
  const CommandResult registered = RunCommand({"register", "--data", DTM_SOURCE_DIR "/data", "--no-log"});
  EXPECT_EQ(registered.code, 0) << registered.out << registered.err;
  EXPECT_TRUE(Contains(registered.out, "Registry store: " + store.string() + "\n")) << registered.out;

  // A user without an account, running the program with no variable set.
  uid_t stranger = 47000;
  while (stranger < 47100 && ::getpwuid(stranger) != nullptr) ++stranger;
  if (::geteuid() != 0 || stranger == 47100) GTEST_SKIP() << "needs root and a user id without an account";
  const fs::path program = fs::path(platform::GetProgramFolder()) / "dtmframe";
  std::vector<std::string> argvText = {program.string(), "register", "--data", DTM_SOURCE_DIR "/data", "--no-log"};
  std::vector<char*> argv;
  for (std::string& arg : argvText) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::string path = std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
  char* envp[] = {path.data(), nullptr};
  const int out = ::open((folder_ / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = ::open((folder_ / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(out, 0);
  ASSERT_GE(err, 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0 || ::chdir("/") != 0 ||
        ::setgid(stranger) != 0 || ::setuid(stranger) != 0)
      ::_exit(99);
    ::execve(program.c_str(), argv.data(), envp);
    ::_exit(98);
  }
  ::close(out);
  ::close(err);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << frame::ReadWholeFile(folder_ / "err.txt").value_or("");
  EXPECT_EQ(frame::ReadWholeFile(folder_ / "err.txt").value_or("(none)"),
            "dtmframe: the registry store is not used, nothing was read from it or written to it: there is no folder "
            "to keep it in: HOME is not set and the system names no home folder for this user (uid " +
                std::to_string(stranger) + "); set HOME or XDG_CONFIG_HOME, or name the store's file with DTM_REGISTRY\n");
  EXPECT_EQ(frame::ReadWholeFile(folder_ / "out.txt").value_or("(none)"), "");
}

// register says on the console what it did, in its own words only: a store
// it sets aside is told in its report, without the platform's log line; a
// lock folder that cannot be made (every library registered, the store
// written) is what its failure names, not a library.
TEST_F(CommandsTest, RegisterTellsWhatFailedInItsOwnWordsOnly) {
  struct Case {
    const char* what;
    std::string storeText;  // empty: no store yet
    bool blockObjects;      // a file where the store's folder of named objects belongs
    int code;
    std::string err;
    std::string outHolds;
  };
  const fs::path store = folder_ / "reg" / "registry.ini";
  const fs::path objects = folder_ / "reg" / "registry.ini.objects";
  const Case cases[] = {
      {"a corrupt store", "garbage \x01\n[[[\n", false, 0, "", "set aside as " + store.string() + ".corrupt"},
      {"no lock folder", "", true, 1,
       "dtmframe: the folder that shares a method's lock between processes cannot be made (cannot create " +
           objects.string() + ": it is in the way, and is no folder); method will fail until it can\n",
       "  LogLife=7\n"},  // the settings were written and are shown
      {"both", "garbage \x01\n[[[\n", true, 1,
       "dtmframe: the folder that shares a method's lock between processes cannot be made (cannot create " +
           objects.string() + ": it is in the way, and is no folder); method will fail until it can\n",
       "set aside as " + store.string() + ".corrupt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(store.parent_path());
    fs::create_directories(store.parent_path());
    if (!c.storeText.empty()) {
      ASSERT_TRUE(frame::WriteFileAtomically(store, c.storeText));
    }
    if (c.blockObjects) {
      std::ofstream(objects) << "not a folder";
    }
    const CommandResult registered =
        RunProgram({"register", "--data", DTM_SOURCE_DIR "/data", "--log-dir", (folder_ / "logs").string()}, store,
                   folder_);
    EXPECT_EQ(registered.code, c.code) << registered.out << registered.err;
    EXPECT_EQ(registered.err, c.err);
    EXPECT_TRUE(Contains(registered.out, c.outHolds)) << registered.out;
    EXPECT_FALSE(Contains(registered.out, "FAILED")) << registered.out;
    EXPECT_TRUE(Contains(registered.out, "method host (")) << registered.out;
    // The store was written: a command after it reads the settings.
    EXPECT_TRUE(Contains(frame::ReadWholeFile(store).value_or(""), "LogLife")) << "store not written";
  }
}

// `new` killed (kill -9) while it makes its project leaves no project file:
// the path stays free, a retry makes the project, and the killed command's
// temporary file is gone after it. While the command works, a second `new`
// of the path finds it in use.
TEST_F(CommandsTest, NewKilledWhileItSavesLeavesNoProjectAndARetryMakesIt) {
  Register();
  const fs::path program = fs::path(platform::GetProgramFolder()) / "dtmframe";
  const fs::path project = folder_ / "killed.dtmproj";
  auto filesOfTheProject = [&] {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(project.filename().string(), 0) == 0) found.push_back(name);
    }
    return found;
  };
  struct Case {
    const char* step;     // where the command is stopped and killed
    bool tryASecondNew;   // a second `new` meanwhile (it waits for the hold first)
  };
  for (const Case& c : {Case{"created", true}, Case{"written", false}}) {
    SCOPED_TRACE(c.step);
    std::vector<std::string> argvText = {program.string(), "new", project.string(), "--progid",
                                         "TestDtmServer.TestDtm"};
    std::vector<char*> argv;
    for (std::string& arg : argvText) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::string stopAt = std::string(platform::files::kStopWritingVariable) + "=" + c.step;
    std::vector<char*> envp;
    for (char** entry = environ; *entry != nullptr; ++entry) envp.push_back(*entry);
    envp.push_back(stopAt.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0) << program;
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status)) << "new did not stop halfway";
    struct stat info {};
    EXPECT_NE(::lstat(project.c_str(), &info), 0) << "the project is there before it is whole";
    if (c.tryASecondNew) {
      const CommandResult second = RunCommand({"new", project.string(), "--progid", "TestDtmServer.TestDtm"});
      EXPECT_EQ(second.code, 1);
      EXPECT_TRUE(Contains(second.err, "project in use")) << second.err;
    }
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_NE(::lstat(project.c_str(), &info), 0) << "a killed new left a project file";

    const CommandResult retry = RunCommand({"new", project.string(), "--progid", "TestDtmServer.TestDtm"});
    ASSERT_EQ(retry.code, 0) << retry.out << retry.err;
    const CommandResult info2 = RunCommand({"info", project.string()});
    EXPECT_EQ(info2.code, 0) << info2.err;
    EXPECT_EQ(filesOfTheProject(), std::vector<std::string>{project.filename().string()});
    fs::remove(project);
  }
}

class ProjectLinkTest : public frame_test::DeviceProjectTest {};

// A project named through a link is the file it leads to: its simulated
// device keeps one state beside that file, whichever name a command is given.
TEST_F(ProjectLinkTest, ThroughALinkTheProjectsDeviceIsTheOneBesideItsFile) {
  const fs::path link = folder_ / "link.dtmproj";
  fs::create_symlink(fs::path(project_).filename(), link);
  const CommandResult written = RunCommand({"write", link.string(), "tb2_custom_tag_1=LINK1"});
  ASSERT_EQ(written.code, 0) << written.out << written.err;
  EXPECT_TRUE(fs::exists(project_ + ".sim"));
  EXPECT_FALSE(fs::exists(link.string() + ".sim"));
  const CommandResult read = RunCommand({"read", project_, "tb2_custom_tag_1"});
  ASSERT_EQ(read.code, 0) << read.out << read.err;
  EXPECT_TRUE(Contains(read.out, "LINK1")) << read.out;

  const CommandResult direct = RunCommand({"write", project_, "tb2_custom_tag_1=NAME2"});
  ASSERT_EQ(direct.code, 0) << direct.out << direct.err;
  const CommandResult throughLink = RunCommand({"read", link.string(), "tb2_custom_tag_1"});
  ASSERT_EQ(throughLink.code, 0) << throughLink.out << throughLink.err;
  EXPECT_TRUE(Contains(throughLink.out, "NAME2")) << throughLink.out;
  EXPECT_FALSE(fs::exists(link.string() + ".sim"));
}

TEST_F(CommandsTest, WrongUsageExitsWithTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"new"},
      {"new", "a", "b"},
      {"new", "a", "--persistence", "xml"},
      {"new", "a", "--tag"},
      {"info", "a", "--progid", "X"},
      {"register", "--log-life", "many"},
      {"register", "--colour"},
      // An empty project name is no name.
      {"new", ""},
      {"new", "", "--tag", "T"},
      {"info", ""},
  };
  for (const auto& args : cases) {
    CommandResult result = RunCommand(args);
    EXPECT_EQ(result.code, 2) << ::testing::PrintToString(args) << "\n" << result.err;
    EXPECT_FALSE(result.err.empty());
    if (args.size() > 1 && args[1].empty()) {
      EXPECT_TRUE(Contains(result.err, "the project's file name (PROJECT) is missing")) << result.err;
    }
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 0) << "a refused command made "
                                                                                           "something";
  EXPECT_EQ(RunCommand({"--help"}).code, 0);
}

}  // namespace
