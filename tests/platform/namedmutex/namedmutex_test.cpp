// Named mutexes between processes: a mutex one process creates is seen by
// another (opened, not taken), and disappears for it when the creator closes
// it, ends or is killed. The other process is a forked child that does what
// the pipe tells it; each test has a registry store (and so a lock folder) of
// its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/detail/named_lock.h"
#include "platform/win/named_lock.h"
#include "platform/win/process.h"
#include "platform/win/sync.h"

namespace {

// A child process that runs one command at a time: each byte written to it is
// a command, each answer a byte back.
class ChildProcess {
 public:
  enum Command : char {
    kCreateOwned = 'c',     // CreateMutexW(TRUE, name); answers '1' when it created and owns it
    kProbe = 'p',           // OpenMutexW(name); answers '1' when it exists
    kClose = 'x',           // closes its handle; answers '1'
    kTerminate = 't',       // TerminateProcess(GetCurrentProcess(), 3) without a handler
  };

  explicit ChildProcess(std::wstring name) {
    int toChild[2], toParent[2];
    if (::pipe(toChild) != 0 || ::pipe(toParent) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(toChild[1]);
      ::close(toParent[0]);
      Serve(toChild[0], toParent[1], name);
    }
    ::close(toChild[0]);
    ::close(toParent[1]);
    in_ = toParent[0];
    out_ = toChild[1];
  }
  ~ChildProcess() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
  }

  bool Started() const { return pid_ > 0; }
  // The child's answer, or 0 when it gave none.
  char Ask(Command command) {
    if (::write(out_, &command, 1) != 1) return 0;
    char answer = 0;
    return ::read(in_, &answer, 1) == 1 ? answer : 0;
  }
  // Its exit code (-1 for a signal).
  int Wait() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void Kill() { ::kill(pid_, SIGKILL); }

 private:
  [[noreturn]] static void Serve(int in, int out, const std::wstring& name) {
    HANDLE held = nullptr;
    char command = 0;
    while (::read(in, &command, 1) == 1) {
      char answer = '0';
      switch (command) {
        case kCreateOwned:
          held = CreateMutexW(nullptr, TRUE, name.c_str());
          answer = held != nullptr && GetLastError() != ERROR_ALREADY_EXISTS ? '1' : '0';
          break;
        case kProbe: {
          HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
          answer = h != nullptr ? '1' : '0';
          if (h) CloseHandle(h);
          break;
        }
        case kClose:
          answer = held != nullptr && CloseHandle(held) ? '1' : '0';
          held = nullptr;
          break;
        case kTerminate:
          TerminateProcess(GetCurrentProcess(), 3);
          answer = 'r';  // still running: the process did not end
          break;
      }
      if (::write(out, &answer, 1) != 1) break;
    }
    ::_exit(0);
  }

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  bool ended_ = false;
};

class NamedMutexAcrossProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "dtm-namedmutex-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    ::setenv("DTM_REGISTRY", (folder_ / "registry.ini").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("DTM_REGISTRY");
    std::filesystem::remove_all(folder_);
  }
  static bool Exists(const wchar_t* name) {
    HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, name);
    if (!h) return false;
    CloseHandle(h);
    return true;
  }

  std::filesystem::path folder_;
};

constexpr const wchar_t* kName = L"TT-101::METHOD";

TEST_F(NamedMutexAcrossProcesses, AnotherProcessSeesTheMutexUntilItsCreatorClosesIt) {
  ChildProcess child(kName);
  ASSERT_TRUE(child.Started());
  EXPECT_FALSE(Exists(kName));
  ASSERT_EQ(child.Ask(ChildProcess::kCreateOwned), '1');

  EXPECT_TRUE(Exists(kName));
  // Creating it here opens the other process's mutex without taking it.
  HANDLE mine = CreateMutexW(nullptr, TRUE, kName);
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(WaitForSingleObject(mine, 0), WAIT_TIMEOUT);
  EXPECT_FALSE(ReleaseMutex(mine));
  CloseHandle(mine);
  // Another name is not affected.
  EXPECT_FALSE(Exists(L"TT-102::METHOD"));

  ASSERT_EQ(child.Ask(ChildProcess::kClose), '1');
  EXPECT_FALSE(Exists(kName));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(NamedMutexAcrossProcesses, TheMutexEndsWithItsProcessHoweverItEnds) {
  struct Case {
    const char* how;
    bool killed;
  };
  for (const Case& c : {Case{"TerminateProcess", false}, Case{"killed", true}}) {
    SCOPED_TRACE(c.how);
    ChildProcess child(kName);
    ASSERT_TRUE(child.Started());
    ASSERT_EQ(child.Ask(ChildProcess::kCreateOwned), '1');
    ASSERT_TRUE(Exists(kName));
    if (c.killed) {
      child.Kill();
      EXPECT_EQ(child.Wait(), -1);
    } else {
      EXPECT_EQ(child.Ask(ChildProcess::kTerminate), 0);  // no answer: it ended
      EXPECT_EQ(child.Wait(), 3);
    }
    EXPECT_FALSE(Exists(kName));
    // The name is free: this process now creates and owns it.
    HANDLE mine = CreateMutexW(nullptr, TRUE, kName);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(ReleaseMutex(mine));
    CloseHandle(mine);
  }
}

TEST_F(NamedMutexAcrossProcesses, AMutexCreatedHereIsSeenThereAndAProbeTakesNothing) {
  ChildProcess child(kName);  // forked before the mutex exists
  ASSERT_TRUE(child.Started());
  EXPECT_EQ(child.Ask(ChildProcess::kProbe), '0');
  HANDLE mine = CreateMutexW(nullptr, TRUE, kName);
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(child.Ask(ChildProcess::kProbe), '1');
  // The child's probes left nothing behind: the child cannot create it as its own...
  EXPECT_EQ(child.Ask(ChildProcess::kCreateOwned), '0');
  EXPECT_EQ(child.Ask(ChildProcess::kClose), '1');
  // ...and once this process closes it, it is gone for the child too.
  CloseHandle(mine);
  EXPECT_EQ(child.Ask(ChildProcess::kProbe), '0');
  EXPECT_EQ(child.Ask(ChildProcess::kCreateOwned), '1');
}

TEST_F(NamedMutexAcrossProcesses, NamesStayInsideTheLockFolder) {
  const std::filesystem::path folder = platform::win::detail::NamedObjectFolder();
  for (const wchar_t* name : {L"../../escape", L"a/b\\c::METHOD", L"/etc/passwd", L"..", L"\u00e4\u00f6::METHOD"}) {
    const std::filesystem::path file = platform::win::detail::NamedObjectLockFile(name);
    EXPECT_EQ(file.parent_path(), folder) << file;
    EXPECT_EQ(file.filename().string().find('/'), std::string::npos);
    HANDLE h = CreateMutexW(nullptr, TRUE, name);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
    CloseHandle(h);
  }
  // Different names never share a file, also when one looks like the other's encoding.
  EXPECT_NE(platform::win::detail::NamedObjectLockFile(L"a/b"), platform::win::detail::NamedObjectLockFile(L"a%2Fb"));
  const std::wstring longName(400, L'x');
  EXPECT_LT(platform::win::detail::NamedObjectLockFile(longName).filename().string().size(), 255u);
  EXPECT_NE(platform::win::detail::NamedObjectLockFile(longName),
            platform::win::detail::NamedObjectLockFile(longName + L"y"));
}

// A caller that relies on other processes seeing a name asks first: where the
// lock folder cannot be made (here a file is in its place, which keeps out
// root as well), a mutex of that name would stay in this process, and the
// answer says why. A name another process holds, or this one, is shared.
TEST_F(NamedMutexAcrossProcesses, ANameThatWouldStayInThisProcessIsToldWithTheReason) {
  EXPECT_EQ(platform::win::NamedMutexStaysLocal(kName), "");
  ChildProcess child(kName);
  ASSERT_TRUE(child.Started());
  ASSERT_EQ(child.Ask(ChildProcess::kCreateOwned), '1');
  EXPECT_EQ(platform::win::NamedMutexStaysLocal(kName), "") << "held by another process";
  ASSERT_EQ(child.Ask(ChildProcess::kClose), '1');
  HANDLE mine = CreateMutexW(nullptr, TRUE, kName);
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(platform::win::NamedMutexStaysLocal(kName), "") << "held by this process";
  EXPECT_EQ(child.Ask(ChildProcess::kProbe), '1') << "the question left the mutex as it was";
  CloseHandle(mine);
  EXPECT_EQ(child.Ask(ChildProcess::kProbe), '0') << "the question holds nothing";

  // Another store, whose lock folder's name is taken by a file.
  const std::filesystem::path store = folder_ / "blocked" / "registry.ini";
  std::filesystem::create_directories(store.parent_path());
  ::setenv("DTM_REGISTRY", store.c_str(), 1);
  const std::filesystem::path objects = platform::win::detail::NamedObjectFolder();
  { std::ofstream(objects) << "not a folder"; }
  const std::string why = platform::win::NamedMutexStaysLocal(kName);
  EXPECT_EQ(why.rfind("cannot create " + objects.string() + ": ", 0), 0u) << why;
  // What the answer foretells: the mutex is this process's alone.
  ChildProcess other(kName);
  ASSERT_TRUE(other.Started());
  HANDLE local = CreateMutexW(nullptr, TRUE, kName);
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(other.Ask(ChildProcess::kProbe), '0');
  CloseHandle(local);
}

// What `ask` answers in a child process of another user (nobody), through a
// pipe; nothing when this process may not change its user (it is not root),
// or when that user cannot reach `folder` (a temporary folder inside one of
// this user's own).
std::optional<std::string> AskAsAnotherUser(const std::filesystem::path& folder,
                                            const std::function<std::string()>& ask) {
  if (::geteuid() != 0) return std::nullopt;
  int pipe[2];
  if (::pipe(pipe) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe[0]);
    std::string answer = "cannot become another user";
    if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
      if (::access(folder.c_str(), X_OK) != 0) {
        answer = "unreachable";
      } else {
        answer = "=";
        answer += ask();
      }
    }
    const ssize_t written = ::write(pipe[1], answer.data(), answer.size());
    ::_exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 1);
  }
  ::close(pipe[1]);
  std::string answer;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (answer == "unreachable") return std::nullopt;
  return answer;
}

std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) names.push_back(entry.path().filename());
  return names;
}

unsigned ModeOf(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0;
}

// The lock folder and files of a store are open to the users its folder
// admits, so that a second user of a shared store shares the names (a 0600
// file made by the first would refuse the second every method); a name's file
// goes when the name is let go, so a process that makes a name per instance
// leaves no file per instance behind; and a file of another user that this
// one cannot open is told as such.
TEST_F(NamedMutexAcrossProcesses, TheLockFilesAreSharedAsTheStoresFolderIsAndGoWithTheirName) {
  struct Case {
    const char* folder;
    unsigned mode;         // of the store's folder
    unsigned objectsMode;  // of the lock folder made in it
    unsigned fileMode;     // of a lock file made there
    // Whether another user sees the name held, and why they could not share
    // another name (empty: they could).
    std::string other;
  };
  const Case cases[] = {
      {"private", 0700, 0700, 0600, "=unseen;cannot create "},
      {"group", 0770, 0770, 0660, "=unseen;cannot create "},
      {"shared", 0777, 0777, 0666, "=seen;"},
      {"shared and sticky", 01777, 01777, 0666, "=seen;"},
      {"read by all, written by its owner", 0755, 0755, 0644, "=seen;cannot open "},
  };
  ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::filesystem::path store = folder_ / c.folder / "registry.ini";
    std::filesystem::create_directories(store.parent_path());
    ASSERT_EQ(::chmod(store.parent_path().c_str(), c.mode), 0);
    ::setenv("DTM_REGISTRY", store.c_str(), 1);
    const std::filesystem::path objects = platform::win::detail::NamedObjectFolder();
    const std::wstring instance = L"Global\\6F1C2D3E-0000-4000-8000-00000000000" + std::to_wstring(c.mode % 10);
    HANDLE mine = CreateMutexW(nullptr, TRUE, instance.c_str());
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(ModeOf(objects), c.objectsMode);
    EXPECT_EQ(ModeOf(platform::win::detail::NamedObjectLockFile(instance)), c.fileMode);
    // Another user of the store sees the name where the folder lets them
    // read it, and shares names where it lets them make files.
    if (auto answer = AskAsAnotherUser(folder_, [&] {
          // (A forked child knows the name from its parent's tables: it asks the folder.)
          const bool seen = platform::win::detail::NamedObjectHeldElsewhere(instance);
          return std::string(seen ? "seen" : "unseen") + ";" + platform::win::NamedMutexStaysLocal(kName);
        })) {
      EXPECT_EQ(answer->substr(0, c.other.size()), c.other) << *answer;
      if (c.other.back() == ';') {
        EXPECT_EQ(*answer, c.other);
      }
    }
    EXPECT_TRUE(ReleaseMutex(mine));
    CloseHandle(mine);
    EXPECT_EQ(FilesIn(objects), std::vector<std::string>{}) << "a name let go leaves its file behind";
    // The question whether a name is shared leaves no file either.
    EXPECT_EQ(platform::win::NamedMutexStaysLocal(kName), "");
    EXPECT_EQ(FilesIn(objects), std::vector<std::string>{});
  }
  // A lock file another user made for themselves alone (mode 0600) in a shared folder.
  const std::filesystem::path shared = folder_ / "shared" / "registry.ini";
  ::setenv("DTM_REGISTRY", shared.c_str(), 1);
  const std::filesystem::path theirs = platform::win::detail::NamedObjectLockFile(kName);
  { std::ofstream(theirs) << ""; }
  ASSERT_EQ(::chmod(theirs.c_str(), 0600), 0);
  if (auto answer = AskAsAnotherUser(folder_, [] { return platform::win::NamedMutexStaysLocal(kName); })) {
    EXPECT_EQ(answer->rfind("=cannot open " + theirs.string() + ": it belongs to another user (uid 0)", 0), 0u)
        << *answer;
    EXPECT_NE(answer->find("mode 0600"), std::string::npos) << *answer;
  }
}

// A process killed while it holds a name leaves that name's lock file (a
// method's name carries a GUID of its own, so the name is never taken again).
// The next name taken, or the folder made again, removes such a file, and
// never the file of a name a live process holds: that process keeps its name.
TEST_F(NamedMutexAcrossProcesses, AKilledHoldersFileGoesWithTheNextNameTakenAndALiveHolderKeepsItsName) {
  // Each step returns a handle it holds through the checks, or null.
  struct Case {
    const char* next;
    std::function<HANDLE()> step;
  };
  const auto take = [](const wchar_t* name) {
    HANDLE h = CreateMutexW(nullptr, TRUE, name);
    EXPECT_NE(h, nullptr);
    return h;
  };
  const Case cases[] = {
      {"another name taken and let go",
       [&] {
         HANDLE h = take(L"Global\\{0C0C0C0C-0000-4000-8000-000000000001}");
         if (h != nullptr) CloseHandle(h);
         return HANDLE{nullptr};
       }},
      {"another name taken and held", [&] { return take(L"Global\\{0C0C0C0C-0000-4000-8000-000000000002}"); }},
      {"the folder made again",
       [] {
         EXPECT_EQ(platform::win::MakeNamedObjectFolder(), "");
         return HANDLE{nullptr};
       }},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next);
    ++round;
    const std::wstring killedName = L"Global\\{1A1A1A1A-0000-4000-8000-00000000000" + std::to_wstring(round) + L"}";
    const std::wstring liveName = L"Global\\{2B2B2B2B-0000-4000-8000-00000000000" + std::to_wstring(round) + L"}";
    const std::filesystem::path killedFile = platform::win::detail::NamedObjectLockFile(killedName);
    const std::filesystem::path liveFile = platform::win::detail::NamedObjectLockFile(liveName);

    // (The live one takes its name first: a name taken after the kill would remove the file already.)
    ChildProcess live(liveName);
    ASSERT_TRUE(live.Started());
    ASSERT_EQ(live.Ask(ChildProcess::kCreateOwned), '1');
    ChildProcess killed(killedName);
    ASSERT_TRUE(killed.Started());
    ASSERT_EQ(killed.Ask(ChildProcess::kCreateOwned), '1');
    killed.Kill();
    EXPECT_EQ(killed.Wait(), -1);
    ASSERT_TRUE(std::filesystem::exists(killedFile)) << "the kill left no file: nothing to remove";

    HANDLE held = c.step();
    EXPECT_FALSE(std::filesystem::exists(killedFile)) << killedFile;
    EXPECT_TRUE(std::filesystem::exists(liveFile)) << liveFile;
    // The live holder still holds its name: seen here, and no third process takes it.
    EXPECT_TRUE(Exists(liveName.c_str()));
    ChildProcess third(liveName);
    ASSERT_TRUE(third.Started());
    EXPECT_EQ(third.Ask(ChildProcess::kCreateOwned), '0');
    EXPECT_EQ(third.Ask(ChildProcess::kClose), '1');
    EXPECT_EQ(third.Ask(ChildProcess::kProbe), '1');
    // Let go by its holder, the name is free and its file gone.
    ASSERT_EQ(live.Ask(ChildProcess::kClose), '1');
    EXPECT_FALSE(Exists(liveName.c_str()));
    EXPECT_FALSE(std::filesystem::exists(liveFile)) << liveFile;
    if (held != nullptr) CloseHandle(held);
  }
}

TEST(ProcessExit, AHandlerStandsInForTheEndOfTheProcess) {
  std::vector<UINT> exits;
  auto previous = platform::win::SetProcessExitHandler([&](UINT code) { exits.push_back(code); });
  EXPECT_TRUE(TerminateProcess(GetCurrentProcess(), 7));
  EXPECT_FALSE(TerminateProcess(reinterpret_cast<HANDLE>(std::intptr_t{1234}), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  platform::win::SetProcessExitHandler(previous);
  EXPECT_EQ(exits, std::vector<UINT>{7});
}

}  // namespace
