// The device's generic method pages in the fixture use case "GenericPages"
// (generic_pages_fixture.xml on the data folder's configuration, templates
// and texts), against a device model: the button modes, the abort pages'
// ends, the Out-of-Service step and its confirmation on the block it wrote,
// the return to Auto, the pages that move on by themselves, the entry pages
// and the mode choice of an abort method.
#include <algorithm>

#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/generic/MessagePages.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/generic/ModePages.h"
#include "platform/win/clock.h"
#include "tests/device/methodpages/VarnMethodFixture.h"
#include "tests/support/DtmLogCapture.h"

namespace varn_method_test {
namespace {

// Where the fixture's blocks are left when no page moved them: every page the method ends on says so.
const std::wstring kBlocksStay =
    L"The method did not change the mode of the sensor transducer block: it stays in Auto mode. The method did not "
    L"change the mode of AI block 1: it stays in Auto mode.";
const std::wstring kAIStays = L"The method did not change the mode of AI block 1: it stays in Auto mode.";

using std::chrono::milliseconds;

constexpr DtmLib::StatusCode kFailure = DtmLib::Status::kGeneralFailure;

class GenericPagesTest : public VarnMethodTest {
 protected:
  void SetUp() override {
    VarnMethodTest::SetUp();
    device_.Set(L"tb1_mode_blk_target", com::Variant::UI1(8));
    device_.Set(L"tb1_mode_blk_actual", com::Variant::UI1(8));
    device_.Set(L"ai1_mode_blk_target", com::Variant::UI1(8));
    device_.Set(L"ai1_mode_blk_actual", com::Variant::UI1(8));
    Start();
  }
  void Start() {
    Open(L"GenericPages", RUNTIME_CLASS(DtmLib::DtmMethodWizard));
    ASSERT_EQ(ActiveName(), L"FixtureStart");
  }
  void Show(const std::wstring& page) {
    wizard_->ActivatePage(page);
    platform::win::PumpPendingMessages();
    ASSERT_EQ(ActiveName(), page);
  }
};

TEST_F(GenericPagesTest, AFinishPageOffersNextWhileAbortMethodsAreToRun) {
  struct Case {
    const char* name;
    bool abortMethods;
    std::wstring caption;
    bool cancelEnabled;
    int closes;  // after Next/Finish
  };
  const Case cases[] = {
      {"abort methods registered", true, L"Next", true, 0},
      {"nothing to undo", false, L"Finish", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    device_.closes = 0;
    if (c.abortMethods) wizard_->AddAbortMethod(L"FixtureDone", true);
    Show(L"FixtureFinish");
    EXPECT_EQ(ButtonText(kNext), c.caption);
    EXPECT_EQ(ButtonEnabled(kCancel), c.cancelEnabled);
    // Shown as the method's last page, it says where the blocks are; with abort methods still to run it is not.
    EXPECT_EQ(LabelText(dtmvarn::kMessagePageLabel),
              c.abortMethods ? Text(L"Method_Complete_label")
                             : L"The method is complete. " + kBlocksStay + L" Press Finish to close it.");
    Press(kNext);
    EXPECT_EQ(device_.closes, c.closes);
    if (c.abortMethods) {
      EXPECT_NE(ActiveName(), L"FixtureFinish");  // the Next-mode decision moved on
    }
  }
}

TEST_F(GenericPagesTest, AbortOnStatusErrorChangesItsTextFirstAndLeavesOnTheSecondNext) {
  Show(L"AbortOnStatusError");
  Press(kNext);
  EXPECT_EQ(ActiveName(), L"AbortOnStatusError");
  EXPECT_EQ(LabelText(dtmvarn::kMessagePageLabel), Text(L"ABORT_ON_ERROR_MESSAGE"));
  EXPECT_EQ(Active()->_NextPage, L"MethodCompletePage");
  // The method stopped on a failed step: it does not end as complete.
  Press(kNext);
  EXPECT_EQ(ActiveName(), L"MethodCancelPage");
  EXPECT_EQ(LabelText(dtmvarn::kMessagePageLabel),
            L"The method stopped before it was complete. " + kBlocksStay + L" Press Finish to close it.");
  // A second visit does not show the text again: Next leaves at once.
  Show(L"AbortOnStatusError");
  Press(kNext);
  EXPECT_EQ(ActiveName(), L"MethodCancelPage");
}

TEST_F(GenericPagesTest, TheEndPagesEmptyTheAbortListAndReturnWhereItSays) {
  struct Case {
    const wchar_t* page;
    std::vector<std::wstring> registered;
    const wchar_t* next;
  };
  const Case cases[] = {
      {L"AbortMessage", {L"AbortSendConfigSnsr", L"ReturnToAutoMode"}, L"ReturnToAutoMode"},
      // The abort page tells a failed step: the method ends as stopped, not complete.
      {L"AbortMessage", {L"AbortSendConfigSnsr"}, L"MethodCancelPage"},
      {L"AbortSendMessage", {L"ReturnToAutoMode"}, L"ReturnToAutoMode"},
      {L"AbortSendMessage", {}, L"MethodCompletePage"},
      {L"WithAbortCheck", {L"ReturnToAutoMode", L"ReturnToNormalCal"}, L"ReturnToNormalCal"},
      {L"WithAbortCheck", {L"ReturnToAutoMode"}, L"MethodCompletePage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.page) + " -> " + platform::Narrow(c.next));
    Start();
    for (const std::wstring& name : c.registered) wizard_->AddAbortMethod(name, true);
    Show(c.page);
    Press(kNext);
    EXPECT_EQ(ActiveName(), c.next);
    EXPECT_TRUE(AbortList().empty());
  }
}

TEST_F(GenericPagesTest, GoingOutOfServiceConfirmsTheModeOfTheBlockItWrote) {
  struct Case {
    const char* name;
    const wchar_t* page;
    const wchar_t* block;  // prefix
    bool stuck;
    bool failedReads;
    std::vector<std::wstring> registered;
    const wchar_t* next;
    std::vector<std::wstring> abortList;
  };
  const Case cases[] = {
      {"the block follows", L"GoOOSMethodPage", L"tb1", false, false, {}, L"FixtureDone", {L"ReturnToAutoMode"}},
      {"another block's page", L"GoOOSAnalogInput", L"ai1", false, false, {}, L"FixtureDone", {L"ReturnToAutoMode"}},
      {"the calibration's return stays last", L"GoOOSMethodPage", L"tb1", false, false,
       {L"ReturnToNormalCal", L"AbortSendConfigSnsr"}, L"FixtureDone",
       {L"AbortSendConfigSnsr", L"ReturnToAutoMode", L"ReturnToNormalCal"}},
      {"the block never goes", L"GoOOSMethodPage", L"tb1", true, false, {}, L"AbortMessage", {L"ReturnToAutoMode"}},
      {"every read fails", L"GoOOSMethodPage", L"tb1", false, true, {}, L"AbortMessage", {L"ReturnToAutoMode"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    device_.accesses.clear();
    device_.stuckBlocks.clear();
    device_.readStatus.clear();
    const std::wstring target = std::wstring(c.block) + L"_mode_blk_target";
    const std::wstring actual = std::wstring(c.block) + L"_mode_blk_actual";
    device_.Set(target, com::Variant::UI1(8));
    device_.Set(actual, com::Variant::UI1(8));
    if (c.stuck) device_.stuckBlocks.insert(c.block);
    if (c.failedReads) device_.readStatus[actual] = kFailure;
    for (const std::wstring& name : c.registered) wizard_->AddAbortMethod(name, true);
    Show(c.page);
    Press(kNext);
    EXPECT_EQ(ActiveName(), c.next);
    EXPECT_EQ(AbortList(), c.abortList);
    EXPECT_EQ(device_.Writes(), std::vector<std::wstring>{target + L"=128"});
    const bool reached = !c.stuck && !c.failedReads;
    EXPECT_EQ(device_.Reads(actual), reached ? 1 : 60);
    // Only the written block's mode is read.
    EXPECT_EQ(device_.accesses.size(), reached ? 2u : 61u);
    if (!reached) {
      EXPECT_EQ(LabelText(dtmvarn::kMessagePageLabel), Text(L"Device_is_not_in_Out_of_Service_mode_label"));
    }
  }
}

// A method that does not complete never ends on the page that calls it
// complete, whichever page leads there (a configured "nextPage", the page
// next in order, the end of the abort methods); its end page says whether
// it was cancelled or stopped, then every note of the method's steps and of
// its way out (what stays, what was put back), each once, in the order noted.
TEST_F(GenericPagesTest, TheEndOfAMethodThatDidNotCompleteSaysHowItEndedAndWhatWasPutBack) {
  const std::wstring returned = L"The block the method had taken Out of Service was returned to Auto mode.";
  struct Note {
    std::wstring topic;  // "" for a note that never changes
    std::wstring text;
  };
  struct Case {
    const char* name;
    std::vector<std::wstring> registered;
    bool tookOut;         // a page of the method took the block out of Auto (the device took the write)
    const wchar_t* page;  // shown before the button is pressed
    int button;
    bool stuck;
    std::wstring end;              // the end page's text
    std::vector<Note> notes = {};  // noted by the method's steps before the button is pressed
  };
  // What stays grows as the method goes on: its note is replaced in its place.
  const std::vector<Note> steps = {{L"kept", L"Nothing stays."},
                                   {L"", L"The offset stays."},
                                   {L"kept", L"The type stays."},
                                   {L"", L"The offset stays."},
                                   {L"kept", L"The type and the connection stay."}};
  const Case cases[] = {
      {"Cancel, the return to Auto the last abort method", {L"ReturnToAutoMode"}, true, L"FixtureStart", kCancel,
       false, L"The method was cancelled. " + returned + L" " + kAIStays + L" Press Finish to close it."},
      // The return to Auto empties the list and goes to its configured "nextPage" (the complete page).
      {"Cancel, the return to Auto before another abort method", {L"ReturnToAutoMode", L"ReturnToNormalCal"}, true,
       L"FixtureStart", kCancel, false,
       L"The method was cancelled. " + returned + L" " + kAIStays + L" Press Finish to close it."},
      // The block never left Auto: it did not return to it.
      {"Cancel, the return to Auto of a block no page took out of Auto", {L"ReturnToAutoMode"}, false,
       L"FixtureStart", kCancel, false, L"The method was cancelled. " + kBlocksStay + L" Press Finish to close it."},
      {"the block never went out of service", {}, false, L"GoOOSMethodPage", kNext, true,
       L"The method stopped before it was complete. " + kBlocksStay + L" Press Finish to close it."},
      // The abort page without abort methods or "nextPage": the wizard's next page in order is the complete page.
      {"a failed step with nothing to put back", {}, false, L"AbortOnError", kNext, false,
       L"The method stopped before it was complete. " + kBlocksStay + L" Press Finish to close it."},
      {"Cancel with nothing to put back", {}, false, L"FixtureStart", kCancel, false,
       L"The method was cancelled. " + kBlocksStay + L" Press Finish to close it."},
      {"Cancel after steps that noted what stays", {L"ReturnToAutoMode"}, true, L"FixtureStart", kCancel, false,
       L"The method was cancelled. The type and the connection stay. The offset stays. " + returned + L" " +
           kAIStays + L" Press Finish to close it.",
       steps},
      {"a failed step after steps that noted what stays", {}, false, L"AbortOnError", kNext, false,
       L"The method stopped before it was complete. The type and the connection stay. The offset stays. " +
           kBlocksStay + L" Press Finish to close it.",
       steps},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    device_.stuckBlocks.clear();
    if (c.stuck) device_.stuckBlocks.insert(L"tb1");
    for (const std::wstring& name : c.registered) wizard_->AddAbortMethod(name, true);
    if (c.tookOut) wizard_->NoteWritten(L"tb1_mode_blk_target", com::Variant::Int(128).raw());
    for (const Note& note : c.notes) wizard_->NoteEndingText(note.text, note.topic);
    Show(c.page);
    Press(c.button);
    if (ActiveName() == L"AbortMessage") Press(kNext);
    LetTimePass(milliseconds(1100));  // the return to Auto moves on by itself
    EXPECT_EQ(ActiveName(), L"MethodCancelPage");
    EXPECT_EQ(LabelText(dtmvarn::kMessagePageLabel), c.end);
    EXPECT_EQ(ButtonText(kNext), L"Finish");
  }
  // A method that was neither cancelled nor stopped ends as complete.
  Start();
  wizard_->AddAbortMethod(L"ReturnToAutoMode", true);
  Show(L"ReturnToAutoMode");
  LetTimePass(milliseconds(1100));
  EXPECT_EQ(ActiveName(), L"MethodCompletePage");
  EXPECT_EQ(LabelText(dtmvarn::kMessagePageLabel), L"The method is complete. " + kBlocksStay + L" Press Finish to close it.");
}

TEST_F(GenericPagesTest, ALanguageTextWithConversionsIsShownAsWritten) {
  const std::wstring text = L"Block %s is still at %d%% - %n check it";
  dtm_->strings[L"Device_is_not_in_Out_of_Service_mode_label"] = text;
  device_.stuckBlocks.insert(L"tb1");
  Show(L"GoOOSMethodPage");
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"AbortMessage");
  EXPECT_EQ(Active()->_Message, text);
  EXPECT_EQ(LabelText(dtmvarn::kMessagePageLabel), text);
}

TEST_F(GenericPagesTest, ReturnToAutoWritesAutoOnceAndMovesOnWhenItsDelayHasPassed) {
  wizard_->AddAbortMethod(L"ReturnToAutoMode", true);
  Show(L"ReturnToAutoMode");
  EXPECT_EQ(device_.Writes(), std::vector<std::wstring>{L"tb1_mode_blk_target=8"});
  EXPECT_FALSE(ButtonEnabled(kNext));
  EXPECT_FALSE(ButtonEnabled(kCancel));
  EXPECT_EQ(LabelText(8007), Text(L"RETURN_DEVICE_AUTO_MODE_LABEL"));
  LetTimePass(milliseconds(900));
  EXPECT_EQ(ActiveName(), L"ReturnToAutoMode");
  LetTimePass(milliseconds(200));
  EXPECT_EQ(ActiveName(), L"MethodCompletePage");
  EXPECT_TRUE(AbortList().empty());
  // Shown again, it does not write again.
  Show(L"ReturnToAutoMode");
  EXPECT_EQ(device_.Writes().size(), 1u);
}

TEST_F(GenericPagesTest, AFailedReturnToAutoEndsOnTheAbortPage) {
  device_.writeStatus[L"tb1_mode_blk_target"] = kFailure;
  wizard_->ActivatePage(L"ReturnToAutoMode");
  platform::win::PumpPendingMessages();
  EXPECT_EQ(ActiveName(), L"AbortOnError");
  EXPECT_EQ(LabelText(dtmvarn::kMessagePageLabel), Text(L"Aborting_due_to_last_error_Label"));
  // Nothing is left to run: the method ends.
  Press(kNext);
  EXPECT_EQ(ActiveName(), L"MethodCancelPage");
}

TEST_F(GenericPagesTest, DelayPagesMoveOnByThemselves) {
  // The delay message: Next disabled for its delay, then pressed.
  Show(L"FixtureDelay");
  EXPECT_FALSE(ButtonEnabled(kNext));
  EXPECT_EQ(LabelText(dtmvarn::kDelayMessageLabel), Text(L"RTD2_Wire_Offset_Reading_label"));
  LetTimePass(milliseconds(2900));
  EXPECT_EQ(ActiveName(), L"FixtureDelay");
  EXPECT_FALSE(ButtonEnabled(kNext));
  LetTimePass(milliseconds(200));
  EXPECT_EQ(ActiveName(), L"FixtureDone");
  // Without a delay it waits for ever, Next disabled.
  Show(L"FixtureDelayNone");
  LetTimePass(milliseconds(60000));
  EXPECT_EQ(ActiveName(), L"FixtureDelayNone");
  EXPECT_FALSE(ButtonEnabled(kNext));
  // The timed step: Next disabled, Cancel usable; after its delay it goes on.
  Show(L"FixtureTimedStep");
  EXPECT_FALSE(ButtonEnabled(kNext));
  EXPECT_TRUE(ButtonEnabled(kCancel));
  LetTimePass(milliseconds(2100));
  EXPECT_EQ(ActiveName(), L"FixtureDone");
  EXPECT_TRUE(device_.Writes().empty());
}

TEST_F(GenericPagesTest, EntryPagesKeepTheValueForTheMethodAndWriteNothing) {
  Show(L"FixtureTextEntry");
  EXPECT_EQ(LabelText(2111), Text(L"RTD2_Wire_Offset_Entry_label"));
  Type(2109, L"12.5");
  Press(kNext);
  EXPECT_EQ(ActiveName(), L"FixtureDone");
  EXPECT_EQ(wizard_->GetWizardVariable(L"local_offsetValue").GetFloatValue(), 12.5f);
  EXPECT_TRUE(device_.Writes().empty());

  // The unit label shows the configured unit item.
  Show(L"FixtureUnitEntry");
  com::ComPtr<IDtmControl> unit = Active()->GetDtmControlFromID(2110);
  ASSERT_TRUE(unit);
  com::Bstr unitName;
  unit->get_Name(unitName.Out());
  EXPECT_EQ(unitName.str(), L"tb1_cal_unit_1");

  // A page whose box is bound to no item stays and keeps nothing.
  Show(L"FixtureUnboundEntry");
  const std::size_t kept = wizard_->_WizardVariables.size();
  Press(kNext);
  EXPECT_EQ(ActiveName(), L"FixtureUnboundEntry");
  EXPECT_EQ(wizard_->_WizardVariables.size(), kept);
}

TEST_F(GenericPagesTest, AbortSendLeavesTheBlockInTheChosenModeAndSaysHowItWent) {
  platform::ScopedClockRate fast(10);  // the page's two 2500 ms waits block the thread
  struct Case {
    const char* name;
    int radio;
    bool stuck;
    const wchar_t* written;
    int reads;
    const wchar_t* key;
    // The mode the method noted the block was found in ("TransducerModeFound"); 0: none noted.
    LONG found = 0;
  };
  const Case cases[] = {
      {"back to Auto", dtmvarn::AbortSend::kAutoRadio, false, L"tb1_mode_blk_target=8", 1,
       L"Device_has_returned_to_Auto_mode"},
      {"back to Auto from out of service as found", dtmvarn::AbortSend::kAutoRadio, false, L"tb1_mode_blk_target=8", 1,
       L"Device_has_returned_to_Auto_mode", 128},
      // Found in Auto and never taken out of it by the method: nothing is written, it did not return.
      {"found in Auto", dtmvarn::AbortSend::kAutoRadio, false, nullptr, 0, L"Device_stays_in_Auto_mode", 8},
      // Found Out of Service, the block's target as found: it stays, nothing written.
      {"found out of service, left so", dtmvarn::AbortSend::kOutOfServiceRadio, false, nullptr, 0,
       L"Block_Stays_In_Found_Mode_label", 128},
      {"left out of service", dtmvarn::AbortSend::kOutOfServiceRadio, false, L"tb1_mode_blk_target=128", 1,
       L"Device_has_returned_to_Out_of_Service_mode"},
      {"the block stays out of service", dtmvarn::AbortSend::kAutoRadio, true, L"tb1_mode_blk_target=8", 5,
       L"Warning_Device_cannot_be_put_in_Auto_mode"},
      {"the block stays in Auto", dtmvarn::AbortSend::kOutOfServiceRadio, true, L"tb1_mode_blk_target=128", 5,
       L"Warning_Device_cannot_be_put_in_Out_of_Service_mode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    device_.accesses.clear();
    device_.stuckBlocks.clear();
    const LONG start = c.found != 0 ? c.found : (c.radio == dtmvarn::AbortSend::kAutoRadio ? 128 : 8);
    if (c.found != 0) wizard_->SetWizardVariable(DtmLib::ItemValue(L"TransducerModeFound", com::Variant::Int(c.found).raw()));
    device_.Set(L"tb1_mode_blk_target", com::Variant::UI1(static_cast<BYTE>(start)));
    device_.Set(L"tb1_mode_blk_actual", com::Variant::UI1(static_cast<BYTE>(start)));
    if (c.stuck) device_.stuckBlocks.insert(L"tb1");
    wizard_->AddAbortMethod(L"ReturnToAutoMode", true);
    Show(L"FixtureAbortSend");
    EXPECT_EQ(LabelText(8083), Text(L"Select_the_Mode"));
    Pick(c.radio);
    Press(kNext);
    const std::int64_t shown = static_cast<std::int64_t>(platform::Clock::NowMs());
    EXPECT_EQ(ActiveName(), L"AbortSendMessage");
    EXPECT_TRUE(AbortList().empty());
    if (c.written == nullptr) {
      // The block's target is as found: the page says so and writes nothing, nor waits for the block.
      EXPECT_NE(LabelText(dtmvarn::kMessagePageLabel).find(L"stays in"), std::wstring::npos)
          << platform::Narrow(LabelText(dtmvarn::kMessagePageLabel));
      EXPECT_TRUE(device_.Writes().empty());
      EXPECT_EQ(device_.Reads(L"tb1_mode_blk_actual"), 0);
      continue;
    }
    EXPECT_EQ(LabelText(dtmvarn::kMessagePageLabel), Text(c.key));
    ASSERT_EQ(device_.Writes(), std::vector<std::wstring>{c.written});
    ASSERT_EQ(device_.Reads(L"tb1_mode_blk_actual"), c.reads);
    // 2500 ms before the first read; the reads back to back; 2500 ms more after a mode never reached.
    const std::int64_t written = device_.accesses.front().atMs;
    const std::int64_t firstRead = device_.accesses[1].atMs;
    const std::int64_t lastRead = device_.accesses.back().atMs;
    EXPECT_GE(firstRead - written, 2500);
    EXPECT_LT(lastRead - firstRead, 2000);
    if (c.stuck) {
      EXPECT_GE(shown - lastRead, 2500);
    } else {
      EXPECT_LT(shown - lastRead, 2500);
    }
  }
}

// Every method reads its wizard variables one way: a variable never set or
// set to nothing is 0 without a word; one that does not convert is 0 and an
// error line naming the wizard that asked (or none).
TEST_F(GenericPagesTest, WizardVariablesReadAsZeroWhenUnsetOrNoNumberAndOnlyTheLatterIsLogged) {
  struct VariableCase {
    const char* name;
    bool set;
    com::Variant value;
    LONG integer;
    float number;
    bool logged;
  };
  const VariableCase cases[] = {
      {"never set", false, com::Variant(), 0, 0.0f, false},
      {"set to nothing", true, com::Variant(), 0, 0.0f, false},
      {"an integer", true, com::Variant::Int(42), 42, 42.0f, false},
      {"a float", true, com::Variant::R4(2.5f), 2, 2.5f, false},
      {"a number as text", true, com::Variant::Str(L"17"), 17, 17.0f, false},
      {"text that is no number", true, com::Variant::Str(L"abc"), 0, 0.0f, true},
  };
  DtmLib::DtmMethodPage* page = Active();
  ASSERT_NE(page, nullptr);
  for (const VariableCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring name = L"fixture_variable_" + std::to_wstring(&c - cases);
    if (c.set) dtmvarn::SetVariable(*page, name, c.value);
    const std::string shown = "fixture_variable_" + std::to_string(&c - cases);
    DtmLogCapture log;
    EXPECT_EQ(dtmvarn::IntVariableOf(*page, name, "FixtureWizard"), c.integer);
    EXPECT_EQ(dtmvarn::FloatVariableOf(*page, name, nullptr), c.number);
    EXPECT_EQ(log.At("ERROR", "FixtureWizard: the wizard variable " + shown + " is no integer").size(),
              c.logged ? 1u : 0u);
    EXPECT_EQ(log.At("ERROR", "The wizard variable " + shown + " is no number").size(), c.logged ? 1u : 0u);
    EXPECT_EQ(log.At("ERROR").size(), c.logged ? 2u : 0u);
  }
  dtmvarn::SetIntVariable(*page, L"fixture_int", -7);
  EXPECT_EQ(wizard_->GetWizardVariable(L"fixture_int").GetValue().vt(), VT_INT);
  EXPECT_EQ(dtmvarn::IntVariableOf(*page, L"fixture_int", "FixtureWizard"), -7);
}

}  // namespace
}  // namespace varn_method_test
