// The check box: value mapping, the hot check on mouse and keyboard toggles,
// the caption and the tooltip.
#include <cstdint>
#include <functional>
#include <vector>

#include "controls/common/InputDriver.h"
#include "platform/log.h"
#include "tests/controls/entry/entry_fixture.h"

namespace entry_test {
namespace {

using controls::DTMDataCheckBox;
using DtmControls::Variant;

struct CheckValueCase {
  const char* what;
  com::Variant value;
  short state;
};

TEST_F(EntryTest, CheckBoxDeviceValues) {
  const std::vector<CheckValueCase> cases = {
      {"16-bit 1", com::Variant::I2(1), 1}, {"32-bit 1", com::Variant::I4(1), 1},
      {"real 1.0", com::Variant::R8(1.0), 1}, {"text 1", com::Variant::Str(L"1"), 1},
      {"0 clears", com::Variant::I2(0), 0},  {"2 greys", com::Variant::I4(2), 2},
      {"real 1.5 rounds to even", com::Variant::R8(1.5), 2},
  };
  for (const CheckValueCase& c : cases) {
    SCOPED_TRACE(c.what);
    PageHost page;
    auto box = Make<DTMDataCheckBox>(RECT{10, 10, 260, 35});
    ASSERT_TRUE(page.Bind(static_cast<IDtmControl*>(box.get()), ItemNode(L"Bit").get()));
    page.Feed(static_cast<IDtmControl*>(box.get()), com::Variant::I2(c.state == 1 ? 0 : 1));
    page.Feed(static_cast<IDtmControl*>(box.get()), c.value);
    EXPECT_EQ(box->Check1()->Value(), c.state);
    EXPECT_EQ(box->Value().ToInteger(), c.state);
    EXPECT_FALSE(box->Hot());
    EXPECT_TRUE(page.dtm->ErrorLines().empty());
    EXPECT_TRUE(page.container->UserValueChangedCalls().empty());
  }
}

TEST_F(EntryTest, CheckBoxRefusesValuesOutsideItsStates) {
  PageHost page;
  auto box = Make<DTMDataCheckBox>(RECT{10, 10, 260, 35});
  ASSERT_TRUE(page.Bind(static_cast<IDtmControl*>(box.get()), ItemNode(L"Bit").get()));
  page.Feed(static_cast<IDtmControl*>(box.get()), com::Variant::I2(1));
  page.Feed(static_cast<IDtmControl*>(box.get()), com::Variant::Bool(true));
  EXPECT_EQ(box->Check1()->Value(), 1);
  EXPECT_TRUE(box->PreviousValue().ToBool());
  EXPECT_EQ(box->PreviousValue().Type(), VT_BOOL);
  ASSERT_EQ(page.dtm->ErrorLines().size(), 1u);
  EXPECT_EQ(page.dtm->ErrorLines()[0].rfind(L"Error on IDTMDataControl_Value380 ,Description = ", 0), 0u);
  page.Feed(static_cast<IDtmControl*>(box.get()), com::Variant::Str(L"Check1"));
  EXPECT_EQ(page.dtm->ErrorLines().size(), 2u);
  EXPECT_EQ(box->Check1()->Value(), 1);
}

TEST_F(EntryTest, CheckBoxMouseAndSpaceBarTogglesMakeItHot) {
  PageHost page;
  page.dtm->strings = {{L"Value Changed", L"Changed"}};
  auto box = Make<DTMDataCheckBox>(RECT{10, 10, 260, 35});
  ASSERT_TRUE(page.Bind(static_cast<IDtmControl*>(box.get()), ItemNode(L"Bit").get()));
  page.Feed(static_cast<IDtmControl*>(box.get()), com::Variant::I2(0));

  controls::Click(*box->Check1());
  EXPECT_EQ(box->Check1()->Value(), 1);
  EXPECT_TRUE(box->Hot());
  EXPECT_EQ(box->Check1()->BackColor(), controls::kColorHot);
  EXPECT_EQ(box->StatusControl().Mode(), DtmStatusUserChanged);
  EXPECT_EQ(page.container->UserValueChangedCalls().size(), 1u);

  controls::Click(*box->Check1());
  EXPECT_FALSE(box->Hot());
  EXPECT_EQ(box->Check1()->BackColor(), controls::kColorButtonFace);
  EXPECT_EQ(box->StatusControl().Mode(), DtmStatusGood);
  EXPECT_EQ(box->StatusControl().Image()->Picture(), nullptr);
  EXPECT_EQ(box->StatusControl().Text(), L"Changed");  // mode 100 keeps the text
  EXPECT_EQ(page.container->UserValueChangedCalls().size(), 2u);

  // The space bar toggles as the mouse does, and the page hears of it.
  ASSERT_TRUE(controls::FocusOn(*box->Check1()));
  controls::PressKey(*box->Check1(), controls::kKeySpace);
  EXPECT_EQ(box->Check1()->Value(), 1);
  EXPECT_TRUE(box->Hot());
  EXPECT_EQ(page.container->UserValueChangedCalls().size(), 3u);
  EXPECT_EQ(page.Write(static_cast<IDtmControl*>(box.get())), std::optional<std::wstring>(L"1"));

  // While hot, device values are ignored, reference included.
  controls::PressKey(*box->Check1(), controls::kKeySpace);
  EXPECT_TRUE(box->Hot());
  page.Feed(static_cast<IDtmControl*>(box.get()), com::Variant::I2(0));
  EXPECT_EQ(box->Check1()->Value(), 0);
  EXPECT_EQ(box->ReferenceValue().ToInteger(), 1);
}

// A put of the raw state that fails (a text that is no number) leaves the
// box listening to the user: the next click still makes it hot.
TEST_F(EntryTest, CheckBoxStateFailureKeepsUserClicksEffective) {
  PageHost page;
  auto box = Make<DTMDataCheckBox>(RECT{10, 10, 260, 35});
  ASSERT_TRUE(page.Bind(static_cast<IDtmControl*>(box.get()), ItemNode(L"Bit").get()));
  page.Feed(static_cast<IDtmControl*>(box.get()), com::Variant::I2(0));
  EXPECT_THROW(DTMDataCheckBox::Table().Put(*box, L"value", Variant::Text(L"Check1")), DtmControls::RuntimeError);
  controls::Click(*box->Check1());
  EXPECT_EQ(box->Check1()->Value(), 1);
  EXPECT_TRUE(box->Hot());
  EXPECT_EQ(page.container->UserValueChangedCalls().size(), 1u);
}

// The members the box passes through to its check element or keeps as put:
// each put is read back and told to the container once.
TEST_F(EntryTest, CheckBoxPassThroughMembersTakeTheirValueAndTellTheContainer) {
  auto box = Make<DTMDataCheckBox>(RECT{10, 10, 260, 35});
  const auto& table = DTMDataCheckBox::Table();
  struct Case {
    const wchar_t* name;
    Variant value;
    std::function<bool(DTMDataCheckBox&)> onElement;  // null: kept by the box
  };
  const Case cases[] = {
      {L"TabIndex", Variant::Integer(7), [](DTMDataCheckBox& b) { return b.Check1()->TabIndex() == 7; }},
      {L"Width", Variant::Single(1500), [](DTMDataCheckBox& b) { return b.Check1()->Width() == 1500; }},
      {L"Height", Variant::Single(300), [](DTMDataCheckBox& b) { return b.Check1()->Height() == 300; }},
      {L"Tag", Variant::Text(L"sensor"), [](DTMDataCheckBox& b) { return b.Check1()->Tag() == L"sensor"; }},
      {L"CausesValidation", Variant::Boolean(false), nullptr},
      {L"DataChanged", Variant::Boolean(true), nullptr},
      {L"DataField", Variant::Text(L"field"), nullptr},
      {L"DataMember", Variant::Text(L"member"), nullptr},
      {L"DragMode", Variant::Integer(1), nullptr},
      {L"HelpContextID", Variant::Long(12), nullptr},
      {L"MaskColor", Variant::Long(0x00FF00FF), nullptr},
      {L"MousePointer", Variant::Integer(2), nullptr},
      {L"OLEDropMode", Variant::Integer(1), nullptr},
      {L"RightToLeft", Variant::Boolean(true), nullptr},
      {L"UseMaskColor", Variant::Boolean(true), nullptr},
      {L"WhatsThisHelpID", Variant::Long(99), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.name));
    const auto changed = ChangesTold(static_cast<IDtmControl*>(box.get()), [&] { table.Put(*box, c.name, c.value); });
    // One put, one notification, under the member's own id.
    ASSERT_NE(table.Find(c.name), nullptr);
    EXPECT_EQ(changed, std::vector<DISPID>{table.Find(c.name)->id});
    EXPECT_EQ(table.Get(*box, c.name).ToText(), c.value.ToText());
    if (c.onElement) {
      EXPECT_TRUE(c.onElement(*box));
    }
  }
  // Defaults of the kept members before any put.
  auto fresh = Make<DTMDataCheckBox>(RECT{10, 40, 260, 65});
  EXPECT_EQ(table.Get(*fresh, L"MaskColor").ToLong(), 0x00C0C0C0);
  EXPECT_FALSE(table.Get(*fresh, L"DataChanged").ToBool());
  // Read only: the element's window, index and style.
  EXPECT_EQ(table.Get(*box, L"hwnd").ToLong(),
            static_cast<LONG>(reinterpret_cast<std::intptr_t>(box->Check1()->m_hWnd)));
  EXPECT_EQ(table.Get(*box, L"Index").ToInteger(), 0);
  EXPECT_EQ(table.Get(*box, L"Style").ToInteger(), 0);
  // The pictures take a put only.
  auto picture = com::MakeObject<FakeDomElement>();
  for (const wchar_t* name : {L"Picture", L"DownPicture", L"DisabledPicture"}) {
    SCOPED_TRACE(platform::Narrow(name));
    EXPECT_NO_THROW(table.Put(*box, name, controls::DataControlObjectValue(static_cast<IUnknown*>(
                                                   static_cast<IDispatch*>(picture.get())))));
  }
}

TEST_F(EntryTest, DisabledCheckBoxNeverTurnsHot) {
  PageHost page;
  auto box = Make<DTMDataCheckBox>(RECT{10, 10, 260, 35});
  ASSERT_TRUE(page.Bind(static_cast<IDtmControl*>(box.get()), ItemNode(L"Bit").get()));
  page.Feed(static_cast<IDtmControl*>(box.get()), com::Variant::I2(0));
  box->PutAccess(DtmAccessReadOnly);
  controls::Click(*box->Check1());
  box->Check1()->SetValue(1);  // even a state change the element reports
  EXPECT_FALSE(box->Hot());
  EXPECT_TRUE(page.container->UserValueChangedCalls().empty());
}

TEST_F(EntryTest, CheckBoxUserValueCaptionAndTooltip) {
  PageHost page;
  page.dtm->strings = {{L"Bit_Label", L"Sensor fault"}, {L"Bit_Help", L"Set while the sensor fails"}};
  auto box = Make<DTMDataCheckBox>(RECT{10, 10, 260, 35});
  ASSERT_TRUE(page.Bind(static_cast<IDtmControl*>(box.get()), ItemNode(L"Bit", L"Bit_Help").get()));
  EXPECT_EQ(box->Check1()->Caption(), L"");
  auto labelled = ItemNode(L"Bit", L"Bit_Help");
  labelled->Set(L"label", L"Bit_Label");
  ASSERT_EQ(box->putref_DataItemDef(labelled.get()), S_OK);
  EXPECT_EQ(box->CaptionKey(), L"Bit_Label");
  EXPECT_EQ(box->Check1()->Caption(), L"Sensor fault");
  box->PutCaption(L"   ");
  EXPECT_EQ(box->CaptionKey(), L"Bit_Label");
  const auto* tip = controls::TooltipWindowOf(box->TooltipWindow());
  ASSERT_NE(tip, nullptr);
  ASSERT_EQ(tip->Tools().size(), 2u);
  EXPECT_EQ(tip->Tools()[0].text, L"Set while the sensor fails");
  EXPECT_EQ(tip->DelayTime(controls::TTDT_AUTOPOP), 10000);

  // SetUserValue checks and marks hot without colour or status; a press adds no report.
  page.Feed(static_cast<IDtmControl*>(box.get()), com::Variant::I2(0));
  com::Variant one = com::Variant::I2(1);
  ASSERT_EQ(box->SetUserValue(one.get()), S_OK);
  EXPECT_TRUE(box->Hot());
  EXPECT_EQ(box->Check1()->BackColor(), controls::kColorButtonFace);
  EXPECT_EQ(box->StatusControl().Mode(), DtmStatusGood);
  ::SendMessageW(*box->Check1(), WM_LBUTTONDOWN, 0, 0);
  EXPECT_TRUE(page.container->UserValueChangedCalls().empty());
}

// A page restores every control's stored properties before it hands them the
// DTM object: a caption key restored then is shown as its text once the box
// is initialised, as the buttons and labels with caption keys do.
TEST_F(EntryTest, CheckBoxShowsTheTextOfACaptionKeyRestoredBeforeInit) {
  auto stored = com::MakeObject<com::MemoryPropertyBag>();
  stored->Write(L"idtmdatacontrolcaption_text", com::Variant::Str(L"Restored_Bit_Label").get());
  auto box = Make<DTMDataCheckBox>(RECT{10, 10, 260, 35});
  ASSERT_EQ(box->Load(stored.get(), nullptr), S_OK);
  PageHost page;
  page.dtm->strings = {{L"Restored_Bit_Label", L"Alarm enabled"}};
  ASSERT_TRUE(page.Bind(static_cast<IDtmControl*>(box.get()), ItemNode(L"Bit", L"").get()));
  EXPECT_EQ(box->CaptionKey(), L"Restored_Bit_Label");
  EXPECT_EQ(box->Check1()->Caption(), L"Alarm enabled");
}

// Visible False hides every part that shows: the edit element, the status
// icon and the label that carries the plain tooltip.
TEST_F(EntryTest, HiddenDataControlsHideTheirTooltipLabel) {
  auto textBox = MakeTextBox(RECT{10, 10, 260, 35}, false);
  auto multiLine = MakeTextBox(RECT{10, 40, 260, 65}, true);
  auto check = Make<DTMDataCheckBox>(RECT{10, 70, 260, 95});
  const std::vector<std::pair<const char*, controls::DataControlCore*>> cases = {
      {"text box", textBox.get()}, {"multi-line text box", multiLine.get()}, {"check box", check.get()}};
  for (const auto& [what, control] : cases) {
    SCOPED_TRACE(what);
    ASSERT_NE(control->TooltipLabelElement(), nullptr);
    for (const bool visible : {false, true}) {
      control->PutVisible(visible);
      EXPECT_EQ(control->EditElement()->Visible(), visible);
      EXPECT_EQ(control->TooltipLabelElement()->Visible(), visible);
      const LONG statusStyle = ::GetWindowLongW(control->StatusControl().Window(), GWL_STYLE);
      EXPECT_EQ((statusStyle & WS_VISIBLE) != 0, visible);
    }
  }
}

TEST_F(EntryTest, CheckBoxLayoutRule) {
  auto box = Make<DTMDataCheckBox>(RECT{10, 10, 260, 35});
  box->ResizeTwips(300, 80);
  // Whole pixels: at least 500 wide, 150 high; the element right of the 375-twip icon.
  EXPECT_EQ(box->WidthTwips(), 510);
  EXPECT_EQ(box->HeightTwips(), 150);
  EXPECT_EQ(box->Check1()->Left(), 375);
  EXPECT_EQ(box->Check1()->Height(), 150);
}

}  // namespace
}  // namespace entry_test
