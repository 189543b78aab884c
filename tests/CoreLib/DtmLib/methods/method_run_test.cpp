// A device method run as a wizard of its configured pages: Next pages, a page
// that presses its own Next after 5 seconds of clock time, an abort page,
// abort methods (a page and a device-library function), the cancel and
// complete pages, and Finish closing the method through the container.
#include "tests/CoreLib/DtmLib/methods/MethodFixture.h"

namespace method_test {
namespace {

using std::chrono::milliseconds;

TEST_F(MethodTest, SensorCheckRunsThroughItsPagesAndEndsAtTheCompletePage) {
  Build(L"SensorCheck", RUNTIME_CLASS(SensorCheckWizard));
  // "Optional" is left out: its feature is off.
  ASSERT_EQ(wizard_->GetPageCount(), 7);
  EXPECT_EQ(wizard_->GetPage(L"Optional"), nullptr);
  Open();
  EXPECT_TRUE(wizard_->IsWizard());
  EXPECT_EQ(ActiveName(), L"Intro");
  EXPECT_EQ(ButtonText(1), L"Next");
  EXPECT_TRUE(ButtonEnabled(2));
  EXPECT_EQ(Label(kMessageLabelId), dtm_->strings[L"INTRO_MESSAGE"]);
  ASSERT_EQ(wizard_->_AbortMethods.size(), 2u);

  Press(1);
  EXPECT_EQ(ActiveName(), L"Settle");
  EXPECT_EQ(StepLog(), std::vector<std::wstring>{L"Intro"});

  // The settling page presses its own Next once its 5000 ms have passed.
  LetTimePass(milliseconds(4900));
  EXPECT_EQ(ActiveName(), L"Settle");
  LetTimePass(milliseconds(150));
  EXPECT_EQ(ActiveName(), L"Confirm");
  EXPECT_EQ(StepLog(), (std::vector<std::wstring>{L"Intro", L"Settle"}));

  // Confirm is an abort page: its Next runs the first abort method, a page,
  // which cannot be left by Cancel while another abort method waits.
  Press(1);
  EXPECT_EQ(ActiveName(), L"RestoreNotice");
  EXPECT_FALSE(ButtonEnabled(2));
  EXPECT_TRUE(ButtonEnabled(1));
  EXPECT_EQ(wizard_->_AbortMethods.size(), 1u);
  EXPECT_EQ(JournalCount(L"RestoreMode"), 0);

  // Its Next runs the function at once and ends at the complete page.
  Press(1);
  EXPECT_EQ(JournalCount(L"RestoreMode"), 1);
  EXPECT_TRUE(wizard_->_AbortMethods.empty());
  EXPECT_EQ(ActiveName(), L"MethodCompletePage");
  EXPECT_EQ(ButtonText(1), L"Finish");
  EXPECT_FALSE(ButtonEnabled(2));
  EXPECT_FALSE(wizard_->IsMethodCancelled());
  EXPECT_EQ(wizard_->Outcome().end, MethodEnd::kComplete);
  EXPECT_EQ(gui_.closes, 0);

  // Finish closes the method through the container; it was not cancelled.
  Press(1);
  EXPECT_EQ(gui_.closes, 1);
  EXPECT_FALSE(wizard_->IsMethodCancelled());
  EXPECT_EQ(wizard_->Outcome().end, MethodEnd::kComplete);
  EXPECT_EQ(JournalCount(L"RestoreMode"), 1);
}

TEST_F(MethodTest, CancelWalksTheAbortMethodsToTheCancelPage) {
  Build(L"SensorCheck", RUNTIME_CLASS(SensorCheckWizard));
  Open();
  Press(2);
  EXPECT_TRUE(wizard_->IsMethodCancelled());
  EXPECT_EQ(wizard_->GetPage(L"Intro")->_IsPageCancelCalled, 1);
  EXPECT_EQ(ActiveName(), L"RestoreNotice");
  EXPECT_FALSE(ButtonEnabled(2));
  EXPECT_EQ(gui_.closes, 0);

  Press(1);
  EXPECT_EQ(JournalCount(L"RestoreMode"), 1);
  EXPECT_EQ(ActiveName(), L"MethodCancelPage");
  EXPECT_EQ(Label(kMessageLabelId), dtm_->strings[L"CANCELLED_MESSAGE"]);
  EXPECT_EQ(ButtonText(1), L"Finish");
  Press(1);
  EXPECT_EQ(gui_.closes, 1);
  // The page where the method was cancelled no longer jumps by itself.
  wizard_->GetPage(L"Intro")->ActivatePage(L"Settle");
  EXPECT_EQ(ActiveName(), L"MethodCancelPage");
}

TEST_F(MethodTest, LastAbortMethodAsAPageLeadsToTheEndPageByItsNext) {
  Build(L"SensorCheck");
  Open();
  wizard_->AddAbortMethod(L"RestoreNotice", true);
  // A finish page offers Next while abort methods wait.
  wizard_->ActivatePage(L"MethodCompletePage");
  EXPECT_EQ(ButtonText(1), L"Next");
  EXPECT_TRUE(ButtonEnabled(2));
  wizard_->ActivatePage(L"Intro");

  Press(2);
  EXPECT_EQ(ActiveName(), L"RestoreNotice");
  EXPECT_EQ(wizard_->GetPage(L"RestoreNotice")->_NextPage, L"MethodCancelPage");
  // The last abort method keeps its Cancel.
  EXPECT_TRUE(ButtonEnabled(2));
  Press(1);
  EXPECT_EQ(ActiveName(), L"MethodCancelPage");
}

TEST_F(MethodTest, PagesMoveByNextBackCancelAndTheirConfiguredNames) {
  Build(L"SensorCheck");
  Open();
  struct Step {
    std::wstring from;
    int button;
    std::wstring to;
  };
  const Step steps[] = {
      {L"Intro", 4, L"Intro"},                 // Back without a previous page: nothing
      {L"Intro", 1, L"Settle"},                // Next: the page added after it
      {L"Settle", 4, L"Intro"},                // Back: previousPage
      {L"Confirm", 1, L"Review"},              // an abort page with no abort method goes on
      {L"Review", 2, L"Intro"},                // Cancel: cancelPage
      {L"Review", 1, L"MethodCompletePage"},   // Next: nextPage
      {L"Intro", 2, L"MethodCancelPage"},      // Cancel without abort methods: "MethodCancelPage"
      {L"Review", 1, L"MethodCancelPage"},     // once cancelled, the method never ends as complete
  };
  for (const Step& step : steps) {
    wizard_->ActivatePage(step.from);
    ASSERT_EQ(ActiveName(), step.from);
    Press(step.button);
    EXPECT_EQ(ActiveName(), step.to) << platform::Narrow(step.from) << " button " << step.button;
  }
  EXPECT_EQ(gui_.closes, 0);
  // Finish without abort methods closes the method.
  Press(1);
  EXPECT_EQ(gui_.closes, 1);
}

TEST_F(MethodTest, ButtonsFollowThePageSettingsOnActivation) {
  Build(L"SensorCheck");
  Open();
  // enableOK "false" disables Next; enableCancel "false" is overruled on a Next page.
  wizard_->ActivatePage(L"Review");
  EXPECT_FALSE(ButtonEnabled(1));
  EXPECT_TRUE(ButtonEnabled(2));
  wizard_->ActivatePage(L"MethodCancelPage");
  EXPECT_EQ(ButtonText(1), L"Finish");
  EXPECT_TRUE(ButtonEnabled(1));
  EXPECT_FALSE(ButtonEnabled(2));
  wizard_->ActivatePage(L"Intro");
  EXPECT_EQ(ButtonText(1), L"Next");

  // A step that stays re-enables Next only; Cancel comes back with the next activation.
  ScriptedSteps()[L"Intro"] = 0;
  Press(1);
  EXPECT_EQ(ActiveName(), L"Intro");
  EXPECT_TRUE(ButtonEnabled(1));
  EXPECT_FALSE(ButtonEnabled(2));
  EXPECT_EQ(Active()->_IsOkInProgress, 0);
  wizard_->ActivatePage(L"Settle");
  wizard_->ActivatePage(L"Intro");
  EXPECT_TRUE(ButtonEnabled(2));
}

TEST_F(MethodTest, LeavingTheDelayPageEarlyStopsItsTimer) {
  Build(L"SensorCheck");
  Open();
  Press(1);
  ASSERT_EQ(ActiveName(), L"Settle");
  DtmLib::DtmMethodPage* settle = Active();
  ASSERT_EQ(settle->_DelayTimerIds.size(), 1u);
  LetTimePass(milliseconds(3000));
  Press(4);
  ASSERT_EQ(ActiveName(), L"Intro");
  EXPECT_TRUE(settle->_DelayTimerIds.empty());
  LetTimePass(milliseconds(6000));
  EXPECT_EQ(ActiveName(), L"Intro");
  EXPECT_EQ(StepLog(), std::vector<std::wstring>{L"Intro"});

  // Each activation starts a timer of its own, with a new id.
  const UINT first = settle->_DelayTimerId;
  Press(1);
  ASSERT_EQ(ActiveName(), L"Settle");
  EXPECT_NE(settle->_DelayTimerId, first);
  LetTimePass(milliseconds(5050));
  EXPECT_EQ(ActiveName(), L"Confirm");
}

// A use case's method function runs instead of pages; once it has run the
// method is at its end. A function that cannot be found, or that raises, is a
// fault: the record says the method stopped and names the function (and the
// error), so the command that ran it fails.
TEST_F(MethodTest, MethodFunctionRunsInsteadOfPagesAndItsFailureIsAFaultOfTheRecord) {
  struct Case {
    const wchar_t* useCase;
    const wchar_t* journal;  // what the function wrote (nullptr: it did not run)
    std::wstring fault;      // what the record's one fault holds ("" no fault)
  };
  const Case cases[] = {
      {L"Calibrate", L"RunCalibration", L""},
      {L"MissingMethod", nullptr, L"its method function MethodTestExports.NoSuchCalibration could not be found"},
      {L"RaisingMethod", L"RaiseCalibration",
       L"its method function MethodTestExports.RaiseCalibration failed: the reference input is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.useCase));
    journal_->clear();
    DtmLogCapture log;
    Build(c.useCase);
    EXPECT_EQ(wizard_->GetPageCount(), 0);
    EXPECT_EQ(journal_->size(), c.journal != nullptr ? 1u : 0u);
    if (c.journal != nullptr) {
      EXPECT_EQ(JournalCount(c.journal), 1);
    }
    const MethodOutcome& record = wizard_->Outcome();
    EXPECT_TRUE(record.AtEnd());
    EXPECT_FALSE(record.Cancelled());
    if (c.fault.empty()) {
      EXPECT_EQ(record.end, MethodEnd::kComplete);
      EXPECT_FALSE(record.FailsCommand()) << platform::Narrow(MethodOutcomeText(record));
      EXPECT_TRUE(log.At("ERROR", "DtmMethodWizard::NoteFault").empty());
    } else {
      EXPECT_TRUE(record.end == MethodEnd::kStopped && record.FailsCommand())
          << platform::Narrow(MethodOutcomeText(record));
      EXPECT_EQ(record.faults, std::vector<std::wstring>{c.fault});
      EXPECT_EQ(log.At("ERROR", "DtmMethodWizard::NoteFault the method stopped").size(), 1u);
    }
  }
  // A module without a method: the pages are built as usual, and the method is not at its end.
  journal_->clear();
  Build(L"HalfMethod");
  EXPECT_TRUE(journal_->empty());
  EXPECT_EQ(wizard_->GetPageCount(), 1);
  EXPECT_EQ(wizard_->Outcome().end, MethodEnd::kRunning);
}

TEST_F(MethodTest, PagesThatCannotBeMadeAreLeftOut) {
  DtmLogCapture log;
  Build(L"Patchy");
  ASSERT_EQ(wizard_->GetPageCount(), 2);
  EXPECT_NE(wizard_->GetPage(L"Intro"), nullptr);
  EXPECT_NE(wizard_->GetPage(L"MethodCancelPage"), nullptr);
  EXPECT_EQ(log.At("ERROR", " DtmMethodWizard::AddDtmMethodPage : pFactory is null").size(), 1u);
  EXPECT_EQ(log.At("ERROR", " DtmMethodWizard::Initialize : Screen Definition null").size(), 1u);
  EXPECT_EQ(log.At("ERROR", "DtmMethodWizard::IsFeatureEnabled : postProcessor Function not found").size(), 1u);
  EXPECT_EQ(log.At("ERROR", " DtmMethodWizard::AddDtmMethodPage : the class of DtmPropertyPage").size(), 1u);

  // Without the DTM object no page is built.
  wizard_.reset();
  container_.reset();
  auto object = std::unique_ptr<CObject>(RUNTIME_CLASS(DtmLib::DtmMethodWizard)->CreateObject());
  auto* bare = static_cast<DtmLib::DtmMethodWizard*>(object.get());
  bare->_UseCase = helper_->GetUseCaseDefinition(L"SensorCheck");
  bare->_ConfigurationHelper = helper_.get();
  bare->Initialize();
  EXPECT_EQ(bare->GetPageCount(), 0);
  EXPECT_TRUE(bare->IsWizard());
  EXPECT_EQ(log.At("ERROR", " DtmMethodWizard::Initialize : GenericDtm Null").size(), 1u);
}

TEST_F(MethodTest, WizardTakesNoButtonBandAndKeepsThePageWhole) {
  Build(L"SensorCheck");
  Open();
  for (int id : {0x3023, 0x3024, 0x3025, IDCANCEL}) EXPECT_EQ(::GetDlgItem(wizard_->m_hWnd, id), nullptr) << id;
  RECT wizard;
  RECT next;
  wizard_->GetWindowRect(&wizard);
  ::GetWindowRect(Button(1), &next);
  EXPECT_LE(next.bottom, wizard.bottom);
  EXPECT_GE(next.top, wizard.top);
  EXPECT_TRUE((wizard_->GetExStyle() & WS_EX_CONTROLPARENT) != 0);
  EXPECT_TRUE((wizard_->GetStyle() & WS_CHILD) != 0);
  EXPECT_EQ(wizard_->GetParent(), container_.get());

  const platform::ui::Picture picture = platform::ui::RenderWindow(container_->m_hWnd);
  EXPECT_TRUE(picture.SavePng(MethodPicturePath("method_intro_page.png")));
  LetTimePass(milliseconds(0));
  Press(1);
  EXPECT_TRUE(platform::ui::RenderWindowToPng(container_->m_hWnd, MethodPicturePath("method_settle_page.png")));
}

}  // namespace
}  // namespace method_test
