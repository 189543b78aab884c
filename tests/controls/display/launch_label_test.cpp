// The launch label: the caption composed from the value's bits, the value
// read back from the caption, the click's launch by type, renaming entries,
// entries that cannot be compared, the tooltip, restoring, sizing and the
// drawn page.
#include <string>
#include <vector>

#include "controls/common/InputDriver.h"
#include "controls/common/PropertyStream.h"
#include "controls/common/StdFont.h"
#include "controls/display/LaunchLabel.h"
#include "tests/controls/display/launch_fixture.h"
#include "tests/controls/lists/lists_fixture.h"
#include "platform/log.h"
#include "platform/win/window.h"

namespace display_test {
namespace {

using DtmControls::Variant;
using lists_test::XmlElement;

// The codes are single bits, so a value is a sum of them: 5 = 4 + 1 stands for Fault and Low. The
// label attributes are string keys that SetUp gives texts for.
const wchar_t kAlarmBits[] =
    L"<enumeration><e name='Low' code='1' label='Alarm_Low'/><e name='High' code='2' label='Alarm_High'/>"
    L"<e name='Fault' code='4' label='Alarm_Fault'/></enumeration>";

class LaunchLabelTest : public LaunchTest {
 protected:
  void SetUp() override {
    LaunchTest::SetUp();
    dtm_->strings = {{L"Alarm_Low", L"Low"},        {L"Alarm_High", L"High"},
                     {L"Alarm_Fault", L"Fault"},    {L"Alarms_Prefix", L"Alarms: "},
                     {L"Alarm_Help", L"Active alarms of the block"}};
  }
  // The enumeration is put last, when the label already has its DTM object. The checks are EXPECT
  // because ASSERT returns without a value and cannot stand in a function that returns one.
  com::ComPtr<controls::DTMDataLaunchLabel> Bound(RECT rect, const std::wstring& enumeration = kAlarmBits) {
    auto label = Make<controls::DTMDataLaunchLabel>(rect);
    EXPECT_EQ(label->Init(dtm_.get()), S_OK);
    EXPECT_EQ(label->put_DtmContainer(container_.get()), S_OK);
    EXPECT_EQ(label->putref_EnumDataDef(XmlElement(enumeration).get()), S_OK);
    return label;
  }
  static std::wstring Caption(controls::DTMDataLaunchLabel& label) { return label.Label1()->Caption(); }
};

struct ComposedCase {
  const char* what;
  const wchar_t* enumeration;
  Variant value;
  std::wstring caption;
};

// An entry is listed when value & code equals code, in the order of the enumeration. For value 2,
// code 3 gives 2 & 3 = 2, so Both stays out, while code 0 gives 0 and is listed for each value.
// When no entry qualifies, the caption shows 0 after the prefix.
TEST_F(LaunchLabelTest, CaptionListsTheEntriesWhoseBitsAreAllSet) {
  const wchar_t withZero[] =
      L"<enumeration><e name='None' code='0' label='OK'/><e name='Low' code='1' label='Alarm_Low'/>"
      L"<e name='Both' code='3' label='Both'/></enumeration>";
  const std::vector<ComposedCase> cases = {
      {"bits 1 and 4", kAlarmBits, Variant::Long(5), L"Alarms: Low | Fault"},
      {"text value", kAlarmBits, Variant::Text(L"2"), L"Alarms: High"},
      {"no bit set", kAlarmBits, Variant::Long(0), L"Alarms: 0"},
      {"all bits", kAlarmBits, Variant::Long(7), L"Alarms: Low | High | Fault"},
      {"code 0 is in every caption", withZero, Variant::Long(1), L"Alarms: OK | Low"},
      {"every bit of a code must be set", withZero, Variant::Long(2), L"Alarms: OK"},
      {"a code with two bits", withZero, Variant::Long(3), L"Alarms: OK | Low | Both"},
  };
  for (const ComposedCase& c : cases) {
    auto label = Bound(RECT{10, 10, 200, 30}, c.enumeration);
    // Put before the value, because the put of the value composes the caption.
    label->PutDefaultText(L"Alarms_Prefix");
    label->PutValue(c.value);
    EXPECT_EQ(Caption(*label), c.caption) << c.what;
  }
  // A value that is no number fails the put; the caption stays.
  auto label = Bound(RECT{10, 10, 200, 30});
  label->PutValue(Variant::Long(1));
  // The earlier put of 1 gives the failed one a caption to spoil: Low must still stand afterwards.
  EXPECT_THROW(label->PutValue(Variant::Text(L"many")), DtmControls::RuntimeError);
  EXPECT_EQ(Caption(*label), L"Low");
}

TEST_F(LaunchLabelTest, ValueReadsBackFromACaptionThatIsOneEntrysLabel) {
  auto label = Bound(RECT{10, 10, 200, 30});
  label->PutValue(Variant::Long(2));
  label->PutValue(Variant::Text(L"4"));
  // PreviousValue gives the value last put, here 4 and not 2, until Value is read; the read
  // empties it.
  EXPECT_EQ(label->PreviousValue().ToText(), L"4");
  // Changed meanwhile by the host: the caption decides.
  label->Label1()->SetCaption(L"High");
  // High is the label of code 2, so the read gives 2 although 4 was put last.
  EXPECT_EQ(label->Value().ToText(), L"2");
  EXPECT_TRUE(label->PreviousValue().IsEmpty());

  // With a prefix the caption matches no label: the value stays.
  label->PutDefaultText(L"Alarms_Prefix");
  label->PutValue(Variant::Long(2));
  EXPECT_EQ(Caption(*label), L"Alarms: High");
  EXPECT_EQ(label->Value().ToLong(), 2);
  // Several labels match none either.
  label->PutDefaultText(L"");
  label->PutValue(Variant::Long(3));
  EXPECT_EQ(label->Value().ToLong(), 3);
}

TEST_F(LaunchLabelTest, RenamedEntriesShowAtTheNextComposition) {
  auto label = Bound(RECT{10, 10, 200, 30});
  label->PutValue(Variant::Long(4));
  // The entry is found by its code as text. Only its label changes: the caption keeps Fault until
  // a value is put again.
  ASSERT_EQ(label->UpdateEnumString(com::Bstr(L"4").get(), com::Bstr(L"Sensor fault").get()), S_OK);
  EXPECT_EQ(Caption(*label), L"Fault");
  label->PutValue(Variant::Long(5));
  EXPECT_EQ(Caption(*label), L"Low | Sensor fault");

  // A new control has no entries: values are accepted, renaming fails.
  auto fresh = Make<controls::DTMDataLaunchLabel>(RECT{10, 40, 200, 60});
  EXPECT_FALSE(fresh->HasEnumData());
  // Without an entry list nothing is composed and the caption stays empty, whereas an empty list
  // further down composes the caption 0.
  fresh->PutValue(Variant::Long(5));
  EXPECT_EQ(Caption(*fresh), L"");
  EXPECT_TRUE(FAILED(fresh->UpdateEnumString(com::Bstr(L"4").get(), com::Bstr(L"x").get())));
  // An enumeration without children gives an empty list.
  ASSERT_EQ(fresh->putref_EnumDataDef(XmlElement(L"<enumeration/>").get()), S_OK);
  // HasEnumData is false both with no list and with an empty one. UpdateEnumString tells them
  // apart: it fails without a list and succeeds on an empty one, even though code 4 is not in it.
  EXPECT_FALSE(fresh->HasEnumData());
  EXPECT_EQ(fresh->UpdateEnumString(com::Bstr(L"4").get(), com::Bstr(L"x").get()), S_OK);
  fresh->PutValue(Variant::Long(5));
  EXPECT_EQ(Caption(*fresh), L"0");
  // An entry with name and code but no label fails the put.
  EXPECT_TRUE(FAILED(fresh->putref_EnumDataDef(XmlElement(L"<enumeration><e name='a' code='1'/></enumeration>").get())));
}

TEST_F(LaunchLabelTest, ChildrenThatCannotBeComparedLeaveNoEmptyEntries) {
  auto label = Bound(RECT{10, 10, 200, 30},
                     L"<enumeration><!-- bits of the alarm word -->"
                     L"<e code='8' label='Nameless'/><e name='NoCode' label='Codeless'/>"
                     L"<e name='Low' code='1' label='Alarm_Low'/><e name='Fault' code='4' label='Alarm_Fault'/>"
                     L"</enumeration>");
  EXPECT_TRUE(label->HasEnumData());
  // 13 = 8 + 4 + 1 also sets the bit of the child without a name, so Nameless would show in the
  // caption if that child had become an entry.
  label->PutValue(Variant::Long(13));
  EXPECT_EQ(Caption(*label), L"Low | Fault");
  entry_test::PageHost page;
  page.dtm = com::ComPtr<entry_test::EntryDtm>(dtm_.get());
  page.Feed(static_cast<IDtmControl*>(label.get()), com::Variant::I4(4));
  EXPECT_EQ(Caption(*label), L"Fault");
  EXPECT_TRUE(dtm_->ErrorLines().empty());
}

struct LaunchLabelCase {
  LONG launchType;
  LONG functionId;
  std::vector<std::wstring> calls;
};

// Type 0 opens a control, 1 opens a dialog and 2 asks the container; type 7 does nothing and logs
// no error. The ids 0 and -3 are launched like 12. Each label is disabled before its click, which
// must not hold the launch back.
TEST_F(LaunchLabelTest, ClickLaunchesByTheLaunchType) {
  const std::vector<LaunchLabelCase> cases = {
      {0, 12, {L"Open 12"}}, {1, 12, {L"Dialog 12"}}, {2, 12, {L"LaunchUI 12"}},
      {2, 0, {L"LaunchUI 0"}}, {1, -3, {L"Dialog -3"}}, {7, 12, {}},
  };
  for (const LaunchLabelCase& c : cases) {
    auto label = Bound(RECT{10, 10, 200, 30});
    label->PutLaunchType(c.launchType);
    label->PutFunctionId(c.functionId);
    label->PutEnable(false);
    dtm_->calls.clear();
    controls::Click(*label->Label1());
    EXPECT_EQ(dtm_->calls, c.calls) << "type " << c.launchType << " id " << c.functionId;
  }
  EXPECT_TRUE(dtm_->ErrorLines().empty());

  // A new control launches as a dialog; a failure is logged.
  auto fresh = Bound(RECT{10, 40, 200, 60});
  EXPECT_EQ(fresh->LaunchType(), 1);
  // The double records the dialog call before it returns E_FAIL, so both the call and one error
  // line are expected.
  dtm_->result = E_FAIL;
  dtm_->calls.clear();
  controls::Click(*fresh->Label1());
  EXPECT_EQ(dtm_->calls, (std::vector<std::wstring>{L"Dialog 0"}));
  ASSERT_EQ(dtm_->ErrorLines().size(), 1u);
  EXPECT_EQ(dtm_->ErrorLines()[0].rfind(L"Error on Label1_Click", 0), 0u);
}

TEST_F(LaunchLabelTest, EveryFocusLeavesOneTooltipWithTheDescription) {
  auto label = Bound(RECT{10, 10, 200, 30});
  ASSERT_EQ(label->putref_DataItemDef(XmlElement(L"<dataItem name='rb_alarm' description='Alarm_Help'/>").get()), S_OK);
  std::vector<HWND> windows{label->TooltipWindow()};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(controls::FocusOn(*label->Label1()));
    // Focus moves away to the host each round, so that the next FocusOn gives the label the focus
    // anew.
    ASSERT_TRUE(controls::FocusOn(host_));
    windows.push_back(label->TooltipWindow());
  }
  ASSERT_NE(windows.back(), nullptr);
  int standing = 0;
  // A handle equal to the last one is the current tooltip and is skipped; each other one must no
  // longer be a window.
  for (HWND window : windows)
    if (window != windows.back() && IsWindow(window)) ++standing;
  EXPECT_EQ(standing, 0) << "an earlier tooltip window stands";
  const auto* tip = controls::TooltipWindowOf(windows.back());
  ASSERT_NE(tip, nullptr);
  ASSERT_EQ(tip->Tools().size(), 2u);
  EXPECT_EQ(tip->Tools()[0].text, L"Active alarms of the block");
  EXPECT_EQ(tip->Tools()[0].owner, label->hWnd());
  EXPECT_EQ(tip->Tools()[1].owner, label->hWnd());
  // A text put is kept until the next focus sets the description again.
  label->PutToolTipText(L"Other");
  EXPECT_EQ(label->ToolTipText(), L"Other");
  // The loop left the focus on the host, so this is a real change of focus.
  ASSERT_TRUE(controls::FocusOn(*label->Label1()));
  EXPECT_EQ(label->ToolTipText(), L"Active alarms of the block");
}

TEST_F(LaunchLabelTest, RestoresLaunchTypeZeroWithoutItAndLocalisesThePrefixAtInit) {
  auto stored = com::MakeObject<com::MemoryPropertyBag>();
  com::Variant prefix = com::Variant::Str(L"Alarms_Prefix");
  stored->Write(L"idtmcontrol_defaulttext", prefix.get());
  com::Variant id = com::Variant::I4(33);
  stored->Write(L"IDTMControl_FunctionID", id.get());
  auto label = Make<controls::DTMDataLaunchLabel>(RECT{10, 10, 200, 30});
  ASSERT_EQ(label->Load(stored.get(), nullptr), S_OK);
  // A bag without a launch type gives 0, although a newly made label starts at 1.
  EXPECT_EQ(label->LaunchType(), 0);
  EXPECT_EQ(label->FunctionId(), 33);
  // Load keeps the key; Init, with the DTM object at hand, turns it into its text. With no
  // enumeration the caption is then the prefix alone.
  EXPECT_EQ(label->DefaultText(), L"Alarms_Prefix");
  ASSERT_EQ(label->Init(dtm_.get()), S_OK);
  EXPECT_EQ(label->DefaultText(), L"Alarms: ");
  EXPECT_EQ(Caption(*label), L"Alarms: ");

  // Launch type, font and the label's own tooltip text go round a save.
  label->PutLaunchType(2);
  label->Table().Put(*label, L"FontBold", Variant::Boolean(true));
  label->Table().Put(*label, L"FontSize", Variant::Single(12.0f));
  label->Label1()->SetToolTipText(L"own tip");
  auto bag = com::MakeObject<com::MemoryPropertyBag>();
  ASSERT_EQ(label->Save(bag.get(), TRUE, TRUE), S_OK);
  auto again = Make<controls::DTMDataLaunchLabel>(RECT{10, 40, 200, 60});
  ASSERT_EQ(again->Load(bag.get(), nullptr), S_OK);
  // 2 is neither the 1 of a new label nor the 0 of a bag without the type, so it can only have
  // come through the save.
  EXPECT_EQ(again->LaunchType(), 2);
  EXPECT_EQ(again->FunctionId(), 33);
  EXPECT_TRUE(again->Table().Get(*again, L"FontBold").ToBool());
  EXPECT_FLOAT_EQ(again->Table().Get(*again, L"FontSize").ToSingle(), 12.0f);
  EXPECT_EQ(again->Label1()->ToolTipText(), L"own tip");
  // The FontBold property alone would not show that the label uses the font, so the handle it
  // draws with is examined; 700 is the weight of bold.
  LOGFONTW drawn{};
  ASSERT_NE(GetObjectW(again->Label1()->Font(), sizeof drawn, &drawn), 0);
  EXPECT_GE(drawn.lfWeight, 700) << "the label draws with the restored font";
}

TEST_F(LaunchLabelTest, GoesRoundTheBinaryPropertyStream) {
  auto label = Bound(RECT{10, 10, 200, 30});
  label->PutDefaultText(L"Alarms_Prefix");
  label->PutFunctionId(21);
  label->Table().Put(*label, L"FontItalic", Variant::Boolean(true));
  auto stream = com::CreateMemoryStream();
  ASSERT_EQ(label->Save(stream.get(), TRUE), S_OK);
  std::vector<BYTE> bytes;
  ASSERT_EQ(com::GetMemoryStreamBytes(stream.get(), &bytes), S_OK);
  auto again = Make<controls::DTMDataLaunchLabel>(RECT{10, 40, 200, 60});
  // A new stream is made from the bytes, so the load does not depend on where the save left the
  // first stream's position.
  ASSERT_EQ(again->Load(com::CreateMemoryStream(bytes).get()), S_OK);
  EXPECT_EQ(again->FunctionId(), 21);
  // This label never had Init, so the localised text can only come from the stream.
  EXPECT_EQ(again->DefaultText(), L"Alarms: ") << "saved localised";
  EXPECT_TRUE(again->Table().Get(*again, L"FontItalic").ToBool());
}

TEST_F(LaunchLabelTest, TheControlIsTheLabelAndAMargin) {
  auto label = Bound(RECT{10, 10, 300, 80});
  label->ResizeTwips(4000, 2000);
  EXPECT_EQ(label->Label1()->Left(), 0);
  EXPECT_EQ(label->Label1()->Top(), 0);
  // A pixel is 15 twips at 96 dpi. The margin of 100 is no whole number of pixels, so with the
  // label on whole pixels it is rounded up to 105, which is 7 pixels.
  EXPECT_EQ(label->WidthTwips(), label->Label1()->Width() + 100 + 5) << "whole pixels";
  EXPECT_EQ(label->HeightTwips(), label->Label1()->Height() + 100 + 5);
  // An automatically sized label follows its caption.
  label->Table().Put(*label, L"AutoSize", Variant::Boolean(true));
  label->PutDefaultText(L"A much longer prefix than the label's design width: ");
  label->PutValue(Variant::Long(7));
  EXPECT_GT(label->Label1()->Width(), 1545);
  EXPECT_GE(label->WidthTwips(), label->Label1()->Width() + 100);
}

TEST_F(LaunchLabelTest, AlarmLabelsDrawnOnAPage) {
  auto plain = Bound(RECT{10, 10, 200, 30});
  plain->PutValue(Variant::Long(2));
  auto prefixed = Bound(RECT{10, 40, 300, 60});
  prefixed->Table().Put(*prefixed, L"AutoSize", Variant::Boolean(true));
  prefixed->PutDefaultText(L"Alarms_Prefix");
  prefixed->PutValue(Variant::Long(5));
  // A COLORREF keeps red in its low byte: this is red 192, whose channel sum is 192.
  prefixed->Table().Put(*prefixed, L"ForeColor", Variant::Long(0x000000C0));
  const platform::ui::Picture picture = platform::ui::RenderWindow(host_);
  ASSERT_TRUE(picture.SavePng(entry_test::PicturePath("launch_labels.png")));
  // Gives the smallest channel sum, 0 for black to 765 for white, in the 16 rows from top + 2 to
  // top + 17, from left up to but without right.
  auto darkest = [&](int left, int top, int right) {
    int dark = 255 * 3;
    for (int y = top + 2; y < top + 18; ++y)
      for (int x = left; x < right; ++x) {
        const COLORREF c = picture.Pixel(x, y);
        dark = std::min(dark, GetRValue(c) + GetGValue(c) + GetBValue(c));
      }
    return dark;
  };
  EXPECT_LT(darkest(12, 10, 60), 200) << "the caption is drawn";
  EXPECT_GT(darkest(120, 10, 190), 600) << "nothing right of a short caption";
  EXPECT_LT(darkest(100, 40, 180), 400) << "the long caption reaches on";
}

}  // namespace
}  // namespace display_test
