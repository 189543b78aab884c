// A fresh registry store file per test (DTM_REGISTRY points at it) and the
// lines the platform logger writes meanwhile.
#pragma once

#include <gtest/gtest.h>
#include <log4cxx/appenderskeleton.h>
#include <log4cxx/spi/loggingevent.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/win/registry.h"

extern char** environ;

namespace registry_test {

// Starts registry_writer (next to the test program) with `args`, writing
// into the store DTM_REGISTRY names now, with `moreEnvironment` ("NAME=value")
// added to this process's environment; returns its process id, or -1.
inline pid_t StartWriter(const std::vector<std::string>& args, const std::vector<std::string>& moreEnvironment = {}) {
  const std::string program = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "registry_writer").string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** entry = environ; *entry != nullptr; ++entry) envp.push_back(*entry);
  for (const auto& entry : moreEnvironment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  return pid;
}

// Waits for a process StartWriter started; its exit code, or -1 when it did not exit normally.
inline int WaitForWriter(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs registry_writer to its end; its exit code.
inline int RunWriter(const std::vector<std::string>& args) {
  pid_t pid = StartWriter(args);
  return pid < 0 ? -1 : WaitForWriter(pid);
}

class CaptureAppender : public log4cxx::AppenderSkeleton {
 public:
  void append(const log4cxx::spi::LoggingEventPtr& event, log4cxx::helpers::Pool&) override {
    messages.push_back(event->getRenderedMessage());
  }
  void close() override {}
  bool requiresLayout() const override { return false; }
  std::vector<std::string> messages;
};

class RegistryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "dtm-registry-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    UseStore(folder_ / "registry.ini");
    capture_ = std::make_shared<CaptureAppender>();
    platform::PlatformLogger()->addAppender(capture_);
  }
  void TearDown() override {
    platform::PlatformLogger()->removeAppender(capture_);
    ::unsetenv("DTM_REGISTRY");
    std::filesystem::remove_all(folder_);
  }
  void UseStore(const std::filesystem::path& file) {
    store_ = file;
    ::setenv("DTM_REGISTRY", file.c_str(), 1);
  }
  // Makes the store read its file again, as a fresh process would: another
  // file is named for one call.
  void ReadAgain() {
    const std::filesystem::path file = store_;
    UseStore(folder_ / "read-again.ini");
    platform::registry::ChangeCount();
    UseStore(file);
  }
  bool Logged(const std::string& part) const {
    for (const auto& line : capture_->messages)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

  std::filesystem::path folder_;
  std::filesystem::path store_;
  std::shared_ptr<CaptureAppender> capture_;
};

}  // namespace registry_test
