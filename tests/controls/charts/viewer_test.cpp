// The chart viewer constituent: mouse usage, directions, the view port kept
// within the range, zoom clicks around the point clicked, drag scrolling,
// UpdateViewPort and MouseUp; a chart's picture as its PNG reads back, in
// reused memory; and a page of gauges drawn to a picture.
#include <algorithm>

#include "controls/common/ChartViewer.h"
#include "controls/common/InputDriver.h"
#include "platform/ui/render.h"
#include "tests/controls/charts/gauge_fixture.h"

namespace gauge_test {
namespace {

using controls::ChartViewerField;

class ViewerTest : public entry_test::EntryTest {
 protected:
  ChartViewerField& Viewer() {
    if (!viewer_) {
      viewer_ = controls::CreateConstituent(controls::ConstituentKind::ChartViewer, host_, RECT{0, 0, 200, 100}, 5);
      field_ = dynamic_cast<ChartViewerField*>(viewer_.get());
      field_->ViewPortChanged = [this](bool chart, bool map) { changes_.emplace_back(chart, map); };
      field_->Events().MouseUp = [this](short, short, int x, int y) { mouseUps_.push_back(POINT{x, y}); };
    }
    return *field_;
  }
  void TearDown() override {
    viewer_.reset();
    EntryTest::TearDown();
  }

  std::unique_ptr<controls::Constituent> viewer_;
  ChartViewerField* field_ = nullptr;
  std::vector<std::pair<bool, bool>> changes_;
  std::vector<POINT> mouseUps_;
};

TEST_F(ViewerTest, SettingsOutsideTheirValuesAreRefused) {
  ChartViewerField& v = Viewer();
  struct Case {
    bool (ChartViewerField::*set)(long);
    long (ChartViewerField::*get)() const;
    long good, bad;
  };
  const Case cases[] = {
      {&ChartViewerField::SetCursorShape, &ChartViewerField::CursorShape, 52, 2},
      {&ChartViewerField::SetMouseUsage, &ChartViewerField::MouseUsage, 3, 2},
      {&ChartViewerField::SetZoomDirection, &ChartViewerField::ZoomDirection, 2, 3},
      {&ChartViewerField::SetScrollDirection, &ChartViewerField::ScrollDirection, 1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE((v.*c.set)(c.good));
    EXPECT_FALSE((v.*c.set)(c.bad));
    EXPECT_EQ((v.*c.get)(), c.good);
  }
}

TEST_F(ViewerTest, ViewPortStaysWithinTheRange) {
  ChartViewerField& v = Viewer();
  v.SetViewPortWidth(0.25);
  v.SetViewPortLeft(0.9);
  EXPECT_DOUBLE_EQ(v.ViewPortLeft(), 0.75);
  v.SetViewPortLeft(-3);
  EXPECT_DOUBLE_EQ(v.ViewPortLeft(), 0);
  v.SetViewPortHeight(7);
  EXPECT_DOUBLE_EQ(v.ViewPortHeight(), 1);
  v.SetViewPortHeight(0);
  EXPECT_GT(v.ViewPortHeight(), 0);
  v.SetViewPortWidth(std::nan(""));
  EXPECT_DOUBLE_EQ(v.ViewPortWidth(), 1);
  v.UpdateViewPort(true, false);
  EXPECT_EQ(changes_, (std::vector<std::pair<bool, bool>>{{true, false}}));
}

TEST_F(ViewerTest, ZoomClicksHalveOrDoubleThePortAroundThePoint) {
  ChartViewerField& v = Viewer();
  ASSERT_TRUE(v.SetMouseUsage(controls::kMouseUsageZoomIn));
  ASSERT_TRUE(v.SetZoomDirection(controls::kDirectionHorizontal));
  controls::ClickAt(v.m_hWnd, POINT{150, 50});  // three quarters across
  EXPECT_DOUBLE_EQ(v.ViewPortWidth(), 0.5);
  EXPECT_DOUBLE_EQ(v.ViewPortLeft(), 0.5);  // centred on 0.75, kept inside
  EXPECT_DOUBLE_EQ(v.ViewPortHeight(), 1);
  controls::ClickAt(v.m_hWnd, POINT{100, 50});  // the port's middle: 0.75
  EXPECT_DOUBLE_EQ(v.ViewPortWidth(), 0.25);
  EXPECT_DOUBLE_EQ(v.ViewPortLeft(), 0.625);
  ASSERT_TRUE(v.SetMouseUsage(controls::kMouseUsageZoomOut));
  ASSERT_TRUE(v.SetZoomDirection(controls::kDirectionHorizontalVertical));
  controls::ClickAt(v.m_hWnd, POINT{0, 0});
  EXPECT_DOUBLE_EQ(v.ViewPortWidth(), 0.5);
  EXPECT_DOUBLE_EQ(v.ViewPortLeft(), 0.375);
  EXPECT_DOUBLE_EQ(v.ViewPortHeight(), 1);  // doubled beyond the range: the whole
  EXPECT_EQ(changes_.size(), 3u);
  EXPECT_EQ(mouseUps_.size(), 3u);
  // The default usage changes nothing and raises no change.
  ASSERT_TRUE(v.SetMouseUsage(controls::kMouseUsageDefault));
  controls::ClickAt(v.m_hWnd, POINT{10, 10});
  EXPECT_DOUBLE_EQ(v.ViewPortWidth(), 0.5);
  EXPECT_EQ(changes_.size(), 3u);
  EXPECT_EQ(mouseUps_.size(), 4u);
}

TEST_F(ViewerTest, AChartObjectIsShownAsItsPicture) {
  ChartViewerField& v = Viewer();
  gfx::ChartLibrary library;
  std::shared_ptr<gfx::Chart> chart = library.CreateMeterChart(120, 80, 0x00FF00, gfx::kColourNone, 0);
  v.SetChart(chart);
  ASSERT_NE(v.Picture(), nullptr);
  EXPECT_EQ(v.Picture()->Width(), 120);
  EXPECT_EQ(v.Picture()->Pixel(3, 3) & 0xFFFFFF, 0x00FF00u);
  v.SetChart(nullptr);
  EXPECT_EQ(v.Picture(), nullptr);
}

// A small XY chart with a title, a labelled axis and two lines; on a clear
// background its lines and text leave partly transparent pixels.
std::shared_ptr<gfx::XYChart> LineChart(gfx::Colour background, double shift) {
  std::shared_ptr<gfx::XYChart> chart = gfx::ChartLibrary().CreateXYChart(160, 90, background, gfx::kColourNone, 0);
  chart->SetPlotArea(30, 20, 120, 55, gfx::kColourNone, gfx::kColourNone, gfx::kColourNone, 0x808080, 0x808080);
  chart->AddTitle(L"Trend", L"arialbd.ttf", 9, gfx::kColourText, gfx::kColourTransparent, gfx::kColourTransparent);
  chart->YAxis().SetLinearScale(0, 10, 2, 0);
  gfx::LineLayer& layer = chart->AddLineLayer();
  layer.AddDataSet({1 + shift, 7, 3.3, 9, 2}, 0xC00000, L"a");
  layer.AddDataSet({4, 4.5 - shift, 6, 5.2, 8}, 0x80102030, L"b");  // half transparent
  layer.SetXData({0, 1, 2, 3, 4});
  return chart;
}

// The viewer draws a chart straight to its picture; its pixels are those the
// chart's PNG reads back to, on an opaque and on a clear background, also
// when the drawing reuses the memory of an earlier picture.
TEST_F(ViewerTest, AChartsPictureHasThePixelsOfItsPng) {
  ChartViewerField& v = Viewer();
  std::size_t partlyTransparent = 0;
  for (gfx::Colour background : {gfx::Colour{0xF4F4F4}, gfx::kColourTransparent}) {
    for (double shift : {0.0, 1.5, 3.0}) {
      std::shared_ptr<gfx::XYChart> chart = LineChart(background, shift);
      v.SetChart(chart);
      const auto png = DtmControls::DecodePngPicture(chart->RenderChartImage(gfx::kImageFormatPng));
      ASSERT_NE(png, nullptr);
      ASSERT_NE(v.Picture(), nullptr);
      EXPECT_EQ(v.Picture()->Width(), 160);
      EXPECT_EQ(v.Picture()->Height(), 90);
      EXPECT_EQ(v.Picture()->Pixels(), png->Pixels()) << std::hex << background << " " << shift;
      for (std::uint32_t p : v.Picture()->Pixels()) partlyTransparent += (p >> 24) != 0 && (p >> 24) != 0xFF;
    }
  }
  EXPECT_GT(partlyTransparent, 0u);  // the rounding of partly transparent pixels was compared
}

// A later drawing reuses the memory of a replaced picture only when nobody
// else holds that picture; a clear chart drawn into the memory of an opaque
// one starts from clear pixels.
TEST_F(ViewerTest, APictureSomeoneHoldsIsNotDrawnOver) {
  ChartViewerField& v = Viewer();
  v.SetChart(LineChart(0x00FF00, 0));
  const std::shared_ptr<const DtmControls::StdPicture> held = v.Picture();
  const std::vector<std::uint32_t> heldPixels = held->Pixels();
  for (int i = 0; i < 4; ++i) v.SetChart(LineChart(i % 2 == 0 ? gfx::Colour{0x0000FF} : gfx::Colour{0xFF0000}, i));
  EXPECT_EQ(held->Pixels(), heldPixels);
  EXPECT_EQ(held->Pixel(1, 1), 0xFF00FF00u);

  std::shared_ptr<gfx::XYChart> clear =
      gfx::ChartLibrary().CreateXYChart(160, 90, gfx::kColourTransparent, gfx::kColourNone, 0);
  v.SetChart(clear);
  const std::vector<std::uint32_t>& pixels = v.Picture()->Pixels();
  EXPECT_EQ(pixels, DtmControls::DecodePngPicture(clear->RenderChartImage(gfx::kImageFormatPng))->Pixels());
  EXPECT_GT(std::count(pixels.begin(), pixels.end(), 0u), 160 * 90 / 2);  // mostly clear
  // A picture set directly is shown as it is, with no chart.
  v.SetPicture(held);
  EXPECT_EQ(v.Picture(), held);
  EXPECT_EQ(v.Chart(), nullptr);
}

// A chart redrawn while no one else holds its picture is drawn into the
// very memory of the picture shown (a fresh page costs a fault on its first
// touch): from the second drawing on, no drawing asks for new memory.
TEST_F(ViewerTest, ARedrawnChartTakesOverThePixelsOfThePictureShown) {
  ChartViewerField& v = Viewer();
  v.SetChart(LineChart(0xF4F4F4, 0));
  const std::uint32_t* first = v.Picture()->Pixels().data();
  for (double shift : {1.0, 2.0, 3.0}) {
    std::shared_ptr<gfx::XYChart> chart = LineChart(0xF4F4F4, shift);
    v.SetChart(chart);
    EXPECT_EQ(v.Picture()->Pixels().data(), first) << shift;
    EXPECT_EQ(v.Picture()->Pixels(),
              DtmControls::DecodePngPicture(chart->RenderChartImage(gfx::kImageFormatPng))->Pixels())
        << shift;
  }
}

TEST_F(GaugeTest, APageOfGaugesAsAPicture) {
  auto gauge = Bound<controls::DTMDataGuageControl>(GaugeDefinition(L"low_limit", {L"z1", L"z2"}));
  gauge->put_IDTMDataControl_Caption(com::Bstr(L"PV_CAPTION").get());
  Send(gauge.get(), L"unit", L"1001");
  Send(gauge.get(), L"lo", L"0");
  Send(gauge.get(), L"hi", L"100");
  Send(gauge.get(), L"z1", L"20");
  Send(gauge.get(), L"z2", L"80");
  Send(gauge.get(), L"pv", L"150");
  auto dynamic = Bound<controls::DTMDynamicGuageControl>(L"", kUnits, L"pv", RECT{230, 10, 438, 174});
  Send(dynamic.get(), L"unit", L"1001");
  Send(dynamic.get(), L"pv", L"100");
  Send(dynamic.get(), L"pv", L"50");
  auto large = Bound<controls::DTMDataGuageControl>(GaugeDefinition(L"high_limit", {L"z1"}), kUnits, L"pv",
                                                    RECT{10, 190, 218, 354});
  Send(large.get(), L"unit", L"1002");
  Send(large.get(), L"hi", L"20000");
  Send(large.get(), L"z1", L"15000");
  Send(large.get(), L"pv", L"-5");
  auto angular = Bound<controls::DTMDataAngularGuage>(GaugeDefinition(L"low_limit", {L"z1"}), kUnits, L"pv",
                                                     RECT{230, 190, 438, 354});
  Send(angular.get(), L"unit", L"1001");
  Send(angular.get(), L"hi", L"100");
  Send(angular.get(), L"z1", L"70");
  Send(angular.get(), L"pv", L"12.5");
  EXPECT_TRUE(platform::ui::RenderWindowToPng(host_, entry_test::PicturePath("gauges.png")));
  EXPECT_TRUE(ErrorLines() == std::vector<std::wstring>{L"entered =20000"});
}

}  // namespace
}  // namespace gauge_test
