// Reading a project file: a file that mixes the two persistence kinds is
// refused (a save would drop one part), and only a regular file of a sane
// size is read at all.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "frame/core/ProjectFile.h"
#include "tests/frame/core/FrameCoreFixture.h"

namespace {

namespace fs = std::filesystem;

using frame::Project;

TEST(ProjectFileReadTest, AStreamInstanceWithPropertyLinesIsRefused) {
  const std::string head = "[Project]\nFormat=dtmframe-project 1\n[Instance]\nSystemTag=\"A\"\nProgId=\"X.Y\"\n";
  const std::string property = "Property=\"DtmDataStage\";BSTR;\"default\"\n";
  for (const std::string& text : {head + "Persistence=Stream\nStream=AAAA\n" + property,
                                  head + property + "Persistence=Stream\nStream=AAAA\n"}) {
    Project project;
    std::string error;
    EXPECT_FALSE(frame::ParseProject(text, &project, &error)) << text;
    EXPECT_NE(error.find("stream instance before this line has Property lines"), std::string::npos) << error;
    EXPECT_TRUE(project.entries.empty());
  }
  // Each kind alone reads.
  Project project;
  std::string error;
  EXPECT_TRUE(frame::ParseProject(head + "Persistence=Stream\nStream=AAAA\n", &project, &error)) << error;
  EXPECT_TRUE(frame::ParseProject(head + "Persistence=PropertyBag\n" + property, &project, &error)) << error;
}

class ProjectFileReadOnDiskTest : public frame_test::FrameFolderTest {};

TEST_F(ProjectFileReadOnDiskTest, OnlyRegularFilesUpToTheLimitAreRead) {
  const fs::path oversized = folder_ / "oversized.dtmproj";
  std::ofstream(oversized) << "[Project]\nFormat=dtmframe-project 1\n";
  fs::resize_file(oversized, frame::kMaxProjectFileBytes + 1);  // sparse: costs no disk
  const fs::path fifo = folder_ / "pipe.dtmproj";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    fs::path path;
    const char* expected;
  } cases[] = {
      {oversized, "is larger than a project file may be"},
      {"/dev/zero", "is not a regular file"},
      {fifo, "is not a regular file"},  // opening it must not wait for a writer
      {folder_, "is not a regular file"},
      {folder_ / "none.dtmproj", "cannot open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    Project project;
    std::string error;
    EXPECT_FALSE(frame::LoadProjectFile(c.path, &project, &error));
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    EXPECT_NE(error.find(c.path.string()), std::string::npos) << error;
  }

  // At the limit the file is read (and then refused as text, being no project).
  fs::resize_file(oversized, frame::kMaxProjectFileBytes);
  Project project;
  std::string error;
  EXPECT_FALSE(frame::LoadProjectFile(oversized, &project, &error));
  EXPECT_NE(error.find("line 3"), std::string::npos) << error;
}

}  // namespace
