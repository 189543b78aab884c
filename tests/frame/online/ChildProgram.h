// The built dtmframe program run as a child process: the argument vector as
// given (no shell), the test's environment (its registry store), stdout and
// stderr collected through files of a folder. StartProgram and
// FinishProgram let a test run several at once, or act on one while it runs.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/module.h"
#include "tests/frame/core/FrameCoreFixture.h"

extern char** environ;

namespace frame_test {

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A started child: its process id (-1 when it did not start, `error` says
// why) and the files its output goes to.
struct ChildProgram {
  pid_t pid = -1;
  std::filesystem::path outPath;
  std::filesystem::path errPath;
  std::string error;
};

// Starts dtmframe with `args`; its output goes to `name`.out and `name`.err in `folder`.
inline ChildProgram StartProgram(const std::filesystem::path& folder, const std::string& name,
                                 const std::vector<std::string>& args) {
  const std::filesystem::path program = std::filesystem::path(platform::GetProgramFolder()) / "dtmframe";
  ChildProgram child;
  child.outPath = folder / (name + ".out");
  child.errPath = folder / (name + ".err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, child.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, child.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  std::vector<std::string> argvText = {program.string()};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argvText) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int spawned = posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    child.pid = -1;
    child.error = "cannot start " + program.string() + ": " + std::strerror(spawned);
  }
  return child;
}

// Waits for the child to end: its exit code (128 + the signal that ended
// it), stdout and stderr; -1 when it never started or was lost.
inline CommandResult FinishProgram(const ChildProgram& child) {
  if (child.pid < 0) return {-1, {}, child.error};
  int status = 0;
  while (waitpid(child.pid, &status, 0) < 0) {
    if (errno != EINTR) return {-1, {}, "lost the child process"};
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  return {code, ReadFile(child.outPath), ReadFile(child.errPath)};
}

// Runs dtmframe with `args` to its end (output through child.out and child.err in `folder`).
inline CommandResult RunProgram(const std::filesystem::path& folder, const std::vector<std::string>& args) {
  return FinishProgram(StartProgram(folder, "child", args));
}

}  // namespace frame_test
