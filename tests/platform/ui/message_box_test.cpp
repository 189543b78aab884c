/*
 * Checks how message boxes are answered without a person at the screen. A callback installed for
 * the process receives each request and returns a button id; the default button stands in when
 * there is no callback or its answer is not among the box's buttons.
 */
#include <gtest/gtest.h>

#include "platform/ui/message_box.h"
#include "platform/win/sync.h"
#include "tests/platform/registry/registry_fixture.h"

namespace {

// Restores the answerer the process had.
class MessageBoxTest : public registry_test::RegistryFixture {
 protected:
  // The answerer refers to locals of the test body, which are gone by now, so it is removed first.
  void TearDown() override {
    platform::ui::SetMessageBoxAnswerer(nullptr);
    RegistryFixture::TearDown();
  }
};

TEST_F(MessageBoxTest, TheScriptedUserAnswersAndTheDefaultCoversTheRest) {
  // No answerer: the default button, logged.
  EXPECT_EQ(MessageBoxW(nullptr, L"Save changes?", L"Sheet", MB_YESNOCANCEL | MB_DEFBUTTON2), IDNO);
  // 7 is IDNO, the second of Yes, No and Cancel, as MB_DEFBUTTON2 asks.
  EXPECT_TRUE(Logged("message box \"Sheet\": \"Save changes?\" unanswered, default button 7 taken"));

  std::vector<platform::ui::MessageBoxRequest> seen;
  int next = IDYES;
  platform::ui::SetMessageBoxAnswerer([&](const platform::ui::MessageBoxRequest& request) {
    seen.push_back(request);
    return next;
  });
  EXPECT_EQ(MessageBoxW(nullptr, L"Apply?", L"Sheet", MB_YESNO | MB_ICONQUESTION), IDYES);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].buttons, (std::vector<int>{IDYES, IDNO}));
  EXPECT_EQ(seen[0].defaultButton, IDYES);
  EXPECT_EQ(seen[0].type & MB_ICONMASK, MB_ICONQUESTION);

  next = IDRETRY;  // not offered: the default instead
  EXPECT_EQ(MessageBoxW(nullptr, L"Lost", L"Communication Error", MB_OK | MB_ICONSTOP), IDOK);
  EXPECT_TRUE(Logged("answer 4 is not offered"));

  next = 0;  // the box fails to appear
  EXPECT_EQ(MessageBoxW(nullptr, L"x", L"Broken", MB_OKCANCEL), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_TRUE(Logged("message box \"Broken\" failed to appear"));
}

}  // namespace
