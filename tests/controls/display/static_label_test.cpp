// The static label: its caption by key, before and after the DTM object,
// enabling and visibility, sizing, restoring and the drawn page.
#include <string>
#include <vector>

#include "controls/common/PropertyStream.h"
#include "controls/common/StdFont.h"
#include "controls/display/StaticLabel.h"
#include "platform/log.h"
#include "tests/controls/display/launch_fixture.h"

namespace display_test {
namespace {

// A key to put and the caption it must give. The two differ where the DTM object has a text for
// the key, and are equal where it has none.
struct KeyCase {
  std::wstring key;
  std::wstring shown;
};

// Walks one label through its life: a key put before Init shows as itself, Init looks up the key
// already held, and each later put is looked up at once.
TEST_F(LaunchTest, StaticLabelShowsTheTextOfItsKey) {
  dtm_->strings = {{L"per_label", L"Period"}, {L"Ohms", L"Ohm"}};
  auto label = Make<controls::DtmStaticLabel>(RECT{10, 10, 200, 30});
  ASSERT_EQ(label->put_Name(com::Bstr(L"per_label").get()), S_OK);
  EXPECT_EQ(label->Label1()->Caption(), L"per_label") << "no DTM object yet: the key itself";
  ASSERT_EQ(label->Init(dtm_.get()), S_OK);
  EXPECT_EQ(label->Label1()->Caption(), L"Period") << "Init localises the key it holds";
  // Ohms has a text and shows as Ohm; sec has none, so the key itself appears; the empty key gives
  // an empty caption.
  const std::vector<KeyCase> cases = {{L"Ohms", L"Ohm"}, {L"sec", L"sec"}, {L"", L""}};
  for (const KeyCase& c : cases) {
    ASSERT_EQ(label->put_Name(com::Bstr(c.key).get()), S_OK);
    EXPECT_EQ(label->Label1()->Caption(), c.shown) << platform::Narrow(c.key);
    // Reading the name returns the key and not the localised text, so after Ohms the caption is
    // Ohm while get_Name still gives Ohms.
    com::Bstr key;
    ASSERT_EQ(label->get_Name(key.Out()), S_OK);
    EXPECT_EQ(key.str(), c.key);
  }
  // The DTM object is taken only through Init.
  auto other = com::MakeObject<LaunchDtm>();
  // The second DTM object gives the same key a different text, so the caption tells which object
  // was asked: Ohm means the one from Init is still in use.
  other->strings = {{L"Ohms", L"Ohm (other)"}};
  ASSERT_EQ(label->put_GenericDtm(other.get()), S_OK);
  ASSERT_EQ(label->put_Name(com::Bstr(L"Ohms").get()), S_OK);
  EXPECT_EQ(label->Label1()->Caption(), L"Ohm");
  // The getter succeeds but hands out null, even after both Init and the put.
  com::ComPtr<IGenericDtm> kept;
  ASSERT_EQ(label->get_GenericDtm(kept.Out()), S_OK);
  EXPECT_EQ(kept.get(), nullptr);
}

TEST_F(LaunchTest, StaticLabelEnablingVisibilityAndDataMode) {
  auto label = Make<controls::DtmStaticLabel>(RECT{10, 10, 200, 30});
  ASSERT_EQ(label->put_Name(com::Bstr(L"sec").get()), S_OK);
  // Setting the data mode must leave both the caption and the enabled state as they were.
  ASSERT_EQ(label->put_DataMode(DtmDataModeOffline), S_OK);
  EXPECT_EQ(label->Label1()->Caption(), L"sec");
  EXPECT_TRUE(label->Enabled());
  ASSERT_EQ(label->put_Enable(VARIANT_FALSE), S_OK);
  // Starts as the opposite of the expected answer, so a getter that returned S_OK without writing
  // its result would fail the next check.
  VARIANT_BOOL value = VARIANT_TRUE;
  ASSERT_EQ(label->get_Enable(&value), S_OK);
  EXPECT_EQ(value, VARIANT_FALSE);
  EXPECT_FALSE(label->Label1()->Enabled());
  ASSERT_EQ(label->put_Visible(VARIANT_FALSE), S_OK);
  EXPECT_FALSE(label->Label1()->Visible());
  ASSERT_EQ(label->get_Visible(&value), S_OK);
  EXPECT_EQ(value, VARIANT_FALSE);
}

// A requested size and the lower bound of the size the label settles at, all in twips. The test
// accepts less than one pixel above the bound, because windows have whole pixel sizes.
struct SizeCase {
  int width, height;
  int minWidth, minHeight;
};

TEST_F(LaunchTest, StaticLabelSizesSettle) {
  auto label = Make<controls::DtmStaticLabel>(RECT{10, 10, 200, 30});
  // A width of 600 grows to 750 and a height of 90 to 150. A height of 615 settles at 250, yet 450
  // is kept, so the height is not simply capped at 250.
  const std::vector<SizeCase> cases = {
      {1500, 615, 1500, 250}, {1500, 90, 1500, 150}, {600, 300, 750, 300}, {3000, 450, 3000, 450}};
  for (const SizeCase& c : cases) {
    label->ResizeTwips(c.width, c.height);
    EXPECT_GE(label->WidthTwips(), c.minWidth) << c.width << "x" << c.height;
    EXPECT_LT(label->WidthTwips(), c.minWidth + controls::kTwipsPerPixel);
    EXPECT_GE(label->HeightTwips(), c.minHeight) << c.width << "x" << c.height;
    EXPECT_LT(label->HeightTwips(), c.minHeight + controls::kTwipsPerPixel);
    // The inner label must start at the left edge and span the full width of the control, so that
    // no uncovered strip remains after a resize.
    const RECT inner = platform::ui::WindowRectInParent(*label->Label1());
    EXPECT_EQ(controls::PixelsToTwips(inner.Width()), label->WidthTwips());
    EXPECT_EQ(inner.left, 0);
  }
}

TEST_F(LaunchTest, StaticLabelRestoresItsKeyAndLocalisesAtInit) {
  dtm_->strings = {{L"eu_0_label", L"Units"}};
  auto label = Make<controls::DtmStaticLabel>(RECT{10, 10, 200, 30});
  ASSERT_EQ(label->put_Name(com::Bstr(L"eu_0_label").get()), S_OK);
  ASSERT_EQ(label->put_Visible(VARIANT_FALSE), S_OK);
  ASSERT_EQ(label->put_DataMode(DtmDataModeOnline), S_OK);
  // Save and Load go through the same bag. The second label has not met a DTM object when it
  // loads, so it shows the raw key until its own Init.
  auto bag = com::MakeObject<com::MemoryPropertyBag>();
  ASSERT_EQ(label->Save(bag.get(), TRUE, TRUE), S_OK);
  auto again = Make<controls::DtmStaticLabel>(RECT{10, 40, 200, 60});
  ASSERT_EQ(again->Load(bag.get(), nullptr), S_OK);
  EXPECT_EQ(again->Label1()->Caption(), L"eu_0_label");
  EXPECT_FALSE(again->Visible());
  EXPECT_EQ(again->DataMode(), DtmDataModeOnline);
  ASSERT_EQ(again->Init(dtm_.get()), S_OK);
  EXPECT_EQ(again->Label1()->Caption(), L"Units");
}

TEST_F(LaunchTest, StaticLabelKeepsItsAppearanceAndFontButNotItsMousePointer) {
  auto stored = com::MakeObject<com::MemoryPropertyBag>();
  // The stored bag mixes properties that survive a save with two that do not: the mouse pointer is
  // read but not written back, and the stored caption is left out as well.
  const std::vector<std::pair<const wchar_t*, com::Variant>> values = {
      {L"idtmcontrol_name", com::Variant::Str(L"per_label")},
      {L"mousepointer", com::Variant::I2(11)},
      {L"tooltiptext", com::Variant::Str(L"Damping")},
      {L"oledropmode", com::Variant::I2(1)},
      {L"righttoleft", com::Variant::Bool(true)},
      {L"alignment", com::Variant::I2(1)},
      {L"idtmcontrol_caption", com::Variant::Str(L"ignored")},
      {L"font", com::Variant::Unknown(DtmControls::MakeStdFont(DtmControls::FontDescription{L"Arial", 100000, 700, 0, 0}).get())},
  };
  for (const auto& [name, value] : values) {
    com::Variant copy = value;
    stored->Write(name, copy.get());
  }
  auto label = Make<controls::DtmStaticLabel>(RECT{10, 10, 200, 30});
  ASSERT_EQ(label->Load(stored.get(), nullptr), S_OK);
  auto& table = controls::DtmStaticLabel::Table();
  EXPECT_EQ(table.Get(*label, L"MousePointer").ToLong(), 11);
  EXPECT_EQ(table.Get(*label, L"ToolTipText").ToText(), L"Damping");
  EXPECT_EQ(table.Get(*label, L"OLEDropMode").ToLong(), 1);
  EXPECT_TRUE(table.Get(*label, L"RightToLeft").ToBool());
  EXPECT_EQ(label->Label1()->Alignment(), 1);
  EXPECT_TRUE(table.Get(*label, L"FontBold").ToBool());
  LOGFONTW drawn{};
  // Reads the logical font behind the handle the inner label holds, which proves that the restored
  // font reached the element and not just the property. GetObjectW returns 0 on failure.
  ASSERT_NE(GetObjectW(label->Label1()->Font(), sizeof drawn, &drawn), 0);
  EXPECT_EQ(std::wstring(drawn.lfFaceName), L"Arial");

  auto bag = com::MakeObject<com::MemoryPropertyBag>();
  ASSERT_EQ(label->Save(bag.get(), TRUE, TRUE), S_OK);
  for (const wchar_t* kept : {L"idtmcontrol_name", L"tooltiptext", L"oledropmode", L"righttoleft", L"alignment", L"font"})
    EXPECT_TRUE(bag->Contains(kept)) << platform::Narrow(kept);
  // The first two names were in the bag that was loaded, so their absence shows that Save writes
  // its own set of properties and does not copy its input.
  for (const wchar_t* gone : {L"mousepointer", L"idtmcontrol_caption", L"idtmcontrol_functionid", L"idtmcontrol_openpopup"})
    EXPECT_FALSE(bag->Contains(gone)) << platform::Narrow(gone);
  auto again = Make<controls::DtmStaticLabel>(RECT{10, 40, 200, 60});
  ASSERT_EQ(again->Load(bag.get(), nullptr), S_OK);
  EXPECT_EQ(table.Get(*again, L"FontName").ToText(), L"Arial");
  // The pointer was 11 on the first label; since Save left it out, the second one falls back to 0.
  EXPECT_EQ(table.Get(*again, L"MousePointer").ToLong(), 0);
  EXPECT_EQ(table.Get(*again, L"ToolTipText").ToText(), L"Damping");
  auto stream = com::CreateMemoryStream();
  EXPECT_EQ(again->Save(stream.get(), TRUE), S_OK);
}

// Puts go in by name through the property table and are checked on the inner label, on the
// control's own interface and on the drawing font, so each route has to reach the same state.
TEST_F(LaunchTest, StaticLabelPassesItsPropertiesToTheLabel) {
  auto label = Make<controls::DtmStaticLabel>(RECT{10, 10, 200, 30});
  auto& table = controls::DtmStaticLabel::Table();
  table.Put(*label, L"BackStyle", DtmControls::Variant::Integer(0));
  table.Put(*label, L"BorderStyle", DtmControls::Variant::Integer(1));
  table.Put(*label, L"Enabled", DtmControls::Variant::Boolean(false));
  table.Put(*label, L"FontItalic", DtmControls::Variant::Boolean(true));
  EXPECT_EQ(label->Label1()->BackStyle(), 0);
  EXPECT_EQ(label->Label1()->BorderStyle(), 1);
  VARIANT_BOOL enabled = VARIANT_TRUE;
  ASSERT_EQ(label->get_Enable(&enabled), S_OK);
  EXPECT_EQ(enabled, VARIANT_FALSE) << "Enabled and IDtmControl_Enable are one state";
  LOGFONTW drawn{};
  ASSERT_NE(GetObjectW(label->Label1()->Font(), sizeof drawn, &drawn), 0);
  EXPECT_NE(drawn.lfItalic, 0);
  // DragIcon has no getter, so reading it raises a runtime error instead of returning an empty
  // value.
  EXPECT_THROW(table.Get(*label, L"DragIcon"), DtmControls::RuntimeError) << "put only";
}

TEST_F(LaunchTest, StaticLabelsDrawnOnAPage) {
  dtm_->strings = {{L"per_label", L"Damping period"}, {L"sec", L"seconds"}};
  auto shown = Make<controls::DtmStaticLabel>(RECT{10, 10, 200, 30});
  ASSERT_EQ(shown->put_Name(com::Bstr(L"per_label").get()), S_OK);
  ASSERT_EQ(shown->Init(dtm_.get()), S_OK);
  // This label gets Init before its key, the reverse of the one above; either order has to end
  // with the localised text.
  auto greyed = Make<controls::DtmStaticLabel>(RECT{10, 40, 200, 60});
  ASSERT_EQ(greyed->Init(dtm_.get()), S_OK);
  ASSERT_EQ(greyed->put_Name(com::Bstr(L"sec").get()), S_OK);
  ASSERT_EQ(greyed->put_Enable(VARIANT_FALSE), S_OK);
  const platform::ui::Picture picture = platform::ui::RenderWindow(host_);
  ASSERT_TRUE(picture.SavePng(entry_test::PicturePath("static_labels.png")));
  // Finds the darkest red value in a label's area, with top as the label's upper edge on the page.
  // For top 10 it scans rows 12 to 27 and columns 12 to 149, inside the label's bounds. An area
  // with no text stays near the background's brightness.
  auto darkest = [&](int top) {
    int dark = 255;
    for (int y = top + 2; y < top + 18; ++y)
      for (int x = 12; x < 150; ++x) dark = std::min(dark, static_cast<int>(GetRValue(picture.Pixel(x, y))));
    return dark;
  };
  // Enabled text must contain nearly black pixels, below 60. Disabled text has to lie between 60
  // and 200: lighter than normal text, but still darker than an empty background.
  EXPECT_LT(darkest(10), 60);
  EXPECT_GT(darkest(40), 60);
  EXPECT_LT(darkest(40), 200) << "the greyed text is there";
}

}  // namespace
}  // namespace display_test
