// The chart viewer constituent: mouse usage, directions, the view port kept
// within the range, zoom clicks around the point clicked, drag scrolling,
// UpdateViewPort and MouseUp; and a page of gauges drawn to a picture.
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
