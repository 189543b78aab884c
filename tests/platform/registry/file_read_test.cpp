// Reading a regular file whole under a size limit, or only its start: the
// text read is the file's, byte for byte, at every size around the limit and
// the reading buffer's growth; a file over the limit and anything but a file
// are refused in words.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files/atomic_file.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a scratch folder named after the process id, so test processes running at the
// same time do not write into each other's files.
class FileRead : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("file-read-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    // The overload taking an error code does not throw, so a failed removal cannot fail a test
    // that has passed.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  // A file of `size` bytes whose every byte tells its place.
  fs::path FileOf(std::size_t size) {
    // The name depends on the size alone; cases of equal size rewrite the same file with the same
    // text. The stream closes on return, so the bytes are written out before the caller reads
    // them.
    const fs::path path = folder_ / ("f" + std::to_string(size));
    std::ofstream out(path, std::ios::binary);
    out << Text(size);
    return path;
  }
  static std::string Text(std::size_t size) {
    std::string text(size, '\0');
    // The pattern repeats every 23 bytes, which divides no power of two, so a block lost or read
    // twice shows up: byte 4096 is 'c' (4096 % 23 = 2), not the 'a' of byte 0.
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 23);
    return text;
  }
  fs::path folder_;
};

TEST_F(FileRead, AWholeFileIsReadByteForByteUpToItsLimitAndRefusedPastIt) {
  struct Case {
    std::size_t size;
    std::uintmax_t limit;
    bool read;
  };
  // The limit is inclusive: 10 bytes under a limit of 10 are read, 11 are refused. An empty file
  // is read as empty text, not reported as a failure.
  const Case cases[] = {
      {0, 10, true},         {1, 10, true},          {10, 10, true},        {11, 10, false},
      {4096, 4096, true},    {4097, 4096, false},    {100000, 1000000, true}, {5, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, limit " + std::to_string(c.limit));
    std::string error;
    const std::optional<std::string> text = platform::files::ReadRegularFile(FileOf(c.size), c.limit, "a test file", &error);
    EXPECT_EQ(text.has_value(), c.read) << error;
    if (c.read) {
      EXPECT_EQ(*text, Text(c.size));
    } else {
      // The message repeats the caller's own phrase for the file and the limit in bytes.
      EXPECT_NE(error.find("is larger than a test file may be (" + std::to_string(c.limit) + " bytes)"),
                std::string::npos)
          << error;
    }
  }
  std::string error;
  // This call takes no limit; 70000 bytes lie beyond 64 KiB.
  EXPECT_EQ(platform::files::ReadWholeFile(FileOf(70000), &error), Text(70000)) << error;
}

TEST_F(FileRead, AFilesStartIsItsFirstBytesOrTheWholeOfAShorterFile) {
  struct Case {
    std::size_t size;
    std::size_t bytes;
  };
  const Case cases[] = {{0, 16}, {5, 16}, {16, 16}, {17, 16}, {70000, 4}, {70000, 65537}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, start " + std::to_string(c.bytes));
    std::string error;
    const std::optional<std::string> start = platform::files::ReadFileStart(FileOf(c.size), c.bytes, &error);
    ASSERT_TRUE(start.has_value()) << error;
    // substr cuts the count to what is there, so 5 bytes with a start of 16 expect all 5, and an
    // empty file expects an empty string.
    EXPECT_EQ(*start, Text(c.size).substr(0, c.bytes));
  }
}

TEST_F(FileRead, AnythingButARegularFileIsRefusedInWords) {
  const fs::path fifo = folder_ / "fifo";
  // Nothing ever writes to this FIFO, so a plain blocking open for reading would hang the test
  // instead of failing it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    fs::path path;
    const char* words;
  } cases[] = {{folder_, "is not a regular file (a folder)"},
               {fifo, "is not a regular file (a FIFO)"},
               {folder_ / "none", "cannot open "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    // Each function gets its own string, so a message left by one cannot satisfy the check of the
    // other.
    std::string whole, start;
    EXPECT_FALSE(platform::files::ReadRegularFile(c.path, 100, "a test file", &whole).has_value());
    EXPECT_FALSE(platform::files::ReadFileStart(c.path, 4, &start).has_value());
    EXPECT_NE(whole.find(c.words), std::string::npos) << whole;
    EXPECT_NE(start.find(c.words), std::string::npos) << start;
  }
}

}  // namespace
