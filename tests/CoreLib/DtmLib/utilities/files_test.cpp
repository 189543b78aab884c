// Whole-file text reading (ANSI up to the first zero byte) and writing (UTF-16LE).
#include <gtest/gtest.h>
#include <log4cxx/appenderskeleton.h>
#include <log4cxx/level.h>
#include <log4cxx/spi/loggingevent.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "tests/support/KeptFileWriter.h"

namespace {

namespace fs = std::filesystem;

// Keeps the rendered messages of the library's logger.
class CaptureAppender : public log4cxx::AppenderSkeleton {
 public:
  // The text is copied out of the event at once, so the messages can be examined after the logging
  // call has returned.
  void append(const log4cxx::spi::LoggingEventPtr& event, log4cxx::helpers::Pool&) override {
    messages.push_back(event->getRenderedMessage());
  }
  void close() override {}
  // The message is taken from the event directly, so no layout has to be attached.
  bool requiresLayout() const override { return false; }
  std::vector<std::string> messages;
};

// Each test gets a folder of its own and a capture on the library's logger. The logger is shared
// and outlives the fixture, so TearDown has to undo both the appender and the level, or later
// tests would log into this capture.
class FileTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in the buffer it is given, so the pattern has to be a
    // writable string, and it holds the real folder name only after the call.
    std::string pattern = (fs::temp_directory_path() / "dtmlib-utilities-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    capture_ = std::make_shared<CaptureAppender>();
    DtmLib::Logger()->addAppender(capture_);
    // The level has to be read before the next line overwrites it.
    previousLevel_ = DtmLib::Logger()->getLevel();
    DtmLib::Logger()->setLevel(log4cxx::Level::getDebug());
  }
  void TearDown() override {
    DtmLib::Logger()->removeAppender(capture_);
    DtmLib::Logger()->setLevel(previousLevel_);
    fs::remove_all(folder_);
  }

  // Binary mode keeps "\r\n" and zero bytes as they are. The stream is closed before the return,
  // so the file is complete for the reader, and a second call with the same name replaces the
  // content.
  fs::path WriteRaw(const std::string& name, const std::string& bytes) {
    fs::path file = folder_ / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  static std::string ReadRaw(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path folder_;
  std::shared_ptr<CaptureAppender> capture_;
  log4cxx::LevelPtr previousLevel_;
};

TEST_F(FileTextTest, ReadsBytesAsWindows1252UpToTheFirstZeroByte) {
  // Texts with a zero byte inside are built with an explicit length, since a plain literal would
  // end at the first zero. The literal after \xfc is split because "be" would otherwise be read as
  // further hexadecimal digits. Bytes 0x81 and 0x8D, which the code page leaves undefined, become
  // the characters with the same numbers.
  struct Case {
    const char* label;
    std::string bytes;
    std::wstring text;
  } cases[] = {
      {"ascii", "<a b=\"1\"/>\r\n", L"<a b=\"1\"/>\r\n"},
      {"accented letter", "Druck\xfc" "berwachung caf\xe9", L"Druck\u00fcberwachung caf\u00e9"},
      {"code page specials", "\x80\x8a\x9f\x85", L"\u20ac\u0160\u0178\u2026"},
      {"undefined byte", std::string("\x81\x8d", 2), L"\u0081\u008d"},
      {"utf-16 text gives its first character", std::string("A\0B\0C\0", 6), L"A"},
      {"byte-order mark is kept as text", std::string("\xef\xbb\xbfx", 4), L"\u00ef\u00bb\u00bfx"},
      {"text ends at zero", std::string("ab\0cd", 5), L"ab"},
      {"empty file", "", L""},
  };
  for (const auto& c : cases) {
    fs::path file = WriteRaw("in.txt", c.bytes);
    // The old content has to be gone after each read, also for the empty file, which counts as a
    // success with empty text.
    std::wstring content = L"previous";
    ASSERT_TRUE(DtmLib::ReadFileToString(file.wstring(), content)) << c.label;
    EXPECT_EQ(content, c.text) << c.label;
  }
  // The logger stands at debug level, so this also rules out debug messages on a successful read.
  EXPECT_TRUE(capture_->messages.empty());
}

TEST_F(FileTextTest, WriteGivesUtf16LeWithoutMarkOrTerminatorAndReadsBackTheFirstCharacter) {
  fs::path file = folder_ / "DtmInspectorMainCompare.xml";
  ASSERT_TRUE(DtmLib::WriteStringToFile(file.wstring(), L"TRUE"));
  EXPECT_EQ(ReadRaw(file), std::string("T\0R\0U\0E\0", 8));
  std::wstring content;
  // Writing and reading are no round trip: the file starts with 'T' and a zero byte, and the
  // reader stops at that zero.
  ASSERT_TRUE(DtmLib::ReadFileToString(file.wstring(), content));
  EXPECT_EQ(content, L"T");

  // An existing file is truncated.
  ASSERT_TRUE(DtmLib::WriteStringToFile(file.wstring(), L"F"));
  EXPECT_EQ(ReadRaw(file), std::string("F\0", 2));

  // Characters beyond the basic plane become surrogate pairs, low byte first.
  ASSERT_TRUE(DtmLib::WriteStringToFile(file.wstring(), L"\u00e9\U0001F600"));
  // U+1F600 less 0x10000 is 0xF600; its upper ten bits give 0xD83D and its lower ten 0xDE00,
  // stored as 3d d8 00 de.
  EXPECT_EQ(ReadRaw(file), std::string("\xe9\x00\x3d\xd8\x00\xde", 6));

  ASSERT_TRUE(DtmLib::WriteStringToFile(file.wstring(), L""));
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(fs::file_size(file), 0u);
}

TEST_F(FileTextTest, MissingFileIsLoggedAndLeavesTheContent) {
  const fs::path missing = folder_ / "nothing-here.xml";
  std::wstring content = L"unchanged";
  EXPECT_FALSE(DtmLib::ReadFileToString(missing.wstring(), content));
  EXPECT_EQ(content, L"unchanged");
  // ASSERT, because the next check indexes the first message.
  ASSERT_EQ(capture_->messages.size(), 1u);
  EXPECT_EQ(capture_->messages[0],
            "DtmLib::ReadFileToString : Requested file is missing to read, from the physical path = " +
                missing.string());

  // A folder is no file to read either.
  EXPECT_FALSE(DtmLib::ReadFileToString(folder_.wstring(), content));
  EXPECT_EQ(content, L"unchanged");
  EXPECT_EQ(capture_->messages.size(), 2u);
}

TEST_F(FileTextTest, FileLongerThanA32BitCountIsRefused) {
  // A sparse file: no disk space is used.
  const fs::path big = folder_ / "big.bin";
  WriteRaw("big.bin", "x");
  // The size is 4294967297. Cut to 32 bits it would be 1, and the single 'x' would pass for the
  // whole file, so the size has to be checked before it is narrowed.
  fs::resize_file(big, 0x100000000ull + 1);
  std::wstring content = L"unchanged";
  EXPECT_FALSE(DtmLib::ReadFileToString(big.wstring(), content));
  EXPECT_EQ(content, L"unchanged");
  ASSERT_EQ(capture_->messages.size(), 1u);
  EXPECT_NE(capture_->messages[0].find("too large"), std::string::npos) << capture_->messages[0];
}

// The compare flag file is a kept file: written through the one atomic writer.
TEST_F(FileTextTest, WriteGoesThroughTheAtomicWriter) {
  // The helper chooses the path and calls back with it, so the callback must write exactly the
  // file it is given and hand on the result.
  kept_file_test::ExpectTheAtomicWriter(folder_, [](const fs::path& file) {
    return DtmLib::WriteStringToFile(file.wstring(), L"TRUE");
  });
  EXPECT_EQ(kept_file_test::Bytes(folder_ / "target.out"), std::string("T\0R\0U\0E\0", 8));
}

TEST_F(FileTextTest, WriteFailsWhereTheFileCannotBeCreated) {
  // A missing parent folder makes the write fail; it is not created on the way, as the last check
  // confirms.
  EXPECT_FALSE(DtmLib::WriteStringToFile((folder_ / "no-such-folder" / "x.txt").wstring(), L"TRUE"));
  EXPECT_FALSE(DtmLib::WriteStringToFile(folder_.wstring(), L"TRUE"));  // a folder
  EXPECT_FALSE(fs::exists(folder_ / "no-such-folder"));
}

}  // namespace
