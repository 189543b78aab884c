// dtmframe method with the device's own DTM: the method runs in the frame's
// method host under a host invoke id, its container holds the method mutex
// of the instance's tag (seen by another process too) while the user's steps
// run, and a refused launch says why.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/core/UserSteps.h"
#include "platform/win/module.h"
#include "platform/win/sync.h"
#include "tests/frame/core/FrameCoreFixture.h"

extern char** environ;

namespace {

using frame_test::CommandResult;
using frame_test::Contains;
using frame_test::RunCommand;

// Runs method_mutex_probe (next to this program) for the name; its exit code,
// or -1. With `store`, the probe names the registry store so (DTM_REGISTRY).
int ProbeInAnotherProcess(const std::string& name, const std::string& store = {}) {
  const std::string program = platform::Narrow(platform::GetProgramFolder()) + "method_mutex_probe";
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(name.c_str()), nullptr};
  std::string named = "DTM_REGISTRY=" + store;
  std::vector<char*> envp;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (store.empty() || std::string_view(*entry).rfind("DTM_REGISTRY=", 0) != 0) envp.push_back(*entry);
  }
  if (!store.empty()) envp.push_back(named.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A step of the test's own: another process looks for TT-101's method mutex
// ("NAME", or "NAME@STORE" through the registry store STORE) and the answer
// is printed.
bool ProbeStep(const frame::UserStep& step, frame::UserStepContext& context, std::string*) {
  const std::size_t at = step.value.find('@');
  const std::string name = step.value.substr(0, at);
  const std::string store = at == std::string::npos ? std::string() : step.value.substr(at + 1);
  context.out << "probe " << step.value << ": " << ProbeInAnotherProcess(name, store) << "\n";
  return true;
}

class MethodCommandTest : public frame_test::DeviceProjectTest {
 protected:
  void SetUp() override {
    DeviceProjectTest::SetUp();
    frame::AddUserStepOption({"--probe-mutex", "NAME", "another process looks for the mutex", ProbeStep,
                               [](const std::string&) { return std::string(); }});
  }
};

TEST_F(MethodCommandTest, TheMethodRunsInTheHostAndHoldsTheTagsMutexForEveryProcess) {
  const std::string picture = (folder_ / "method.png").string();
  const CommandResult result =
      RunCommand({"method", project_, "103", "--offline", "--probe-mutex", "TT-101::METHOD", "--png", picture});
  ASSERT_EQ(result.code, 0) << result.out << result.err;
  EXPECT_TRUE(Contains(result.out, "runs in the method host as {85858585-")) << result.out;
  EXPECT_TRUE(Contains(result.out, "-9999-")) << result.out;
  EXPECT_TRUE(Contains(result.out, "The method holds TT-101::METHOD")) << result.out;
  EXPECT_TRUE(Contains(result.out, "probe TT-101::METHOD: 0")) << result.out;
  EXPECT_TRUE(Contains(result.out, "Method 103 closed")) << result.out;
  EXPECT_TRUE(std::filesystem::exists(picture));
  // Closed with the method: free for every process again.
  EXPECT_EQ(ProbeInAnotherProcess("TT-101::METHOD"), 1);
}

// A registry store named through a link is one store with the file it leads
// to: a method that holds its tag's mutex under one name holds it for a
// process that names the store by the other, and no second home of named
// objects appears beside the link.
TEST_F(MethodCommandTest, EveryNameOfTheStoreSharesTheTagsMethodMutex) {
  const std::filesystem::path real = folder_ / "registry.ini";
  const std::filesystem::path link = folder_ / "link.ini";
  std::filesystem::create_symlink(real.filename(), link);
  const std::pair<std::filesystem::path, std::filesystem::path> cases[] = {{link, real}, {real, link}};
  for (const auto& [methodStore, probeStore] : cases) {
    SCOPED_TRACE("the method through " + methodStore.filename().string());
    ::setenv("DTM_REGISTRY", methodStore.c_str(), 1);
    const std::string probe = "TT-101::METHOD@" + probeStore.string();
    const CommandResult result = RunCommand({"method", project_, "103", "--offline", "--probe-mutex", probe});
    ASSERT_EQ(result.code, 0) << result.out << result.err;
    EXPECT_TRUE(Contains(result.out, "probe " + probe + ": 0")) << result.out;
    EXPECT_EQ(ProbeInAnotherProcess("TT-101::METHOD", probeStore.string()), 1) << "held after the method closed";
  }
  ::setenv("DTM_REGISTRY", real.c_str(), 1);
  EXPECT_TRUE(std::filesystem::is_directory(folder_ / "registry.ini.objects"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "link.ini.objects"));
}

// The store as a method meets it. Made read-only right after register and
// new, it serves the method (register wrote the host class and made the
// folder of named objects): nothing is written to it, and no lock file of
// the method or of the DTM instances is left in that folder. Where the store's
// folder of named objects cannot be made (a file in its place keeps root out
// too), the method's lock could not be seen by another process, so the
// method is not launched and the user is told why and what to do.
TEST_F(MethodCommandTest, AReadOnlyStoreServesAMethodAndALockThatCannotBeSharedStopsIt) {
  const std::filesystem::path store = folder_ / "registry.ini";
  const std::filesystem::path objects = folder_ / "registry.ini.objects";
  ASSERT_EQ(::chmod(store.c_str(), 0444), 0);
  struct stat before {};
  ASSERT_EQ(::stat(store.c_str(), &before), 0);
  const CommandResult readOnly = RunCommand({"method", project_, "103", "--offline", "--probe-mutex", "TT-101::METHOD"});
  EXPECT_EQ(readOnly.code, 0) << readOnly.out << readOnly.err;
  EXPECT_TRUE(Contains(readOnly.out, "probe TT-101::METHOD: 0")) << readOnly.out;
  // A function's user interface, whose launch buttons may start a method, too.
  const CommandResult opened = RunCommand({"open", project_, "103", "--offline"});
  EXPECT_EQ(opened.code, 0) << opened.out << opened.err;
  EXPECT_FALSE(Contains(opened.err, "cannot be written")) << opened.err;
  struct stat after {};
  ASSERT_EQ(::stat(store.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the store was not written";
  EXPECT_TRUE(after.st_mtim.tv_sec == before.st_mtim.tv_sec && after.st_mtim.tv_nsec == before.st_mtim.tv_nsec);
  ASSERT_TRUE(std::filesystem::is_directory(objects));
  EXPECT_TRUE(std::filesystem::is_empty(objects)) << "lock files are left in " << objects;
  ASSERT_EQ(::chmod(store.c_str(), 0644), 0);

  std::filesystem::remove_all(objects);
  { std::ofstream(objects) << "not a folder"; }
  const CommandResult unshared = RunCommand({"method", project_, "103", "--offline"});
  EXPECT_EQ(unshared.code, 1) << unshared.out << unshared.err;
  EXPECT_TRUE(Contains(unshared.err, "dtmframe: method 103 of TT-101 was not launched: its lock, which keeps other "
                                     "processes from running a method on TT-101 at the same time, cannot be shared "
                                     "(cannot create " + objects.string() + ": "))
      << unshared.err;
  EXPECT_TRUE(Contains(unshared.err, "); remove what is in the way of that folder or make the folder it goes into "
                                     "writable, or name a registry store in another folder with DTM_REGISTRY\n"))
      << unshared.err;
  EXPECT_FALSE(Contains(unshared.out, "runs in the method host")) << unshared.out;
}

TEST_F(MethodCommandTest, ARefusedLaunchFailsAndSaysWhy) {
  const CommandResult observer = RunCommand({"method", project_, "103", "--offline", "--user-level", "observer"});
  EXPECT_EQ(observer.code, 1) << observer.out << observer.err;
  EXPECT_TRUE(Contains(observer.err, "observer not allowed to run method 103")) << observer.err;

  // Another method of the tag is running (here: this process holds its mutex).
  HANDLE running = CreateMutexW(nullptr, TRUE, L"TT-101::METHOD");
  const CommandResult busy = RunCommand({"method", project_, "103", "--offline"});
  CloseHandle(running);
  EXPECT_EQ(busy.code, 1) << busy.out << busy.err;
  EXPECT_TRUE(Contains(busy.err, "A method is already running")) << busy.err;

  const CommandResult usage = RunCommand({"method", project_, "0", "--offline"});
  EXPECT_EQ(usage.code, 2);
}

// A function the DTM has no user interface for: the frame's method host
// cannot show it. The user reads one line saying so; the DTM library's own
// lines about it go to the log, not to the terminal.
TEST_F(MethodCommandTest, AFunctionTheDtmRefusesFailsWithOneLineSayingWhy) {
  const CommandResult refused = RunCommand({"method", project_, "30000", "--offline"});
  EXPECT_EQ(refused.code, 1) << refused.out << refused.err;
  EXPECT_TRUE(Contains(refused.err, "dtmframe: method 30000 of TT-101 was not launched: the method host cannot show it: "))
      << refused.err;
  EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
  for (const char* internal : {"StartUI", "pAactiveX", "!!!"}) {
    EXPECT_FALSE(Contains(refused.err, internal)) << refused.err;
    EXPECT_FALSE(Contains(refused.out, internal)) << refused.out;
  }
}

}  // namespace
