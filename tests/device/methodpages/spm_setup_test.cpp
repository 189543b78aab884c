// The SPM set-up method (use case 10200) against a device model: the progress
// page on the clock, the channel and block choice with the block-tag buttons,
// the block type written until it reads back, the algorithm-state question,
// the parameter pages, the cycle and threshold entries with their ranges, and
// what reaches the device in which request - and every failure's abort page.
#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/spm/BlockParameterPages.h"
#include "device/methods/spm/SpmLearningPages.h"
#include "device/methods/spm/SpmConfigurationPutBack.h"
#include "platform/text/checked_format.h"
#include "platform/win/clock.h"
#include "tests/device/methodpages/spm_display_fixture.h"

namespace spm_display_test {
namespace {

using dtmvarn::SelectTheSPMToBeConfigured;
using dtmvarn::TheAlgorithmCurrentlyActive;

class SpmSetupTest : public SpmDisplayTest {
 protected:
  // From the start to the block choice of channel `radio`.
  void ToBlockChoice(int radio) {
    StartSpm();
    WaitForTags();
    ASSERT_EQ(ActiveName(), L"SelectTheSPMToBeConfigured");
    Choose(radio);
    ASSERT_EQ(ActiveName(), L"SelectBlockTagToBeMonitored");
  }
  // Shows page `name` of the wizard with channel `channel` chosen before.
  void ShowPage(const std::wstring& name, int channel) {
    StartSpm();
    wizard_->SetWizardVariable(DtmLib::ItemValue(L"dply", com::Variant::Int(channel).raw()));
    wizard_->SetWizardVariable(DtmLib::ItemValue(
        L"userCommand", com::Variant::Str(L"tb3_spm" + std::to_wstring(channel) + L"_user_command").raw()));
    wizard_->ActivatePage(name);
    platform::win::PumpPendingMessages();
    ASSERT_EQ(ActiveName(), name);
    device_.accesses.clear();
    device_.writeRequests.clear();
  }
  std::wstring AbortText() const { return ActiveName() == L"AbortOnError" ? Active()->_Message : L"(not aborted)"; }
};

TEST_F(SpmSetupTest, TheProgressPageCountsUpEveryTwoSecondsAndMovesOnTwentySecondsAfterItsDelay) {
  StartSpm();
  ASSERT_EQ(ActiveName(), L"ReadBlockTags");
  EXPECT_FALSE(ButtonEnabled(kNext));
  auto percent = [](int p) {
    return L"Reading the block tags of the device: " + std::to_wstring(p) + L" % done. Please wait...";
  };
  std::vector<std::wstring> shown = {LabelText(kMessageLabel)};
  for (int tick = 1; tick <= 10; ++tick) {
    Pass(2000);
    ASSERT_EQ(ActiveName(), L"ReadBlockTags") << tick;
    EXPECT_FALSE(ButtonEnabled(kNext));
    shown.push_back(LabelText(kMessageLabel));
  }
  const std::vector<std::wstring> expected = {percent(10), percent(10), percent(20), percent(30),
                                              percent(40), percent(50), percent(60), percent(70),
                                              percent(80), percent(90), percent(100)};
  EXPECT_EQ(shown, expected);
  Pass(1900);
  EXPECT_EQ(ActiveName(), L"ReadBlockTags");
  Pass(200);
  EXPECT_EQ(ActiveName(), L"SelectTheSPMToBeConfigured");
  // The page itself reads nothing of the device: only the start's write-lock check did.
  for (const auto& access : device_.accesses) EXPECT_EQ(access.item, L"rb_write_lock");
}

TEST_F(SpmSetupTest, ChannelThreeWatchesThePvOfAiOneAndEverythingReachesTheDeviceInItsRequests) {
  // Monitoring found on: the set-up switches it off and on again.
  device_.Set(L"tb3_spm_active", com::Variant::UI1(255));
  ToBlockChoice(SelectTheSPMToBeConfigured::kSpm3Radio);
  EXPECT_EQ(Variable(L"dply"), L"3");
  EXPECT_EQ(Variable(L"userCommand"), L"tb3_spm3_user_command");
  EXPECT_EQ(Variable(L"blockTag"), L"tb3_spm3_block_tag");
  EXPECT_EQ(Variable(L"blockTypes"), L"tb3_spm3_block_type");
  EXPECT_EQ(Variable(L"blockIndex"), L"tb3_spm3_param_index");
  EXPECT_EQ(Variable(L"ai1_block_tag"), L"TT-101 AI1");
  // The 19 tags were read in one request, in table order.
  ASSERT_FALSE(device_.syncRequestIds.empty());
  std::vector<std::wstring> tagReads;
  for (const auto& access : device_.accesses)
    if (!access.write && access.item.ends_with(L"_block_tag")) tagReads.push_back(access.item);
  ASSERT_EQ(tagReads.size(), 19u);
  for (std::size_t row = 0; row < 19; ++row) EXPECT_EQ(tagReads[row], dtmvarn::blockchoice::kBlocks[row].tagItem);
  EXPECT_EQ(ButtonText(kTransducerButton), L"TT-101 STB");
  EXPECT_EQ(ButtonText(kAi1Button), L"TT-101 AI1");
  EXPECT_EQ(ButtonText(kAi3Button), L"TT-101 AI3");
  EXPECT_EQ(ButtonText(3058), L"TT-101 OSPL");
  Draw("10200_block_tags.png");

  const std::size_t start = device_.writeRequests.size();
  Choose(kAi1Button);
  ASSERT_EQ(ActiveName(), L"SelectBlockParameterAI1400");
  EXPECT_EQ(device_.Reads(L"tb3_spm3_block_type"), 2);  // the value found, kept for a way out; the read-back
  Draw("10200_ai_parameter.png");
  Choose(3063);  // PV
  ASSERT_EQ(ActiveName(), L"EnterMonitoringCycleForSPM");
  EXPECT_FALSE(ButtonEnabled(kNext));  // until the page's read has answered
  AnswerReads();
  EXPECT_TRUE(ButtonEnabled(kNext));
  Draw("10200_cycle.png");
  Enter(L"60");
  ASSERT_EQ(ActiveName(), L"AfteSPMLlearnsProcess");
  Draw("10200_bypass.png");
  AnswerReads();
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"SPMAlgAttemptToLearn");
  EXPECT_EQ(LabelText(kMessageLabel),
            L"Statistical process monitoring is on again with a monitoring cycle of 60 minutes. Press Next to let "
            L"the algorithm learn the process.");
  Draw("10200_learn.png");
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"EnterThresholdMeanSD");
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"EnterThresholdMeanForSPM3");
  Enter(L"1.5");
  ASSERT_EQ(ActiveName(), L"EnterLowDynamicsForSPM3");
  Enter(L"-10");
  ASSERT_EQ(ActiveName(), L"EnterThresholdHighVariationForSPM3");
  Draw("10200_high_variation.png");
  Enter(L"3");
  EXPECT_EQ(ActiveName(), L"ExitGuidedSetup");

  EXPECT_EQ(device_.Writes(), (std::vector<std::wstring>{
                                  L"tb3_spm_active=0", L"tb3_spm3_block_type=257", L"tb3_spm3_param_index=7",
                                  L"tb3_spm3_block_tag=TT-101 AI1", L"tb3_spm_bypass_verification=0",
                                  L"tb3_spm_monitoring_cycle=60", L"tb3_spm_active=255",
                                  L"tb3_spm3_user_command=2", L"tb3_spm3_mean_lim=1.5",
                                  L"tb3_spm3_low_dynamics_lim=-10", L"tb3_spm3_high_variation_lim=3"}));
  EXPECT_EQ(RequestsSince(start),
            (std::vector<std::wstring>{L"tb3_spm_active", L"tb3_spm3_block_type",
                                       L"tb3_spm3_param_index,tb3_spm3_block_tag",
                                       L"tb3_spm_bypass_verification,tb3_spm_monitoring_cycle", L"tb3_spm_active",
                                       L"tb3_spm3_user_command",
                                       L"tb3_spm3_mean_lim,tb3_spm3_low_dynamics_lim,tb3_spm3_high_variation_lim"}));
}

TEST_F(SpmSetupTest, TheLearningMessageShowsTheCycleTheDeviceReportsNotTheOneEntered) {
  ShowPage(L"EnterMonitoringCycleForSPM", 1);
  device_.notKept = {L"tb3_spm_monitoring_cycle"};
  Enter(L"90");
  ASSERT_EQ(ActiveName(), L"AfteSPMLlearnsProcess");
  AnswerReads();
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"SPMAlgAttemptToLearn");
  EXPECT_NE(LabelText(kMessageLabel).find(L"cycle of 15 minutes"), std::wstring::npos) << LabelText(kMessageLabel);
  EXPECT_EQ(device_.Text(L"tb3_spm_active"), L"255");
}

TEST_F(SpmSetupTest, ARunningAlgorithmIsAskedAboutFirst) {
  struct Case {
    int command;
    bool asked;
  };
  for (const Case c : {Case{3, false}, Case{4, false}, Case{2, true}, Case{1, true}, Case{0, true}, Case{-1, true}}) {
    SCOPED_TRACE(c.command);
    device_.Set(L"tb3_spm1_user_command", com::Variant::I4(c.command));
    ToBlockChoice(SelectTheSPMToBeConfigured::kSpm1Radio);
    Choose(kAi2Button);
    if (!c.asked) {
      EXPECT_EQ(ActiveName(), L"SelectBlockParameterAI1400");
      continue;
    }
    ASSERT_EQ(ActiveName(), L"TheAlgorithmCurrentlyActive");
    // The block type is written before the question.
    EXPECT_EQ(device_.Text(L"tb3_spm1_block_type"), L"257");
    Choose(TheAlgorithmCurrentlyActive::kOverwriteRadio);
    EXPECT_EQ(ActiveName(), L"SelectBlockParameterAI1400");
  }
  // Exit puts back what the block choice found and says so; the transducer asks the same question.
  device_.Set(L"tb3_spm1_user_command", com::Variant::UI1(2));
  device_.Set(L"tb3_spm_active", com::Variant::UI1(255));
  device_.Set(L"tb3_spm1_block_type", com::Variant::UI2(264));
  ToBlockChoice(SelectTheSPMToBeConfigured::kSpm1Radio);
  Choose(kTransducerButton);
  ASSERT_EQ(ActiveName(), L"TheAlgorithmCurrentlyActive");
  Draw("10200_algorithm_active.png");
  Choose(TheAlgorithmCurrentlyActive::kExitRadio);
  // The user's own Exit ends the method as chosen, on its last page, not on the abort page.
  EXPECT_EQ(AbortText(), L"(not aborted)");
  ASSERT_EQ(ActiveName(), L"MethodCancelPage");
  EXPECT_EQ(Active()->_Message.rfind(Text(L"ExitingWithoutChangingConfiguration_label"), 0), 0u) << Active()->_Message;
  EXPECT_EQ(device_.Text(L"tb3_spm_active"), L"255");
  EXPECT_EQ(device_.Text(L"tb3_spm1_block_type"), L"264");
  EXPECT_EQ(device_.Reads(L"_1400_profile"), 0);
  // A user command that cannot be read ends the method with its status.
  device_.readStatus[L"tb3_spm1_user_command"] = kRefused;
  ToBlockChoice(SelectTheSPMToBeConfigured::kSpm1Radio);
  Choose(kAi1Button);
  EXPECT_EQ(AbortText(), L"Device error 0x80000002");
}

TEST_F(SpmSetupTest, ABlockTypeTheDeviceDoesNotKeepIsWrittenElevenTimesThenTheMethodEnds) {
  device_.notKept = {L"tb3_spm2_block_type"};
  ToBlockChoice(SelectTheSPMToBeConfigured::kSpm2Radio);
  Choose(kAi1Button);
  EXPECT_EQ(WritesOf(L"tb3_spm2_block_type"), 11);
  // The value found, 11 read-backs, then the put-back's read: the device
  // still holds the value found, so nothing more is written.
  EXPECT_EQ(device_.Reads(L"tb3_spm2_block_type"), 13);
  EXPECT_EQ(AbortText(), Text(L"Abort_On_Builtin_Error_Label"));
  EXPECT_EQ(WritesOf(L"tb3_spm2_param_index"), 0);

  // A refused write ends at once, with the device's error text.
  device_.notKept.clear();
  device_.writeStatus[L"tb3_spm2_block_type"] = kRefused;
  ToBlockChoice(SelectTheSPMToBeConfigured::kSpm2Radio);
  device_.accesses.clear();
  Choose(kTransducerButton);
  EXPECT_EQ(WritesOf(L"tb3_spm2_block_type"), 1);
  EXPECT_EQ(AbortText(), L"Device error 0x80000002");
}

TEST_F(SpmSetupTest, ABlockTheMethodCannotGoOnWithEndsOnTheAbortPageWithCancelPossible) {
  struct Case {
    const char* name;
    bool readFails;
    USHORT profile;
  };
  for (const Case c : {Case{"profile 260", false, 260}, Case{"profile read fails", true, 257}}) {
    SCOPED_TRACE(c.name);
    device_.Set(L"_1500_profile", com::Variant::UI2(c.profile));
    device_.readStatus.clear();
    if (c.readFails) device_.readStatus[L"_1500_profile"] = kRefused;
    ToBlockChoice(SelectTheSPMToBeConfigured::kSpm4Radio);
    Choose(kAi2Button);
    EXPECT_EQ(AbortText(), Text(L"Abort_On_Builtin_Error_Label"));
    EXPECT_TRUE(ButtonEnabled(kCancel));
    // Monitoring, switched off by the block choice, is on again as found.
    EXPECT_EQ(device_.Text(L"tb3_spm_active"), L"1");
    EXPECT_EQ(WritesOf(L"tb3_spm4_block_type"), 0);
  }
  // SPM that cannot be switched off ends the method before anything else is written.
  device_.writeStatus[L"tb3_spm_active"] = kRefused;
  ToBlockChoice(SelectTheSPMToBeConfigured::kSpm4Radio);
  device_.accesses.clear();
  Choose(kAi1Button);
  EXPECT_EQ(AbortText(), Text(L"Abort_On_Builtin_Error_Label"));
  EXPECT_EQ(device_.Writes(), std::vector<std::wstring>{L"tb3_spm_active=0"});
}

TEST_F(SpmSetupTest, EachShownButtonWritesTheBlockWhoseTagItShows) {
  // AI 2 without tag (the device pads it with blanks): its button shows AI 3's tag and stands for AI 3.
  device_.Set(L"ai2_block_tag", com::Variant::Str(L"                                "));
  device_.Set(L"_1600_profile", com::Variant::UI2(294));
  ToBlockChoice(SelectTheSPMToBeConfigured::kSpm1Radio);
  EXPECT_EQ(ButtonText(kAi2Button), L"TT-101 AI3");
  EXPECT_EQ(ButtonText(kAi3Button), L"TT-101 AI4");
  EXPECT_EQ(ButtonText(3057), L"TT-101 OSPL");
  // Every function block after AI 2 moved up one button: the last one is left over and not offered.
  HWND leftOver = ::GetDlgItem(Active()->m_hWnd, 3058);
  ASSERT_NE(leftOver, nullptr);
  EXPECT_FALSE(::IsWindowVisible(leftOver));
  Draw("10200_block_tags_gap.png");
  Choose(kAi2Button);
  ASSERT_EQ(ActiveName(), L"SelectBlockParameterISEL2000");
  EXPECT_EQ(device_.Reads(L"ai3_block_tag"), 2);  // with the 19, then on its own
  EXPECT_EQ(device_.Reads(L"_1500_profile"), 0);
  EXPECT_EQ(device_.Text(L"tb3_spm1_block_type"), L"294");
  Choose(3068);  // IN_1
  EXPECT_EQ(device_.Text(L"tb3_spm1_param_index"), L"11");
  EXPECT_EQ(device_.Text(L"tb3_spm1_block_tag"), L"TT-101 AI3");
}

TEST_F(SpmSetupTest, WithEveryTagSetEachButtonShowsTheTagOfItsBlock) {
  for (std::size_t row = 11; row < dtmvarn::blockchoice::kBlocks.size(); ++row)
    device_.Set(dtmvarn::blockchoice::kBlocks[row].tagItem, com::Variant::Str(L"FB " + std::to_wstring(row)));
  ToBlockChoice(SelectTheSPMToBeConfigured::kSpm1Radio);
  for (const auto& block : dtmvarn::blockchoice::kBlocks) {
    SCOPED_TRACE(block.radio);
    EXPECT_EQ(ButtonText(block.radio), device_.Text(block.tagItem));
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(Active()->m_hWnd, block.radio)));
  }
  // No button of the range checked: AI 3's button, outside the range, is the one.
  Pick(kAi3Button);
  EXPECT_EQ(::SendMessageW(::GetDlgItem(Active()->m_hWnd, kTransducerButton), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  Press(kNext);
  EXPECT_EQ(device_.Reads(L"_1600_profile"), 1);
  EXPECT_EQ(Variable(L"local_block_tag"), L"TT-101 AI3");
}

TEST_F(SpmSetupTest, TheParameterPagesWriteTheIndexOfTheCheckedButtonWithTheTag) {
  struct Case {
    const wchar_t* page;
    int radio;  // 0: the first, checked on entry
    const wchar_t* index;
    const wchar_t* tag;
  };
  const Case cases[] = {
      {L"SelectBlockParameterTransducer", 3032, L"43", L"TT-101 STB"},
      {L"SelectBlockParameterTransducer", 0, L"14", L"TT-101 STB"},
      {L"SelectBlockParameterPID1800", 3078, L"27", L"LOCAL"},
      {L"SelectBlockParameterPID1800", 3077, L"40", L"LOCAL"},
      {L"SelectBlockParameterAI1400", 3065, L"19", L"LOCAL"},
      {L"SelectBlockParameterOSPL2300", 3076, L"20", L"LOCAL"},
      {L"SelectBlockParameterARITH2200", 3073, L"15", L"LOCAL"},
      {L"SelectBlockParameterCHAR2100", 0, L"7", L"LOCAL"},
      {L"SelectBlockParameterISEL2000", 3075, L"28", L"LOCAL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.page, c.page + std::wcslen(c.page)) + " " + std::to_string(c.radio));
    StartSpm();
    for (const auto& [name, value] :
         {std::pair{L"blockTag", L"tb3_spm2_block_tag"}, std::pair{L"blockIndex", L"tb3_spm2_param_index"},
          std::pair{L"tb1_block_tag", L"TT-101 STB"}, std::pair{L"local_block_tag", L"LOCAL"}})
      wizard_->SetWizardVariable(DtmLib::ItemValue(name, com::Variant::Str(value).raw()));
    wizard_->ActivatePage(c.page);
    platform::win::PumpPendingMessages();
    ASSERT_EQ(ActiveName(), c.page);
    device_.writeRequests.clear();
    if (c.radio != 0) Pick(c.radio);
    Press(kNext);
    EXPECT_EQ(ActiveName(), L"EnterMonitoringCycleForSPM");
    EXPECT_EQ(RequestsSince(0), std::vector<std::wstring>{L"tb3_spm2_param_index,tb3_spm2_block_tag"});
    EXPECT_EQ(device_.Text(L"tb3_spm2_param_index"), c.index);
    EXPECT_EQ(device_.Text(L"tb3_spm2_block_tag"), c.tag);
  }
}

TEST_F(SpmSetupTest, ARefusedIndexAndTagEndTheMethodOnEveryParameterPage) {
  for (const wchar_t* page : {L"SelectBlockParameterTransducer", L"SelectBlockParameterAI1400"}) {
    StartSpm();
    wizard_->SetWizardVariable(DtmLib::ItemValue(L"blockTag", com::Variant::Str(L"tb3_spm1_block_tag").raw()));
    wizard_->SetWizardVariable(DtmLib::ItemValue(L"blockIndex", com::Variant::Str(L"tb3_spm1_param_index").raw()));
    device_.writeStatus[L"tb3_spm1_block_tag"] = kRefused;
    wizard_->ActivatePage(page);
    platform::win::PumpPendingMessages();
    Press(kNext);
    EXPECT_EQ(AbortText(), L"Device error 0x80000002");
  }
}

// An entry page holds no range of its own: the one verdict on a number is the
// value check `write` makes of its item (here the DTM object's stand-in,
// which refuses the items it is told to). A value the check takes goes on,
// one it refuses keeps the page with a warning and nothing kept or written.
TEST_F(SpmSetupTest, AnEntryIsJudgedByTheValueCheckOfItsItemAlone) {
  struct Case {
    const wchar_t* page;
    int channel;
    const wchar_t* entry;
    bool refused;         // the value check refuses the page's item
    const wchar_t* next;  // the page that follows
    const wchar_t* kept;  // the wizard variable's value, "(empty)" when nothing was kept
  };
  const Case cases[] = {
      {L"EnterMonitoringCycleForSPM", 1, L"1", false, L"AfteSPMLlearnsProcess", L"1"},
      {L"EnterMonitoringCycleForSPM", 1, L"4", false, L"AfteSPMLlearnsProcess", L"4"},
      {L"EnterMonitoringCycleForSPM", 1, L"60", false, L"AfteSPMLlearnsProcess", L"60"},
      {L"EnterMonitoringCycleForSPM", 1, L"120", true, L"EnterMonitoringCycleForSPM", L"(empty)"},
      {L"EnterLowDynamicsForSPM1", 1, L"-100", false, L"EnterThresholdHighVariationForSPM1", L"-100"},
      {L"EnterLowDynamicsForSPM1", 1, L"0", false, L"EnterThresholdHighVariationForSPM1", L"0"},
      {L"EnterLowDynamicsForSPM1", 1, L"0.1", true, L"EnterLowDynamicsForSPM1", L"(empty)"},
      {L"EnterThresholdMeanForSPM2", 2, L"100", false, L"EnterLowDynamicsForSPM2", L"100"},
      {L"EnterThresholdMeanForSPM2", 2, L"100.1", true, L"EnterThresholdMeanForSPM2", L"(empty)"},
      {L"EnterThresholdHighVariationForSPM4", 4, L"-1", true, L"EnterThresholdHighVariationForSPM4", L"(empty)"},
  };
  const std::wstring why = L"outside the item's range";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.page, c.page + std::wcslen(c.page)) + " " +
                 std::string(c.entry, c.entry + std::wcslen(c.entry)));
    ShowPage(c.page, c.channel);
    const std::wstring item = Active()->_ProcessItem;
    dtm_->refusedItems.clear();
    if (c.refused) dtm_->refusedItems = {{item, why}};
    device_.boxes.clear();
    Enter(c.entry);
    EXPECT_EQ(ActiveName(), c.next);
    EXPECT_EQ(Variable(item), c.kept);
    // A refusal is told once, with the check's reason.
    EXPECT_EQ(device_.boxes.size(), c.refused ? 1u : 0u) << ::testing::PrintToString(device_.boxes);
    if (c.refused && !device_.boxes.empty()) {
      EXPECT_NE(device_.boxes[0].find(why), std::wstring::npos) << platform::Narrow(device_.boxes[0]);
    }
    // Only the page's own step decides: the entry itself is never written.
    EXPECT_TRUE(device_.Writes().empty()) << ::testing::PrintToString(device_.Writes());
  }
  dtm_->refusedItems.clear();
}

TEST_F(SpmSetupTest, AnEntryThatIsNoNumberBringsTheWarningAndThePageStays) {
  ShowPage(L"EnterMonitoringCycleForSPM", 1);
  Enter(L"abc");
  EXPECT_EQ(ActiveName(), L"EnterMonitoringCycleForSPM");
  ASSERT_EQ(device_.boxes.size(), 1u);
  EXPECT_EQ(device_.boxes[0].rfind(L"Please enter valid data for", 0), 0u) << device_.boxes[0];
  EXPECT_TRUE(device_.Writes().empty());
  EXPECT_EQ(Variable(L"tb3_spm_monitoring_cycle"), L"(empty)");
}

TEST_F(SpmSetupTest, TheThresholdsOfTheChannelAreWrittenTogetherAndARefusalEndsTheMethod) {
  ShowPage(L"EnterThresholdHighVariationForSPM2", 2);
  wizard_->SetWizardVariable(DtmLib::ItemValue(L"tb3_spm2_mean_lim", com::Variant::R4(1.5f).raw()));
  wizard_->SetWizardVariable(DtmLib::ItemValue(L"tb3_spm2_low_dynamics_lim", com::Variant::R4(-10.0f).raw()));
  Enter(L"3");
  EXPECT_EQ(ActiveName(), L"ExitGuidedSetup");
  EXPECT_EQ(device_.Writes(), (std::vector<std::wstring>{L"tb3_spm2_mean_lim=1.5", L"tb3_spm2_low_dynamics_lim=-10",
                                                         L"tb3_spm2_high_variation_lim=3"}));
  EXPECT_EQ(device_.writeRequests.size(), 1u);

  // Never-entered thresholds are written as 0; a refusal is not the end of the set-up.
  ShowPage(L"EnterThresholdHighVariationForSPM4", 4);
  device_.writeStatus[L"tb3_spm4_high_variation_lim"] = kRefused;
  Enter(L"7");
  EXPECT_EQ(AbortText(), L"Device error 0x80000002");
  EXPECT_EQ(device_.Writes(), (std::vector<std::wstring>{L"tb3_spm4_mean_lim=0", L"tb3_spm4_low_dynamics_lim=0",
                                                         L"tb3_spm4_high_variation_lim=7"}));
}

// The thresholds the device did not all take: the method's last page names
// those it holds (a value taken with a remark is taken), those it refused
// (which keep the values found) and those whose write no answer confirmed
// (which may have changed), each by the one rule of what was written.
TEST_F(SpmSetupTest, TheLastPageNamesTheThresholdsTakenRefusedAndUnconfirmed) {
  using DtmLib::Status::kDeviceErrorFirst;
  using DtmLib::Status::kTimeout;
  auto threshold = [this](const wchar_t* item, double value) {
    return platform::text::CheckedFormat(L"%s %.2f %%", {Text(std::wstring(item) + L"_label"), value});
  };
  auto format = [this](const wchar_t* key, std::initializer_list<platform::text::FormatArg> args) {
    return platform::text::CheckedFormat(Text(key), args);
  };
  const std::wstring mean = threshold(L"tb3_spm2_mean_lim", 1.5);
  const std::wstring low = threshold(L"tb3_spm2_low_dynamics_lim", -10.0);
  const std::wstring high = threshold(L"tb3_spm2_high_variation_lim", 3.0);
  struct Case {
    const char* name;
    DtmLib::StatusCode mean, low, high;
    std::wstring note;
  };
  const Case cases[] = {
      {"one of each", 0, kDeviceErrorFirst, kTimeout,
       format(L"SPM_Learning_Thresholds_Partly_Taken_label", {mean, low}) + L" " +
           format(L"SPM_Learning_Thresholds_Also_Unconfirmed_label", {high})},
      {"none answered", kTimeout, kTimeout, kTimeout,
       format(L"SPM_Learning_Thresholds_Unconfirmed_label", {mean + L", " + low + L", " + high})},
      {"taken and unanswered", 0, kTimeout, kTimeout,
       format(L"SPM_Learning_Thresholds_Taken_label", {mean}) + L" " +
           format(L"SPM_Learning_Thresholds_Also_Unconfirmed_label", {low + L", " + high})},
      {"taken with a remark and refused", DtmLib::Status::Make(0x04000001u), 0, kDeviceErrorFirst,
       format(L"SPM_Learning_Thresholds_Partly_Taken_label", {mean + L", " + low, high})},
      {"all refused", kDeviceErrorFirst, kDeviceErrorFirst, kDeviceErrorFirst,
       format(L"SPM_Learning_Thresholds_Refused_label", {mean + L", " + low + L", " + high})},
      // Put back or never sent because another threshold was refused: kept,
      // but refused by no one, and named apart from the one refused.
      {"one refused, two put back", DtmLib::Status::kPutBack, DtmLib::Status::kPutBack, kDeviceErrorFirst,
       format(L"SPM_Learning_Thresholds_Refused_label", {high}) + L" " +
           format(L"SPM_Learning_Thresholds_Put_Back_label",
                  {Text(L"tb3_spm2_mean_lim_label") + L", " + Text(L"tb3_spm2_low_dynamics_lim_label")})},
      {"one refused, one put back, one not sent", DtmLib::Status::kPutBack, kDeviceErrorFirst,
       DtmLib::Status::kGroupNotSent,
       format(L"SPM_Learning_Thresholds_Refused_label", {low}) + L" " +
           format(L"SPM_Learning_Thresholds_Put_Back_label",
                  {Text(L"tb3_spm2_mean_lim_label") + L", " + Text(L"tb3_spm2_high_variation_lim_label")})},
      {"refused with one put back", DtmLib::Status::kPutBack, kDeviceErrorFirst, kDeviceErrorFirst,
       format(L"SPM_Learning_Thresholds_Refused_label", {low + L", " + high}) + L" " +
           format(L"SPM_Learning_Thresholds_Put_Back_One_label", {Text(L"tb3_spm2_mean_lim_label")})},
      {"put back for no threshold's refusal", DtmLib::Status::kPutBack, DtmLib::Status::kGroupNotSent,
       DtmLib::Status::kGroupNotSent,
       format(L"SPM_Learning_Thresholds_Not_Kept_label", {mean + L", " + low + L", " + high})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device_.writeStatus.clear();
    ShowPage(L"EnterThresholdHighVariationForSPM2", 2);
    wizard_->SetWizardVariable(DtmLib::ItemValue(L"tb3_spm2_mean_lim", com::Variant::R4(1.5f).raw()));
    wizard_->SetWizardVariable(DtmLib::ItemValue(L"tb3_spm2_low_dynamics_lim", com::Variant::R4(-10.0f).raw()));
    device_.writeStatus[L"tb3_spm2_mean_lim"] = c.mean;
    device_.writeStatus[L"tb3_spm2_low_dynamics_lim"] = c.low;
    device_.writeStatus[L"tb3_spm2_high_variation_lim"] = c.high;
    Enter(L"3");
    EXPECT_EQ(ActiveName(), L"AbortOnError");
    std::wstring note = L"(none)";
    for (const auto& noted : wizard_->EndingNotes())
      if (noted.topic == dtmvarn::spm::kKeptTopic) note = noted.text;
    EXPECT_EQ(note, c.note);
    if (&c == &cases[0]) {
      // The method's last page tells the user.
      for (int page = 0; page < 6 && ActiveName() != L"MethodCancelPage"; ++page) Press(kNext);
      ASSERT_EQ(ActiveName(), L"MethodCancelPage");
      EXPECT_NE(LabelText(kMessageLabel).find(c.note), std::wstring::npos) << LabelText(kMessageLabel);
      Draw("10200_thresholds_unconfirmed.png");
    }
  }
  device_.writeStatus.clear();
}

TEST_F(SpmSetupTest, RefusedSwitchOnAndLearnCommandEndTheMethod) {
  struct Case {
    const wchar_t* refused;
  };
  for (const Case c : {Case{L"tb3_spm_monitoring_cycle"}, Case{L"tb3_spm_active"}}) {
    SCOPED_TRACE(std::string(c.refused, c.refused + std::wcslen(c.refused)));
    device_.writeStatus.clear();
    ShowPage(L"EnterMonitoringCycleForSPM", 1);
    Enter(L"30");
    ASSERT_EQ(ActiveName(), L"AfteSPMLlearnsProcess");
    device_.writeStatus[c.refused] = kRefused;
    AnswerReads();
    Press(kNext);
    EXPECT_EQ(AbortText(), L"Device error 0x80000002");
  }
  device_.writeStatus.clear();
  // The cycle cannot be read back.
  ShowPage(L"EnterMonitoringCycleForSPM", 1);
  Enter(L"30");
  device_.readStatus[L"tb3_spm_monitoring_cycle"] = kRefused;
  AnswerReads();
  Press(kNext);
  EXPECT_EQ(AbortText(), L"Device error 0x80000002");
  device_.readStatus.clear();
  // The learn command.
  ShowPage(L"SPMAlgAttemptToLearn", 3);
  device_.writeStatus[L"tb3_spm3_user_command"] = kRefused;
  Press(kNext);
  EXPECT_EQ(AbortText(), L"Device error 0x80000002");
  device_.writeStatus.clear();
  ShowPage(L"SPMAlgAttemptToLearn", 3);
  Press(kNext);
  EXPECT_EQ(device_.Writes(), std::vector<std::wstring>{L"tb3_spm3_user_command=2"});
  ASSERT_EQ(ActiveName(), L"EnterThresholdMeanSD");
  Press(kNext);
  EXPECT_EQ(ActiveName(), L"EnterThresholdMeanForSPM3");
}

TEST_F(SpmSetupTest, AWriteLockedDeviceGetsOnlyTheMessage) {
  device_.Set(L"rb_write_lock", com::Variant::UI1(2));
  StartSpm();
  EXPECT_EQ(ActiveName(), L"DtmMethodMessage");
  EXPECT_EQ(LabelText(kMessageLabel), Text(L"SPM_Write_Lock_label"));
  Pass(25000);
  EXPECT_EQ(ActiveName(), L"DtmMethodMessage");
  EXPECT_TRUE(device_.Writes().empty());
}

TEST_F(SpmSetupTest, AFailingTagReadEndsTheMethodWithItsStatusAndKeepsNoTag) {
  device_.readStatus[L"pid2_block_tag"] = kRefused;
  StartSpm();
  WaitForTags();
  Choose(SelectTheSPMToBeConfigured::kSpm1Radio);
  EXPECT_EQ(AbortText(), L"Device error 0x80000002");
  EXPECT_EQ(Variable(L"ai1_block_tag"), L"(empty)");
  EXPECT_TRUE(device_.Writes().empty());
}

}  // namespace
}  // namespace spm_display_test
