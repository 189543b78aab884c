// What pages and device code use of the wizard besides moving between pages:
// the abort-method list, wizard variables, result checks, feature tests,
// writes of a page, enumeration labels, busy marks and the close request.
#include "CoreLib/DtmLib/Configuration/UseCaseDefinition.h"
#include "tests/CoreLib/DtmLib/methods/MethodFixture.h"

namespace method_test {
namespace {

using DtmLib::DtmMethodWizard;
using DtmLib::StatusCode;

// Adding never merges entries: A as a page, B as a function and A as a function make three
// entries, although two share a name.
TEST(MethodWizardLists, AbortMethodsAreKeptInOrderAndRemovedByName) {
  DtmMethodWizard wizard;
  wizard.AddAbortMethod(L"A", true);
  wizard.AddAbortMethod(L"B", false);
  wizard.AddAbortMethod(L"A", false);
  EXPECT_TRUE(wizard.HasAbortMethod(L"A"));
  EXPECT_FALSE(wizard.HasAbortMethod(L"C"));
  // Removing a name that is not registered leaves the list as it was, so a caller need not ask
  // HasAbortMethod first.
  wizard.RemoveAbortMethod(L"C");
  EXPECT_EQ(wizard._AbortMethods.size(), 3u);
  // Every entry of the name goes, whatever its kind.
  wizard.RemoveAbortMethod(L"A");
  ASSERT_EQ(wizard._AbortMethods.size(), 1u);
  // The entry left is the one added second. Its false kind shows that removing its neighbours did
  // not mix up the entries' fields.
  EXPECT_EQ(wizard._AbortMethods.front()._Name, L"B");
  EXPECT_FALSE(wizard._AbortMethods.front()._IsPage);
  wizard.ClearAbortMethods();
  EXPECT_FALSE(wizard.HasAbortMethod(L"B"));
  // Nothing registered: nothing started.
  EXPECT_EQ(wizard.ExecuteAbortMethods(), 1);
}

TEST(MethodWizardLists, WizardVariablesAreCopiesByName) {
  DtmMethodWizard wizard;
  wizard.SetWizardVariable(DtmLib::ItemValue(L"target_mode", com::Variant::UI1(8).raw()));
  // A second value under the same name replaces the first: the read below gives 16, not 8, and the
  // count stays at 1.
  wizard.SetWizardVariable(DtmLib::ItemValue(L"target_mode", com::Variant::UI1(16).raw()));
  EXPECT_EQ(wizard.GetWizardVariable(L"target_mode").GetByteValue(), 16);
  EXPECT_EQ(wizard._WizardVariables.size(), 1u);
  // An unknown name gives an empty value and creates the variable.
  const DtmLib::ItemValue unknown = wizard.GetWizardVariable(L"never_set");
  EXPECT_EQ(unknown.GetName(), L"never_set");
  EXPECT_EQ(unknown.Value().vt, VT_EMPTY);
  // The count goes from 1 to 2 although nothing was set, so a read changes the wizard's state and
  // a later count includes names that were only asked for.
  EXPECT_EQ(wizard._WizardVariables.size(), 2u);
}

// The record's one value says where the method stands, from what happened
// to it in the order it happened: a stop outweighs a Cancel pressed after it,
// a Cancel with nothing amiss ends as found, a found value whose put-back
// write failed counts once, as not taken back, and a method is not at its
// end until it shows its last page.
TEST(MethodWizardRecord, TheEndFollowsWhatHappenedToTheMethod) {
  // Each mark stands for one call in the switch below, made in the order the case lists them. The
  // switch has no default, so a mark added here without a case there would leave the record
  // untouched.
  enum Mark { kCancel, kStop, kIncomplete, kFailed, kNotTakenBack, kFailedPutBack, kFault, kLeave, kChosen, kNotReached };
  struct Case {
    const char* name;
    std::vector<Mark> marks;
    MethodEnd before;  // before its last page
    MethodEnd end;     // at its last page
  };
  // The rows fix a ranking of ends. With no Cancel or stop, a change without effect outranks a
  // value not taken back, and that outranks the user's Exit. After a Cancel, {kIncomplete,
  // kCancel} ends as kCancelledIncomplete, while a refused read or put-back gives
  // kCancelledNotAsFound.
  const Case cases[] = {
      {"nothing happened", {}, MethodEnd::kRunning, MethodEnd::kComplete},
      {"the user's Exit", {kChosen}, MethodEnd::kRunning, MethodEnd::kEndedAsChosen},
      {"its abort steps", {kLeave}, MethodEnd::kLeaving, MethodEnd::kComplete},
      {"a Cancel", {kCancel}, MethodEnd::kCancelling, MethodEnd::kCancelledAsFound},
      {"a Cancel, then a refused put-back", {kCancel, kNotTakenBack}, MethodEnd::kCancelling,
       MethodEnd::kCancelledNotAsFound},
      {"a Cancel after a change without effect", {kIncomplete, kCancel}, MethodEnd::kCancelling,
       MethodEnd::kCancelledIncomplete},
      {"a Cancel after a refused read", {kFailed, kCancel}, MethodEnd::kCancelling, MethodEnd::kCancelledNotAsFound},
      {"a stop", {kStop}, MethodEnd::kStopping, MethodEnd::kStopped},
      {"a stop, then a Cancel on its page", {kStop, kCancel}, MethodEnd::kStopping, MethodEnd::kStopped},
      {"a Cancel, then a stop on the way out", {kCancel, kStop}, MethodEnd::kStopping, MethodEnd::kStopped},
      {"a fault", {kFault}, MethodEnd::kStopping, MethodEnd::kStopped},
      {"a change without effect", {kIncomplete}, MethodEnd::kRunning, MethodEnd::kIncomplete},
      {"a change without effect and a value not taken back", {kIncomplete, kNotTakenBack}, MethodEnd::kRunning,
       MethodEnd::kIncomplete},
      {"a refused read", {kFailed}, MethodEnd::kRunning, MethodEnd::kAccessFailed},
      {"a block that never reached its mode", {kNotReached}, MethodEnd::kRunning, MethodEnd::kIncomplete},
      {"a Cancel after a block never reached its mode", {kNotReached, kCancel}, MethodEnd::kCancelling,
       MethodEnd::kCancelledIncomplete},
      {"a stop after a block never reached its mode", {kNotReached, kStop}, MethodEnd::kStopping, MethodEnd::kStopped},
      {"a value not taken back", {kNotTakenBack}, MethodEnd::kRunning, MethodEnd::kNotTakenBack},
      {"a value not taken back, its put-back refused", {kFailedPutBack, kNotTakenBack}, MethodEnd::kRunning,
       MethodEnd::kNotTakenBack},
      {"the user's Exit, a value not taken back", {kChosen, kNotTakenBack}, MethodEnd::kRunning,
       MethodEnd::kNotTakenBack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The marks add up in the wizard's record, so each case needs a new wizard; a shared one would
    // carry a stop from one row into the rows after it.
    DtmMethodWizard wizard;
    for (const Mark mark : c.marks) {
      switch (mark) {
        case kCancel: wizard.MarkMethodCancelled(); break;
        case kStop: wizard.MarkMethodStopped(); break;
        case kIncomplete: wizard.MarkMethodIncomplete(); break;
        case kFailed: wizard.NoteFailedAccess(L"rb_restart"); break;
        case kNotTakenBack: wizard.NoteNotTakenBack(L"tb1_mode_blk_target"); break;
        // This names the same item as kNotTakenBack, unlike kFailed with its rb_restart. That is
        // how the two marks can count as one value: the pair ends as kNotTakenBack, where a
        // refused read alone ends as kAccessFailed.
        case kFailedPutBack: wizard.NoteFailedAccess(L"tb1_mode_blk_target"); break;
        case kFault: wizard.NoteFault(L"an error in the code of its page P"); break;
        case kLeave: wizard.MarkMethodLeaving(); break;
        case kChosen: wizard.EndMethodAsChosen(L"Exit chosen."); break;
        case kNotReached: wizard.NoteModeNotReached(L"tb1_mode_blk_target"); break;
      }
    }
    EXPECT_EQ(MethodEndName(wizard.Outcome().end), MethodEndName(c.before));
    // This wizard has no pages to show, so the test sets the flag itself. The same marks then read
    // differently: a lone kCancel goes from kCancelling to kCancelledAsFound.
    wizard.SetAtEnd(true);
    EXPECT_EQ(MethodEndName(wizard.Outcome().end), MethodEndName(c.end));
    // The record reads back as the frame gets it.
    EXPECT_EQ(MethodOutcomeFromText(MethodOutcomeText(wizard.Outcome())), std::optional<MethodOutcome>(wizard.Outcome()));
    // A page of Next mode after a Finish page: it is on its way again.
    wizard.SetAtEnd(false);
    // Going back to the first answer shows that reaching the end erased no marks: the end is
    // worked out from the marks and the flag together.
    EXPECT_EQ(MethodEndName(wizard.Outcome().end), MethodEndName(c.before));
  }
}

TEST(MethodWizardLists, ResultChecksStopAtTheFirstFailure) {
  const StatusCode failure = DtmLib::Status::kGeneralFailure;
  // A status that is not zero but carries the warning bit. The checks must let it pass, so testing
  // for non-zero alone would be too strict.
  const StatusCode warning = static_cast<StatusCode>(DtmLib::kStatusWarningBit | 5);
  struct Case {
    std::vector<StatusCode> statuses;
    int expected;
    StatusCode expectedStatus;
  };
  // The result and the status are separate answers. {0, warning} passes with 1 and still hands
  // back the warning; {0, failure, 0} gives 0 and keeps the failure although a good item follows;
  // of two failures the first is handed back.
  const Case cases[] = {
      {{}, 1, 0},
      {{0, failure, 0}, 0, failure},
      {{0, warning}, 1, warning},
      {{DtmLib::Status::Make(0x80000005u), failure}, 0, DtmLib::Status::Make(0x80000005u)},
  };
  for (const Case& c : cases) {
    DtmLib::ItemResultCollection writes;
    DtmLib::ItemValueResultCollection reads;
    for (std::size_t i = 0; i < c.statuses.size(); ++i) {
      writes.Add(DtmLib::ItemResult(L"item" + std::to_wstring(i), c.statuses[i]));
      reads.Add(DtmLib::ItemValueResult(L"item" + std::to_wstring(i), c.statuses[i]));
    }
    // No row expects 77, so a check that leaves the status unwritten fails here. This matters most
    // for the empty list, which must write 0.
    StatusCode writeStatus = 77;
    StatusCode readStatus = 77;
    // Both checks get the same statuses and the same expectations, so a rule changed for writes
    // must be changed for reads too.
    EXPECT_EQ(DtmMethodWizard::CheckWriteResults(writes, &writeStatus), c.expected);
    EXPECT_EQ(DtmMethodWizard::CheckReadResults(reads, &readStatus), c.expected);
    EXPECT_EQ(writeStatus, c.expectedStatus);
    EXPECT_EQ(readStatus, c.expectedStatus);
  }
}

TEST_F(MethodTest, AbortFunctionsThatCannotRunAreReported) {
  // Built without SensorCheckWizard, the method starts with no abort methods, so the list holds
  // just what this test adds.
  Build(L"SensorCheck");
  Open();
  DtmLogCapture log;
  // A function without its module element: kept, nothing started.
  wizard_->AddAbortMethod(L"NoSuchModule", false);
  // The result 1 says that nothing was started, not that the abort work is done: the entry is
  // still in the list afterwards.
  EXPECT_EQ(wizard_->ExecuteAbortMethods(), 1);
  EXPECT_EQ(wizard_->_AbortMethods.size(), 1u);
  EXPECT_EQ(log.At("ERROR", "DtmMethodWizard::ExecuteAbortMethods moduleDef NULL").size(), 1u);
  // A function that cannot be bound is dropped and the run goes on.
  wizard_->ClearAbortMethods();
  // The unbound function has to come first. RestoreMode in the journal then proves that the run
  // went past it instead of ending there.
  wizard_->AddAbortMethod(L"UnboundAbort", false);
  wizard_->AddAbortMethod(L"RestoreMode", false);
  EXPECT_EQ(wizard_->ExecuteAbortMethods(), 0);
  EXPECT_TRUE(wizard_->_AbortMethods.empty());
  EXPECT_EQ(log.At("ERROR", "DtmMethodWizard::ExecuteAbortMethods abortMethodFunc NULL").size(), 1u);
  EXPECT_EQ(JournalCount(L"RestoreMode"), 1);
  // With the list used up and no Cancel pressed, the run ends at the complete page; after a Cancel
  // it would be the cancel page.
  EXPECT_EQ(ActiveName(), L"MethodCompletePage");
}

TEST_F(MethodTest, FeaturesAreTestedByTheirPredicates) {
  Build(L"SensorCheck");
  EXPECT_EQ(wizard_->IsFeatureEnabled(L"Present"), 1);
  EXPECT_EQ(wizard_->IsFeatureEnabled(L"Absent"), 0);
  // A feature whose predicate cannot be bound, and a name that is not configured, both give the
  // same 0 as an absent feature. The result alone does not tell a misspelt name from a feature
  // that is off.
  EXPECT_EQ(wizard_->IsFeatureEnabled(L"Unbound"), 0);
  EXPECT_EQ(wizard_->IsFeatureEnabled(L"NoSuchFeature"), 0);
  gui_.deviceValues[L"tb_mode"] = com::Variant::UI1(4);
  // The names travel as one comma-separated text: the container gets a single question with the
  // list whole, and one synchronous request follows, not one for each feature.
  wizard_->ReadFeatureItems(L"Present,Absent");
  EXPECT_EQ(gui_.featureQuestions, std::vector<std::wstring>{L"Present,Absent"});
  EXPECT_EQ(gui_.syncRequestIds.size(), 1u);
}

TEST_F(MethodTest, PageWritesAreWithdrawnWhenThePageIsLeft) {
  Build(L"SensorCheck");
  Open();
  DtmLib::ItemValueCollection values;
  values.Add(DtmLib::ItemValue(L"tb_mode", com::Variant::UI1(8).raw()));
  DtmLib::ItemResultCollection results;
  EXPECT_EQ(Active()->WriteItems(values, results), 0);
  EXPECT_EQ(dtm_->checks, 1) << "the page's write is checked before it is sent";
  EXPECT_EQ(gui_.written, std::vector<std::wstring>{L"tb_mode"});
  ASSERT_EQ(results.size(), 1u);
  ASSERT_EQ(Active()->_WriteRequestIds.size(), 1u);
  // The id is copied because leaving the page empties the list it comes from. The page pointer is
  // kept below for the same reason: after the press, Active() is another page.
  const std::wstring id = Active()->_WriteRequestIds[0];
  DtmLib::DtmMethodPage* intro = Active();
  Press(1);
  EXPECT_TRUE(intro->_WriteRequestIds.empty());
  // Emptying the page's list is not enough; the request must also have been cancelled at the
  // container, under the id the page held.
  EXPECT_NE(std::find(gui_.cancelled.begin(), gui_.cancelled.end(), id), gui_.cancelled.end());
}

// A read or write with a callback that the device refused or did not answer
// reaches the method's record as a failure, as a synchronous one does; a
// good answer, and a read whose value only carries a warning, do not.
TEST_F(MethodTest, ReadsAndWritesWithACallbackThatFailAreFailuresOfTheRecord) {
  Build(L"SensorCheck");
  Open();
  const DtmLib::StatusCode kFailed = DtmLib::Status::kGeneralFailure;
  DtmLib::ItemValueResultCollection reads;
  reads.Add(DtmLib::ItemValueResult(L"tb_mode", 0));
  reads.Add(DtmLib::ItemValueResult(L"spare_value", kFailed));
  std::wstring readId = L"REFRESH::1";
  // The callback is called directly with one good and one failed item in the same answer. The
  // failure is taken from each item's own status, so spare_value is recorded and tb_mode is not.
  Active()->ReadCallbackFunc(reads, readId, 0);
  EXPECT_EQ(wizard_->Outcome().failedItems, std::vector<std::wstring>{L"spare_value"});
  DtmLib::ItemResultCollection writes;
  writes.Add(DtmLib::ItemResult(L"tb_mode", 0));
  writes.Add(DtmLib::ItemResult(L"sensor_value", kFailed));
  Active()->WriteCallbackFunc(writes, L"WRITE::1", 0);
  // Reads and writes share one list of failed items, in the order their answers came in.
  EXPECT_EQ(wizard_->Outcome().failedItems, (std::vector<std::wstring>{L"spare_value", L"sensor_value"}));
  // The failed items are enough to fail the command, with no stop, fault or Cancel marked.
  EXPECT_TRUE(wizard_->Outcome().FailsCommand());
}

TEST_F(MethodTest, PageForwardsToItsWizardAndLocalizes) {
  Build(L"SensorCheck");
  Open();
  DtmLib::DtmMethodPage* page = Active();
  EXPECT_EQ(page->Wizard(), wizard_.get());
  EXPECT_EQ(page->GetPage(L"Settle"), wizard_->GetPage(L"Settle"));
  EXPECT_EQ(page->GetPage(L"Nowhere"), nullptr);
  page->SetWizardVariable(DtmLib::ItemValue(L"sensor", com::Variant::Str(L"1").raw()));
  // The value set through the page is found in the wizard, so pages share one set of variables and
  // a name used by two pages is the same variable.
  EXPECT_EQ(wizard_->GetWizardVariable(L"sensor").GetStringValue(), L"1");
  EXPECT_EQ(page->GetWizardVariable(L"sensor").GetStringValue(), L"1");
  wizard_->AddAbortMethod(L"RestoreMode", false);
  page->RemoveAbortMethod(L"RestoreMode");
  EXPECT_FALSE(wizard_->HasAbortMethod(L"RestoreMode"));
  EXPECT_EQ(page->GetEnumLabel(L"SensorKinds", L"2"), L"Thermocouple");
  // An unknown enumeration gives an empty text, so a wrong name shows up as a blank label and not
  // as an error.
  EXPECT_EQ(page->GetEnumLabel(L"NoSuchEnumeration", L"2"), L"");
  EXPECT_EQ(page->_Message, dtm_->strings[L"INTRO_MESSAGE"]);
  // A text that is not a string key is kept as it stands, so a page can be given either a key or
  // finished text.
  page->SetMessage(L"NOT_A_KEY");
  EXPECT_EQ(page->_Message, L"NOT_A_KEY");
  EXPECT_EQ(page->_ScreenOrder, 1);
  EXPECT_EQ(page->_PageTitle, L"Sensor check");

  // A page without a wizard answers the defaults.
  MethodTestPage alone;
  EXPECT_EQ(alone.Wizard(), nullptr);
  EXPECT_EQ(alone._ScreenOrder, -1);
  EXPECT_EQ(alone.ExecuteAbortMethods(), 1);
  DtmLib::ItemValueResultCollection reads;
  DtmLib::StatusCode status = 0;
  // The defaults are not the wizard's answers for the same input: the wizard's own check passes an
  // empty collection with 1, while a page without a wizard gives 0, which reads as a failure.
  EXPECT_EQ(alone.CheckReadResults(reads, &status), 0);
  EXPECT_EQ(alone.GetWizardVariable(L"sensor").Value().vt, VT_EMPTY);
}

TEST_F(MethodTest, PressesWhileOneIsHandledAreIgnored) {
  Build(L"SensorCheck");
  Open();
  DtmLib::DtmMethodPage* intro = Active();
  // The mark is set by hand to put the page in the middle of handling a press, a state that is
  // over by the time a normal Press returns.
  intro->_IsOkInProgress = 1;
  MSG key{};
  key.hwnd = intro->m_hWnd;
  key.message = WM_KEYDOWN;
  key.wParam = 0x0D;
  // 0x0D is the Enter key. False means the page did not consume the message, so Enter does not act
  // as a second Next.
  EXPECT_FALSE(intro->PreTranslateMessage(&key));
  Press(1);
  Press(2);
  EXPECT_EQ(ActiveName(), L"Intro");
  EXPECT_TRUE(StepLog().empty());
  intro->_IsOkInProgress = 0;
  // The same press now moves on, which shows that the mark alone held the earlier ones back.
  Press(1);
  EXPECT_EQ(ActiveName(), L"Settle");
}

TEST_F(MethodTest, CloseRequestClosesThePageWindow) {
  Build(L"SensorCheck");
  Open();
  // The handle is copied while the window exists, since the page's m_hWnd cannot be relied on once
  // the window is destroyed.
  HWND page = Active()->m_hWnd;
  ASSERT_TRUE(::IsWindow(page));
  ::PostMessageW(page, DtmLib::DtmMethodPage::kCloseRequestMessage, 0, 0);
  // A posted message only waits in the queue until it is pumped. The second round takes up
  // anything that handling the first one may have posted.
  platform::win::PumpPendingMessages();
  platform::win::PumpPendingMessages();
  EXPECT_FALSE(::IsWindow(page));
}

TEST_F(MethodTest, WizardPassesEditsToTheActivePage) {
  Build(L"SensorCheck");
  // No window yet: the edit is refused.
  EXPECT_EQ(wizard_->UserValueChanged(nullptr), 1);
  Open();
  // The same null edit is accepted once the window is open, and it leaves the page neither hot nor
  // dirty, as the checks below show.
  EXPECT_EQ(wizard_->UserValueChanged(nullptr), 0);
  EXPECT_TRUE(wizard_->PrepareToRelease());
  EXPECT_FALSE(wizard_->HasHotPage());
  EXPECT_EQ(wizard_->HasDirtyPage(), 0);
}

TEST_F(MethodTest, AbortMessageWithoutAnAbortPageLeavesTheWizardWhereItIs) {
  Build(L"SensorCheck", RUNTIME_CLASS(SensorCheckWizard));
  // The test rests on this: without a page of this name ShowAbortMessage has nowhere to show its
  // text. If the configuration gained such a page, the test should stop here.
  ASSERT_EQ(wizard_->GetPage(L"AbortOnError"), nullptr);
  Open();
  ASSERT_EQ(ActiveName(), L"Intro");
  // The messages of the inactive pages are collected too, because text written to a hidden page
  // would not show in the label. Both loops skip entries that are not method pages in the same
  // way, so the two lists line up.
  std::vector<std::wstring> messages;
  for (int i = 0; i < wizard_->GetPageCount(); ++i)
    if (DtmLib::DtmMethodPage* page = wizard_->MethodPage(i)) messages.push_back(page->_Message);

  wizard_->ShowAbortMessage(L"CONFIRM_MESSAGE");

  EXPECT_EQ(ActiveName(), L"Intro");
  EXPECT_EQ(Label(kMessageLabelId), dtm_->strings[L"INTRO_MESSAGE"]);
  std::vector<std::wstring> after;
  for (int i = 0; i < wizard_->GetPageCount(); ++i)
    if (DtmLib::DtmMethodPage* page = wizard_->MethodPage(i)) after.push_back(page->_Message);
  EXPECT_EQ(after, messages);
}

}  // namespace
}  // namespace method_test
