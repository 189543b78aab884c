// The three gauges bound in the page framework's order and fed item values:
// pointer, caption, scale, zones, labels and logs of each drawing.
#include "tests/controls/charts/gauge_fixture.h"

namespace gauge_test {
namespace {

using controls::DTMDataAngularGuage;
using controls::DTMDataGuageControl;
using controls::DTMDynamicGuageControl;

// One micro step of a scale that spans 100, about 1.667. The pinning test below therefore expects
// the pointer at 101.667 or -1.667 when the value lies outside 0 to 100.
constexpr double kMicro = 100.0 / 60;

// Bound reads the subscription list into items_ after it has set the definition, so the list shows
// what the definition contributed. The comparison fixes the order as well as the names: unit,
// lower end, upper end, the gauge's own item, then the zone items as the definition lists them.
TEST_F(GaugeTest, SubscriptionListsTheUnitRangeOwnItemAndZones) {
  auto gauge = Bound<DTMDataGuageControl>(GaugeDefinition(L"low_limit", {L"z1", L"z2"}));
  EXPECT_EQ(items_, (std::vector<std::wstring>{L"unit", L"lo", L"hi", L"pv", L"z1", L"z2", L""}));
  // GaugeDefinition writes the pointer colour as the hexadecimal text FF unless told otherwise;
  // the gauge hands it back as decimal text.
  EXPECT_EQ(gauge->PointerColour(), L"255");
  // Without a definition the gauge has no zones and still subscribes its items.
  auto bare = Bound<DTMDataGuageControl>(L"", kUnits, L"other");
  EXPECT_EQ(items_, (std::vector<std::wstring>{L"unit", L"", L"", L"other", L""}));
  // Bound skips putref_GaugeDataDef for this type at compile time, so neither range ends nor zones
  // can appear in its list.
  auto dynamic = Bound<DTMDynamicGuageControl>(L"");
  EXPECT_EQ(items_, (std::vector<std::wstring>{L"unit", L"pv"}));
  EXPECT_TRUE(ErrorLines().empty());
}

// Pinning moves the pointer only. With a range of 0 to 100 and a value of 150, the pointer stands
// at 100 + 1.667 while the caption still reads 150 degC. On a falling scale the numerically
// smaller end is still the one that -10 passes, so it is pinned at -1.667 there too.
TEST_F(GaugeTest, PointerIsPinnedOneMicroStepBeyondTheEndItPassed) {
  struct Case {
    const wchar_t *lower, *upper, *value;
    double pointer;
    const wchar_t* caption;
  };
  const Case cases[] = {
      {L"0", L"100", L"150", 100 + kMicro, L"150 degC"},
      {L"0", L"100", L"-5", -kMicro, L"-5 degC"},
      {L"0", L"100", L"42.5", 42.5, L"42.5 degC"},
      {L"100", L"0", L"-10", -kMicro, L"-10 degC"},  // a falling scale
      {L"100", L"0", L"120", 100 + kMicro, L"120 degC"},
      {L"100", L"0", L"50", 50, L"50 degC"},
  };
  for (const Case& c : cases) {
    // A gauge of its own for each case keeps a range or pinned value of one case from reaching the
    // next.
    auto gauge = Bound<DTMDataGuageControl>(GaugeDefinition(L"low_limit", {}));
    Send(gauge.get(), L"unit", L"1001");
    Send(gauge.get(), L"lo", c.lower);
    Send(gauge.get(), L"hi", c.upper);
    // The gauge's own item goes last because its arrival is what draws; range and unit sent after
    // it would miss this drawing.
    Send(gauge.get(), L"pv", c.value);
    const gfx::MeterChart* meter = gauge->LastMeter();
    ASSERT_NE(meter, nullptr) << c.value;
    ASSERT_EQ(meter->Pointers().size(), 1u);
    EXPECT_NEAR(meter->Pointers()[0].value, c.pointer, 1e-9) << c.lower << ".." << c.upper << " " << c.value;
    ASSERT_EQ(meter->Texts().size(), 1u);
    EXPECT_EQ(meter->Texts()[0].text, c.caption);
    EXPECT_EQ(meter->Texts()[0].style.font, L"arialbd.ttf");
    EXPECT_DOUBLE_EQ(meter->Texts()[0].x, 100);
    EXPECT_DOUBLE_EQ(meter->Texts()[0].y, 130);
    // The pinned value is the gauge's value until the next one.
    com::Variant value;
    ASSERT_EQ(gauge->get_IDTMDataControl_Value(value.Out()), S_OK);
    // Reading the value back gives the pinned number, not the one sent: 101.667 after 150. It
    // comes as text, hence the conversion before the comparison and the tolerance.
    EXPECT_NEAR(DtmControls::Variant(value.raw()).ToDouble(), c.pointer, 1e-9);
    EXPECT_EQ(value.vt(), VT_BSTR);
  }
  EXPECT_TRUE(ErrorLines().empty());
}

// The log line belongs to the drawing and not to the arrival of the range: four values are sent,
// but only the two for pv draw, which gives two lines. An upper end of 20000 switches to
// scientific labels, 9999 does not.
TEST_F(GaugeTest, LargeRangesGetScientificLabelsAndALogLinePerDrawing) {
  auto gauge = Bound<DTMDataGuageControl>(GaugeDefinition(L"low_limit", {}));
  Send(gauge.get(), L"lo", L"0");
  Send(gauge.get(), L"hi", L"20000");
  Send(gauge.get(), L"pv", L"5000");
  Send(gauge.get(), L"pv", L"6000");
  EXPECT_EQ(gauge->LastMeter()->LabelFormat(), L"{value|e3}");
  EXPECT_EQ(ErrorLines(), (std::vector<std::wstring>{L"entered =20000", L"entered =20000"}));
  Send(gauge.get(), L"hi", L"9999");
  Send(gauge.get(), L"pv", L"6000");
  EXPECT_EQ(gauge->LastMeter()->LabelFormat(), L"{value|2}");
  // Still the two lines from before, so the drawing with the smaller range added none. The log is
  // the fixture's and lasts for the whole test, which is why counts carry on from one gauge to the
  // next.
  EXPECT_EQ(ErrorLines().size(), 2u);
  // The angular gauge labels any range with two decimals and logs nothing.
  auto angular = Bound<DTMDataAngularGuage>(GaugeDefinition(L"low_limit", {}));
  Send(angular.get(), L"hi", L"20000");
  Send(angular.get(), L"pv", L"5000");
  EXPECT_EQ(angular->LastMeter()->LabelFormat(), L"{value|2}");
  EXPECT_EQ(ErrorLines().size(), 2u);
}

// A value that is no number takes the scale, the zones and the pointer away but leaves the caption
// with its unit. Both spellings of the text end up as the same caption, NaN.
TEST_F(GaugeTest, NotANumberShowsNaNWithTheUnitAndNoScale) {
  for (const wchar_t* nan : {L"NaN", L"1.#QNAN"}) {
    auto gauge = Bound<DTMDataGuageControl>(GaugeDefinition(L"low_limit", {L"z1"}));
    Send(gauge.get(), L"unit", L"1001");
    Send(gauge.get(), L"hi", L"100");
    Send(gauge.get(), L"z1", L"50");
    Send(gauge.get(), L"pv", nan);
    const gfx::MeterChart* meter = gauge->LastMeter();
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->Texts()[0].text, L"NaN degC");
    EXPECT_FALSE(meter->HasScale());
    // The zone item did get a value of 50; the zones are missing because there is no scale to
    // place them on.
    EXPECT_TRUE(meter->Zones().empty());
    EXPECT_EQ(meter->Pointers()[0].value, gfx::kNoValue);
  }
  // Only a range end not a number: the value stays in the caption.
  auto gauge = Bound<DTMDataGuageControl>(GaugeDefinition(L"low_limit", {}));
  Send(gauge.get(), L"unit", L"1001");
  // With the range end not a number, 12.5 cannot be placed, so the pointer has no value although
  // the caption shows the number.
  Send(gauge.get(), L"hi", L"NaN");
  Send(gauge.get(), L"pv", L"12.5");
  EXPECT_EQ(gauge->LastMeter()->Texts()[0].text, L"12.5 degC");
  EXPECT_EQ(gauge->LastMeter()->Pointers()[0].value, gfx::kNoValue);
  // A real not-a-number double as well.
  Send(gauge.get(), L"hi", L"100");
  // The upper end is a number again by now, so the NaN in the caption can only come from the value
  // itself. It is sent as a double here, not as text.
  Send(gauge.get(), L"pv", com::Variant::R8(std::nan("")));
  EXPECT_EQ(gauge->LastMeter()->Texts()[0].text, L"NaN degC");
  EXPECT_TRUE(ErrorLines().empty());
}

// Each zone starts where the one before it ended, the first at the lower end. With limits 20 and
// 80 on 0 to 100 that gives 0 to 20 and 20 to 80; the part from 80 to 100 gets no zone. The type
// high_limit yields the same two spans in reverse order, and a type the gauge does not know yields
// none.
TEST_F(GaugeTest, ZonesRunFromTheLowerEndThroughTheLimitsInTheOrderOfTheType) {
  struct Case {
    const wchar_t* type;
    std::vector<std::pair<double, double>> zones;
  };
  const Case cases[] = {
      {L"low_limit", {{0, 20}, {20, 80}}},
      {L"high_limit", {{20, 80}, {0, 20}}},
      {L"other", {}},
  };
  for (const Case& c : cases) {
    auto gauge = Bound<DTMDataGuageControl>(GaugeDefinition(c.type, {L"z1", L"z2"}));
    Send(gauge.get(), L"lo", L"0");
    Send(gauge.get(), L"hi", L"100");
    Send(gauge.get(), L"z1", L"20");
    Send(gauge.get(), L"z2", L"80");
    Send(gauge.get(), L"pv", L"50");
    const auto& zones = gauge->LastMeter()->Zones();
    ASSERT_EQ(zones.size(), c.zones.size()) << c.type;
    for (std::size_t i = 0; i < zones.size(); ++i) {
      EXPECT_EQ(zones[i].from, c.zones[i].first) << c.type << " " << i;
      EXPECT_EQ(zones[i].to, c.zones[i].second);
      EXPECT_EQ(zones[i].inner, 73);
      EXPECT_EQ(zones[i].outer, 80);
      EXPECT_EQ(zones[i].edge, gfx::kColourNone);
    }
  }
}

// A unit code is looked up in the enumeration and its label in the string table: 1001 leads to
// UNIT_DEGC and so to degC. For a code without an entry the two gauges differ: the plain one
// writes Unknown Units, the angular one shows the code itself. A text such as ** that is no code
// is shown as it is.
TEST_F(GaugeTest, UnitTextByKind) {
  struct Case {
    bool angular;
    // Held as a variant and not as text so that a null unit can be sent too.
    com::Variant unit;
    bool enumerated;
    const wchar_t* caption;
  };
  const Case cases[] = {
      {false, com::Variant::Str(L"1001"), true, L"12.5 degC"},
      {false, com::Variant::Str(L"4711"), true, L"12.5 Unknown Units"},
      {false, com::Variant::Str(L""), true, L"12.5 "},
      {false, com::Variant::Str(L"**"), true, L"12.5 **"},
      {false, com::Variant::Str(L"4711"), false, L"12.5 Unknown Units"},  // no enumeration: an empty one
      {false, com::Variant::Null(), false, L"12.5 "},
      {true, com::Variant::Str(L"1002"), true, L" 12.5 degF"},
      {true, com::Variant::Str(L"4711"), true, L" 12.5 4711"},
      {true, com::Variant::Str(L"4711"), false, L" 12.5 4711"},
  };
  for (const Case& c : cases) {
    com::ComPtr<IUnknown> object;
    const gfx::MeterChart* meter = nullptr;
    if (c.angular) {
      auto gauge = Bound<DTMDataAngularGuage>(GaugeDefinition(L"low_limit", {}), c.enumerated ? kUnits : L"");
      Send(gauge.get(), L"unit", c.unit);
      Send(gauge.get(), L"hi", L"100");
      Send(gauge.get(), L"pv", L"12.5");
      meter = gauge->LastMeter();
    } else {
      auto gauge = Bound<DTMDataGuageControl>(GaugeDefinition(L"low_limit", {}), c.enumerated ? kUnits : L"");
      Send(gauge.get(), L"unit", c.unit);
      Send(gauge.get(), L"hi", L"100");
      Send(gauge.get(), L"pv", L"12.5");
      meter = gauge->LastMeter();
    }
    ASSERT_NE(meter, nullptr) << c.caption;
    EXPECT_EQ(meter->Texts()[0].text, c.caption);
  }
  EXPECT_TRUE(ErrorLines().empty());
}

// Only the gauge's own item draws. A new range, zone limit or unit is kept until then, so the
// meter and the picture must stay the very same objects in between, not merely look alike.
TEST_F(GaugeTest, RangeAndZoneValuesWaitForTheGaugesOwnValue) {
  auto gauge = Bound<DTMDataGuageControl>(GaugeDefinition(L"low_limit", {L"z1"}));
  Send(gauge.get(), L"hi", L"100");
  Send(gauge.get(), L"z1", L"30");
  Send(gauge.get(), L"pv", L"50");
  const gfx::MeterChart* first = gauge->LastMeter();
  auto picture = gauge->Viewer()->Picture();
  ASSERT_NE(picture, nullptr);
  // Bound places the gauge at 10, 10 to 218, 174, hence a width of 208. The height of 145 is less
  // than the 164 of that rectangle.
  EXPECT_EQ(picture->Width(), 208);
  EXPECT_EQ(picture->Height(), 145);
  Send(gauge.get(), L"hi", L"200");
  Send(gauge.get(), L"z1", L"70");
  Send(gauge.get(), L"unit", L"1001");
  EXPECT_EQ(gauge->LastMeter(), first);
  EXPECT_EQ(gauge->Viewer()->Picture(), picture);
  // The value is the same 50 as before and still causes a new drawing, which picks up the waiting
  // upper end of 200 and the zone limit of 70.
  Send(gauge.get(), L"pv", L"50");
  EXPECT_DOUBLE_EQ(gauge->LastMeter()->ScaleUpper(), 200);
  EXPECT_EQ(gauge->LastMeter()->Zones()[0].to, 70);
  EXPECT_NE(gauge->Viewer()->Picture(), picture);
}

TEST_F(GaugeTest, EqualRangeEndsDrawWithoutFault) {
  auto gauge = Bound<DTMDataGuageControl>(L"", kUnits, L"runtime_item");
  Send(gauge.get(), L"runtime_item", L"3");  // no range items: 0 to 0
  ASSERT_NE(gauge->LastMeter(), nullptr);
  // The scale actually drawn must have two different ends, or no position on it could be worked
  // out.
  EXPECT_NE(gauge->LastMeter()->ScaleLower(), gauge->LastMeter()->ScaleUpper());
  EXPECT_NE(gauge->Viewer()->Picture(), nullptr);
  EXPECT_TRUE(ErrorLines().empty());
}

// Unlike the plain gauge, this one does not pin: 150 on a scale up to 100 keeps its pointer at 150
// and reads back as 150. Its caption puts a space where a minus sign would stand, so -3 has none
// in front.
TEST_F(GaugeTest, AngularGaugeDrawsTheValueAsItIs) {
  auto gauge = Bound<DTMDataAngularGuage>(GaugeDefinition(L"low_limit", {}));
  Send(gauge.get(), L"unit", L"1001");
  Send(gauge.get(), L"hi", L"100");
  Send(gauge.get(), L"pv", L"150");
  EXPECT_EQ(gauge->LastMeter()->Pointers()[0].value, 150);
  EXPECT_EQ(gauge->LastMeter()->Texts()[0].text, L" 150 degC");
  EXPECT_EQ(gauge->LastMeter()->Texts()[0].style.font, L"arial.ttf");
  com::Variant value;
  gauge->get_IDTMDataControl_Value(value.Out());
  EXPECT_EQ(DtmControls::Variant(value.raw()).ToText(), L"150");
  Send(gauge.get(), L"pv", L"-3");
  EXPECT_EQ(gauge->LastMeter()->Texts()[0].text, L"-3 degC");
  // A range end that is no number turns the whole caption into NaN here, although the value 12 is
  // fine. The plain gauge keeps showing the value in that case.
  Send(gauge.get(), L"lo", L"NaN");
  Send(gauge.get(), L"pv", L"12");
  EXPECT_EQ(gauge->LastMeter()->Texts()[0].text, L"NaN degC");
}

// The scale comes from the values themselves, 15 percent of the value to either side: 100 gives 85
// to 115. A following 50 lowers the lower end to 42.5 and leaves 115 in place, but a further 10
// sets the scale up anew as 8.5 to 11.5. For -20 the margin is taken from its size, giving -23 to
// -17, and zero gets -2 to 2.
TEST_F(GaugeTest, DynamicGaugeWidensAndNarrowsItsScale) {
  struct Case {
    // Sent in turn to one gauge; the expected ends are those after the last value, so the order
    // matters.
    std::vector<const wchar_t*> values;
    double lower, upper;
  };
  const Case cases[] = {
      {{L"100"}, 85, 115},
      {{L"100", L"50"}, 42.5, 115},
      {{L"100", L"50", L"10"}, 8.5, 11.5},
      {{L"-20"}, -23, -17},
      {{L"100", L"0"}, -2, 2},
  };
  for (const Case& c : cases) {
    auto gauge = Bound<DTMDynamicGuageControl>(L"");
    Send(gauge.get(), L"unit", L"1001");
    for (const wchar_t* v : c.values) Send(gauge.get(), L"pv", v);
    const gfx::MeterChart* meter = gauge->LastMeter();
    ASSERT_NE(meter, nullptr);
    EXPECT_NEAR(meter->ScaleLower(), c.lower, 1e-9) << c.values.back();
    EXPECT_NEAR(meter->ScaleUpper(), c.upper, 1e-9) << c.values.back();
    EXPECT_EQ(meter->Height(), 145);  // the viewer's height: all of it is shown
    EXPECT_EQ(meter->Pointers()[0].colour, 0u);
    EXPECT_EQ(meter->LabelStyle().font, L"bold");
    // Only the two ends of the scale are labelled.
    auto labels = const_cast<gfx::MeterChart*>(meter)->Labels();
    ASSERT_EQ(labels.size(), 7u);
    EXPECT_NE(labels.front().text, L" ");
    EXPECT_NE(labels.back().text, L" ");
    for (std::size_t i = 1; i < 6; ++i) EXPECT_EQ(labels[i].text, L" ");
  }
  // A new Init sets the range up afresh from the next value.
  auto gauge = Bound<DTMDynamicGuageControl>(L"");
  Send(gauge.get(), L"unit", L"1001");
  Send(gauge.get(), L"pv", L"100");
  gauge->Init(dtm_.get());
  Send(gauge.get(), L"pv", L"10");
  EXPECT_NEAR(gauge->LastMeter()->ScaleLower(), 8.5, 1e-9);
  EXPECT_NEAR(gauge->LastMeter()->ScaleUpper(), 11.5, 1e-9);
  // The unit was sent before the second Init and is still in the caption, so Init resets the range
  // but not the unit.
  EXPECT_EQ(gauge->LastMeter()->Texts()[0].text, L"10 degC");
  Send(gauge.get(), L"pv", L"NaN");
  EXPECT_EQ(gauge->LastMeter()->Texts()[0].text, L"NaN degC");
  EXPECT_FALSE(gauge->LastMeter()->HasScale());
}

// A gauge redrawn for every value draws into the memory of the picture it
// shows (fresh pages cost a fault each on their first touch): from its
// second value on it asks for no new memory, and each picture is the one a
// new gauge given the same values draws into new memory.
TEST_F(GaugeTest, ARedrawnGaugeDrawsIntoTheMemoryOfThePictureItShows) {
  // The type cannot be deduced from the argument, so the calls below name it through operator().
  // The lambda compares a long-lived gauge with a new one after each value.
  auto redraws = [this]<class T>(const std::wstring& definition) {
    // Two values from the start, so the gauge has already been redrawn once when its memory is
    // noted. Values added later are kept here as well, because the dynamic gauge's scale depends
    // on the earlier ones and a comparison gauge needs the full history.
    std::vector<const wchar_t*> sent = {L"5", L"10"};
    auto given = [&] {
      auto gauge = Bound<T>(definition);
      Send(gauge.get(), L"unit", L"1001");
      Send(gauge.get(), L"lo", L"0");
      Send(gauge.get(), L"hi", L"100");
      for (const wchar_t* value : sent) Send(gauge.get(), L"pv", value);
      return gauge;
    };
    auto gauge = given();
    const std::uint32_t* memory = gauge->Viewer()->Picture()->Pixels().data();
    // A copy, not a reference: the next drawing overwrites this memory, and comparing it with
    // itself would prove nothing.
    std::vector<std::uint32_t> before = gauge->Viewer()->Picture()->Pixels();
    for (const wchar_t* value : {L"35", L"60", L"95"}) {
      Send(gauge.get(), L"pv", value);
      sent.push_back(value);
      const std::vector<std::uint32_t>& pixels = gauge->Viewer()->Picture()->Pixels();
      EXPECT_EQ(pixels.data(), memory) << value;
      // Guards against a gauge that keeps its memory simply because it did not draw.
      EXPECT_NE(pixels, before) << value;
      EXPECT_EQ(pixels, given()->Viewer()->Picture()->Pixels()) << value;
      before = pixels;
    }
  };
  redraws.operator()<DTMDataGuageControl>(GaugeDefinition(L"low_limit", {}));
  redraws.operator()<DTMDataAngularGuage>(GaugeDefinition(L"low_limit", {}));
  redraws.operator()<DTMDynamicGuageControl>(L"");
  EXPECT_TRUE(ErrorLines().empty());
}

}  // namespace
}  // namespace gauge_test
