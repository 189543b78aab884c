// A device lost in the middle of a method: a page's Next, Cancel and Back
// first ask the wizard, which asks the user whether to go on; stopping shows
// the framework's page for a lost device, whose Finish closes the method.
#include "tests/CoreLib/DtmLib/methods/MethodFixture.h"

namespace method_test {
namespace {

constexpr wchar_t kLostPage[] = L"AbortDueToDeviceConnectionFailure";

class LostDeviceTest : public MethodTest {
 protected:
  void SetUp() override {
    MethodTest::SetUp();
    // Referenced so that the page's class record is linked into the program.
    ASSERT_NE(RUNTIME_CLASS(DtmLib::AbortDueToDeviceConnectionFailure), nullptr);
  }
};

TEST_F(LostDeviceTest, DeviceBackAtTheSecondQuestionAsksNothing) {
  Build(L"SensorCheck");
  Open();
  gui_.connectedAnswers = {false, true};
  Press(1);
  EXPECT_EQ(gui_.connectionQuestions, 2);
  EXPECT_TRUE(gui_.boxes.empty());
  EXPECT_EQ(ActiveName(), L"Settle");
}

TEST_F(LostDeviceTest, UserAnswerDecidesWhetherThePressGoesOn) {
  struct Case {
    const char* what;
    int button;
    std::wstring answer;  // empty: the dialog reports no button
    std::wstring expectedPage;
    bool stepRan;
  };
  const Case cases[] = {
      {"Next, Yes", 1, L"buttonYes", L"Settle", true},
      {"Next, No", 1, L"buttonNo", kLostPage, false},
      {"Next, no answer", 1, L"", kLostPage, false},
      {"Cancel, Yes", 2, L"buttonYes", L"MethodCancelPage", false},
      {"Cancel, No", 2, L"buttonNo", kLostPage, false},
      {"Back, No", 4, L"buttonNo", kLostPage, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gui_.Reset();
    StepLog().clear();
    Build(L"SensorCheck");
    Open();
    if (c.button == 4) wizard_->ActivatePage(L"Settle");
    const std::wstring before = ActiveName();
    gui_.connected = false;
    gui_.answer = c.answer;
    Press(c.button);
    ASSERT_EQ(gui_.boxes.size(), 1u);
    EXPECT_EQ(gui_.boxes[0].icon, L"messageStop");
    EXPECT_EQ(gui_.boxes[0].buttons, L"buttonsYesNo");
    EXPECT_EQ(gui_.boxes[0].defaultButton, L"buttonNo");
    EXPECT_EQ(gui_.boxes[0].title, L"Communication Failure");
    EXPECT_EQ(gui_.boxes[0].message, L"Device disconnected. Do you want to continue the method execution?");
    EXPECT_EQ(ActiveName(), c.expectedPage);
    EXPECT_EQ(!StepLog().empty(), c.stepRan);
    EXPECT_EQ(gui_.closes, 0);
    if (c.expectedPage == kLostPage) {
      // The press ended there: the page it was made on is not left by it.
      EXPECT_EQ(wizard_->GetPage(before)->_IsOkInProgress, 0);
      EXPECT_EQ(wizard_->GetPage(before)->_IsPageCancelCalled, 0);
    }
    wizard_.reset();
    container_.reset();
  }
}

TEST_F(LostDeviceTest, LostDevicePageOffersFinishOnlyAndFinishClosesTheMethod) {
  Build(L"SensorCheck");
  Open();
  gui_.connected = false;
  Press(1);
  ASSERT_EQ(ActiveName(), kLostPage);
  DtmLib::DtmMethodPage* lost = Active();
  EXPECT_NE(dynamic_cast<DtmLib::AbortDueToDeviceConnectionFailure*>(lost), nullptr);
  EXPECT_EQ(lost->m_nIDTemplate, 7020u);
  EXPECT_EQ(ButtonText(1), L"Finish");
  EXPECT_TRUE(ButtonEnabled(1));
  EXPECT_EQ(Button(2), nullptr);
  // The label of the template shows the text of its key.
  ASSERT_NE(::GetDlgItem(lost->m_hWnd, DtmLib::AbortDueToDeviceConnectionFailure::kLabelId), nullptr);
  EXPECT_EQ(lost->_Controls.count(L"method_abort_due_to_device_connection_failure_label"), 1u);
  EXPECT_TRUE(platform::ui::RenderWindowToPng(container_->m_hWnd, MethodPicturePath("method_lost_device_page.png")));

  const int checks = gui_.connectionChecks;
  const int questions = gui_.connectionQuestions;
  Press(1);
  EXPECT_EQ(gui_.closes, 1);
  // Nothing else: no connection check, no question, no write.
  EXPECT_EQ(gui_.connectionChecks, checks);
  EXPECT_EQ(gui_.connectionQuestions, questions);
  EXPECT_TRUE(gui_.written.empty());
}

TEST_F(LostDeviceTest, FinishPageSkipsTheQuestion) {
  Build(L"SensorCheck");
  Open();
  wizard_->ActivatePage(L"MethodCompletePage");
  gui_.connected = false;
  Press(1);
  EXPECT_TRUE(gui_.boxes.empty());
  EXPECT_EQ(gui_.closes, 1);
}

TEST_F(LostDeviceTest, WithoutTheLostDeviceScreenStoppingClosesTheMethod) {
  LoadConfiguration("WithoutLostDevicePage.xml");
  DtmLogCapture log;
  Build(L"SensorCheck");
  Open();
  gui_.connected = false;
  Press(1);
  ASSERT_EQ(gui_.boxes.size(), 1u);
  EXPECT_EQ(log.At("ERROR", " DtmMethodWizard::TerminateMethodExecution : Screen Definition null").size(), 1u);
  // The user chose to stop: the step does not run against the lost device
  // and the container is asked to close the method.
  EXPECT_TRUE(StepLog().empty());
  EXPECT_EQ(ActiveName(), L"Intro");
  EXPECT_EQ(gui_.closes, 1);
  EXPECT_EQ(wizard_->GetPageCount(), 3);
}

}  // namespace
}  // namespace method_test
