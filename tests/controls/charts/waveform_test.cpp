// The wave-form control without a page: the host's arrays in the default
// full view, the zoomed view mapped onto the recorded full ranges, large and
// negative data, drawings before the arrays came, the line colour of the
// definition and the Home button.
#include <gtest/gtest.h>

#include <cmath>

#include "controls/charts/WaveFormControl.h"
#include "controls/common/InputDriver.h"
#include "platform/com/safearray.h"
#include "platform/log.h"
#include "tests/controls/charts/gauge_fixture.h"

namespace gauge_test {
namespace {

using controls::DTMWaveFormControl;

// A one-dimensional array of variants holding the numbers, from index `lower`.
SAFEARRAY* ArrayOf(const std::vector<double>& numbers, LONG lower = 0) {
  SAFEARRAYBOUND bound{static_cast<ULONG>(numbers.size()), lower};
  SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 1, &bound);
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    LONG at = lower + static_cast<LONG>(i);
    com::Variant v = com::Variant::R8(numbers[i]);
    SafeArrayPutElement(array, &at, v.get());
  }
  return array;
}

class WaveFormTest : public GaugeTest {
 protected:
  DTMWaveFormControl& Wave(const std::wstring& colour = L"FF") {
    wave_ = Make<DTMWaveFormControl>(RECT{0, 0, 742, 487});
    wave_->put_Name(com::Bstr(L"wave").get());
    EXPECT_EQ(wave_->Init(dtm_.get()), S_OK);
    wave_->putref_TrendDataDef(NodeOf(L"<dtmWaveFormTrend name=\"wave\" lowerRange=\"a\" upperRange=\"b\" lineColor=\"" +
                                      colour + L"\" isLegend=\"false\"/>")
                                   .get());
    wave_->put_title(com::Bstr(L"Wave").get());
    return *wave_;
  }
  // The host's calls for one set of values.
  void Feed(int lower, int upper, const std::vector<double>& xs, const std::vector<double>& ys, LONG base = 0) {
    com::Variant lo, hi;
    lo.get()->vt = VT_INT;
    lo.get()->intVal = lower;
    hi.get()->vt = VT_INT;
    hi.get()->intVal = upper;
    EXPECT_EQ(wave_->SetXLowerValue(lo.raw()), S_OK);
    EXPECT_EQ(wave_->SetXUpperValue(hi.raw()), S_OK);
    SAFEARRAY* x = ArrayOf(xs, base);
    SAFEARRAY* y = ArrayOf(ys, base);
    EXPECT_EQ(wave_->SetXAxisValues(&x), S_OK);
    EXPECT_EQ(wave_->SetYAxisValues(&y), S_OK);
    EXPECT_EQ(wave_->DrawChart(), S_OK);
    SafeArrayDestroy(x);
    SafeArrayDestroy(y);
  }
  gfx::XYChart& Chart() { return const_cast<gfx::XYChart&>(*wave_->LastChart()); }

  com::ComPtr<DTMWaveFormControl> wave_;
};

TEST_F(WaveFormTest, TheDefaultViewShowsTheHostsRangeAndTheValuesExtent) {
  DTMWaveFormControl& w = Wave();
  Feed(0, 100, {0, 50, 100}, {3, 9, -2}, 1);
  ASSERT_NE(w.LastChart(), nullptr);
  EXPECT_EQ(w.FullY(), std::make_pair(0.0, 0.0));  // recorded only by a zoomed drawing
  EXPECT_DOUBLE_EQ(Chart().YAxis().GetAxisMinimum(), -2);
  EXPECT_DOUBLE_EQ(Chart().YAxis().GetAxisMaximum(), 9);
  const auto& yTicks = Chart().YAxis().MajorTicks();
  ASSERT_GE(yTicks.size(), 2u);
  EXPECT_NEAR(yTicks[1] - yTicks[0], 0.9, 1e-12);
  EXPECT_DOUBLE_EQ(Chart().XAxis().GetAxisMinimum(), 0);
  EXPECT_DOUBLE_EQ(Chart().XAxis().GetAxisMaximum(), 100);
  EXPECT_EQ(Chart().XAxis().MajorTicks().size(), 11u);
  EXPECT_EQ(Chart().Layers().at(0)->DataSets().at(0).colour, 0x0000FFu);
  EXPECT_EQ(Chart().Layers().at(0)->XData(), (std::vector<double>{0, 50, 100}));
  EXPECT_EQ(Chart().TitleText(), L"Wave");
  EXPECT_NE(w.Viewer().Picture(), nullptr);
  EXPECT_TRUE(ErrorLines().empty());
}

TEST_F(WaveFormTest, NegativeAndLargeDataDraw) {
  DTMWaveFormControl& w = Wave();
  // All below zero: a step the layout chooses.
  Feed(0, 10, {0, 5, 10}, {-7, -3, -5});
  EXPECT_DOUBLE_EQ(Chart().YAxis().GetAxisMinimum(), -7);
  EXPECT_DOUBLE_EQ(Chart().YAxis().GetAxisMaximum(), -3);
  EXPECT_GE(Chart().YAxis().MajorTicks().size(), 2u);
  // 40 000 points, beyond any 16-bit index.
  std::vector<double> xs(40000), ys(40000);
  for (std::size_t i = 0; i < xs.size(); ++i) {
    xs[i] = static_cast<double>(i);
    ys[i] = std::sin(static_cast<double>(i) / 1000);
  }
  ys[39999] = 2;
  Feed(0, 40000, xs, ys);
  EXPECT_DOUBLE_EQ(Chart().YAxis().GetAxisMaximum(), 2);
  EXPECT_EQ(Chart().Layers().at(0)->DataSets().at(0).values.size(), 40000u);
  EXPECT_TRUE(ErrorLines().empty()) << platform::Narrow(ErrorLines().front());
  (void)w;
}

// The X axis's title stands under the axis's labels and above the
// horizontal scroll bar, which covers the bottom 17 pixels.
TEST_F(WaveFormTest, TheXTitleStandsUnderTheLabelsClearOfTheScrollBar) {
  DTMWaveFormControl& w = Wave();
  w.put_XLabel(com::Bstr(L"Samples").get());
  w.put_YLabel(com::Bstr(L"Value").get());
  Feed(0, 100, {0, 50, 100}, {3, 9, -2});
  const gfx::Chart::Pixels picture = Chart().RenderChartPixels();
  bool found = false;
  for (const auto& title : Chart().DrawnTitles()) {
    if (title.text != L"Samples") continue;
    found = true;
    EXPECT_LE(title.bottom, picture.height - 17);
    for (const auto& label : Chart().DrawnXLabels()) EXPECT_GE(title.top, label.bottom);
  }
  EXPECT_TRUE(found);
}

TEST_F(WaveFormTest, DrawingWithoutArraysIsLoggedAndKeepsThePicture) {
  DTMWaveFormControl& w = Wave();
  EXPECT_EQ(w.DrawChart(), S_OK);
  EXPECT_EQ(w.LastChart(), nullptr);
  ASSERT_EQ(ErrorLines().size(), 1u);
  EXPECT_EQ(ErrorLines()[0].rfind(L"Error on Trend IDtmWaveFormControl_DrawChart13 ,Description = ", 0), 0u);
  // Home before the arrays only resets the mode and the cursor.
  w.Viewer().SetMouseUsage(controls::kMouseUsageZoomIn);
  controls::ClickAt(w.Buttons().Home().m_hWnd, POINT{4, 4});
  EXPECT_EQ(w.Viewer().MouseUsage(), controls::kMouseUsageDefault);
  EXPECT_EQ(w.LastChart(), nullptr);
  Feed(0, 10, {0, 10}, {1, 2});
  const auto picture = w.Viewer().Picture();
  SAFEARRAY* empty = ArrayOf({});
  EXPECT_EQ(w.SetYAxisValues(&empty), S_OK);
  SafeArrayDestroy(empty);
  EXPECT_EQ(w.DrawChart(), S_OK);
  EXPECT_EQ(w.Viewer().Picture(), picture);
  EXPECT_EQ(ErrorLines().size(), 2u);
}

TEST_F(WaveFormTest, AZoomedViewMapsTheViewPortOntoTheFullRanges) {
  DTMWaveFormControl& w = Wave();
  Feed(0, 100, {0, 100}, {0, 10});
  // Zoom in: the first drawing in that mode records the full ranges.
  controls::ClickAt(w.Buttons().ZoomIn().m_hWnd, POINT{4, 4});
  EXPECT_EQ(w.Viewer().MouseUsage(), controls::kMouseUsageZoomIn);
  w.DrawChart();
  EXPECT_EQ(w.FullX(), std::make_pair(0.0, 100.0));
  EXPECT_EQ(w.FullY(), std::make_pair(0.0, 10.0));
  w.Viewer().SetViewPortWidth(0.5);
  w.Viewer().SetViewPortHeight(0.5);
  w.Viewer().SetViewPortLeft(0.25);
  w.Viewer().SetViewPortTop(0.5);
  w.Viewer().UpdateViewPort(true, false);
  EXPECT_DOUBLE_EQ(Chart().XAxis().GetAxisMinimum(), 25);
  EXPECT_DOUBLE_EQ(Chart().XAxis().GetAxisMaximum(), 75);
  EXPECT_DOUBLE_EQ(Chart().YAxis().GetAxisMinimum(), 0);
  EXPECT_DOUBLE_EQ(Chart().YAxis().GetAxisMaximum(), 5);
  // Zooming out back to the top returns to the default mode.
  controls::ClickAt(w.Buttons().ZoomOut().m_hWnd, POINT{4, 4});
  w.DrawChart();
  w.Viewer().SetViewPortTop(0);
  w.DrawChart();
  EXPECT_EQ(w.Viewer().MouseUsage(), controls::kMouseUsageDefault);
  controls::ClickAt(w.Buttons().HandScroll().m_hWnd, POINT{4, 4});
  EXPECT_EQ(w.Viewer().MouseUsage(), controls::kMouseUsageScrollOnDrag);
  EXPECT_EQ(w.Viewer().CursorShape(), 50);
}

TEST_F(WaveFormTest, TheLineColourAndTheDefinitionsReading) {
  const struct {
    std::wstring attribute, colour;
  } rows[] = {{L"FF", L"255"}, {L"8000", L"-32768"}, {L"FF0000", L"16711680"}, {L"zz", L"0"}};
  for (const auto& row : rows) EXPECT_EQ(Wave(row.attribute).LineColour(), row.colour) << platform::Narrow(row.attribute);
  DTMWaveFormControl& w = Wave();
  w.putref_TrendDataDef(NodeOf(L"<dtmWaveFormTrend lowerRange=\"a\" upperRange=\"b\"/>").get());
  EXPECT_EQ(w.LineColour(), L"255");
  ASSERT_EQ(ErrorLines().size(), 1u);
  EXPECT_EQ(ErrorLines()[0].rfind(L"Error on Trend ReadTrendNode94", 0), 0u);
  w.putref_TrendDataDef(nullptr);
  EXPECT_EQ(ErrorLines().back(), L"TrendNode is null for trendwave");
  // The units are accepted and kept nowhere.
  com::Variant unit = com::Variant::Str(L"degC");
  EXPECT_EQ(w.SetXUnit(unit.raw()), S_OK);
  EXPECT_EQ(w.SetYUnit(unit.raw()), S_OK);
}

}  // namespace
}  // namespace gauge_test
