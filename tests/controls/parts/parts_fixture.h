// Shared set-up of the constituent tests: a top-level window on the test
// thread to hold the constituents, a recorder of the events they raise, and
// the folder pictures are written to.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "controls/common/Constituent.h"
#include "platform/ui/render.h"
#include "platform/win/message.h"

namespace parts_test {

inline std::string PicturePath(const std::string& name) {
  std::filesystem::create_directories(DTM_UI_PICTURE_DIR);
  return std::string(DTM_UI_PICTURE_DIR) + "/" + name;
}

// Records each event as a line ("KeyDown 65 1", "KeyPress 97", "Change" ...).
struct EventLog {
  std::vector<std::string> lines;
  void Attach(controls::Constituent& c) {
    auto& e = c.Events();
    e.Change = [this] { lines.push_back("Change"); };
    e.Click = [this] { lines.push_back("Click"); };
    e.DblClick = [this] { lines.push_back("DblClick"); };
    e.KeyDown = [this](short& k, short& s) { lines.push_back("KeyDown " + std::to_string(k) + " " + std::to_string(s)); };
    e.KeyPress = [this](short& k) { lines.push_back("KeyPress " + std::to_string(k)); };
    e.KeyUp = [this](short& k, short& s) { lines.push_back("KeyUp " + std::to_string(k) + " " + std::to_string(s)); };
    e.GotFocus = [this] { lines.push_back("GotFocus"); };
    e.LostFocus = [this] { lines.push_back("LostFocus"); };
    e.DropDown = [this] { lines.push_back("DropDown"); };
  }
};

class PartsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::win::EnsureMessageQueue();
    ASSERT_TRUE(host_.CreateEx(0, L"PartsHost", L"", WS_VISIBLE, RECT{0, 0, 420, 300}, nullptr, 0));
    ::SendMessageW(host_, WM_SETFONT, reinterpret_cast<WPARAM>(platform::ui::DialogFont()), 0);
  }
  void TearDown() override {
    host_.DestroyWindow();
    platform::win::PumpPendingMessages();
  }
  template <class T>
  std::unique_ptr<T> Make(controls::ConstituentKind kind, RECT rect, UINT id = 1) {
    auto made = controls::CreateConstituent(kind, host_, rect, id);
    EXPECT_NE(made, nullptr);
    return std::unique_ptr<T>(static_cast<T*>(made.release()));
  }
  HWND Host() const { return host_; }
  CWnd host_;
};

}  // namespace parts_test
