// The world of the DTMVarn tests: a registry store of their own in a
// temporary folder, the libraries installed there through `dtmframe register`
// (the real data folder, logging off) and, for the frame tests, a frame on the
// test thread's single-threaded apartment.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "frame/core/Commands.h"
#include "frame/core/Frame.h"
#include "platform/com/apartment.h"
#include "platform/log.h"

namespace device_test {

namespace fs = std::filesystem;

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

class RegistryFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("device-dtm-" + std::to_string(::getpid()) + "-" +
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
  void Register() {
    const CommandResult result = RunCommand(
        {"register", "--data", DTM_SOURCE_DIR "/data", "--no-log", "--log-dir", (folder_ / "log").string()});
    ASSERT_EQ(result.code, 0) << result.out << result.err;
  }

  fs::path folder_;
};

// Plus a frame on this thread with the DTM's libraries registered.
class DeviceFrameTest : public RegistryFolderTest {
 protected:
  void SetUp() override {
    RegistryFolderTest::SetUp();
    Register();
    frame::FrameOptions options;
    options.schemaFolder = platform::Widen(DTM_SOURCE_DIR "/data/schemas");
    frame_ = std::make_unique<frame::Frame>(options);
  }
  void TearDown() override {
    frame_.reset();
    RegistryFolderTest::TearDown();
  }

  frame::DtmInstance* NewDtm(const std::wstring& tag) {
    std::string error;
    frame::DtmInstance* instance =
        frame_->CreateNew(L"DTMVarn.DtmBO", tag, frame::PersistenceKind::Stream, &error);
    EXPECT_NE(instance, nullptr) << error;
    return instance;
  }

  com::ScopedCoInit coInit_;
  std::unique_ptr<frame::Frame> frame_;
};

}  // namespace device_test
