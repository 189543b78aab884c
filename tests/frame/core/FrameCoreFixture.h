// The world of the frame tests: a registry store of their own in a temporary
// folder, the DTM installed there through `dtmframe register` (the real data
// folder, the document libraries and the test DTM server), and a frame on the
// test thread's single-threaded apartment.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "frame/core/Commands.h"
#include "frame/core/Frame.h"
#include "platform/com/apartment.h"
#include "platform/com/classreg.h"
#include "platform/log.h"
#include "platform/win/module.h"

namespace frame_test {

namespace fs = std::filesystem;

inline constexpr wchar_t kTestDtmProgId[] = L"TestDtmServer.TestDtm";

struct CommandResult {
  int code;
  std::string out;
  std::string err;
};

inline CommandResult RunCommand(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = frame::RunDtmFrame(args, out, err);
  return {code, out.str(), err.str()};
}

// A temporary folder and registry store per test.
class FrameFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("frame-core-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    ::setenv("DTM_REGISTRY", (folder_ / "registry.ini").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("DTM_REGISTRY");
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // Installs the DTM: libraries, the test server and settings (logging off,
  // so the tests leave the process's log configuration alone).
  void Register() {
    CommandResult result = RunCommand({"register", "--data", DTM_SOURCE_DIR "/data", "--no-log", "--log-dir",
                                (folder_ / "log").string(), "--library", "TestDtmServer"});
    ASSERT_EQ(result.code, 0) << result.out << result.err;
  }

  fs::path folder_;
};

// The device's own DTM (libDTMVarn.so) installed in the test's registry store
// with the real data folder; skipped where the library is not built.
class InstalledDtmTest : public FrameFolderTest {
 protected:
  void SetUp() override {
    FrameFolderTest::SetUp();
    if (!fs::exists(fs::path(platform::GetProgramFolder()) / "libDTMVarn.so"))
      GTEST_SKIP() << "libDTMVarn.so is not in the program folder";
    CommandResult registered = RunCommand({"register", "--data", DTM_SOURCE_DIR "/data", "--no-log", "--log-dir",
                                           (folder_ / "log").string()});
    ASSERT_EQ(registered.code, 0) << registered.out << registered.err;
  }
};

// Plus a project with one new instance of it, tagged TT-101.
class DeviceProjectTest : public InstalledDtmTest {
 protected:
  void SetUp() override {
    InstalledDtmTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    project_ = (folder_ / "device.dtmproj").string();
    CommandResult created = RunCommand({"new", project_, "--tag", "TT-101"});
    ASSERT_EQ(created.code, 0) << created.out << created.err;
  }

  std::string project_;
};

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Plus a frame on this thread.
class FrameTest : public FrameFolderTest {
 protected:
  void SetUp() override {
    FrameFolderTest::SetUp();
    Register();
    frame::FrameOptions options;
    options.schemaFolder = platform::Widen(DTM_SOURCE_DIR "/data/schemas");
    frame_ = std::make_unique<frame::Frame>(options);
  }
  void TearDown() override {
    frame_.reset();
    FrameFolderTest::TearDown();
  }

  frame::DtmInstance* NewInstance(const std::wstring& tag, frame::PersistenceKind kind) {
    std::string error;
    frame::DtmInstance* instance = frame_->CreateNew(kTestDtmProgId, tag, kind, &error);
    EXPECT_NE(instance, nullptr) << error;
    return instance;
  }

  com::ScopedCoInit coInit_;
  std::unique_ptr<frame::Frame> frame_;
};

}  // namespace frame_test
