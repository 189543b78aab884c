// The world of the DTMVarn tests: a registry store of their own in a
// temporary folder, the libraries installed there through `dtmframe register`
// (the real data folder, logging off) and, for the frame tests, a frame on the
// test thread's single-threaded apartment.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frame/core/Commands.h"
#include "frame/core/Frame.h"
#include "platform/com/apartment.h"
#include "platform/log.h"
#include "tests/frame/core/FrameCoreFixture.h"

namespace device_test {

namespace fs = std::filesystem;

using frame_test::CommandResult;
using frame_test::RunCommand;

// A registry store of the test's own in a temporary folder; Register installs
// the DTM's libraries there with the real data folder, logging off.
class RegistryFolderTest : public frame_test::FrameFolderTest {
 protected:
  void Register() {
    const CommandResult result = RunCommand(
        {"register", "--data", DTM_SOURCE_DIR "/data", "--no-log", "--log-dir", (folder_ / "log").string()});
    ASSERT_EQ(result.code, 0) << result.out << result.err;
  }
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
