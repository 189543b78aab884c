// The display configuration method (use case 10300) against a device model:
// the entry choice against the selection mask, the block and parameter, the
// custom tag and units questions, the grouped write at the end followed by
// the entry's bit, switching an entry off, and each failure's abort page.
#include <functional>

#include "device/methods/display/ConfigureDisplayWizard.h"
#include "tests/device/methodpages/spm_display_fixture.h"

namespace spm_display_test {
namespace {

using dtmvarn::CustomUnitsAndTags;
using dtmvarn::SelectTheDisplayToBeConfigured;
using dtmvarn::TheDisplayAlreadyConfigured;

// Each test drives the wizard page by page and checks device_, the device model, for the values
// and write requests that result. ChooseEntry starts the method anew, so one test can run it
// several times, while the values, faults and recorded accesses in device_ stay until the test
// changes or clears them. An ASSERT that fails in a helper leaves that helper only, so the tests
// and ToCustomQuestion check the active page again before going on.
class DisplayConfigTest : public SpmDisplayTest {
 protected:
  // From the start to the page that follows the entry choice.
  void ChooseEntry(int radio) {
    StartDisplay();
    WaitForTags();
    ASSERT_EQ(ActiveName(), L"SelectTheDisplayToBeConfigured");
    Choose(radio);
  }
  // From the entry choice of an entry that is off to "CustomUnitsAndTags" with AI 1's PV.
  void ToCustomQuestion(int radio) {
    // The entry's bit must be off in tb2_display_param_sel. If it is on, the method goes to
    // TheDisplayAlreadyConfigured and the next check fails.
    ChooseEntry(radio);
    ASSERT_EQ(ActiveName(), L"SelectBlockTagToBeDisplayed");
    Choose(kAi1Button);
    ASSERT_EQ(ActiveName(), L"SelectBlockParameterAI1400");
    Choose(3063);
    ASSERT_EQ(ActiveName(), L"CustomUnitsAndTags");
  }
  // The fixed text on other pages cannot match an expected abort message, and it shows in the
  // failure output that the method went on.
  std::wstring AbortText() const { return ActiveName() == L"AbortOnError" ? Active()->_Message : L"(not aborted)"; }
};

TEST_F(DisplayConfigTest, EntryTwoWithCustomUnitsIsWrittenInOneRequestThenSwitchedOn) {
  // Only display 1 is on, so display 2 leads straight to the block choice and its bit is seen to
  // be added at the end.
  device_.Set(L"tb2_display_param_sel", com::Variant::UI1(1));
  StartDisplay();
  WaitForTags();
  ASSERT_EQ(ActiveName(), L"SelectTheDisplayToBeConfigured");
  EXPECT_EQ(ButtonText(SelectTheDisplayToBeConfigured::kDisplay1Radio), L"Display 1");
  EXPECT_EQ(ButtonText(SelectTheDisplayToBeConfigured::kDisplay3Radio), L"Display 3");
  EXPECT_EQ(ButtonText(SelectTheDisplayToBeConfigured::kDisplay4Radio), L"Display 4");
  EXPECT_EQ(LabelText(SelectTheDisplayToBeConfigured::kMessageLabel), Text(L"SelectTheDisplayToBeConfigured_label"));
  Draw("10300_entry.png");
  Choose(SelectTheDisplayToBeConfigured::kDisplay2Radio);
  ASSERT_EQ(ActiveName(), L"SelectBlockTagToBeDisplayed");
  EXPECT_EQ(Variable(L"dply"), L"2");
  EXPECT_EQ(Variable(L"dps_new"), L"2");
  // The variable holds the name of an item, not its value, and the name ends in the number of the
  // chosen entry.
  EXPECT_EQ(Variable(L"customblockTypes"), L"tb2_units_type_2");
  EXPECT_EQ(LabelText(dtmvarn::blockchoice::kBlockTagLabel), Text(L"SelectBlockTagToBeDisplayed_label"));
  EXPECT_EQ(ButtonText(kAi4Button), L"TT-101 AI4");
  Draw("10300_block.png");
  // Counting from here leaves out whatever the start wrote, so the list below begins with the
  // block choice.
  const std::size_t start = device_.writeRequests.size();
  Choose(kAi1Button);
  ASSERT_EQ(ActiveName(), L"SelectBlockParameterAI1400");
  Choose(3064);  // OUT
  ASSERT_EQ(ActiveName(), L"CustomUnitsAndTags");
  EXPECT_EQ(ButtonText(CustomUnitsAndTags::kYesRadio), L"Yes");
  EXPECT_EQ(ButtonText(CustomUnitsAndTags::kNoRadio), L"No");
  Draw("10300_custom_question.png");
  Choose(CustomUnitsAndTags::kYesRadio);
  ASSERT_EQ(ActiveName(), L"EnterCustomTag");
  Draw("10300_custom_tag.png");
  Enter(L"TT2");
  ASSERT_EQ(ActiveName(), L"SelectCustomUnitsType");
  EXPECT_EQ(device_.Text(L"tb2_custom_tag_2"), L"");  // nothing written yet
  AnswerReads();
  Draw("10300_units_type.png");
  Type(kChoiceBox, L"2");
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"EnterCustomUnits");
  Enter(L"degF");
  EXPECT_EQ(ActiveName(), L"MethodCompletePage");

  // Each string is one request, and commas join the items that travel together. The block type
  // goes alone and first, then the parameter index with the block tag. The units type is sent once
  // when its page is left and again with the tag and units, so these three reach the device as a
  // set. The selection mask comes last, so display 2 is switched on only after its settings are
  // written.
  EXPECT_EQ(RequestsSince(start),
            (std::vector<std::wstring>{L"tb2_blk_type_2", L"tb2_param_index_2,tb2_blk_tag_2",
                                       L"tb2_units_type_2",  // the changed choice, on Next
                                       L"tb2_units_type_2,tb2_custom_tag_2,tb2_custom_units_2",
                                       L"tb2_display_param_sel"}));
  EXPECT_EQ(device_.Text(L"tb2_blk_type_2"), L"257");
  EXPECT_EQ(device_.Text(L"tb2_param_index_2"), L"8");
  EXPECT_EQ(device_.Text(L"tb2_blk_tag_2"), L"TT-101 AI1");
  EXPECT_EQ(device_.Text(L"tb2_units_type_2"), L"2");
  EXPECT_EQ(device_.Text(L"tb2_custom_tag_2"), L"TT2");
  EXPECT_EQ(device_.Text(L"tb2_custom_units_2"), L"degF");
  // Display 2 has the bit value 2, and 1 | 2 = 3, so display 1 stays on.
  EXPECT_EQ(device_.Text(L"tb2_display_param_sel"), L"3");
}

TEST_F(DisplayConfigTest, NoCustomTagGivesUnitsTypeOneWithEmptyTextsThenTheBit) {
  // The old texts show that the empty ones are really written. Without them the checks for empty
  // texts could pass on items the method never touched.
  device_.Set(L"tb2_custom_tag_4", com::Variant::Str(L"OLD"));
  device_.Set(L"tb2_custom_units_4", com::Variant::Str(L"OLD"));
  ToCustomQuestion(SelectTheDisplayToBeConfigured::kDisplay4Radio);
  // The block type, index and tag were already written on the way to this page, so only the two
  // closing requests are counted.
  const std::size_t start = device_.writeRequests.size();
  Choose(CustomUnitsAndTags::kNoRadio);
  EXPECT_EQ(ActiveName(), L"MethodCompletePage");
  EXPECT_EQ(RequestsSince(start), (std::vector<std::wstring>{L"tb2_units_type_4,tb2_custom_tag_4,tb2_custom_units_4",
                                                             L"tb2_display_param_sel"}));
  EXPECT_EQ(device_.Text(L"tb2_units_type_4"), L"1");
  EXPECT_EQ(device_.Text(L"tb2_custom_tag_4"), L"");
  EXPECT_EQ(device_.Text(L"tb2_custom_units_4"), L"");
  // Display 4 has the bit value 8. The result 11 is 8 + 3, so displays 1 and 2, already on at the
  // start, keep their bits.
  EXPECT_EQ(device_.Text(L"tb2_display_param_sel"), L"11");
}

TEST_F(DisplayConfigTest, AUnitsTypeOtherThanCustomFinishesWithTheTagAndEmptyUnits) {
  ToCustomQuestion(SelectTheDisplayToBeConfigured::kDisplay3Radio);
  Choose(CustomUnitsAndTags::kYesRadio);
  Enter(L"T3");
  ASSERT_EQ(ActiveName(), L"SelectCustomUnitsType");
  AnswerReads();
  // Only type 2 asks for custom units. With type 1 the EnterCustomUnits page is skipped and the
  // method finishes at once.
  Press(kNext);  // the type the entry has (1), unchanged
  EXPECT_EQ(ActiveName(), L"MethodCompletePage");
  EXPECT_EQ(device_.Text(L"tb2_units_type_3"), L"1");
  EXPECT_EQ(device_.Text(L"tb2_custom_tag_3"), L"T3");
  EXPECT_EQ(device_.Text(L"tb2_custom_units_3"), L"");
  EXPECT_EQ(device_.Text(L"tb2_display_param_sel"), L"7");
  // An empty text alone could also mean that the item was left as it was, so the write itself is
  // counted.
  EXPECT_EQ(WritesOf(L"tb2_custom_units_3"), 1);
}

TEST_F(DisplayConfigTest, TheMaskDecidesBetweenTheBlockChoiceAndTheAlreadyConfiguredQuestion) {
  struct Case {
    int radio;
    const wchar_t* next;
  };
  // The mask 5 is 1 + 4: displays 1 and 3 are on and lead to the question, displays 2 and 4 are
  // off and lead to the block choice.
  for (const Case c : {Case{SelectTheDisplayToBeConfigured::kDisplay1Radio, L"TheDisplayAlreadyConfigured"},
                       Case{SelectTheDisplayToBeConfigured::kDisplay2Radio, L"SelectBlockTagToBeDisplayed"},
                       Case{SelectTheDisplayToBeConfigured::kDisplay3Radio, L"TheDisplayAlreadyConfigured"},
                       Case{SelectTheDisplayToBeConfigured::kDisplay4Radio, L"SelectBlockTagToBeDisplayed"}}) {
    SCOPED_TRACE(c.radio);
    device_.Set(L"tb2_display_param_sel", com::Variant::UI1(5));
    ChooseEntry(c.radio);
    EXPECT_EQ(ActiveName(), c.next);
    // Choosing an entry only reads. The accesses are not cleared between passes, so this covers
    // the earlier passes too.
    EXPECT_TRUE(device_.Writes().empty());
  }
}

TEST_F(DisplayConfigTest, AnEntryThatIsOnIsOverwrittenDisabledOrLeftAlone) {
  device_.Set(L"tb2_display_param_sel", com::Variant::UI1(5));
  ChooseEntry(SelectTheDisplayToBeConfigured::kDisplay3Radio);
  ASSERT_EQ(ActiveName(), L"TheDisplayAlreadyConfigured");
  EXPECT_EQ(LabelText(TheDisplayAlreadyConfigured::kMessageLabel), Text(L"TheDisplayAlreadyConfigured_label"));
  Draw("10300_already_configured.png");
  Press(kNext);  // overwrite, checked on entry
  EXPECT_EQ(ActiveName(), L"SelectBlockTagToBeDisplayed");

  // The overwrite path above stopped at the block choice before any write, so the mask is still 5
  // and display 3 is still on.
  ChooseEntry(SelectTheDisplayToBeConfigured::kDisplay3Radio);
  Choose(TheDisplayAlreadyConfigured::kDisableRadio);
  EXPECT_EQ(ActiveName(), L"ConfigurationSuccessfullyRemoved");
  // Only the entry's own bit item is written, with 0.
  EXPECT_EQ(device_.Writes(), std::vector<std::wstring>{L"tb2_display_param_sel_3=0"});

  ChooseEntry(SelectTheDisplayToBeConfigured::kDisplay1Radio);
  // This drops the disabling write recorded above, so the check below sees only what the exit
  // choice does.
  device_.accesses.clear();
  Choose(TheDisplayAlreadyConfigured::kExitRadio);
  EXPECT_EQ(AbortText(), Text(L"Exiting_without_configuring_the_display_label"));
  EXPECT_TRUE(device_.Writes().empty());

  // The fault is set on display 1's own bit item, the one that disabling writes. A refused write
  // must end on the abort page and not report the configuration as removed.
  device_.writeStatus[L"tb2_display_param_sel_1"] = kRefused;
  ChooseEntry(SelectTheDisplayToBeConfigured::kDisplay1Radio);
  Choose(TheDisplayAlreadyConfigured::kDisableRadio);
  EXPECT_EQ(AbortText(), L"Device error 0x80000002");
}

TEST_F(DisplayConfigTest, TheSensorTransducerTakesItsFixedTypeAndOtherBlocksTheirProfile) {
  // With the mask 0, display 1 is off. No run in this test gets as far as the mask write, so it
  // stays off and each later ChooseEntry reaches the block choice again.
  device_.Set(L"tb2_display_param_sel", com::Variant::UI1(0));
  ChooseEntry(SelectTheDisplayToBeConfigured::kDisplay1Radio);
  Choose(kTransducerButton);
  EXPECT_EQ(ActiveName(), L"SelectBlockParameterTransducer");
  // The block type is already in the device when the parameter page opens, before any parameter is
  // chosen.
  EXPECT_EQ(device_.Text(L"tb2_blk_type_1"), L"281");
  Choose(3061);  // Differential
  EXPECT_EQ(ActiveName(), L"CustomUnitsAndTags");
  EXPECT_EQ(device_.Text(L"tb2_param_index_1"), L"47");
  EXPECT_EQ(device_.Text(L"tb2_blk_tag_1"), L"TT-101 STB");

  // A profile without page, or one that cannot be read, leaves the choice open and writes nothing.
  for (bool readFails : {false, true}) {
    SCOPED_TRACE(readFails);
    // This item gives the type of the block behind kAi2Button. The first pass reads 260, for which
    // there is no parameter page, and the second pass cannot read it at all.
    device_.Set(L"_1500_profile", com::Variant::UI2(260));
    device_.readStatus.clear();
    if (readFails) device_.readStatus[L"_1500_profile"] = kRefused;
    ChooseEntry(SelectTheDisplayToBeConfigured::kDisplay1Radio);
    // Cleared after the entry choice, so that the transducer's writes from above do not count
    // against this block choice.
    device_.accesses.clear();
    Choose(kAi2Button);
    EXPECT_EQ(ActiveName(), L"SelectBlockTagToBeDisplayed");
    // The page must stay usable after the failed choice, so that the user can still leave the
    // method.
    EXPECT_TRUE(ButtonEnabled(kCancel));
    EXPECT_TRUE(device_.Writes().empty());
  }
  // A block type the device does not keep ends the method after eleven writes.
  device_.readStatus.clear();
  // The write itself succeeds, but the device goes on holding its earlier value. The method
  // notices this only by reading the type back, and repeats the write: the first one and ten more
  // make eleven.
  device_.notKept = {L"tb2_blk_type_1"};
  ChooseEntry(SelectTheDisplayToBeConfigured::kDisplay1Radio);
  device_.accesses.clear();
  Choose(kAi4Button);
  EXPECT_EQ(WritesOf(L"tb2_blk_type_1"), 11);
  EXPECT_EQ(AbortText(), Text(L"Abort_On_Builtin_Error_Label"));
}

TEST_F(DisplayConfigTest, AWriteLockedDeviceStaysOnTheFirstPageAndNothingIsWritten) {
  device_.Set(L"rb_write_lock", com::Variant::UI1(2));
  StartDisplay();
  EXPECT_EQ(ActiveName(), L"DtmMethodMessageWriteLock");
  EXPECT_EQ(LabelText(kMessageLabel), Text(L"Display_Write_Lock_label"));
  // The long wait shows that no timer moves the method past the lock message or starts a write
  // later.
  Pass(25000);
  EXPECT_EQ(ActiveName(), L"DtmMethodMessageWriteLock");
  EXPECT_TRUE(device_.Writes().empty());
}

TEST_F(DisplayConfigTest, FailedReadsAndWritesEndOnTheAbortPageWithTheirStatusText) {
  struct Case {
    const char* name;
    std::function<void(varn_method_test::FakeDevice&)> fault;
    bool custom;  // finish through the custom pages, else "No"
  };
  // The faults are listed in the order in which the method meets them, from the first reads to the
  // closing mask write. A refusal of one item is enough to fail a request that carries several, as
  // with tb2_blk_tag_2, which is sent together with the index.
  const Case cases[] = {
      {"a tag read", [](varn_method_test::FakeDevice& d) { d.readStatus[L"ospl_block_tag"] = kRefused; }, false},
      {"the mask read", [](varn_method_test::FakeDevice& d) { d.readStatus[L"tb2_display_param_sel"] = kRefused; },
       false},
      {"the index and tag", [](varn_method_test::FakeDevice& d) { d.writeStatus[L"tb2_blk_tag_2"] = kRefused; },
       false},
      {"the entry without custom texts",
       [](varn_method_test::FakeDevice& d) { d.writeStatus[L"tb2_custom_units_2"] = kRefused; }, false},
      {"the entry with custom texts",
       [](varn_method_test::FakeDevice& d) { d.writeStatus[L"tb2_custom_tag_2"] = kRefused; }, true},
      {"the mask write", [](varn_method_test::FakeDevice& d) { d.writeStatus[L"tb2_display_param_sel"] = kRefused; },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Faults stay in the device model across runs, so the one from the previous case must go
    // before the next is set.
    device_.readStatus.clear();
    device_.writeStatus.clear();
    device_.Set(L"tb2_display_param_sel", com::Variant::UI1(1));
    c.fault(device_);
    StartDisplay();
    WaitForTags();
    Choose(SelectTheDisplayToBeConfigured::kDisplay2Radio);
    // The early faults have already ended the method here, so the later pages are answered only if
    // they were reached. Without these conditions the steps would press buttons on the abort page.
    if (ActiveName() == L"SelectBlockTagToBeDisplayed") {
      Choose(kAi1Button);
      Choose(3063);
    }
    if (ActiveName() == L"CustomUnitsAndTags" && !c.custom) Choose(CustomUnitsAndTags::kNoRadio);
    if (ActiveName() == L"CustomUnitsAndTags" && c.custom) {
      Choose(CustomUnitsAndTags::kYesRadio);
      Enter(L"X");
      AnswerReads();
      // Type 2 is needed to reach the units page. The grouped write with the refused tag is sent
      // only after the units are entered.
      Type(kChoiceBox, L"2");
      Press(kNext);
      Enter(L"Y");
    }
    EXPECT_EQ(AbortText(), L"Device error 0x80000002");
    // The mask started at 1, and 3 would mean that display 2 was switched on. No failure may leave
    // the entry on, whether it came before the mask write or was the refusal of that write.
    EXPECT_NE(device_.Text(L"tb2_display_param_sel"), L"3");
  }
}

}  // namespace
}  // namespace spm_display_test
