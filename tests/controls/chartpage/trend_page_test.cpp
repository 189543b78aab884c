// The multi-trend on a page of the page framework: the page binds it from its
// trend definition (the line, the range, limit and alert pairs, the value
// axis's two items) and puts the values of every periodic read. Seventy
// minutes pass on the stepped clock with a read every 30 s: the histories
// hold the last 1500 samples at 2.5 s, the time window moves 360 s per
// drawing once the newest sample passed its end, boundaries missing from a
// read are gaps, and the page is drawn to a picture.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>

#include "controls/charts/MultiTrendControl.h"
#include "platform/win/clock.h"
#include "tests/controls/chartpage/chart_page_fixture.h"

namespace chartpage_test {
namespace {

using controls::DTMMultiTrendControl;
using controls::MultiTrendCore;

constexpr UINT kTrendPage = 7310;

class TrendPageTest : public ChartPageTest {
 protected:
  TrendPageTest() : ChartPageTest("tests/data/trends/DtmConfiguration.xml", L"Trends", kTrendPage) {}
  void SetUp() override {
    ChartPageTest::SetUp();
    dtm_->strings = {{L"TREND_TITLE", L"Sensor 1 temperature"}, {L"TREND_AXIS", L"Temperature (degC)"}};
  }
  DTMMultiTrendControl& Place() {
    DTMMultiTrendControl& trend = PlaceControl<DTMMultiTrendControl>(7311);
    DTMMultiTrendControl::Table().Put(trend, L"IDtmControl_Name", DtmControls::Variant::Text(L"tv"));
    return trend;
  }
  // The device's value at minute m: a slow wave between 40 and 100.
  static double ValueAt(double minute) { return 70 + 30 * std::sin(minute / 9 * std::numbers::pi); }
  // The clock moves only when the test steps it, however long a drawing takes.
  platform::ScopedClockRate stopped_{1e-9};
};

TEST_F(TrendPageTest, SeventyMinutesOfReadsMoveTheWindowAndKeepTheLastSamples) {
  DTMMultiTrendControl& trend = Place();
  gui_.deviceValues = {{L"tv", N(ValueAt(0))}, {L"tv_lo", N(0)},   {L"tv_hi", N(150)},
                       {L"r_hi", N(140)},      {L"r_lo", N(10)},   {L"l_hi", N(120)},
                       {L"l_lo", N(30)},       {L"a_hi", N(130)},  {L"a_lo", N(20)}};
  Open();
  // Bound from the definition: the range items, the legend, the alert's low line only.
  EXPECT_EQ(trend.LowerRangeItem(), L"tv_lo");
  EXPECT_TRUE(trend.Legend());
  EXPECT_EQ(trend.AlertSource().itemNameHigh, L"");
  EXPECT_EQ(trend.AlertSource().itemNameLow, L"a_lo");
  EXPECT_EQ(trend.XLabel(), L"Sensor 1 temperature");
  ASSERT_NE(trend.LastChart(), nullptr);
  const double opened = trend.TimeAxisWindow().start;

  int moves = 0;
  for (int step = 1; step <= 140; ++step) {  // 70 minutes, a read every 30 s
    platform::Clock::Advance(std::chrono::seconds(30));
    const double minute = step / 2.0;
    // The range's high boundary is not read from minute 20 to 25, the value from 40 to 42.
    if (minute >= 20 && minute < 25) gui_.deviceValues.erase(L"r_hi");
    else gui_.deviceValues[L"r_hi"] = N(140);
    if (minute >= 40 && minute < 42) gui_.deviceValues.erase(L"tv");
    else gui_.deviceValues[L"tv"] = N(ValueAt(minute));
    const controls::TimeWindow before = trend.TimeAxisWindow();
    Read({});
    const controls::TimeWindow after = trend.TimeAxisWindow();
    const double newest = trend.TimeHistory().Newest();
    if (newest > before.end) {
      EXPECT_DOUBLE_EQ(after.start, before.start + 360) << "read " << step;
      ++moves;
    } else {
      EXPECT_EQ(after.start, before.start) << "read " << step;
    }
    EXPECT_EQ(after.end, after.start + 3600);
  }
  EXPECT_GT(moves, 0);
  EXPECT_GE(trend.TimeAxisWindow().start, opened + 360.0 * moves);

  // The last 1500 samples, 2.5 s apart, the newest one of now.
  const auto& times = trend.TimeHistory().Values();
  for (std::size_t i = 1; i < times.size(); ++i) ASSERT_DOUBLE_EQ(times[i] - times[i - 1], 2.5) << i;
  const double now = controls::CurrentChartTime(gfx::ChartLibrary());
  EXPECT_LE(times.back(), now);
  EXPECT_GT(times.back(), now - 2.5);
  // The gaps lie where the reads did not bring the items.
  auto at = [&](const controls::ChartHistory& history, double minute) {
    const double t = times.back() - (70 - minute) * 60;
    for (std::size_t i = 0; i < times.size(); ++i)
      if (std::fabs(times[i] - t) < 1.25) return history.Values()[i];
    return -1.0;
  };
  const auto& line = trend.History(MultiTrendCore::kLine);
  const auto& rangeHigh = trend.History(MultiTrendCore::kRangeHigh);
  EXPECT_EQ(at(rangeHigh, 22), gfx::kNoValue);
  EXPECT_EQ(at(rangeHigh, 30), 140);
  EXPECT_EQ(at(line, 41), gfx::kNoValue);
  // A sample holds the value of the read that drew it: the one at or after its time.
  const double sample = at(line, 50);
  EXPECT_TRUE(std::fabs(sample - ValueAt(50)) < 1e-4 || std::fabs(sample - ValueAt(50.5)) < 1e-4) << sample;
  EXPECT_EQ(at(trend.History(MultiTrendCore::kAlertLow), 30), 20);

  // The value axis in ten steps between the range items' values, the time
  // axis in ten steps of six minutes.
  auto& chart = const_cast<gfx::XYChart&>(*trend.LastChart());
  EXPECT_EQ(chart.YAxis().MajorTicks(), (std::vector<double>{0, 15, 30, 45, 60, 75, 90, 105, 120, 135, 150}));
  ASSERT_EQ(chart.XAxis().MajorTicks().size(), 11u);
  EXPECT_DOUBLE_EQ(chart.XAxis().MajorTicks()[1] - chart.XAxis().MajorTicks()[0], 360);
  EXPECT_EQ(chart.YAxis().Title(), L"Temperature (degC)");
  EXPECT_TRUE(ErrorLines().empty()) << platform::Narrow(ErrorLines().front());
  EXPECT_TRUE(DrawPage("trend_page.png"));
}

}  // namespace
}  // namespace chartpage_test
