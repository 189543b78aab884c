// What every writer of a file the programs keep must show, whatever it
// writes: it goes through the one atomic writer (platform/files/atomic_file.h).
// - A writer stopped after its text is written but before it is in place
//   (kStopWritingVariable, in a child process) leaves the old file whole.
// - A link is written through: the link stays, its target gets the text and
//   keeps its mode.
// - A FIFO at the path is refused at once (no wait for a reader) and stays.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/files/atomic_file.h"

namespace kept_file_test {

namespace fs = std::filesystem;

inline std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// `write` writes its own text to the path it is given and says whether it did.
inline void ExpectTheAtomicWriter(const fs::path& folder, const std::function<bool(const fs::path&)>& write) {
  const std::string old = "the old file, whole";

  {
    SCOPED_TRACE("stopped before the text is in place");
    const fs::path file = folder / "stopped.out";
    std::ofstream(file, std::ios::binary) << old;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::setenv(platform::files::kStopWritingVariable, "written", 1);
      ::_exit(write(file) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
    const bool stopped = WIFSTOPPED(status);
    EXPECT_TRUE(stopped) << "the writer never reached the atomic writer's last step";
    EXPECT_EQ(Bytes(file), old) << "the file changed before the new one was whole";
    if (stopped) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
    }
    EXPECT_EQ(Bytes(file), old);
    // Written whole once nobody stops it; the killed writer's temporary file is cleared away.
    ASSERT_TRUE(write(file));
    EXPECT_NE(Bytes(file), old);
    for (const auto& entry : fs::directory_iterator(folder))
      EXPECT_EQ(entry.path().filename().string().find("stopped.out.tmp"), std::string::npos) << entry.path();
  }
  {
    SCOPED_TRACE("a link");
    const fs::path target = folder / "target.out";
    const fs::path link = folder / "link.out";
    std::ofstream(target, std::ios::binary) << old;
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    fs::create_symlink(target.filename(), link);
    ASSERT_TRUE(write(link));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_NE(Bytes(target), old);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
  }
  {
    SCOPED_TRACE("a FIFO");
    const fs::path fifo = folder / "fifo.out";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_FALSE(write(fifo));
    EXPECT_TRUE(fs::is_fifo(fifo));
  }
}

}  // namespace kept_file_test
