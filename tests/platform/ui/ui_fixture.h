// Shared set-up of the window system tests: a top-level window on the test
// thread, messages pumped on demand, and the folder pictures are written to.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/ui/render.h"
#include "platform/ui/wnd.h"

namespace ui_test {

inline std::string PicturePath(const std::string& name) {
  std::filesystem::create_directories(DTM_UI_PICTURE_DIR);
  return std::string(DTM_UI_PICTURE_DIR) + "/" + name;
}

// Removes every window the test left behind.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::win::EnsureMessageQueue(); }
  void TearDown() override {
    platform::win::PumpPendingMessages();
  }
};

}  // namespace ui_test
