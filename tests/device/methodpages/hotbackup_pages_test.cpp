// The hot backup method (use case "Configure_Hot_Backup",
// ConfigureHotBackupWizard) against the device model: the start's checks, the
// transducer block's way out of service and its poll limit, the enable and
// disable questions, the default sensor, the search for the AI block on the
// hot-backup channel, the AI block's mode waits on the clock, its units, the
// ends of the method and the abort path that returns a held AI block to Auto.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/StatusCode.h"
#include "interfaces/MethodOutcome.h"
#include "device/methods/hotbackup/ConfigureHotBackupWizard.h"
#include "device/methods/hotbackup/HotBackupDisabled.h"
#include "device/methods/hotbackup/SelectNewUnitsHotBackupPage.h"
#include "device/methods/hotbackup/SelectSensorHotbackup.h"
#include "device/methods/hotbackup/SetunitHotbackupChannel.h"
#include "platform/log.h"
#include "platform/win/clock.h"
#include "tests/device/methodpages/VarnMethodFixture.h"
#include "tests/support/DtmLogCapture.h"

namespace varn_method_test {
namespace hotbackup_test {

using std::chrono::milliseconds;

constexpr int kNext = DtmLib::DtmMethodPage::kOkButtonId;
constexpr int kCancel = DtmLib::DtmMethodPage::kCancelButtonId;
constexpr int kLabel = 2028;
constexpr int kYes = 3000;
constexpr int kNo = 3001;
constexpr int kSensor2 = dtmvarn::SelectSensorHotbackup::kSensor2Radio;
constexpr int kUnitsBox = dtmvarn::SelectNewUnitsHotBackupPage::kUnitsBox;

class HotBackupTest : public VarnMethodTest {
 protected:
  void SetUp() override {
    VarnMethodTest::SetUp();
    FillDevice();
  }
  // The next case of a table: the method closed, the device model as at the start.
  void Fresh() {
    Close();
    device_.Forget();
    FillDevice();
  }
  void FillDevice() {
    device_.SetUnlockedSensors(128, 128);
    device_.Set(L"isel_select_type", com::Variant::UI1(1));
    device_.Set(L"tb1_feature_enable", com::Variant::UI1(0));
    device_.Set(L"tb1_default_sensor", com::Variant::UI1(1));
    BlockIn(L"tb1", 8);
    // AI block 2 reads the hot-backup channel.
    const int channels[] = {1, 13, 3, 4};
    for (int block = 1; block <= 4; ++block) {
      const std::wstring ai = L"ai" + std::to_wstring(block);
      device_.Set(ai + L"_channel_enum_AI", com::Variant::UI2(static_cast<USHORT>(channels[block - 1])));
      device_.Set(ai + L"_block_tag", com::Variant::Str(L"  TT-7 AI" + std::to_wstring(block) + L"  "));
      device_.Set(ai + L"_xd_scale_units_index", com::Variant::UI2(1001));
      BlockIn(ai, 8);
    }
  }
  void BlockIn(const std::wstring& block, BYTE mode) { device_.SetMode(block, mode); }
  void Start() { Open(L"Configure_Hot_Backup", RUNTIME_CLASS(dtmvarn::ConfigureHotBackupWizard)); }
  void Choose(int radio) {
    Pick(radio);
    Press(kNext);
  }
  // From the start to the search's warning page, hot backup switched on and sensor 2 picked.
  void RunToAIWarning() {
    Start();
    ASSERT_EQ(ActiveName(), L"ChangeToOutofServiceModeHotBackup");
    Press(kNext);
    ASSERT_EQ(ActiveName(), L"HotBackupDisabledAck");
    Choose(kYes);
    ASSERT_EQ(ActiveName(), L"SelectSensorHotbackup");
    Choose(kSensor2);
    ASSERT_EQ(ActiveName(), L"SetunitHotbackupChannel");
    Choose(kYes);
    ASSERT_EQ(ActiveName(), L"SearchingForConfiguredAIBlockHotBackup");
    Pass(2100);
  }
  std::wstring Variable(const std::wstring& name) {
    com::Variant value = wizard_->GetWizardVariable(name).GetValue();
    if (value.vt() == VT_EMPTY) return L"(empty)";
    if (FAILED(value.ChangeType(VT_BSTR))) return L"?";
    return com::BstrToWString(value.raw().bstrVal);
  }
  std::wstring TagText(const std::wstring& key) {
    std::wstring text = Text(key);
    text.replace(text.find(L"%s"), 2, L"TT-7 AI2");
    return text;
  }
  // Real time (drawing, pumping) barely moves the clock.
  platform::ScopedClockRate slow_{0.001};
};

TEST_F(HotBackupTest, SwitchingOnWithSensorTwoChangesTheUnitsOfTheBlockOnTheChannelAndReturnsBothToAuto) {
  Start();
  ASSERT_EQ(ActiveName(), L"ChangeToOutofServiceModeHotBackup");
  EXPECT_EQ(AbortList(), std::vector<std::wstring>{L"AbortSendConfigSnsr"});
  EXPECT_EQ(LabelText(kLabel), Text(L"Change_To_Out_of_Service_Mode_label"));
  // The start reads and writes nothing else.
  EXPECT_EQ(device_.Log(), (std::vector<std::wstring>{L"read rb_write_lock", L"read tb1_sensor_type_1",
                                                      L"read tb1_sensor_type_2", L"read isel_select_type",
                                                      L"read tb1_mode_blk_target"}));
  EXPECT_EQ(Variable(L"original_mode"), L"8");
  Draw("10000_out_of_service.png");
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"HotBackupDisabledAck");
  EXPECT_EQ(LabelText(dtmvarn::HotBackupDisabled::kMessageLabel), Text(L"HotBackup_Is_Disabled_label"));
  Draw("10000_disabled.png");
  Choose(kYes);
  ASSERT_EQ(ActiveName(), L"SelectSensorHotbackup");
  Draw("10000_default_sensor.png");
  Choose(kSensor2);
  ASSERT_EQ(ActiveName(), L"SetunitHotbackupChannel");
  Draw("10000_units_question.png");
  Choose(kYes);
  ASSERT_EQ(ActiveName(), L"SearchingForConfiguredAIBlockHotBackup");
  EXPECT_FALSE(ButtonEnabled(kNext));
  const std::size_t searchStart = device_.accesses.size();
  Pass(2100);
  ASSERT_EQ(ActiveName(), L"PutAIBlockOOSHotBackup");
  // The search stops at AI block 2: blocks 3 and 4 are not read.
  const std::vector<std::wstring> log = device_.Log();
  EXPECT_EQ(std::vector<std::wstring>(log.begin() + static_cast<std::ptrdiff_t>(searchStart), log.end()),
            (std::vector<std::wstring>{L"read ai1_channel_enum_AI", L"read ai2_channel_enum_AI",
                                       L"read ai2_block_tag"}));
  EXPECT_EQ(Variable(L"target_block"), L"1");
  EXPECT_EQ(LabelText(kLabel), TagText(L"Warning_Analog_Input_block_for_Hotbackup_label"));
  Draw("10000_ai_warning.png");
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"AIBlockModeChangeWaitHotBackup");
  EXPECT_EQ(LabelText(kLabel), TagText(L"Waiting_for_mode_change_on_AI_block_label"));
  EXPECT_FALSE(ButtonEnabled(kNext));
  Pass(5100);
  EXPECT_TRUE(ButtonEnabled(kNext));
  EXPECT_EQ(LabelText(kLabel), TagText(L"AI_block_is_in_Out_of_Service_Label"));
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"SelectNewUnitsForHotBackupTwo");
  Draw("10000_units.png");
  Type(kUnitsBox, L"1002");
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"ReturnBlockToAutoHotBackup");
  EXPECT_EQ(LabelText(kLabel), TagText(L"Warning_Analog_Input_block_will_be_placed_back_into_Auto_Mode_Label"));
  EXPECT_EQ(Variable(L"ai2_xd_scale_units_index"), L"1002");
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"AIBlockModeChangeAutoWaitHotBackup");
  Pass(5100);
  EXPECT_EQ(LabelText(kLabel), TagText(L"The_AI_Units_have_been_changed_and_Block_has_returned_to_Auto_mode_label"));
  // Until the transducer block's return has written Auto, a Cancel still asks for its mode.
  EXPECT_EQ(AbortList(), std::vector<std::wstring>{L"AbortSendConfigSnsr"});
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"ReturningDeviceToAutoModeHotBackup");
  EXPECT_FALSE(ButtonEnabled(kNext));
  Pass(2100);
  EXPECT_EQ(ActiveName(), L"MethodCompletePage");

  EXPECT_EQ(device_.Writes(),
            (std::vector<std::wstring>{L"tb1_mode_blk_target=128", L"tb1_feature_enable=1", L"tb1_default_sensor=2",
                                       L"ai2_mode_blk_target=128", L"ai2_xd_scale_units_index=1002",
                                       L"ai2_mode_blk_target=8", L"tb1_mode_blk_target=8"}));
}

TEST_F(HotBackupTest, TheStartsChecksEndTheMethodBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    const wchar_t* item;
    BYTE value;
    const wchar_t* page;
    const wchar_t* key;  // the abort page's text
  };
  const Case cases[] = {
      {"sensor 1 not used", L"tb1_sensor_type_1", 0, L"AbortOnError", L"BothSensorsNotConfigured_label"},
      {"sensor 2 not used", L"tb1_sensor_type_2", 0, L"AbortOnError", L"BothSensorsNotConfigured_label"},
      {"selector on hot backup", L"isel_select_type", 6, L"AbortOnError", L"HotBackupEnableISELBlock_label"},
      {"write locked", L"rb_write_lock", 2, L"DtmMethodMessage", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    if (c.value == 0) {
      device_.Set(c.item, com::Variant::UI2(0xFFFE));
    } else {
      device_.Set(c.item, com::Variant::UI1(c.value));
    }
    Start();
    EXPECT_EQ(ActiveName(), c.page);
    if (c.key != nullptr) {
      // What to configure first, as it stands: nothing failed, so the page does not say the method stopped.
      EXPECT_EQ(LabelText(kLabel), Text(c.key));
    }
    // The device is as found and no step failed: the command that ran the method does not fail.
    const MethodOutcome outcome = wizard_->Outcome();
    EXPECT_FALSE(outcome.Stopped());
    EXPECT_FALSE(outcome.FailsCommand()) << platform::Narrow(MethodOutcomeText(outcome));
    EXPECT_TRUE(device_.Writes().empty());
    EXPECT_EQ(device_.Reads(L"tb1_mode_blk_target"), 0);
  }
}

TEST_F(HotBackupTest, AFailedReadOfTheTargetModeAtTheStartIsLoggedAndEndsOnTheAbortPage) {
  DtmLogCapture log;
  device_.readStatus[L"tb1_mode_blk_target"] = DtmLib::Status::kGeneralFailure;
  Start();
  EXPECT_EQ(ActiveName(), L"AbortOnError");
  EXPECT_EQ(LabelText(kLabel), Text(L"Abort_On_Builtin_Error_Label"));
  EXPECT_FALSE(log.At("ERROR", "ConfigureHotBackupWizard::OnInitDialog ReadItem Failed").empty());
  EXPECT_TRUE(device_.Writes().empty());
}

// The same radio button writes opposite values on the two questions.
TEST_F(HotBackupTest, YesAndNoSwitchTheFeatureAsEachQuestionAsks) {
  struct Case {
    BYTE feature;  // on the device at the start
    int radio;
    const wchar_t* question;
    const wchar_t* written;
    const wchar_t* page;
  };
  const Case cases[] = {
      {1, kYes, L"HotBackupEnabledAck", L"tb1_feature_enable=0", L"AbortOnError"},
      {1, kNo, L"HotBackupEnabledAck", L"tb1_feature_enable=1", L"SelectSensorHotbackup"},
      {0, kYes, L"HotBackupDisabledAck", L"tb1_feature_enable=1", L"SelectSensorHotbackup"},
      {0, kNo, L"HotBackupDisabledAck", L"tb1_feature_enable=0", L"AbortOnError"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.question) + " " + std::to_string(c.radio));
    Fresh();
    // Already out of service: the question comes at once.
    BlockIn(L"tb1", 128);
    device_.Set(L"tb1_feature_enable", com::Variant::UI1(c.feature));
    Start();
    ASSERT_EQ(ActiveName(), c.question);
    Choose(c.radio);
    EXPECT_EQ(ActiveName(), c.page);
    EXPECT_EQ(device_.Writes(), std::vector<std::wstring>{c.written});
    if (std::wstring(c.page) == L"AbortOnError") {
      EXPECT_EQ(LabelText(kLabel), Text(L"HotBackupHasBeenDisabled_label"));
      // The abort page leads to the choice of the transducer block's mode.
      Press(kNext);
      EXPECT_EQ(ActiveName(), L"AbortSendConfigSnsr");
    }
  }
}

TEST_F(HotBackupTest, NoToTheUnitsEndsWithAutoOnlyWhenTheBlockWasInAutoAtTheStart) {
  struct Case {
    BYTE mode;
    const wchar_t* page;
    std::vector<std::wstring> writes;
  };
  const Case cases[] = {
      {8, L"ReturningDeviceToAutoModeHotBackup",
       {L"tb1_mode_blk_target=128", L"tb1_feature_enable=1", L"tb1_default_sensor=1"}},
      {128, L"MethodCompletePage", {L"tb1_feature_enable=1", L"tb1_default_sensor=1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    Fresh();
    BlockIn(L"tb1", c.mode);
    Start();
    if (ActiveName() == L"ChangeToOutofServiceModeHotBackup") Press(kNext);
    ASSERT_EQ(ActiveName(), L"HotBackupDisabledAck");
    Choose(kYes);
    Choose(dtmvarn::SelectSensorHotbackup::kSensor1Radio);
    ASSERT_EQ(ActiveName(), L"SetunitHotbackupChannel");
    Choose(kNo);
    EXPECT_EQ(ActiveName(), c.page);
    Pass(2100);
    EXPECT_EQ(ActiveName(), L"MethodCompletePage");
    std::vector<std::wstring> writes = c.writes;
    if (c.mode == 8) writes.push_back(L"tb1_mode_blk_target=8");
    EXPECT_EQ(device_.Writes(), writes);
    EXPECT_TRUE(AbortList().empty());
  }
}

TEST_F(HotBackupTest, TheSearchTakesTheLowestBlockOnTheChannelOrNoneAndTouchesNoOtherBlock) {
  struct Case {
    const char* name;
    int channels[4];
    const wchar_t* page;
    const wchar_t* targetBlock;
    std::vector<std::wstring> reads;
  };
  const Case cases[] = {
      {"AI 1 and AI 3 on the channel",
       {13, 2, 13, 4},
       L"PutAIBlockOOSHotBackup",
       L"0",
       {L"read ai1_channel_enum_AI", L"read ai1_block_tag"}},
      {"no block on the channel",
       {1, 2, 3, 4},
       L"AIBlockConfiguredHotBackupNotFound",
       L"99",
       {L"read ai1_channel_enum_AI", L"read ai2_channel_enum_AI", L"read ai3_channel_enum_AI",
        L"read ai4_channel_enum_AI"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    for (int block = 1; block <= 4; ++block)
      device_.Set(L"ai" + std::to_wstring(block) + L"_channel_enum_AI",
                  com::Variant::UI2(static_cast<USHORT>(c.channels[block - 1])));
    const std::size_t before = device_.accesses.size();
    RunToAIWarning();
    EXPECT_EQ(ActiveName(), c.page);
    EXPECT_EQ(Variable(L"target_block"), c.targetBlock);
    std::vector<std::wstring> searchReads;
    for (std::size_t i = before; i < device_.accesses.size(); ++i)
      if (!device_.accesses[i].write && device_.accesses[i].item.rfind(L"ai", 0) == 0)
        searchReads.push_back(L"read " + device_.accesses[i].item);
    EXPECT_EQ(searchReads, c.reads);
    if (std::wstring(c.page) == L"AIBlockConfiguredHotBackupNotFound") {
      EXPECT_EQ(LabelText(kLabel), Text(L"AI_block_for_Hot_Backup_not_found_label"));
      Press(kNext);
      EXPECT_EQ(ActiveName(), L"ReturningDeviceToAutoModeHotBackup");
      for (const std::wstring& write : device_.Writes()) {
        EXPECT_NE(write.rfind(L"ai", 0), 0u) << platform::Narrow(write);
      }
    }
  }
}

TEST_F(HotBackupTest, AFailedChannelReadEndsOnTheAbortPageWithoutATargetBlock) {
  device_.readStatus[L"ai2_channel_enum_AI"] = DtmLib::Status::kGeneralFailure;
  RunToAIWarning();
  EXPECT_EQ(ActiveName(), L"AbortOnError");
  EXPECT_EQ(LabelText(kLabel), Text(L"Abort_On_Builtin_Error_Label"));
  EXPECT_EQ(Variable(L"target_block"), L"(empty)");
}

// The first tick 5 s after the wait page shows, then one every 2 s; the
// twelfth (27 s) still counts.
TEST_F(HotBackupTest, TheOutOfServiceWaitTakesTheTwelfthTickAndGivesUpWithoutAUnitsPageAfterIt) {
  struct Case {
    bool reachesOnTwelfth;
    const wchar_t* key;
    const wchar_t* next;
  };
  const Case cases[] = {
      {true, L"AI_block_is_in_Out_of_Service_Label", L"SelectNewUnitsForHotBackupTwo"},
      {false, L"AI_block_was_not_able_to_be_placed_to_Out_of_Service_label", L"ReturnBlockToAutoHotBackup"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reachesOnTwelfth);
    Fresh();
    // The read on Next and eleven ticks still see Auto.
    if (c.reachesOnTwelfth) {
      device_.followAfterReads[L"ai2"] = 12;
    } else {
      device_.stuckBlocks.insert(L"ai2");
    }
    RunToAIWarning();
    ASSERT_EQ(ActiveName(), L"PutAIBlockOOSHotBackup");
    Press(kNext);
    ASSERT_EQ(ActiveName(), L"AIBlockModeChangeWaitHotBackup");
    const std::int64_t shown = static_cast<std::int64_t>(platform::Clock::NowMs());
    const std::size_t first = device_.accesses.size();
    Pass(26900);
    EXPECT_FALSE(ButtonEnabled(kNext));
    EXPECT_EQ(LabelText(kLabel), TagText(L"Waiting_for_mode_change_on_AI_block_label"));
    Pass(300);
    EXPECT_TRUE(ButtonEnabled(kNext));
    EXPECT_EQ(LabelText(kLabel), TagText(c.key));
    std::vector<std::int64_t> ticks;
    for (std::size_t i = first; i < device_.accesses.size(); ++i) {
      const DeviceAccess& access = device_.accesses[i];
      if (!access.write && access.item == L"ai2_mode_blk_actual")
        ticks.push_back((access.atMs - shown + 250) / 500 * 500);
    }
    std::vector<std::int64_t> expected = {5000};
    while (expected.size() < 12) expected.push_back(expected.back() + 2000);
    EXPECT_EQ(ticks, expected);
    Pass(5000);  // no tick after the last
    EXPECT_EQ(device_.Reads(L"ai2_mode_blk_actual"), 13);
    Press(kNext);
    EXPECT_EQ(ActiveName(), c.next);
  }
}

TEST_F(HotBackupTest, ABlockThatStaysInAutoGetsTheRereadOnNextAndSixtyTimedReadsThenTheMethodStops) {
  device_.stuckBlocks.insert(L"tb1");
  Start();
  ASSERT_EQ(ActiveName(), L"ChangeToOutofServiceModeHotBackup");
  Press(kNext);
  Pass(11900, 200);
  EXPECT_EQ(ActiveName(), L"ChangeToOutofServiceModeHotBackup");
  Pass(1000, 200);
  EXPECT_EQ(ActiveName(), L"AbortOnError");
  EXPECT_EQ(LabelText(kLabel), Text(L"Device_is_not_in_Out_of_Service_mode_label"));
  EXPECT_EQ(device_.Reads(L"tb1_mode_blk_actual"), 61);
  EXPECT_EQ(device_.Writes(), std::vector<std::wstring>{L"tb1_mode_blk_target=128"});
}

// Once the AI block was written out of service, the abort path returns it to
// the mode it was found in (Auto), and hot backup, the default sensor and the
// units as found, before the transducer block's mode is asked for: also units
// whose write no answer confirmed, which the device may hold (here it does).
TEST_F(HotBackupTest, LeavingWhileTheAIBlockIsOutOfServiceReturnsItToAutoFirst) {
  struct Case {
    const char* name;
    DtmLib::StatusCode unitsWrite;  // 0: Cancel on the units page
    bool taken;                     // the device takes the units all the same
  };
  const Case cases[] = {{"units refused", DtmLib::Status::kDeviceErrorFirst, false},
                        {"units write unanswered", DtmLib::Status::kTimeout, true},
                        {"cancelled", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    const std::wstring featureFound = device_.Text(L"tb1_feature_enable");
    const std::wstring sensorFound = device_.Text(L"tb1_default_sensor");
    const std::wstring unitsFound = device_.Text(L"ai2_xd_scale_units_index");
    const bool refuseUnits = c.unitsWrite != 0;
    (c.taken ? device_.takenUnanswered : device_.writeStatus)[L"ai2_xd_scale_units_index"] = c.unitsWrite;
    RunToAIWarning();
    Press(kNext);
    Pass(5100);
    Press(kNext);
    ASSERT_EQ(ActiveName(), L"SelectNewUnitsForHotBackupTwo");
    Type(kUnitsBox, L"1002");
    if (refuseUnits) {
      Press(kNext);
      ASSERT_EQ(ActiveName(), L"AbortOnError");
      EXPECT_EQ(LabelText(kLabel), Text(L"Abort_On_Builtin_Error_Label"));
      Press(kNext);
    } else {
      Press(kCancel);
    }
    EXPECT_EQ(ActiveName(), L"HotBackupPutBack");
    // It names the AI block it returned, with its units as found.
    EXPECT_EQ(LabelText(kLabel), TagText(L"Hot_Backup_Put_Back_AI_label"));
    std::vector<std::wstring> writes = device_.Writes();
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(writes.back(), L"ai2_mode_blk_target=8");
    EXPECT_EQ(device_.Text(L"ai2_mode_blk_target"), L"8");
    EXPECT_EQ(device_.Text(L"tb1_feature_enable"), featureFound);
    EXPECT_EQ(device_.Text(L"tb1_default_sensor"), sensorFound);
    EXPECT_EQ(device_.Text(L"ai2_xd_scale_units_index"), unitsFound);
    // The transducer block is the abort method's: nothing written to it yet.
    EXPECT_EQ(std::count(writes.begin(), writes.end(), L"tb1_mode_blk_target=8"), 0);
    Press(kNext);
    EXPECT_EQ(ActiveName(), L"AbortSendConfigSnsr");
  }
}

TEST_F(HotBackupTest, ARefusedDefaultSensorIsLoggedUnderThePageAndEndsOnTheAbortPage) {
  DtmLogCapture log;
  device_.writeStatus[L"tb1_default_sensor"] = DtmLib::Status::kGeneralFailure;
  Start();
  Press(kNext);
  Choose(kYes);
  ASSERT_EQ(ActiveName(), L"SelectSensorHotbackup");
  Choose(kSensor2);
  EXPECT_EQ(ActiveName(), L"AbortOnError");
  EXPECT_EQ(LabelText(kLabel), Text(L"Abort_On_Builtin_Error_Label"));
  EXPECT_FALSE(log.At("ERROR", "SelectSensorHotbackup::HandleOKBtnClick WriteItem Failed").empty());
}

}  // namespace hotbackup_test
}  // namespace varn_method_test
