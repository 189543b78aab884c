// The RTD 2-wire offset method (use case 4030 of the data folder's
// configuration, SetRTD2WireOffsetWizard) against a device model: what it
// reads and writes in which order from start to Exit, the block's mode at the
// start, the entries it takes and refuses, a device that does not keep an
// offset, the write lock, a failed start and Cancel with the block out of
// service.
#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/generic/MessagePages.h"
#include "device/methods/rtd2wire/SetRTD2WireOffsetPages.h"
#include "device/methods/rtd2wire/SetRTD2WireOffsetWizard.h"
#include "platform/win/clock.h"
#include "tests/device/methodpages/VarnMethodFixture.h"
#include "tests/support/FakePageControls.h"

namespace varn_method_test {
namespace {

using dtmvarn::SetRTD2WireOffset;
using std::chrono::milliseconds;

constexpr int kEntryBox = 2109;
constexpr int kMessageLabel = dtmvarn::kMessagePageLabel;

class RTD2WireOffsetTest : public VarnMethodTest {
 protected:
  void SetUp() override {
    VarnMethodTest::SetUp();
    device_.SetUnlockedSensors(128, 0xFFFE);
    device_.Set(L"tb1_float_Sensor1_Upper", com::Variant::R4(850.0f));
    device_.Set(L"tb1_float_Sensor2_Upper", com::Variant::R4(-3.5f));
    device_.Set(L"tb1_user_2w_offset1", com::Variant::R4(0.0f));
    device_.Set(L"tb1_user_2w_offset2", com::Variant::R4(0.0f));
    BlockIn(8);
  }
  void BlockIn(BYTE mode) { device_.SetMode(L"tb1", mode); }
  void Start() { Open(L"Set_2_Wire_Offset", RUNTIME_CLASS(dtmvarn::SetRTD2WireOffsetWizard)); }
  // From the choice: a sensor, an entry, the read-back; ends on the outcome.
  void SetOffset(int radio, const std::wstring& entry) {
    ASSERT_EQ(ActiveName(), L"SetRTD2WireOffset");
    Pick(radio);
    Press(kNext);
    ASSERT_EQ(ActiveName(), L"SetRTD2WireOffsetValue");
    Type(kEntryBox, entry);
    Press(kNext);
    ASSERT_EQ(ActiveName(), L"SetRTD2WireOffsetValueRead");
    EXPECT_FALSE(ButtonEnabled(kNext));
    LetTimePass(milliseconds(1100));
    ASSERT_EQ(ActiveName(), L"SetRTD2WireOffsetMessage");
  }
  void Exit() {
    ASSERT_EQ(ActiveName(), L"SetRTD2WireOffset");
    Pick(SetRTD2WireOffset::kExitRadio);
    Press(kNext);
  }
};

TEST_F(RTD2WireOffsetTest, ABlockInAutoGoesOutOfServiceForTheOffsetAndBackToAutoOnExit) {
  Start();
  ASSERT_EQ(ActiveName(), L"GoOOSMethodPage");
  EXPECT_EQ(LabelText(3072), Text(L"RTD2_Wire_Offset_Out_of_Service_label"));
  Draw("4030_out_of_service.png");
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"SetRTD2WireOffset");
  EXPECT_EQ(LabelText(8083), Text(L"Select_sensor_to_apply_label"));
  Draw("4030_choice.png");
  Pick(SetRTD2WireOffset::kSensor1Radio);
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"SetRTD2WireOffsetValue");
  EXPECT_EQ(LabelText(2111), Text(L"RTD2_Wire_Offset_Entry_label"));
  Type(kEntryBox, L"12.5");
  Draw("4030_entry.png");
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"SetRTD2WireOffsetValueRead");
  EXPECT_EQ(LabelText(kMessageLabel), Text(L"RTD2_Wire_Offset_Reading_label"));
  Draw("4030_reading.png");
  LetTimePass(milliseconds(1100));
  ASSERT_EQ(ActiveName(), L"SetRTD2WireOffsetMessage");
  EXPECT_EQ(LabelText(kMessageLabel), Text(L"RTD2_Wire_Offset_Sensor1"));
  Draw("4030_outcome.png");
  Press(kNext);
  Exit();
  ASSERT_EQ(ActiveName(), L"ReturnToAutoMode");
  LetTimePass(milliseconds(1100));
  // The user's own Exit: the end page opens with that choice, never that the method is complete.
  EXPECT_EQ(ActiveName(), L"MethodCancelPage");
  EXPECT_EQ(LabelText(dtmvarn::kMessagePageLabel).rfind(Text(L"Method_Exit_Chosen_label"), 0), 0u)
      << platform::Narrow(LabelText(dtmvarn::kMessagePageLabel));
  EXPECT_EQ(ButtonText(kNext), L"Finish");
  Draw("4030_complete.png");

  const std::vector<std::wstring> expected = {
      L"read rb_write_lock",
      L"read tb1_sensor_type_1",
      L"read tb1_sensor_type_2",
      L"read tb1_float_Sensor1_Upper",
      L"read tb1_float_Sensor2_Upper",
      L"read tb1_mode_blk_target",
      L"write tb1_float_Sensor1_Upper=850",
      L"write tb1_float_Sensor2_Upper=1",  // sensor 2 is not used
      L"write tb1_mode_blk_target=128",
      L"read tb1_mode_blk_actual",
      L"read tb1_user_2w_offset1",  // the entry starts from the device's offset
      L"write tb1_user_2w_offset1=12.5",
      L"read tb1_user_2w_offset1",
      L"write tb1_mode_blk_target=8",
  };
  EXPECT_EQ(device_.Log(), expected);
  EXPECT_EQ(wizard_->GetWizardVariable(L"OrigianlMode").GetIntValue(), 8);
}

TEST_F(RTD2WireOffsetTest, ABlockAlreadyOutOfServiceStartsOnTheChoiceAndExitWritesNoMode) {
  BlockIn(128);
  Start();
  EXPECT_EQ(ActiveName(), L"SetRTD2WireOffset");
  EXPECT_EQ(AbortList(), std::vector<std::wstring>{L"AbortSendConfigSnsr"});
  Exit();
  // The user's own Exit: the end page opens with that choice, never that the method is complete.
  EXPECT_EQ(ActiveName(), L"MethodCancelPage");
  EXPECT_EQ(LabelText(dtmvarn::kMessagePageLabel).rfind(Text(L"Method_Exit_Chosen_label"), 0), 0u)
      << platform::Narrow(LabelText(dtmvarn::kMessagePageLabel));
  EXPECT_EQ(device_.Writes(),
            (std::vector<std::wstring>{L"tb1_float_Sensor1_Upper=850", L"tb1_float_Sensor2_Upper=1"}));
  EXPECT_TRUE(AbortList().empty());
}

TEST_F(RTD2WireOffsetTest, OffsetsFromZeroToHundredAreWrittenOthersAreRefused) {
  struct Case {
    const wchar_t* entry;
    const wchar_t* page;  // after Next on the entry
    const wchar_t* written;  // "" for nothing
  };
  const Case cases[] = {
      {L"0", L"SetRTD2WireOffsetValueRead", L"tb1_user_2w_offset2=0"},
      {L"100", L"SetRTD2WireOffsetValueRead", L"tb1_user_2w_offset2=100"},
      {L"100.5", L"DtmMethodMessage", L""},
      {L"-0.1", L"DtmMethodMessage", L""},
      {L"x", L"SetRTD2WireOffsetValue", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.entry));
    BlockIn(128);
    device_.Set(L"tb1_user_2w_offset2", com::Variant::R4(7.0f));
    Start();
    device_.accesses.clear();
    device_.boxes.clear();
    Pick(SetRTD2WireOffset::kSensor2Radio);
    Press(kNext);
    ASSERT_EQ(ActiveName(), L"SetRTD2WireOffsetValue");
    Type(kEntryBox, c.entry);
    Press(kNext);
    EXPECT_EQ(ActiveName(), c.page);
    const std::wstring written = c.written;
    EXPECT_EQ(device_.Writes(), written.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{written});
    if (std::wstring(c.page) == L"DtmMethodMessage") {
      EXPECT_EQ(LabelText(kMessageLabel), Text(L"OFFSET_RANGE_ERROR"));
      Press(kNext);  // back to the entry
      EXPECT_EQ(ActiveName(), L"SetRTD2WireOffsetValue");
    }
    if (std::wstring(c.entry) == L"x") {
      ASSERT_EQ(device_.boxes.size(), 1u);
      EXPECT_EQ(device_.boxes[0], L"Please enter valid data for " + Text(L"local_offsetValue_label"));
      EXPECT_EQ(wizard_->GetWizardVariable(L"offsetValue").GetValue().vt(), VT_EMPTY);
    } else {
      EXPECT_TRUE(device_.boxes.empty());
    }
  }
}

TEST_F(RTD2WireOffsetTest, ADeviceThatDoesNotKeepSensor2sOffsetIsReadSixtyTimesThenReported) {
  BlockIn(128);
  device_.notKept.insert(L"tb1_user_2w_offset2");
  Start();
  device_.accesses.clear();
  SetOffset(SetRTD2WireOffset::kBothRadio, L"12.5");
  EXPECT_EQ(device_.Writes(), (std::vector<std::wstring>{L"tb1_user_2w_offset1=12.5", L"tb1_user_2w_offset2=12.5"}));
  // Sensor 1's offset once for the entry's start and once back after the write.
  EXPECT_EQ(device_.Reads(L"tb1_user_2w_offset1"), 2);
  EXPECT_EQ(device_.Reads(L"tb1_user_2w_offset2"), 60);
  EXPECT_EQ(LabelText(kMessageLabel), Text(L"Cannot_update_RTD2_Wire"));
  // Not an error: back to the choice.
  Press(kNext);
  EXPECT_EQ(ActiveName(), L"SetRTD2WireOffset");

  // Both kept: the text of both sensors.
  device_.notKept.clear();
  SetOffset(SetRTD2WireOffset::kBothRadio, L"3.25");
  EXPECT_EQ(LabelText(kMessageLabel), Text(L"RTD2_Wire_Offset_updated"));
}

TEST_F(RTD2WireOffsetTest, WithTheWriteLockOnlyTheLockMessageIsShown) {
  device_.Set(L"rb_write_lock", com::Variant::UI1(2));
  Start();
  EXPECT_EQ(ActiveName(), L"DtmMethodMessageWriteLock");
  EXPECT_EQ(LabelText(kMessageLabel), Text(L"RTD2_Wire_Offset_Write_Lock_label"));
  EXPECT_EQ(device_.Log(), std::vector<std::wstring>{L"read rb_write_lock"});
  EXPECT_TRUE(AbortList().empty());
  // Nothing was changed: the method ends as found, on the page that says so with the lock's sentence.
  Press(kNext);
  EXPECT_EQ(ActiveName(), L"MethodCancelPage");
  EXPECT_EQ(LabelText(kMessageLabel).rfind(Text(L"RTD2_Wire_Offset_Write_Lock_label"), 0), 0u)
      << platform::Narrow(LabelText(kMessageLabel));
}

TEST_F(RTD2WireOffsetTest, AFailedStartShowsTheStatusTextOnTheAbortPage) {
  struct Case {
    const char* name;
    bool read;  // the start read fails, else the write of the upper values
  };
  for (const Case& c : {Case{"read", true}, Case{"write", false}}) {
    SCOPED_TRACE(c.name);
    device_.readStatus.clear();
    device_.writeStatus.clear();
    device_.accesses.clear();
    if (c.read) {
      device_.readStatus[L"tb1_float_Sensor2_Upper"] = static_cast<DtmLib::StatusCode>(0x80040011u);
    } else {
      device_.writeStatus[L"tb1_float_Sensor1_Upper"] = static_cast<DtmLib::StatusCode>(0x80040011u);
    }
    Start();
    EXPECT_EQ(ActiveName(), L"AbortOnError");
    EXPECT_EQ(LabelText(kMessageLabel), L"Device error 0x80040011");
    for (const std::wstring& write : device_.Writes()) EXPECT_EQ(write.find(L"tb1_mode_blk_target"), std::wstring::npos);
    EXPECT_EQ(device_.Writes().size(), c.read ? 0u : 2u);
  }
}

TEST_F(RTD2WireOffsetTest, CancelAfterTheBlockWentOutOfServiceReturnsItToAuto) {
  platform::ScopedClockRate fast(10);  // the abort page's 1000 ms waits block the thread
  struct Case {
    const char* name;
    bool stuck;
    int reads;
    const wchar_t* key;
  };
  const Case cases[] = {
      {"the block returns", false, 1, L"Device_has_returned_to_Auto_mode"},
      {"the block stays out of service", true, 5, L"Warning_Device_cannot_be_put_in_Auto_mode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlockIn(8);
    device_.stuckBlocks.clear();
    Start();
    Press(kNext);  // out of service
    ASSERT_EQ(ActiveName(), L"SetRTD2WireOffset");
    EXPECT_EQ(AbortList(), (std::vector<std::wstring>{L"AbortSendConfigSnsr", L"ReturnToAutoMode"}));
    if (c.stuck) device_.stuckBlocks.insert(L"tb1");
    device_.accesses.clear();
    Press(kCancel);
    ASSERT_EQ(ActiveName(), L"AbortSendConfigSnsr");
    Press(kNext);  // "Return loop to Automatic control." is chosen
    ASSERT_EQ(ActiveName(), L"ShowMessageActivatePage");
    EXPECT_EQ(LabelText(kMessageLabel), Text(c.key));
    EXPECT_EQ(device_.Writes(), std::vector<std::wstring>{L"tb1_mode_blk_target=8"});
    EXPECT_EQ(device_.Reads(L"tb1_mode_blk_actual"), c.reads);
    Press(kNext);
    // A cancelled method does not end as complete.
    EXPECT_EQ(ActiveName(), L"MethodCancelPage");
  }
}

// An entry the DTM's value check refuses for an offset it would write (a value
// too close to 0 for the device's float) keeps the entry page: nothing is
// written, the warning says why - naming the field the user typed into by
// its label, with the offset it is written to, and counting the one entry as
// one value also where it goes to both sensors -, and the text box the user
// typed into - bound to the page's own item, not to the offsets the change
// names - shows the refusal too. Seen on a second control of the entry's item, which the page
// marks as it marks the text box.
TEST_F(RTD2WireOffsetTest, AnEntryTheCheckRefusesMarksTheTextBoxAndWritesNothing) {
  struct Case {
    const char* name;
    int radio;
    const wchar_t* refusedItem;
    const wchar_t* named;  // the refusal's name of the field
  };
  const Case cases[] = {
      {"sensor 1", SetRTD2WireOffset::kSensor1Radio, L"tb1_user_2w_offset1",
       L"2-wire offset (written to User 2w offset1)"},
      {"sensor 2", SetRTD2WireOffset::kSensor2Radio, L"tb1_user_2w_offset2",
       L"2-wire offset (written to User 2w offset2)"},
      {"both, sensor 2 refused", SetRTD2WireOffset::kBothRadio, L"tb1_user_2w_offset2",
       L"2-wire offset (written to User 2w offset2)"},
  };
  const std::wstring why = L"1e-50 is too close to 0 for a Float item";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dtm_->refusedItems = {{c.refusedItem, why}};
    BlockIn(128);
    Start();
    device_.accesses.clear();
    device_.boxes.clear();
    Pick(c.radio);
    Press(kNext);
    ASSERT_EQ(ActiveName(), L"SetRTD2WireOffsetValue");
    Type(kEntryBox, L"1e-50");
    auto twin = FakePageControl::Make(dtmvarn::kOffsetEntryItem, FakePageControl::kDataControl);
    twin->value = com::Variant::Str(L"1e-50");
    DtmLib::DtmMethodPage* entry = Active();
    ASSERT_NE(entry, nullptr);
    const auto bound = entry->_DataControls.emplace(dtmvarn::kOffsetEntryItem, static_cast<IDTMDataControl*>(twin.get()));
    Press(kNext);
    EXPECT_EQ(ActiveName(), L"SetRTD2WireOffsetValue");
    EXPECT_TRUE(device_.Writes().empty());
    ASSERT_EQ(device_.boxes.size(), 1u);
    EXPECT_NE(device_.boxes[0].find(std::wstring(c.named) + L": " + why + L"\nThe value was not written."),
              std::wstring::npos)
        << platform::Narrow(device_.boxes[0]);
    EXPECT_EQ(twin->mode, DtmStatusInvalidValue);
    EXPECT_EQ(twin->modeText, why);
    entry->_DataControls.erase(bound);
    Close();
  }
  dtm_->refusedItems.clear();
}

// A check that gives no verdict (it fails) takes nothing: the entry page
// stays, nothing is written, and the warning says that the values could not
// be checked, as a page's Apply has it.
TEST_F(RTD2WireOffsetTest, AnEntryTheCheckCannotJudgeWritesNothing) {
  BlockIn(128);
  Start();
  device_.accesses.clear();
  device_.boxes.clear();
  Pick(SetRTD2WireOffset::kSensor1Radio);
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"SetRTD2WireOffsetValue");
  dtm_->checkFails = E_FAIL;
  Type(kEntryBox, L"1.5");
  Press(kNext);
  EXPECT_EQ(ActiveName(), L"SetRTD2WireOffsetValue");
  EXPECT_TRUE(device_.Writes().empty());
  ASSERT_EQ(device_.boxes.size(), 1u);
  EXPECT_NE(device_.boxes[0].find(L"The values could not be checked; nothing was written."), std::wstring::npos)
      << platform::Narrow(device_.boxes[0]);
  Close();
  dtm_->checkFails = S_OK;
}

}  // namespace
}  // namespace varn_method_test
