// The data label: the text shown for a value, the entry table's lookups,
// the device value, enabling, restoring and layout, and the drawn page.
#include <string>
#include <vector>

#include "controls/common/PropertyStream.h"
#include "controls/common/StdFont.h"
#include "controls/display/DataLabel.h"
#include "controls/display/DisplayControlClasses.h"
#include "tests/controls/lists/lists_fixture.h"

namespace display_test {
namespace {

using DtmControls::Variant;
using entry_test::PageHost;
using lists_test::XmlElement;

// The entries cover the different lookups: two with a label key, two that share code 2, and Kelvin
// with a name but no label. "First" has no localised string in the fixture, so picking the wrong
// one of the two entries with code 2 would show a different text.
const wchar_t kTemperatureUnits[] =
    L"<enumeration><e name='degC' code='0' label='Unit_C'/><e name='degF' code='1' label='Unit_F'/>"
    L"<e name='First' code='2'/><e name='Second' code='2'/><e name='Kelvin' code='3'/></enumeration>";

class DataLabelTest : public entry_test::EntryTest {
 protected:
  // Gives a label that is bound to an item and has its entry table. The strings go into the DTM
  // object first, so they can be found whenever the label looks them up. The checks are EXPECT
  // because an ASSERT would need a function that returns void.
  com::ComPtr<controls::DTMDataLabel> Bound(RECT rect, const std::wstring& enumeration = kTemperatureUnits) {
    auto label = Make<controls::DTMDataLabel>(rect);
    page_.dtm->strings = {{L"Unit_C", L"Celsius"}, {L"Unit_F", L"Fahrenheit"}, {L"Second", L"Second text"},
                          {L"Kelvin", L"Kelvin (K)"},
                          {L"Unit_Help", L"Unit of the sensor value"}};
    auto item = entry_test::ItemNode(L"Sensor_Unit");
    item->Set(L"description", L"Unit_Help");
    EXPECT_TRUE(page_.Bind(static_cast<IDtmControl*>(label.get()), item.get()));
    EXPECT_EQ(label->putref_EnumDataDef(XmlElement(enumeration).get()), S_OK);
    return label;
  }
  // Reads the inner label, which is what the user sees. The control's own value can differ from
  // it, for instance when an unknown code shows the placeholder text.
  std::wstring Caption(controls::DTMDataLabel& label) { return label.Label1()->Caption(); }

  PageHost page_;
};

struct ShownCase {
  const char* what;
  Variant value;
  std::wstring shown;
};

TEST_F(DataLabelTest, ShowsTheLocalisedTextOfTheValuesEntry) {
  auto label = Bound(RECT{10, 10, 200, 30});
  // Starts from code 0, so the first case has to change the caption to pass.
  label->PutValue(Variant::Text(L"0"));
  const std::vector<ShownCase> cases = {
      {"number 1", Variant::Long(1), L"Fahrenheit"},
      {"text 1", Variant::Text(L"1"), L"Fahrenheit"},
      {"unknown code", Variant::Long(7), controls::kUnknownUnitsText},
      {"leading zero", Variant::Text(L"01"), controls::kUnknownUnitsText},
      {"same code twice: the later entry", Variant::Text(L"2"), L"Second text"},
      {"no label: the localised name", Variant::Text(L"3"), L"Kelvin (K)"},
  };
  // The cases share one label and run in order. The last one leaves "Kelvin (K)" in place, which
  // the check after the loop relies on. Codes are compared as text: the number 1 becomes "1" and
  // matches, while "01" does not, although it has the same numeric value.
  for (const ShownCase& c : cases) {
    label->PutValue(c.value);
    EXPECT_EQ(Caption(*label), c.shown) << c.what;
  }
  // An empty value matches nothing and leaves the text as it was.
  label->PutValue(Variant::Text(L""));
  EXPECT_EQ(Caption(*label), L"Kelvin (K)");
}

TEST_F(DataLabelTest, AnEntryWithoutCodeLeavesAnEmptySlotThatAnEmptyValueShows) {
  // The first entry has no code attribute, in contrast to the shared table, where an empty value
  // finds no match and the caption stays.
  auto label = Bound(RECT{10, 10, 200, 30}, L"<enumeration><e name='NoCode'/><e name='A' code='1'/></enumeration>");
  label->PutValue(Variant::Text(L"1"));
  EXPECT_EQ(Caption(*label), L"A");
  // The entry without code reads as an empty slot: the device value's first
  // step (an empty value) blanks the text before the new value shows.
  label->PutValue(Variant::Text(L""));
  EXPECT_EQ(Caption(*label), L"");
  // Goes in through the device path this time, starting from the blank caption, to show that the
  // blank does not stick.
  page_.Feed(static_cast<IDtmControl*>(label.get()), com::Variant::Str(L"1"));
  EXPECT_EQ(Caption(*label), L"A");
}

TEST_F(DataLabelTest, DeviceValueShowsAndReadsBackAsCodeText) {
  auto label = Bound(RECT{10, 10, 200, 30});
  page_.Feed(static_cast<IDtmControl*>(label.get()), com::Variant::I4(1));
  EXPECT_EQ(Caption(*label), L"Fahrenheit");
  com::Variant value;
  ASSERT_EQ(label->get_Value(value.Out()), S_OK);
  // The value went in as a 32-bit number and comes back as a string, so callers must not expect
  // the type they fed. The ASSERT also guards the next line, which reads bstrVal and would be
  // wrong for another type.
  ASSERT_EQ(value.raw().vt, VT_BSTR);
  EXPECT_EQ(std::wstring(value.raw().bstrVal), L"1");
  EXPECT_TRUE(label->PreviousValue().ToText().empty());
  // The label never turns hot or shows a status.
  VARIANT_BOOL hot = VARIANT_TRUE;
  ASSERT_EQ(label->get_Hot(&hot), S_OK);
  EXPECT_EQ(hot, VARIANT_FALSE);
  // A value from the device is not an edit by the user, so the container must not be told of one.
  EXPECT_TRUE(page_.container->UserValueChangedCalls().empty());

  // A null value cannot be shown: logged, the call still succeeds.
  com::Variant null = com::Variant::Null();
  EXPECT_EQ(label->SetDeviceValue(null.get()), S_OK);
  // Has to stop the test on failure, because back() on an empty list is undefined.
  ASSERT_FALSE(page_.dtm->ErrorLines().empty());
  // rfind with position 0 can match at the start of the line and nowhere else, so a result of 0
  // means the line begins with this text. What follows the prefix is left open.
  EXPECT_EQ(page_.dtm->ErrorLines().back().rfind(L"Error on DataLabel IDTMDataControl_SetDeviceValue", 0), 0u);
}

TEST_F(DataLabelTest, NewTextsAndEnumerationsWaitForTheNextValue) {
  auto label = Bound(RECT{10, 10, 200, 30});
  label->PutValue(Variant::Text(L"1"));
  // Replaces the text kept for code 1 without redrawing. The caption changes when a value is next
  // put, even if that value is the same as before.
  ASSERT_EQ(label->UpdateEnumString(com::Bstr(L"1").get(), com::Bstr(L"deg F").get()), S_OK);
  EXPECT_EQ(Caption(*label), L"Fahrenheit");
  label->PutValue(Variant::Text(L"1"));
  EXPECT_EQ(Caption(*label), L"deg F") << "the given text is not localised";

  ASSERT_EQ(label->putref_EnumDataDef(XmlElement(L"<enumeration><e name='K' code='1'/></enumeration>").get()), S_OK);
  EXPECT_EQ(Caption(*label), L"deg F");
  // Code 1 is fed again after the table was replaced. The caption becomes "K", so the new table is
  // used and the text set through UpdateEnumString went away with the old one.
  page_.Feed(static_cast<IDtmControl*>(label.get()), com::Variant::Str(L"1"));
  EXPECT_EQ(Caption(*label), L"K");
  EXPECT_TRUE(label->HasEnumData());
}

TEST_F(DataLabelTest, BeforeAnyEnumerationOnlyANonEmptyValueIsUnknown) {
  // Made directly and not through Bound, so the label has neither an item nor an entry table.
  auto label = Make<controls::DTMDataLabel>(RECT{10, 10, 200, 30});
  EXPECT_FALSE(label->HasEnumData());
  label->PutValue(Variant::Text(L""));
  EXPECT_EQ(Caption(*label), L"");
  label->PutValue(Variant::Text(L"3"));
  EXPECT_EQ(Caption(*label), controls::kUnknownUnitsText);
}

TEST_F(DataLabelTest, IsNeverGreyedAndReadsEnabled) {
  auto label = Bound(RECT{10, 10, 200, 30});
  // Tries both ways of disabling on the same label. In the second pass the
  // put_Enable(VARIANT_FALSE) of the first is still in effect, so the two together must not grey
  // it either.
  for (const bool viaAccess : {false, true}) {
    if (viaAccess) {
      label->PutAccess(DtmAccessReadOnly);
    } else {
      // The request is accepted with S_OK and has no visible effect, so a page that disables its
      // controls in a loop sees no failure here.
      ASSERT_EQ(label->put_Enable(VARIANT_FALSE), S_OK);
    }
    EXPECT_TRUE(label->Label1()->Enabled());
    VARIANT_BOOL enabled = VARIANT_FALSE;
    ASSERT_EQ(label->get_Enable(&enabled), S_OK);
    EXPECT_EQ(enabled, VARIANT_TRUE);
  }
}

TEST_F(DataLabelTest, RestoredWithoutValueShowsUnknownAndTinySizesGrow) {
  auto stored = com::MakeObject<com::MemoryPropertyBag>();
  // Detach hands the string over to the plain VARIANT, so the test must clear it. Clearing right
  // after Write is possible because the bag keeps its own copy, which Load reads further down.
  VARIANT name = com::Variant::Str(L"Sensor_Unit").Detach();
  stored->Write(L"idtmdatacontrol_name", &name);
  VariantClear(&name);
  auto label = Make<controls::DTMDataLabel>(RECT{10, 10, 200, 30});
  // The bag holds a name and no value. Load must accept that and fall back to the default for what
  // is missing.
  ASSERT_EQ(label->Load(stored.get(), nullptr), S_OK);
  EXPECT_EQ(label->Name(), L"Sensor_Unit");
  EXPECT_EQ(Caption(*label), controls::kUnknownUnitsText) << "the stored default value \"Label1\"";
  EXPECT_TRUE(label->Active());

  // What it saves restores an equal label.
  label->PutAccess(DtmAccessReadOnly);
  auto bag = com::MakeObject<com::MemoryPropertyBag>();
  ASSERT_EQ(label->Save(bag.get(), TRUE, TRUE), S_OK);
  auto again = Make<controls::DTMDataLabel>(RECT{10, 40, 200, 60});
  ASSERT_EQ(again->Load(bag.get(), nullptr), S_OK);
  EXPECT_EQ(again->Name(), L"Sensor_Unit");
  EXPECT_EQ(again->Access(), DtmAccessReadOnly);

  // Both sizes are below the minimum of 150 twips. The checks use "at least" because sizes end on
  // whole pixels, which can lie a little above the limit. The inner label is measured as well,
  // since it has to grow along with the control.
  label->ResizeTwips(90, 60);
  EXPECT_GE(label->WidthTwips(), 150);
  EXPECT_GE(label->HeightTwips(), 150);
  EXPECT_GE(controls::PixelsToTwips(platform::ui::WindowRectInParent(*label->Label1()).Height()), 150);
}

// A stored value the label cannot show (an object) fails the load and the
// label keeps its value, so that what it saves then loads again.
TEST_F(DataLabelTest, AValueItCannotShowIsRefusedAndWhatItSavesLoadsAgain) {
  auto stored = com::MakeObject<com::MemoryPropertyBag>();
  auto font = DtmControls::MakeStdFont();
  // Any object would do as a value without a text form; a font is at hand. The detached VARIANT
  // holds a reference of its own, which VariantClear releases.
  VARIANT value = com::Variant::Unknown(font.get()).Detach();
  stored->Write(L"idtmdatacontrol_value", &value);
  VariantClear(&value);
  auto label = Make<controls::DTMDataLabel>(RECT{10, 10, 200, 30});
  EXPECT_NE(label->Load(stored.get(), nullptr), S_OK);
  // Neither the current nor the previous value may hold the object. Save writes from the label's
  // state, so an object left there would make the next Load fail as well.
  EXPECT_NE(label->PreviousValue().Type(), VT_UNKNOWN);
  EXPECT_NE(label->Value().Type(), VT_UNKNOWN);

  auto bag = com::MakeObject<com::MemoryPropertyBag>();
  ASSERT_EQ(label->Save(bag.get(), TRUE, TRUE), S_OK);
  auto again = Make<controls::DTMDataLabel>(RECT{10, 40, 200, 60});
  EXPECT_EQ(again->Load(bag.get(), nullptr), S_OK);
}

TEST_F(DataLabelTest, EntryConditionsDoNotApplyToTheLabel) {
  // The DTM object here evaluates no condition: the label does not ask it.
  auto label = Bound(RECT{10, 10, 200, 30},
                     L"<enumeration><e name='degC' code='0' label='Unit_C'/>"
                     L"<e name='degF' code='1' label='Unit_F' includeIf='hasSensor2'/></enumeration>");
  // Code 1 belongs to the entry with the includeIf condition. It is still found, so the condition
  // does not remove the entry from the table.
  label->PutValue(Variant::Long(1));
  EXPECT_EQ(Caption(*label), L"Fahrenheit");
}

TEST_F(DataLabelTest, FontAndPicturesPassToTheLabelAndAreKept) {
  auto label = Bound(RECT{10, 10, 200, 30});
  // The size is given in ten-thousandths of a point: 120000 is 12 points, which is what FontSize
  // reads further down. 700 is the bold weight.
  auto font = DtmControls::MakeStdFont(DtmControls::FontDescription{L"Arial", 120000, 700, 0, 0});
  // The table reaches a property by its name on the control passed in. An object property such as
  // the font travels as a variant holding its IUnknown.
  label->Table().Put(*label, L"Font", Variant(com::Variant::Unknown(font.get())));
  LOGFONTW drawn{};
  // Asks the system for the font the inner label really draws with, so the test sees more than the
  // stored property.
  ASSERT_NE(GetObjectW(label->Label1()->Font(), sizeof drawn, &drawn), 0);
  EXPECT_GE(drawn.lfWeight, 700);
  EXPECT_EQ(std::wstring(drawn.lfFaceName), L"Arial");
  // The same object comes back; its parts read and change it.
  const Variant back = label->Table().Get(*label, L"Font");
  EXPECT_EQ(back.raw().punkVal, static_cast<IUnknown*>(font.get()));
  // FontBold is a part of the font object, so it can be changed without putting a new Font.
  label->Table().Put(*label, L"FontBold", Variant::Boolean(false));
  EXPECT_FALSE(label->Table().Get(*label, L"FontBold").ToBool());
  // A number is no font object, so the put raises an error and does not clear the font.
  EXPECT_THROW(label->Table().Put(*label, L"Font", Variant::Long(3)), DtmControls::RuntimeError);
  // Pictures are put only.
  label->Table().Put(*label, L"MouseIcon", Variant(com::Variant::Unknown(nullptr)));
  EXPECT_THROW(label->Table().Get(*label, L"MouseIcon"), DtmControls::RuntimeError);
  // Other appearance properties reach the label.
  label->Table().Put(*label, L"BorderStyle", Variant::Integer(1));
  EXPECT_EQ(label->Label1()->BorderStyle(), 1);
  label->Table().Put(*label, L"Tag", Variant::Text(L"unit"));
  EXPECT_EQ(label->Label1()->Tag(), L"unit");

  // The font goes round a save, through the bag and the stream.
  label->Label1()->SetToolTipText(L"own tip");
  auto bag = com::MakeObject<com::MemoryPropertyBag>();
  ASSERT_EQ(label->Save(bag.get(), TRUE, TRUE), S_OK);
  EXPECT_TRUE(bag->Contains(L"font"));
  EXPECT_FALSE(bag->Contains(L"mouseicon")) << "no picture, nothing stored";
  auto again = Make<controls::DTMDataLabel>(RECT{10, 40, 200, 60});
  ASSERT_EQ(again->Load(bag.get(), nullptr), S_OK);
  EXPECT_EQ(again->Table().Get(*again, L"FontName").ToText(), L"Arial");
  EXPECT_FLOAT_EQ(again->Table().Get(*again, L"FontSize").ToSingle(), 12.0f);
  EXPECT_EQ(again->Label1()->ToolTipText(), L"own tip");
  auto stream = com::CreateMemoryStream();
  ASSERT_EQ(again->Save(stream.get(), TRUE), S_OK);
}

TEST_F(DataLabelTest, TheLibraryServesTheClass) {
  bool served = false;
  for (const auto& info : controls::DisplayControlCreators()) {
    // The list also describes other classes. The flag is set for this name alone and checked after
    // the loop, so a missing entry fails the test instead of passing unnoticed.
    if (std::wstring(info.name) != L"DTMDataLabel") continue;
    ASSERT_NE(info.create, nullptr);
    com::ComPtr<IDTMEnumeration1> made;
    ASSERT_EQ(info.create(uuidof<IDTMEnumeration1>(), made.OutVoid()), S_OK);
    served = made.get() != nullptr;
  }
  EXPECT_TRUE(served);
}

TEST_F(DataLabelTest, DrawnBesideItsValues) {
  std::vector<com::ComPtr<controls::DTMDataLabel>> labels;
  const Variant values[] = {Variant::Long(0), Variant::Long(1), Variant::Long(9)};
  for (int row = 0; row < 3; ++row) {
    // Rows are 30 pixels apart and 20 high: row 1 reaches from 40 to 60, so the captions cannot
    // overlap.
    auto label = Bound(RECT{10, 10 + row * 30, 200, 30 + row * 30});
    page_.Feed(static_cast<IDtmControl*>(label.get()), com::Variant::I4(values[row].ToLong()));
    // Keeps a reference to each label, as the local one ends with the pass and the controls must
    // still exist when the page is drawn.
    labels.push_back(label);
  }
  EXPECT_EQ(Caption(*labels[2]), controls::kUnknownUnitsText);
  const platform::ui::Picture picture = platform::ui::RenderWindow(host_);
  ASSERT_TRUE(picture.SavePng(entry_test::PicturePath("data_labels.png")));
  // Each row holds dark text pixels where its caption stands.
  for (int row = 0; row < 3; ++row) {
    bool ink = false;
    // Searches inside the row, for row 0 from y 12 to 27 and x 12 to 119, which leaves out the
    // edge of the label. A red part below 100 counts as text, and the search stops at the first
    // such pixel.
    for (int y = 12 + row * 30; y < 28 + row * 30 && !ink; ++y)
      for (int x = 12; x < 120 && !ink; ++x) ink = GetRValue(picture.Pixel(x, y)) < 100;
    EXPECT_TRUE(ink) << "row " << row;
  }
}

}  // namespace
}  // namespace display_test
