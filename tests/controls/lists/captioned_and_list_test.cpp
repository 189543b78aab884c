// The combo box with caption and the list control, where they differ from
// the combo box.
#include "controls/common/InputDriver.h"
#include "platform/log.h"
#include "tests/controls/lists/lists_fixture.h"

namespace lists_test {
namespace {

// Codes equal list positions here (Off is 0 at index 0, On is 1 at index 1), so an expected index
// can be read as the value.
const wchar_t kOffOn[] = L"<enumeration><e name='Off' code='0'/><e name='On' code='1'/></enumeration>";

class CaptionedComboTest : public ListsTest {};

// The caption and the list selection are followed separately: a value without an entry changes the
// caption and leaves the selection. 3 gives "3 [Undefined]" with index -1, 1 gives "On" with index
// 1, and 7 gives "7 [Undefined]" with index still 1.
TEST_F(CaptionedComboTest, CaptionShowsTheEntryOrTheUnknownValue) {
  auto combo = Make<controls::DTMDataComboBox2>(RECT{10, 10, 260, 31});
  // Before any enumeration a value is unknown.
  combo->PutValue(DtmControls::Variant::Text(L"3"));
  EXPECT_EQ(combo->Caption()->Caption(), L"3 [Undefined]");
  EXPECT_EQ(combo->ListPart()->ListIndex(), -1);
  BindWith(*combo, kOffOn);
  EXPECT_EQ(combo->Caption()->Caption(), L"3 [Undefined]") << "a new enumeration keeps the caption";
  Feed(static_cast<IDtmControl*>(combo.get()), L"1");
  EXPECT_EQ(combo->Caption()->Caption(), L"On");
  Feed(static_cast<IDtmControl*>(combo.get()), L"7");
  EXPECT_EQ(combo->Caption()->Caption(), L"7 [Undefined]");
  EXPECT_EQ(combo->ListPart()->ListIndex(), 1) << "the list keeps its selection";
  // The value comes from the selected entry and not from the caption, so it is still 1 while the
  // caption speaks of 7.
  EXPECT_EQ(ValueText(*combo), L"1");
  // An empty value that matches nothing leaves the caption.
  combo->PutValue(DtmControls::Variant::Text(L""));
  EXPECT_EQ(combo->Caption()->Caption(), L"7 [Undefined]");
  // A user pick shows its entry.
  ASSERT_TRUE(UserPicks(*combo->ListPart(), 0));
  EXPECT_EQ(combo->Caption()->Caption(), L"Off");
}

TEST_F(CaptionedComboTest, ClickOnTheCaptionDropsTheListAndChangesNothingElse) {
  auto combo = Make<controls::DTMDataComboBox2>(RECT{10, 10, 260, 31});
  BindWith(*combo, kOffOn);
  Feed(static_cast<IDtmControl*>(combo.get()), L"0");
  // Showing the fed value can itself be reported to the container; clearing here leaves the click
  // as the sole source of later calls.
  page_.container->ClearCalls();
  ASSERT_FALSE(combo->ListPart()->DroppedDown());
  controls::Click(*combo->Caption());
  EXPECT_TRUE(combo->ListPart()->DroppedDown());
  EXPECT_FALSE(combo->Hot());
  EXPECT_EQ(ValueText(*combo), L"0");
  EXPECT_TRUE(page_.container->UserValueChangedCalls().empty());
  // The list is closed by hand, so that the last check shows the refused click and not the first
  // drop.
  combo->ListPart()->ShowDropDown(false);
  // Read only: the caption takes no click.
  combo->PutAccess(0);
  controls::Click(*combo->Caption());
  EXPECT_FALSE(combo->ListPart()->DroppedDown());
}

// A put of the device definition keeps the node; the list-based controls
// tell their container nothing, the text box tells it the change.
TEST_F(CaptionedComboTest, OnlyTheTextBoxTellsOfANewDeviceDefinition) {
  auto node = XmlElement(L"<dataItem name='device_item'/>");
  struct Case {
    const char* control;
    // The four controls have different classes, so the cases hold them by their common interface;
    // the pointers keep them alive through the loop.
    com::ComPtr<IDTMDataControl> data;
    bool told;
  };
  const Case cases[] = {
      {"combo box", Make<controls::DTMDataComboBox>(RECT{10, 10, 260, 31}), false},
      {"combo box with caption", Make<controls::DTMDataComboBox2>(RECT{10, 40, 260, 61}), false},
      {"list control", Make<controls::DTMListControl>(RECT{10, 70, 260, 140}), false},
      {"text box", MakeTextBox(RECT{10, 150, 260, 175}, false), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    // The ASSERT leaves just the lambda when it fails; the checks after it still run.
    const auto changed = entry_test::ChangesTold(c.data.get(), [&] { ASSERT_EQ(c.data->putref_DeviceDataDef(node.get()), S_OK); });
    EXPECT_EQ(!changed.empty(), c.told);
    com::ComPtr<IDispatch> kept;
    ASSERT_EQ(c.data->get_DeviceDataDef(kept.Out()), S_OK);
    // Compares pointers: the control must hand back the very node it was given, not an equal copy.
    EXPECT_EQ(kept.get(), static_cast<IDispatch*>(node.get()));
  }
}

// The pointer, its icon, the reading order and the help id reach the caption
// unchanged after the list part, as the colours and the tag do.
TEST_F(CaptionedComboTest, MirroredPutsReachTheCaption) {
  auto combo = Make<controls::DTMDataComboBox2>(RECT{10, 10, 260, 31});
  auto table = controls::DTMDataComboBox2::Table();
  auto icon = XmlElement(L"<icon/>");
  // The puts go by name through the member table, the way a late-bound caller reaches them, and
  // the caption is then read directly.
  table.Put(*combo, L"MousePointer", DtmControls::Variant::Integer(11));
  table.Put(*combo, L"MouseIcon", controls::DataControlObjectValue(static_cast<IDispatch*>(icon.get())));
  table.Put(*combo, L"RightToLeft", DtmControls::Variant::Boolean(true));
  table.Put(*combo, L"WhatsThisHelpID", DtmControls::Variant::Long(4711));
  const controls::LabelElement& caption = *combo->Caption();
  EXPECT_EQ(caption.MousePointer(), 11);
  ASSERT_NE(caption.MouseIcon(), nullptr);
  com::ComPtr<IUnknown> kept;
  com::ComPtr<IUnknown> given;
  // COM promises one pointer per object for IUnknown alone, so both sides are queried for it
  // before they are compared.
  ASSERT_EQ(caption.MouseIcon()->QueryInterface(uuidof<IUnknown>(), kept.OutVoid()), S_OK);
  ASSERT_EQ(icon->QueryInterface(uuidof<IUnknown>(), given.OutVoid()), S_OK);
  EXPECT_EQ(kept.get(), given.get());
  EXPECT_TRUE(caption.RightToLeft());
  EXPECT_EQ(caption.WhatsThisHelpID(), 4711);
  // The gets read the list part's side.
  EXPECT_EQ(table.Get(*combo, L"MousePointer").ToInteger(), 11);
  EXPECT_EQ(table.Get(*combo, L"WhatsThisHelpID").ToLong(), 4711);
}

// The kept pass-through members of the three list-based controls: one put,
// one notification to the container, under the member's own id.
TEST_F(CaptionedComboTest, AKeptMemberPutTellsTheContainerOnce) {
  auto icon = XmlElement(L"<icon/>");
  struct Put {
    const wchar_t* name;
    DtmControls::Variant value;
  };
  const Put puts[] = {
      {L"MousePointer", DtmControls::Variant::Integer(11)},
      {L"MouseIcon", controls::DataControlObjectValue(static_cast<IDispatch*>(icon.get()))},
      {L"RightToLeft", DtmControls::Variant::Boolean(true)},
      {L"WhatsThisHelpID", DtmControls::Variant::Long(4711)},
  };
  // A generic lambda, because each control class has its own table type. A failed ASSERT in it
  // ends the check of that control, and the next control is still tested.
  auto check = [&](const char* control, auto& object, const auto& table) {
    for (const Put& put : puts) {
      SCOPED_TRACE(std::string(control) + " " + platform::Narrow(put.name));
      const auto changed = entry_test::ChangesTold(static_cast<IDtmControl*>(object.get()),
                                                   [&] { table.Put(*object, put.name, put.value); });
      ASSERT_NE(table.Find(put.name), nullptr);
      // Comparing the whole vector catches a missing notification, a second one and a wrong id at
      // once.
      EXPECT_EQ(changed, std::vector<DISPID>{table.Find(put.name)->id});
    }
  };
  auto combo = Make<controls::DTMDataComboBox>(RECT{10, 10, 260, 31});
  check("combo box", combo, controls::DTMDataComboBox::Table());
  auto captioned = Make<controls::DTMDataComboBox2>(RECT{10, 40, 260, 61});
  check("combo box with caption", captioned, controls::DTMDataComboBox2::Table());
  auto list = Make<controls::DTMListControl>(RECT{10, 70, 260, 140});
  check("list control", list, controls::DTMListControl::Table());
}

TEST_F(CaptionedComboTest, TabIndexNumbersEveryPartAndHotAndFocusColourTheCaption) {
  auto combo = Make<controls::DTMDataComboBox2>(RECT{10, 10, 260, 31});
  auto table = controls::DTMDataComboBox2::Table();
  // The put numbers the parts upwards from the given index: 10 for the list part, then 11 to 14
  // for the caption, status, frame and tooltip label.
  table.Put(*combo, L"TabIndex", DtmControls::Variant::Integer(10));
  EXPECT_EQ(combo->ListPart()->TabIndex(), 10);
  EXPECT_EQ(combo->Caption()->TabIndex(), 11);
  EXPECT_EQ(combo->StatusTabIndex(), 12);
  EXPECT_EQ(combo->Frame1()->TabIndex(), 13);
  EXPECT_EQ(combo->TooltipLabel()->TabIndex(), 14);
  // Beyond the 16-bit range the renumbering stops where the sum overflows.
  EXPECT_THROW(table.Put(*combo, L"TabIndex", DtmControls::Variant::Integer(32767)), DtmControls::RuntimeError);
  // 32767 is the largest 16-bit number: the list part takes it, the caption would need 32768, and
  // the error comes there. Nothing is rolled back, so the caption keeps its 11 from the first put.
  EXPECT_EQ(combo->ListPart()->TabIndex(), 32767);
  EXPECT_EQ(combo->Caption()->TabIndex(), 11);

  combo->PutHot(true);
  EXPECT_EQ(combo->Caption()->BackColor(), controls::kColorHot);
  combo->PutHot(false);
  EXPECT_EQ(combo->Caption()->BackColor(), controls::kColorWindow);
  // As a COLORREF this is pure red, the low byte being red; it differs from the hot and window
  // colours checked before.
  table.Put(*combo, L"BackColor", DtmControls::Variant::Long(0x000000FF));
  EXPECT_EQ(combo->Caption()->BackColor(), 0x000000FFu);
  EXPECT_EQ(combo->ListPart()->BackColor(), 0x000000FFu);
  ASSERT_TRUE(controls::FocusOn(*combo->ListPart()));
  EXPECT_EQ(combo->Caption()->BackColor(), controls::kColorHighlight);
  // Losing the focus sets the window colour; the red put earlier does not come back.
  ASSERT_TRUE(controls::FocusOn(host_));
  EXPECT_EQ(combo->Caption()->BackColor(), controls::kColorWindow);
}

TEST_F(CaptionedComboTest, TheCaptionLeavesTheDropButtonUncovered) {
  auto combo = Make<controls::DTMDataComboBox2>(RECT{10, 10, 260, 31});
  // At 15 twips a pixel this is 251 by 21 pixels.
  combo->ResizeTwips(3765, 315);
  const controls::DropDownField& list = *combo->ListPart();
  EXPECT_EQ(combo->Frame1()->Left(), list.Left());
  // The frame starts at the list's left edge and ends before the drop button, which the mouse can
  // then still reach. The tolerance of 15 twips is one pixel, since places are rounded to whole
  // pixels.
  EXPECT_NEAR(combo->Frame1()->Width(), list.Width() - controls::DTMDataComboBox2::kDropButtonTwips, 15);
  EXPECT_EQ(combo->Caption()->Width(), combo->Frame1()->Width());
}

class ListControlTest : public ListsTest {
 protected:
  static controls::ListBoxField& box(controls::DTMListControl& list) { return *list.ListPart(); }
};

TEST_F(ListControlTest, ChildrenWithoutCodeShowAsEmptyLinesAndExcludedOnesNotAtAll) {
  // Has to be set before BindWith, because the conditions are evaluated while the enumeration is
  // read.
  dtm_->conditions[L"hidden"] = false;
  auto list = Make<controls::DTMListControl>(RECT{10, 50, 260, 140});
  BindWith(*list, L"<enumeration><e name='A' code='1'/><e name='B'/><e name='H' code='7' includeIf='hidden'/>"
                  L"<e name='C' code='3'/></enumeration>");
  controls::ListBoxField& box = *list->ListPart();
  // Of four children H is excluded, which leaves three lines. A and C, which have codes, take 0
  // and 1; B has none and follows them as an empty line, although it stands before C in the XML.
  ASSERT_EQ(box.ListCount(), 3);
  EXPECT_EQ(box.List(0), L"A");
  EXPECT_EQ(box.List(1), L"C");
  EXPECT_EQ(box.List(2), L"");
  // Just H carries a condition, so one question is expected, asked once.
  EXPECT_EQ(dtm_->evaluated, std::vector<std::wstring>{L"hidden"});
  // An excluded code cannot be picked or shown.
  list->PutValue(DtmControls::Variant::Text(L"7"));
  // 7 belongs to the excluded child and matches no line; nothing was selected before, so the index
  // stays -1.
  EXPECT_EQ(box.ListIndex(), -1);
  Feed(static_cast<IDtmControl*>(list.get()), L"3");
  EXPECT_EQ(box.ListIndex(), 1);
  EXPECT_FALSE(list->Hot());
  EXPECT_EQ(StatusModeOf(*list), DtmStatusGood);
}

TEST_F(ListControlTest, NoHotDecisionBeforeTheFirstDeviceValue) {
  auto list = Make<controls::DTMListControl>(RECT{10, 50, 260, 140});
  BindWith(*list, kOffOn);
  // This pick comes before any device value, so there is nothing to differ from: the container is
  // told, but the control does not turn hot.
  ASSERT_TRUE(box(*list).SetListIndex(1));
  EXPECT_FALSE(list->Hot());
  EXPECT_EQ(page_.container->UserValueChangedCalls().size(), 1u);
  // The device value 0 moves the selection back to Off, so that picking index 1 again is a real
  // change and now differs from the device.
  Feed(static_cast<IDtmControl*>(list.get()), L"0");
  page_.container->ClearCalls();
  ASSERT_TRUE(box(*list).SetListIndex(1));
  EXPECT_TRUE(list->Hot());
  EXPECT_EQ(StatusModeOf(*list), DtmStatusUserChanged);
  EXPECT_EQ(box(*list).BackColor(), controls::kColorHot);
  EXPECT_EQ(page_.container->UserValueChangedCalls().size(), 1u);
  // Clearing hot by hand returns the status to good although the selection still differs from the
  // device value.
  list->PutHot(false);
  EXPECT_EQ(StatusModeOf(*list), DtmStatusGood);
}

TEST_F(ListControlTest, PreviousValueIsTheValuePut) {
  auto list = Make<controls::DTMListControl>(RECT{10, 50, 260, 140});
  BindWith(*list, kOffOn);
  list->PutValue(DtmControls::Variant::Text(L"1"));
  // Two different values are put so that the check can tell them apart: PreviousValue gives the 0
  // just put, not the 1 before it.
  list->PutValue(DtmControls::Variant::Text(L"0"));
  EXPECT_EQ(list->PreviousValue().ToText(), L"0");
}

}  // namespace
}  // namespace lists_test
