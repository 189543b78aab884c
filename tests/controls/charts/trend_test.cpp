// The trend and the dynamic trend without a page: the value range round the
// values received, the tick cache, the subscription lists, the unit label,
// the dynamic trend's sampling ticks and its drawing on value updates only,
// the capped catch-up after a pause and the moving time window. The clock
// is almost stopped and stepped by the test.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <type_traits>

#include "controls/charts/TrendControls.h"
#include "platform/log.h"
#include "platform/win/clock.h"
#include "platform/win/message.h"
#include "tests/controls/charts/gauge_fixture.h"

namespace gauge_test {
namespace {

using controls::DTMDataTrendControl;
using controls::DTMDynamicTrendControl;

class TrendTest : public GaugeTest {
 protected:
  template <class T>
  T& Trend(const std::wstring& enumeration = kUnits) {
    com::ComPtr<T> trend = Make<T>(RECT{0, 0, 657, 389});
    T::Table().Put(*trend, L"IDtmControl_Name", DtmControls::Variant::Text(L"pv"));
    T::Table().Put(*trend, L"DTMDataGaugeControl_Unit", DtmControls::Variant::Text(L"unit"));
    T::Table().Put(*trend, L"IDTMDataControl_Caption", DtmControls::Variant::Text(L"PV_CAPTION"));
    EXPECT_EQ(trend->Init(dtm_.get()), S_OK);
    items_ = Items(trend.get());
    if (!enumeration.empty()) trend->putref_EnumDataDef(NodeOf(enumeration).get());
    return *trend;
  }
  static std::pair<double, double> Range(const controls::TrendCore& t) {
    return {t.RangeLower().ToDouble(), t.RangeUpper().ToDouble()};
  }
  // The clock moves only when the test steps it.
  platform::ScopedClockRate stopped_{1e-9};
};

TEST_F(TrendTest, TheTrendsRangeGrowsRoundTheValuesAndTheTickIsKept) {
  struct Row {
    std::vector<double> values;
    std::vector<std::pair<double, double>> ranges;
  };
  const Row rows[] = {
      {{20, 30, 10}, {{17, 23}, {17, 34.5}, {8.5, 34.5}}},
      {{0}, {{-2, 2}}},
      {{-10}, {{-11.5, -8.5}}},
  };
  for (const Row& row : rows) {
    DTMDataTrendControl& t = Trend<DTMDataTrendControl>();
    for (std::size_t i = 0; i < row.values.size(); ++i) {
      Send(&t, L"pv", com::Variant::R8(row.values[i]));
      const auto [lo, hi] = Range(t);
      EXPECT_NEAR(lo, row.ranges[i].first, 1e-9) << row.values[i];
      EXPECT_NEAR(hi, row.ranges[i].second, 1e-9) << row.values[i];
      ASSERT_NE(t.LastChart(), nullptr);
      EXPECT_NEAR(const_cast<gfx::XYChart*>(t.LastChart())->YAxis().GetAxisMaximum(), row.ranges[i].second, 1e-9);
    }
  }
  DTMDataTrendControl& t = Trend<DTMDataTrendControl>();
  Send(&t, L"pv", com::Variant::R8(20));
  EXPECT_NEAR(t.yMajorTick(), 0.6, 1e-12);
  Send(&t, L"pv", com::Variant::R8(100));
  EXPECT_NEAR(t.yMajorTick(), 0.6, 1e-12);
  // The late-bound members reach the same.
  EXPECT_NEAR(DTMDataTrendControl::Table().Get(t, L"yMajorTick").ToDouble(), 0.6, 1e-12);
  // A value that is no number fails to the caller before it is shown.
  EXPECT_NE(t.UpdateSubscriptionValues(com::Bstr(L"pv").get(), com::Variant::Str(L"n/a").raw()), S_OK);
  EXPECT_EQ(t.Value().ToText(), L"100");
}

TEST_F(TrendTest, SubscriptionListsAndUnitLabels) {
  DTMDataTrendControl& t = Trend<DTMDataTrendControl>();
  EXPECT_EQ(items_, (std::vector<std::wstring>{L"unit", L"", L"", L"pv"}));
  DTMDynamicTrendControl& d = Trend<DTMDynamicTrendControl>();
  EXPECT_EQ(items_, (std::vector<std::wstring>{L"unit", L"pv"}));
  DTMDynamicTrendControl& bare = Trend<DTMDynamicTrendControl>(L"");
  struct Row {
    com::Variant code;
    std::wstring trend, dynamic, withoutEnumeration;
  };
  const Row rows[] = {
      {com::Variant::I4(1001), L"degC", L"degC", L"Unknown Units"},
      {com::Variant::I4(4711), L"4711", L"Unknown Units", L"Unknown Units"},
      {com::Variant::Str(L""), L"", L"", L""},
  };
  for (const Row& row : rows) {
    Send(&t, L"unit", row.code);
    Send(&d, L"unit", row.code);
    Send(&bare, L"unit", row.code);
    EXPECT_EQ(t.GetUnitLabel(), row.trend);
    EXPECT_EQ(d.GetUnitLabel(), row.dynamic);
    EXPECT_EQ(bare.GetUnitLabel(), row.withoutEnumeration);
  }
  Send(&t, L"unit", com::Variant::I4(1002));
  Send(&t, L"pv", com::Variant::R8(5));
  EXPECT_EQ(const_cast<gfx::XYChart*>(t.LastChart())->YAxis().Title(), L"degF");
  EXPECT_EQ(t.LastChart()->TitleText(), L"Primary value");
  // The tooltip text and the background are not kept.
  DTMDataTrendControl::Table().Put(t, L"ToolTipText", DtmControls::Variant::Text(L"tip"));
  DTMDataTrendControl::Table().Put(t, L"BackColor", DtmControls::Variant::Long(255));
  EXPECT_EQ(DTMDataTrendControl::Table().Get(t, L"ToolTipText").ToText(), L"");
  EXPECT_EQ(DTMDataTrendControl::Table().Get(t, L"BackColor").ToLong(), 0);
}

TEST_F(TrendTest, TheDynamicTrendFollowsItsValueAndSamplesOnItsTimer) {
  DTMDynamicTrendControl& d = Trend<DTMDynamicTrendControl>();
  const struct {
    double value, lower, upper;
  } rows[] = {{25, 0, 40}, {-5, -20, 40}, {30, -20, 45}};
  for (const auto& row : rows) {
    Send(&d, L"pv", com::Variant::R8(row.value));
    EXPECT_EQ(Range(d), std::make_pair(row.lower, row.upper)) << row.value;
  }
  EXPECT_TRUE(d.DataRateTimer().Enabled());
  // A unit update alone does not draw.
  const gfx::XYChart* drawn = d.LastChart();
  Send(&d, L"unit", com::Variant::I4(1002));
  EXPECT_EQ(d.LastChart(), drawn);
  // The tick samples every 0.25 s up to now; ten seconds later 40 more.
  d.SampleTick();
  const std::uint64_t before = d.Times().Appended();
  platform::Clock::Advance(std::chrono::seconds(10));
  platform::win::PumpPendingMessages();
  EXPECT_EQ(d.Times().Appended() - before, 40u);
  EXPECT_EQ(d.Values().Newest(), 30);
  const auto& times = d.Times().Values();
  EXPECT_DOUBLE_EQ(times.back() - times[times.size() - 40], 39 * 0.25);
  // An hour's pause takes the 2500 samples the history holds.
  platform::Clock::Advance(std::chrono::hours(1));
  d.SampleTick();
  EXPECT_EQ(d.Times().Appended() - before, 40u + 2500u);
  // The window: ten minutes from the newest sample at the next drawing, then
  // a minute further per drawing while the newest sample lies beyond it.
  Send(&d, L"pv", com::Variant::R8(30));
  const double opened = d.TimeAxisWindow().start;
  EXPECT_EQ(d.TimeAxisWindow().end, opened + 600);
  platform::Clock::Advance(std::chrono::seconds(620));
  d.SampleTick();
  Send(&d, L"pv", com::Variant::R8(30));
  EXPECT_EQ(d.TimeAxisWindow().start, opened + 60);
  EXPECT_EQ(d.LastChart()->Layers().at(0)->DataSets().at(0).name, L"<*bgColor=FFCCCC*> 30.00 ");
  EXPECT_TRUE(ErrorLines().empty()) << platform::Narrow(ErrorLines().front());
}

// The sampling timer reads the value as every other path of the trend does:
// a value it cannot read (Null, an object without a number) is logged by the
// tick and is a gap in the line; nothing escapes the timer, and the next
// value is sampled at the next tick.
TEST_F(TrendTest, TheSamplingTimerLogsAValueItCannotReadAndSamplesTheNextOne) {
  const struct {
    const char* what;
    DtmControls::Variant value;
  } rows[] = {
      {"Null", DtmControls::Variant::Null()},
      {"an object", DtmControls::Variant(com::Variant::Unknown(com::MakeObject<entry_test::EntryDtm>().get()))},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    DTMDynamicTrendControl& d = Trend<DTMDynamicTrendControl>();
    Send(&d, L"pv", com::Variant::R8(25));
    ASSERT_TRUE(d.DataRateTimer().Enabled());
    d.SampleTick();
    const std::size_t errorsBefore = ErrorLines().size();
    const std::uint64_t before = d.Times().Appended();
    d.SetUserValue(row.value);
    // The timer ticks in the pump, as a page's message loop runs it.
    platform::Clock::Advance(std::chrono::seconds(1));
    EXPECT_NO_THROW(platform::win::PumpPendingMessages());
    EXPECT_EQ(d.Times().Appended() - before, 4u) << "the moments passed are kept";
    EXPECT_EQ(d.Values().Newest(), gfx::kNoValue) << "a value that cannot be read is a gap";
    ASSERT_EQ(ErrorLines().size(), errorsBefore + 1);
    EXPECT_NE(ErrorLines().back().find(L"dataRate_Timer"), std::wstring::npos) << platform::Narrow(ErrorLines().back());
    // The next value is sampled at the next tick, from where the last sample was taken.
    d.SetUserValue(DtmControls::Variant::Double(7));
    platform::Clock::Advance(std::chrono::seconds(1));
    platform::win::PumpPendingMessages();
    EXPECT_EQ(d.Times().Appended() - before, 8u);
    EXPECT_EQ(d.Values().Newest(), 7);
  }
}

TEST_F(TrendTest, TheTrendSamplesAtEachDrawingWithACappedCatchUp) {
  DTMDataTrendControl& t = Trend<DTMDataTrendControl>();
  Send(&t, L"pv", com::Variant::R8(5));
  const double opened = t.TimeAxisWindow().start;
  EXPECT_EQ(t.TimeAxisWindow().end, opened + 3600);
  const std::uint64_t before = t.Times().Appended();
  platform::Clock::Advance(std::chrono::minutes(90));
  Send(&t, L"pv", com::Variant::R8(6));
  EXPECT_EQ(t.Times().Appended() - before, 1500u);
  for (double v : t.Values().Values()) ASSERT_EQ(v, 6);
  EXPECT_EQ(t.TimeAxisWindow().start, opened + 360);
  Send(&t, L"other", com::Variant::R8(1));  // a name of neither item only draws
  EXPECT_EQ(t.TimeAxisWindow().start, opened + 720);
  EXPECT_EQ(t.LastChart()->Layers().at(0)->DataSets().at(0).name, L"Software: <*bgColor=FFCCCC*> 6.00 ");
  // A value that is not a number is a gap.
  platform::Clock::Advance(std::chrono::seconds(5));
  t.SetDeviceValue(DtmControls::Variant::Text(L"1.#QNAN"));
  Send(&t, L"other", com::Variant::R8(1));
  EXPECT_EQ(t.Values().Newest(), gfx::kNoValue);
  EXPECT_EQ(t.Values().Values()[t.Values().Length() - 3], 6);
  // The first value's range is written at error level, nothing else.
  EXPECT_EQ(ErrorLines(), std::vector<std::wstring>{L" GAUGE Prev Value Initialized for pv"});
}

// A value that changes nothing the picture shows keeps the picture; each
// input that changes the chart draws it anew; the picture kept is the one
// its chart draws, straight from the drawing (no PNG written and read back).
TEST_F(TrendTest, OnlyAChangedInputDrawsTheTrendsPictureAnew) {
  auto check = [&]<class T>(const char* kind) {
    SCOPED_TRACE(kind);
    const bool dynamic = std::is_same_v<T, DTMDynamicTrendControl>;
    T& t = Trend<T>();
    auto update = [&](double v) {
      if (dynamic) t.SampleTick();
      Send(&t, L"pv", com::Variant::R8(v));
    };
    update(20);
    controls::ChartViewerField& viewer = t.Viewer();
    auto picture = viewer.Picture();
    const gfx::XYChart* chart = t.LastChart();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(viewer.Chart().get(), chart);
    // The same value again, with no sample due, shows nothing new.
    update(20);
    EXPECT_EQ(viewer.Picture(), picture);
    EXPECT_EQ(t.LastChart(), chart);
    EXPECT_EQ(const_cast<gfx::XYChart*>(t.LastChart())->RenderChartPixels().argb, picture->Pixels());
    // The scroll bars move the view port along the time axis, which the
    // trends do not draw from.
    viewer.SetViewPortWidth(0.5);
    viewer.SetViewPortLeft(0.25);
    viewer.UpdateViewPort(true, false);
    EXPECT_EQ(viewer.Picture(), picture);

    struct Change {
      const char* what;
      std::function<void()> make;
    };
    const Change changes[] = {
        {"a sample step", [] { platform::Clock::Advance(std::chrono::seconds(3)); }},
        {"a value beyond the range", [&] { update(400); }},
        {"the caption", [&] { T::Table().Put(t, L"IDTMDataControl_Caption", DtmControls::Variant::Text(L"UNIT_DEGF")); }},
        {"the unit", [&] { Send(&t, L"unit", com::Variant::I4(1002)); }},
        {"the unit's label", [&] { t.UpdateEnumString(com::Bstr(L"1002").get(), com::Bstr(L"Fahrenheit").get()); }},
        {"the size", [&] { t.Window().MoveWindow(0, 0, 700, 470); }},
        {"the mouse usage", [&] { viewer.SetMouseUsage(controls::kMouseUsageZoomIn); }},
        {"the view port's height", [&] { viewer.SetViewPortHeight(0.5); }},
    };
    for (const Change& change : changes) {
      picture = viewer.Picture();
      change.make();
      update(20);
      EXPECT_NE(viewer.Picture(), picture) << change.what;
      EXPECT_EQ(viewer.Chart().get(), t.LastChart()) << change.what;
    }
    for (const std::wstring& line : ErrorLines()) EXPECT_EQ(line.find(L"createChart"), std::wstring::npos);
  };
  check.template operator()<DTMDataTrendControl>("trend");
  check.template operator()<DTMDynamicTrendControl>("dynamic trend");
}

}  // namespace
}  // namespace gauge_test
