// The gauges on a page of the page framework: the page binds each gauge from
// the configuration (its gauge definition, its subscription items, the
// enumeration of its unit item) and hands it every value its reads bring, as
// the device screens do. The rows: pinned pointers, falling scales, large
// ranges, not-a-number, zones by type, unit texts, range changes waiting for
// the gauge's own value, and the dynamic gauge's scale.
#include <gtest/gtest.h>

#include <cmath>

#include "controls/charts/GaugeControls.h"
#include "tests/controls/chartpage/chart_page_fixture.h"

namespace chartpage_test {
namespace {

constexpr UINT kGaugePage = 7300;
constexpr double kMicro = 100.0 / 60;

class GaugePageTest : public ChartPageTest {
 protected:
  GaugePageTest() : ChartPageTest("tests/data/gauges/DtmConfiguration.xml", L"Gauges", kGaugePage) {}
  void SetUp() override {
    ChartPageTest::SetUp();
    dtm_->strings = {{L"UNIT_DEGC", L"degC"}, {L"UNIT_DEGF", L"degF"}, {L"PV_CAPTION", L"Primary value"}};
  }

  // A gauge of class T at the place `id`, its stored properties put as a template would.
  template <class T>
  T& Place(int id, const std::wstring& item, const std::wstring& caption = L"") {
    T& gauge = PlaceControl<T>(id);
    T::Table().Put(gauge, L"IDtmControl_Name", DtmControls::Variant::Text(item));
    T::Table().Put(gauge, L"DTMDataGaugeControl_Unit", DtmControls::Variant::Text(L"pv_unit"));
    T::Table().Put(gauge, L"IDTMDataControl_Caption", DtmControls::Variant::Text(caption));
    return gauge;
  }
};

TEST_F(GaugePageTest, PointerCaptionAndUnitFollowTheItems) {
  auto& gauge = Place<controls::DTMDataGuageControl>(7301, L"pv", L"PV_CAPTION");
  gui_.deviceValues = {{L"pv", N(150)},     {L"pv_lo", N(0)},      {L"pv_hi", N(100)},
                       {L"pv_unit", N(1001)}, {L"limit_lo", N(20)}, {L"limit_hi", N(80)}};
  Open();
  // The page bound the definition, the list and the enumeration.
  EXPECT_EQ(gauge.LowerRange(), L"pv_lo");
  EXPECT_EQ(gauge.ZoneCount(), 2);
  ASSERT_TRUE(gauge.Enumeration().has_value());
  EXPECT_EQ(gauge.CaptionLabel()->Caption(), L"Primary value");
  struct Row {
    double lower, upper;
    com::Variant value;
    double pointer;
  };
  const Row rows[] = {
      {0, 100, N(150), 100 + kMicro}, {0, 100, N(-5), -kMicro},  {100, 0, N(-10), -kMicro},
      {100, 0, N(120), 100 + kMicro}, {100, 0, N(50), 50},
  };
  for (const Row& row : rows) {
    Read({{L"pv_lo", N(row.lower)}, {L"pv_hi", N(row.upper)}, {L"pv", row.value}});
    ASSERT_NE(gauge.LastMeter(), nullptr);
    EXPECT_NEAR(gauge.LastMeter()->Pointers().at(0).value, row.pointer, 1e-6) << row.lower << ".." << row.upper;
  }
  Read({{L"pv_lo", N(0)}, {L"pv_hi", N(100)}, {L"pv", N(150)}});
  EXPECT_EQ(gauge.LastMeter()->Texts().at(0).text, L"150 degC");
  // Zones from the lower end through the limits, low_limit in definition order.
  const auto& zones = gauge.LastMeter()->Zones();
  ASSERT_EQ(zones.size(), 2u);
  EXPECT_EQ(std::make_pair(zones[0].from, zones[0].to), std::make_pair(0.0, 20.0));
  EXPECT_EQ(std::make_pair(zones[1].from, zones[1].to), std::make_pair(20.0, 80.0));
  Read({{L"pv_unit", N(4711)}});
  EXPECT_EQ(gauge.LastMeter()->Texts().at(0).text, L"150 Unknown Units");
  Read({{L"pv_unit", T(L"")}});
  EXPECT_EQ(gauge.LastMeter()->Texts().at(0).text, L"150 ");
  Read({{L"pv", N(std::nan(""))}, {L"pv_unit", N(1002)}});
  EXPECT_EQ(gauge.LastMeter()->Texts().at(0).text, L"NaN degF");
  EXPECT_FALSE(gauge.LastMeter()->HasScale());
  EXPECT_TRUE(ErrorLines().empty()) << platform::Narrow(ErrorLines().front());
}

TEST_F(GaugePageTest, LargeRangesAndHighLimitZonesAndChangesWaitingForTheValue) {
  auto& big = Place<controls::DTMDataGuageControl>(7302, L"big");
  gui_.deviceValues = {{L"big", N(5000)},      {L"pv_lo", N(0)},       {L"big_hi", N(20000)},
                       {L"pv_unit", N(1001)}, {L"limit_hi", N(15000)}};
  Open();
  ASSERT_NE(big.LastMeter(), nullptr);
  EXPECT_EQ(big.LastMeter()->LabelFormat(), L"{value|e3}");
  Read({});
  EXPECT_EQ(ErrorLines(), (std::vector<std::wstring>{L"entered =20000", L"entered =20000"}));
  // A range or zone change without the gauge's own value draws nothing.
  const gfx::MeterChart* before = big.LastMeter();
  gui_.deviceValues.erase(L"big");
  Read({{L"big_hi", N(9000)}, {L"limit_hi", N(3000)}});
  EXPECT_EQ(big.LastMeter(), before);
  Read({{L"big", N(4000)}});
  EXPECT_DOUBLE_EQ(big.LastMeter()->ScaleUpper(), 9000);
  EXPECT_EQ(big.LastMeter()->LabelFormat(), L"{value|2}");
  ASSERT_EQ(big.LastMeter()->Zones().size(), 1u);
  EXPECT_EQ(big.LastMeter()->Zones()[0].to, 3000);
  EXPECT_EQ(ErrorLines().size(), 2u);
}

TEST_F(GaugePageTest, DynamicGaugeScalesFromTheValuesItShows) {
  auto& dynamic = Place<controls::DTMDynamicGuageControl>(7304, L"pv");
  gui_.deviceValues = {{L"pv", N(100)}, {L"pv_unit", N(1001)}};
  Open();
  struct Row {
    double value, lower, upper;
  };
  const Row rows[] = {{100, 85, 115}, {50, 42.5, 115}, {10, 8.5, 11.5}, {0, -2, 2}};
  for (const Row& row : rows) {
    Read({{L"pv", N(row.value)}});
    ASSERT_NE(dynamic.LastMeter(), nullptr);
    EXPECT_NEAR(dynamic.LastMeter()->ScaleLower(), row.lower, 1e-9) << row.value;
    EXPECT_NEAR(dynamic.LastMeter()->ScaleUpper(), row.upper, 1e-9) << row.value;
  }
  EXPECT_EQ(dynamic.LastMeter()->Texts().at(0).text, L"0 degC");
}

// A read that brings the values the meter was drawn from keeps its picture
// (a refresh of a steady device draws nothing); a change of any of them
// (value, scale end, zone limit, unit) draws it again once. A value beyond the
// scale stays pinned to it over the refreshes that keep the picture.
TEST_F(GaugePageTest, TheSameValuesKeepThePictureAndAnyChangeDrawsItAgain) {
  auto& gauge = Place<controls::DTMDataGuageControl>(7301, L"pv", L"PV_CAPTION");
  gui_.deviceValues = {{L"pv", N(50)},        {L"pv_lo", N(0)},     {L"pv_hi", N(100)},
                       {L"pv_unit", N(1001)}, {L"limit_lo", N(20)}, {L"limit_hi", N(80)}};
  Open();
  Read({});  // the first read brought the scale after the value: drawn again with it
  const gfx::MeterChart* drawn = gauge.LastMeter();
  ASSERT_NE(drawn, nullptr);
  Read({});
  EXPECT_EQ(gauge.LastMeter(), drawn) << "the same values drew the meter again";
  struct Change {
    const char* what;
    const wchar_t* item;
    com::Variant value;
  };
  const Change changes[] = {{"value", L"pv", N(60)},
                            {"upper end", L"pv_hi", N(120)},
                            {"zone limit", L"limit_hi", N(70)},
                            {"unit", L"pv_unit", N(1002)},
                            {"value beyond the scale", L"pv", N(150)}};
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    gui_.deviceValues[change.item] = change.value;
    // A scale or zone item read after the value waits for the next value.
    Read({});
    Read({});
    ASSERT_NE(gauge.LastMeter(), drawn);
    drawn = gauge.LastMeter();
    Read({});
    EXPECT_EQ(gauge.LastMeter(), drawn);
  }
  EXPECT_EQ(gauge.LastMeter()->Texts().at(0).text, L"150 degF");
  EXPECT_NEAR(gauge.Value().ToDouble(), 120 + 120.0 / 60, 1e-9) << "the pinned value was not kept";
}

TEST_F(GaugePageTest, APictureOfThePage) {
  Place<controls::DTMDataGuageControl>(7301, L"pv", L"PV_CAPTION");
  Place<controls::DTMDataGuageControl>(7302, L"big");
  Place<controls::DTMDataAngularGuage>(7303, L"pv");
  Place<controls::DTMDynamicGuageControl>(7304, L"pv");
  gui_.deviceValues = {{L"pv", N(150)},       {L"pv_lo", N(0)},       {L"pv_hi", N(100)},
                       {L"pv_unit", N(1001)}, {L"limit_lo", N(20)},   {L"limit_hi", N(80)},
                       {L"big", N(12500)},    {L"big_hi", N(20000)}};
  Open();
  Read({{L"pv", N(50)}});
  Read({{L"pv", N(150)}});
  EXPECT_TRUE(DrawPage("gauge_page.png"));
}

}  // namespace
}  // namespace chartpage_test
