// The multi-trend control without a page: its reading of the trend
// definition, the subscription of the range items, the value axis's labels,
// the mouse-mode buttons and scroll bars, its smallest size, its
// histories over pauses and gaps and the drawings it leaves out, the clock
// stepped by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "controls/charts/MultiTrendControl.h"
#include "controls/common/InputDriver.h"
#include "platform/log.h"
#include "platform/ui/render.h"
#include "platform/win/clock.h"
#include "platform/win/paint_hold.h"
#include "tests/controls/charts/gauge_fixture.h"

namespace gauge_test {
namespace {

using controls::DTMMultiTrendControl;
using controls::MultiTrendCore;
using Line = MultiTrendCore::Line;

// The DTM object evaluating includeIf expressions: "no" is false, anything else true.
class TrendDtm : public entry_test::EntryDtm {
 public:
  HRESULT EvaluateExpression(BSTR expression, VARIANT_BOOL* result) override {
    const std::wstring text = com::BstrToWString(expression);
    evaluated.push_back(text);
    *result = text == L"no" ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
  }
  std::vector<std::wstring> evaluated;
};

// A trend definition with all three sources; `extra` goes into the element's attributes.
std::wstring TrendDefinition(const std::wstring& legend = L"true", const std::wstring& rangeIncludes = L"",
                             const std::wstring& colour = L"FF0000") {
  return L"<dtmTrend name=\"tv\" lowerRange=\"lo\" upperRange=\"hi\" isLegend=\"" + legend +
         L"\" xLabel=\"T\" yLabel=\"Y\">"
         L"<trendSource color=\"" +
         colour +
         L"\" label=\"Value\" itemName=\"tv\"/>"
         L"<rangeSource color=\"FFFF\" label=\"Range\" itemNameHi=\"r_hi\" itemNameLow=\"r_lo\" " +
         rangeIncludes +
         L"/>"
         L"<limitSource color=\"00FF00\" label=\"Limit\" itemNameHi=\"l_hi\" itemNameLow=\"l_lo\"/>"
         L"<alertSource color=\"0000FF\" label=\"Alert\" itemNameHi=\"a_hi\" itemNameLow=\"\"/>"
         L"</dtmTrend>";
}

class MultiTrendTest : public entry_test::EntryTest {
 protected:
  // A bound multi-trend of 738 x 484 pixels: Init, the definition, the list.
  DTMMultiTrendControl& Bound(const std::wstring& definition = TrendDefinition()) {
    trend_ = Make<DTMMultiTrendControl>(RECT{0, 0, 738, 484});
    trend_->put_Name(com::Bstr(L"tv").get());
    EXPECT_EQ(trend_->Init(dtm_.get()), S_OK);
    if (!definition.empty()) {
      EXPECT_EQ(trend_->putref_TrendDataDef(NodeOf(definition).get()), S_OK);
    }
    items_ = SubscriptionNames(trend_.get());
    return *trend_;
  }
  // The host's puts after a read: the subscribed bounds, then the values.
  void Feed(const com::Variant& value, double lo = 0, double hi = 100) {
    com::Variant low = com::Variant::R8(lo), high = com::Variant::R8(hi);
    trend_->UpdateSubscriptionValues(com::Bstr(L"lo").get(), low.raw());
    trend_->UpdateSubscriptionValues(com::Bstr(L"hi").get(), high.raw());
    for (auto put : {&DTMMultiTrendControl::put_RangeHighValue, &DTMMultiTrendControl::put_RangeLowValue,
                     &DTMMultiTrendControl::put_LimitHighValue, &DTMMultiTrendControl::put_LimitLowValue,
                     &DTMMultiTrendControl::put_AlertHighValue, &DTMMultiTrendControl::put_AlertLowValue}) {
      com::Variant boundary = com::Variant::R8(50);
      (trend_.get()->*put)(boundary.raw());
    }
    com::Variant copy = value;
    EXPECT_EQ(trend_->put_ItemValue(copy.raw()), S_OK);
  }
  static void Advance(std::chrono::seconds by) { platform::Clock::Advance(by); }

  // The clock moves only when the test steps it: two trends given a value one
  // after the other sample it at the same time, however slowly the machine runs.
  platform::ScopedStoppedClock stopped_;
  com::ComPtr<TrendDtm> dtm_ = com::MakeObject<TrendDtm>();
  com::ComPtr<DTMMultiTrendControl> trend_;
  std::vector<std::wstring> items_;
};

TEST_F(MultiTrendTest, TheDefinitionNamesTheLinesTheLegendAndTheRangeItems) {
  DTMMultiTrendControl& t = Bound();
  EXPECT_EQ(items_, (std::vector<std::wstring>{L"lo", L"hi", L""}));
  EXPECT_TRUE(t.Legend());
  EXPECT_EQ(t.TrendSource().colour, L"16711680");
  EXPECT_EQ(t.RangeSource().colour, L"-1");
  EXPECT_EQ(t.LimitSource().colour, L"65280");
  Feed(com::Variant::R8(42));
  ASSERT_NE(t.LastChart(), nullptr);
  EXPECT_TRUE(t.LastChart()->HasLegend());
  // The line, both range lines, both limit lines and the one alert line;
  // a pair drawn with both lines names only its low line.
  const auto& sets = t.LastChart()->Layers().at(0)->DataSets();
  std::vector<std::pair<gfx::Colour, std::wstring>> drawn;
  for (const gfx::DataSet& set : sets) drawn.emplace_back(set.colour, set.name);
  EXPECT_EQ(drawn, (std::vector<std::pair<gfx::Colour, std::wstring>>{{0xFF0000, L"Value"},
                                                                      {gfx::kColourNone, L""},
                                                                      {gfx::kColourNone, L"Range"},
                                                                      {0x00FF00, L""},
                                                                      {0x00FF00, L"Limit"},
                                                                      {0x0000FF, L"Alert"}}));
  EXPECT_TRUE(dtm_->ErrorLines().empty());
}

TEST_F(MultiTrendTest, LegendFlagAndIncludedLinesFollowTheirAttributes) {
  struct Row {
    std::wstring legend, includes;
    bool legendShown;
    std::wstring high, low;
  };
  const Row rows[] = {
      {L"True", L"", false, L"r_hi", L"r_lo"},
      {L"true", L"itemHiincludeIf=\"no\"", true, L"", L"r_lo"},
      {L"false", L"itemHiincludeIf=\"  \" itemLowincludeIf=\"no\"", false, L"r_hi", L""},
  };
  for (const Row& row : rows) {
    dtm_->evaluated.clear();
    DTMMultiTrendControl& t = Bound(TrendDefinition(row.legend, row.includes));
    EXPECT_EQ(t.Legend(), row.legendShown) << platform::Narrow(row.legend);
    EXPECT_EQ(t.RangeSource().itemNameHigh, row.high);
    EXPECT_EQ(t.RangeSource().itemNameLow, row.low);
  }
  // A blank expression is handed over trimmed, and counts as true.
  EXPECT_EQ(dtm_->evaluated, (std::vector<std::wstring>{L"", L"no"}));
  // The only low range line is named by the label.
  Feed(com::Variant::R8(1));
  const auto& sets = trend_->LastChart()->Layers().at(0)->DataSets();
  ASSERT_GE(sets.size(), 2u);
  EXPECT_EQ(sets[1].name, L"Range");
}

TEST_F(MultiTrendTest, ReadingFailuresAreLoggedAndKeepWhatWasRead) {
  DTMMultiTrendControl& t = Bound(L"<dtmTrend name=\"tv\" lowerRange=\"first\" isLegend=\"true\"/>");
  EXPECT_EQ(t.LowerRangeItem(), L"first");
  EXPECT_EQ(t.UpperRangeItem(), L"");
  ASSERT_EQ(dtm_->ErrorLines().size(), 1u);
  EXPECT_EQ(dtm_->ErrorLines()[0].rfind(L"Error on Trend ReadTrendNode94 ,Description = ", 0), 0u);
  // A later definition reaches only its own fields.
  t.putref_TrendDataDef(NodeOf(L"<dtmTrend lowerRange=\"a\" upperRange=\"b\" isLegend=\"x\"/>").get());
  EXPECT_EQ(SubscriptionNames(&t), (std::vector<std::wstring>{L"a", L"b", L""}));
  t.putref_TrendDataDef(nullptr);
  EXPECT_EQ(dtm_->ErrorLines().back(), L"TrendNode is null for trendtv");
  EXPECT_EQ(t.LowerRangeItem(), L"a");
  IDispatch* node = reinterpret_cast<IDispatch*>(1);
  EXPECT_EQ(t.get_TrendDataDef(&node), S_OK);
  EXPECT_EQ(node, nullptr);
}

TEST_F(MultiTrendTest, RangeItemsSetTheValueAxisAndLargeEndsWriteExponents) {
  DTMMultiTrendControl& t = Bound(L"<dtmTrend lowerRange=\"same\" upperRange=\"same\" isLegend=\"false\"/>");
  com::Variant v = com::Variant::Str(L"12.5");
  t.UpdateSubscriptionValues(com::Bstr(L"same").get(), v.raw());
  EXPECT_EQ(t.AxisLower(), 12.5);
  EXPECT_EQ(t.AxisUpper(), 0);
  com::Variant bad = com::Variant::Str(L"n/a");
  EXPECT_EQ(t.UpdateSubscriptionValues(com::Bstr(L"same").get(), bad.raw()), S_OK);
  EXPECT_EQ(t.AxisLower(), 12.5);
  EXPECT_EQ(dtm_->ErrorLines().at(0).rfind(L"Error on MultiTrend IDtmDataSubscriptionControl_UpdateSubscriptionValues13", 0),
            0u);

  Bound();
  struct Row {
    double lo, hi;
    std::wstring format;
  };
  // Before there is a value to draw, the range items bound the value axis.
  for (const Row& row : {Row{0, 150000, L"{value|e5}"}, Row{-5, 50, L""}, Row{-200000, 0, L"{value|e5}"}}) {
    com::Variant low = com::Variant::R8(row.lo), high = com::Variant::R8(row.hi);
    trend_->UpdateSubscriptionValues(com::Bstr(L"lo").get(), low.raw());
    trend_->UpdateSubscriptionValues(com::Bstr(L"hi").get(), high.raw());
    trend_->CreateChart();
    ASSERT_NE(trend_->LastChart(), nullptr);
    const gfx::Axis& axis = const_cast<gfx::XYChart*>(trend_->LastChart())->YAxis();
    EXPECT_EQ(axis.LabelFormat(), row.format) << row.hi;
    EXPECT_DOUBLE_EQ(axis.GetAxisMinimum(), row.lo);
    EXPECT_DOUBLE_EQ(axis.GetAxisMaximum(), row.hi);
    EXPECT_EQ(axis.MajorTicks().size(), 11u);
  }
}

TEST_F(MultiTrendTest, ButtonsChooseTheMouseModeAtTheNextRelease) {
  DTMMultiTrendControl& t = Bound();
  Feed(com::Variant::R8(3));
  controls::ChartViewerField& viewer = t.Viewer();
  auto click = [](controls::Constituent& c) { controls::ClickAt(c.m_hWnd, POINT{5, 5}); };
  click(t.Buttons().ZoomOut());
  EXPECT_EQ(viewer.CursorShape(), 53);
  EXPECT_EQ(viewer.MouseUsage(), controls::kMouseUsageDefault);
  EXPECT_TRUE(t.Buttons().ZoomOut().Value());
  click(t.Buttons().ZoomIn());
  EXPECT_EQ(viewer.CursorShape(), 51);
  EXPECT_FALSE(t.Buttons().ZoomOut().Value());  // one group
  EXPECT_EQ(viewer.MouseUsage(), controls::kMouseUsageDefault);
  controls::ClickAt(viewer.m_hWnd, POINT{300, 200});
  EXPECT_EQ(viewer.MouseUsage(), controls::kMouseUsageZoomIn);
  EXPECT_TRUE(t.ZoomedIn());
  click(t.Buttons().ZoomOut());
  EXPECT_EQ(viewer.CursorShape(), 52);
  EXPECT_EQ(viewer.MouseUsage(), controls::kMouseUsageZoomOut);
  click(t.Buttons().HandScroll());
  EXPECT_EQ(viewer.CursorShape(), 50);
  controls::ClickAt(viewer.m_hWnd, POINT{300, 200});
  EXPECT_EQ(viewer.MouseUsage(), controls::kMouseUsageScrollOnDrag);
  click(t.Buttons().Home());
  EXPECT_EQ(viewer.MouseUsage(), controls::kMouseUsageDefault);
  EXPECT_EQ(viewer.CursorShape(), 1);
  EXPECT_FALSE(t.ZoomedIn());
  EXPECT_EQ(viewer.ViewPortHeight(), 1);
  EXPECT_TRUE(dtm_->ErrorLines().empty());
}

TEST_F(MultiTrendTest, BothScrollBarsMoveTheLeftEdgeOfTheViewPort) {
  DTMMultiTrendControl& t = Bound();
  controls::ChartViewerField& viewer = t.Viewer();
  viewer.SetViewPortWidth(0.5);
  t.Buttons().HScroll().SetValue(16384);
  const double byHorizontal = viewer.ViewPortLeft();
  EXPECT_NEAR(byHorizontal, 0.5 * 16384 / 32767, 1e-12);
  viewer.SetViewPortLeft(0);
  // The vertical bar reacts to its thumb being dragged.
  controls::ScrollBarElement& bar = t.Buttons().VScroll();
  RECT client{};
  bar.GetClientRect(&client);
  const int middle = (client.Height() - 16 - 16 - 16) / 2 + 16 + 8;
  ::SendMessageW(bar.m_hWnd, WM_LBUTTONDOWN, 0, MAKELPARAM(5, 24));
  ::SendMessageW(bar.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(5, middle));
  EXPECT_NEAR(bar.Value(), 16384, 40);
  EXPECT_NEAR(viewer.ViewPortLeft(), 0.5 * bar.Value() / 32767, 1e-12);
  // Neither moves the time axis: it shows the time window.
  Feed(com::Variant::R8(3));
  const gfx::Axis& axis = const_cast<gfx::XYChart*>(t.LastChart())->XAxis();
  EXPECT_DOUBLE_EQ(axis.GetAxisMinimum(), t.TimeAxisWindow().start);
}

// A scroll bar shows only while there is something to scroll: the
// horizontal one while the view port is narrower than the chart, the
// vertical one while it is lower; a chart that shows all of itself shows
// neither, also when a click zooms it back out.
TEST_F(MultiTrendTest, TheScrollBarsShowOnlyWhileTheViewPortIsPartOfTheChart) {
  DTMMultiTrendControl& t = Bound();
  controls::ChartViewerField& viewer = t.Viewer();
  Feed(com::Variant::R8(42));
  EXPECT_FALSE(t.Buttons().HScroll().Visible());
  EXPECT_FALSE(t.Buttons().VScroll().Visible());
  struct Port {
    double width, height;
    bool horizontal, vertical;
  };
  for (const Port& port : {Port{0.5, 1, true, false}, Port{1, 0.25, false, true}, Port{0.5, 0.5, true, true},
                           Port{1, 1, false, false}}) {
    viewer.SetViewPortWidth(port.width);
    viewer.SetViewPortHeight(port.height);
    viewer.UpdateViewPort(true, false);
    EXPECT_EQ(t.Buttons().HScroll().Visible(), port.horizontal) << port.width << " x " << port.height;
    EXPECT_EQ(t.Buttons().VScroll().Visible(), port.vertical) << port.width << " x " << port.height;
  }
  // Zoomed in by a click and out again by another.
  viewer.SetZoomDirection(controls::kDirectionHorizontalVertical);
  viewer.SetMouseUsage(controls::kMouseUsageZoomIn);
  controls::ClickAt(viewer.m_hWnd, POINT{300, 200});
  EXPECT_LT(viewer.ViewPortWidth(), 1);
  EXPECT_TRUE(t.Buttons().HScroll().Visible());
  EXPECT_TRUE(t.Buttons().VScroll().Visible());
  viewer.SetMouseUsage(controls::kMouseUsageZoomOut);
  controls::ClickAt(viewer.m_hWnd, POINT{300, 200});
  EXPECT_EQ(viewer.ViewPortWidth(), 1);
  EXPECT_FALSE(t.Buttons().HScroll().Visible());
  EXPECT_FALSE(t.Buttons().VScroll().Visible());
}

// The chart is drawn the size of the control: the viewer that shows it
// takes the whole control, and the scroll bars lie along the control's
// bottom and right edges, at any size the page gives it (larger than the
// design size, smaller, or the smallest size).
TEST_F(MultiTrendTest, TheViewerFillsTheControlAndTheBarsLieAlongItsEdges) {
  struct Size {
    RECT place;
    LONG width, height;  // as the control keeps it
  };
  for (const Size& size : {Size{RECT{0, 0, 738, 565}, 738, 565}, Size{RECT{0, 0, 738, 426}, 738, 426},
                           Size{RECT{0, 0, 300, 200}, 442, 241}}) {
    trend_ = Make<DTMMultiTrendControl>(size.place);
    trend_->put_Name(com::Bstr(L"tv").get());
    ASSERT_EQ(trend_->Init(dtm_.get()), S_OK);
    ASSERT_EQ(trend_->putref_TrendDataDef(NodeOf(TrendDefinition()).get()), S_OK);
    Feed(com::Variant::R8(42));
    const std::string what = std::to_string(size.width) + "x" + std::to_string(size.height);
    EXPECT_EQ(platform::ui::WindowRectInParent(trend_->Viewer()), (RECT{0, 0, size.width, size.height})) << what;
    auto* chart = trend_->LastChart();
    ASSERT_NE(chart, nullptr) << what;
    EXPECT_EQ(chart->Width(), size.width) << what;
    EXPECT_EQ(chart->Height(), size.height) << what;
    trend_->Viewer().SetViewPortWidth(0.5);
    trend_->Viewer().SetViewPortHeight(0.5);
    trend_->Viewer().UpdateViewPort(true, false);
    EXPECT_EQ(platform::ui::WindowRectInParent(trend_->Buttons().HScroll()),
              (RECT{0, size.height - 17, size.width, size.height}))
        << what;
    EXPECT_EQ(platform::ui::WindowRectInParent(trend_->Buttons().VScroll()),
              (RECT{size.width - 17, 0, size.width, size.height - 17}))
        << what;
  }
}

TEST_F(MultiTrendTest, VisibleHidesTheViewerAndButtonsAndTheSizeHasAMinimum) {
  DTMMultiTrendControl& t = Bound();
  // Zoomed in, the scroll bars show; hiding the control leaves them as they are.
  t.Viewer().SetViewPortWidth(0.5);
  t.Viewer().SetViewPortHeight(0.5);
  t.Viewer().UpdateViewPort(true, false);
  EXPECT_EQ(t.put_Visible(VARIANT_FALSE), S_OK);
  EXPECT_FALSE(t.Viewer().Visible());
  for (controls::Constituent* c : {static_cast<controls::Constituent*>(&t.Buttons().HandScroll()),
                                   static_cast<controls::Constituent*>(&t.Buttons().ZoomIn()),
                                   static_cast<controls::Constituent*>(&t.Buttons().ZoomOut()),
                                   static_cast<controls::Constituent*>(&t.Buttons().Home())})
    EXPECT_FALSE(c->Visible()) << platform::Narrow(c->Name());
  EXPECT_TRUE(t.Buttons().HScroll().Visible());
  EXPECT_TRUE(t.Buttons().VScroll().Visible());

  t.Window().MoveWindow(0, 0, 3000 / 15, 2000 / 15);  // 3000 x 2000 twips
  RECT r = platform::ui::WindowRectInParent(t.Window());
  // 6630 x 3610 twips in whole pixels.
  EXPECT_EQ(r.Width(), 442);
  EXPECT_EQ(r.Height(), 241);
  const auto lines = dtm_->ErrorLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), L"UserControl_Resize called"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), L"UserControl_Resize end6630 3615"), lines.end());
}

TEST_F(MultiTrendTest, APauseTakesOnlyTheSamplesTheHistoryHolds) {
  DTMMultiTrendControl& t = Bound();
  Feed(com::Variant::R8(5));
  const std::uint64_t before = t.TimeHistory().Appended();
  Advance(std::chrono::minutes(90));
  Feed(com::Variant::R8(7));
  // 2160 steps have passed; the last 1500 are taken, with continuous times.
  EXPECT_EQ(t.TimeHistory().Appended() - before, 1500u);
  EXPECT_EQ(t.History(MultiTrendCore::kLine).Appended(), t.TimeHistory().Appended());
  const auto& times = t.TimeHistory().Values();
  for (std::size_t i = 1; i < times.size(); ++i) ASSERT_DOUBLE_EQ(times[i] - times[i - 1], 2.5) << i;
  EXPECT_LE(times.back(), controls::CurrentChartTime(gfx::ChartLibrary()));
  EXPECT_GT(times.back() + 2.5, controls::CurrentChartTime(gfx::ChartLibrary()));
  for (double v : t.History(MultiTrendCore::kLine).Values()) ASSERT_EQ(v, 7);
  for (double v : t.History(MultiTrendCore::kAlertHigh).Values()) ASSERT_EQ(v, 50);
}

TEST_F(MultiTrendTest, EmptyAndNonNumericValuesAreGapsAndTheWindowMovesOn) {
  DTMMultiTrendControl& t = Bound();
  Feed(com::Variant::R8(5));
  const double opened = t.TimeAxisWindow().start;
  EXPECT_EQ(t.TimeAxisWindow().end, opened + 3600);
  Advance(std::chrono::seconds(10));
  Feed(com::Variant());
  Advance(std::chrono::seconds(10));
  Feed(com::Variant::Str(L"broken"));
  Advance(std::chrono::seconds(10));
  // A boundary that stays empty moves with the others, as a gap.
  com::Variant empty;
  t.put_LimitHighValue(empty.raw());
  Feed(com::Variant::R8(6));
  t.put_LimitHighValue(empty.raw());
  Advance(std::chrono::seconds(5));
  com::Variant six = com::Variant::R8(6);
  t.put_ItemValue(six.raw());
  const auto& line = t.History(MultiTrendCore::kLine).Values();
  const auto& limit = t.History(MultiTrendCore::kLimitHigh).Values();
  const std::size_t n = line.size();
  EXPECT_EQ(line[n - 1], 6);
  EXPECT_EQ(line[n - 7], gfx::kNoValue);   // "broken"
  EXPECT_EQ(line[n - 11], gfx::kNoValue);  // empty
  EXPECT_EQ(line[n - 15], 5);
  EXPECT_EQ(limit[n - 1], gfx::kNoValue);
  EXPECT_EQ(limit[n - 3], 50);
  EXPECT_TRUE(dtm_->ErrorLines().empty());
  // Past the end the window moves by 360 s per drawing, until the newest
  // sample lies inside it again.
  Advance(std::chrono::seconds(4600 - 35));
  for (int k = 1; k <= 3; ++k) {
    Feed(com::Variant::R8(1));
    EXPECT_EQ(t.TimeAxisWindow().start, opened + 360 * k);
    EXPECT_EQ(t.TimeAxisWindow().end, opened + 360 * k + 3600);
  }
  Feed(com::Variant::R8(1));
  EXPECT_EQ(t.TimeAxisWindow().start, opened + 3 * 360);
  // Ten steps of six minutes, labelled as times of day.
  const gfx::Axis& axis = const_cast<gfx::XYChart*>(t.LastChart())->XAxis();
  ASSERT_EQ(axis.MajorTicks().size(), 11u);
  EXPECT_EQ(axis.MajorTicks()[1] - axis.MajorTicks()[0], 360);
  EXPECT_EQ(axis.Labels()[1], gfx::FormatValue(axis.MajorTicks()[1], L"{value|hh:nn:ss}"));
}

// The drawn chart as a reader sees it: time labels that keep the tick
// spacing apart and never meet, the legend below the mouse-mode buttons,
// the line's label as the chart's title and the X label under the time
// labels, above the horizontal scroll bar.
TEST_F(MultiTrendTest, LabelsStandApartAndTitlesAndLegendStandClear) {
  struct Size {
    RECT place;
    bool timeTitle;  // room for the time axis's title
  };
  for (const Size& size : {Size{RECT{0, 0, 738, 484}, true}, Size{RECT{0, 0, 442, 241}, false},
                           Size{RECT{0, 0, 1200, 600}, true}}) {
    trend_ = Make<DTMMultiTrendControl>(size.place);
    trend_->put_Name(com::Bstr(L"tv").get());
    ASSERT_EQ(trend_->Init(dtm_.get()), S_OK);
    ASSERT_EQ(trend_->putref_TrendDataDef(NodeOf(TrendDefinition()).get()), S_OK);
    trend_->put_XLabel(com::Bstr(L"Time").get());
    trend_->put_YLabel(com::Bstr(L"degC").get());
    Feed(com::Variant::R8(21.5), 0, 100);
    Advance(std::chrono::seconds(600));
    Feed(com::Variant::R8(22.5), 0, 100);
    auto* chart = const_cast<gfx::XYChart*>(trend_->LastChart());
    ASSERT_NE(chart, nullptr);
    const gfx::Chart::Pixels picture = chart->RenderChartPixels();
    const std::string what = std::to_string(picture.width) + "x" + std::to_string(picture.height);
    // Time labels: at least 75 pixels between two labelled ticks, no two boxes meeting.
    const auto& labels = chart->DrawnXLabels();
    ASSERT_GE(labels.size(), 2u) << what;
    for (std::size_t i = 1; i < labels.size(); ++i) {
      EXPECT_GE((labels[i].left + labels[i].right) / 2 - (labels[i - 1].left + labels[i - 1].right) / 2, 75 - 1)
          << what;
      EXPECT_GT(labels[i].left, labels[i - 1].right) << what;
    }
    // The legend clear of the buttons (the top-left 129 x 33 pixels) and of the plot area.
    const auto& legend = chart->DrawnLegend();
    ASSERT_FALSE(legend.empty()) << what;
    for (const auto& entry : legend) {
      EXPECT_TRUE(entry.top >= 33 || entry.left >= 129) << what << " " << platform::Narrow(entry.text);
      EXPECT_LE(entry.bottom, chart->Plot().top) << what;
    }
    EXPECT_EQ(legend.front().text, L"Value");
    // The chart's title is the line's label; "Time" names the time axis
    // below its labels and above the scroll bar (the bottom 17 pixels).
    EXPECT_EQ(chart->TitleText(), L"Value");
    EXPECT_EQ(chart->XAxis().Title(), size.timeTitle ? L"Time" : L"");
    bool timeTitle = false;
    for (const auto& title : chart->DrawnTitles()) {
      if (title.text != L"Time") continue;
      timeTitle = true;
      for (const auto& label : labels) EXPECT_GE(title.top, label.bottom) << what;
      EXPECT_LE(title.bottom, picture.height - 17) << what;
    }
    EXPECT_EQ(timeTitle, size.timeTitle) << what;
  }
}

// An hour of a value that changes every sample, drawn the size of the
// sensor trend screen: every sample of the hour lies inside the value axis,
// the picture lands in the test picture folder for a person to look at.
TEST_F(MultiTrendTest, AnHourOfChangingValuesStaysInView) {
  trend_ = Make<DTMMultiTrendControl>(RECT{0, 0, 720, 423});
  trend_->put_Name(com::Bstr(L"tv").get());
  ASSERT_EQ(trend_->Init(dtm_.get()), S_OK);
  ASSERT_EQ(trend_->putref_TrendDataDef(NodeOf(TrendDefinition()).get()), S_OK);
  trend_->put_XLabel(com::Bstr(L"Time").get());
  trend_->put_YLabel(com::Bstr(L"degC").get());
  for (int step = 0; step < 720; ++step) {
    Advance(std::chrono::seconds(5));
    Feed(com::Variant::R8(50 + 30 * std::sin(step / 30.0) + (step % 7) * 0.8), 0, 100);
  }
  auto* chart = const_cast<gfx::XYChart*>(trend_->LastChart());
  ASSERT_NE(chart, nullptr);
  const gfx::Axis& values = chart->YAxis();
  std::size_t inView = 0;
  for (double v : trend_->History(MultiTrendCore::kLine).Values()) {
    if (v == gfx::kNoValue) continue;
    EXPECT_GE(v, values.GetAxisMinimum());
    EXPECT_LE(v, values.GetAxisMaximum());
    ++inView;
  }
  EXPECT_GE(inView, 1400u);
  const std::vector<std::uint8_t> png = chart->RenderChartImage(gfx::kImageFormatPng);
  std::filesystem::create_directories(DTM_UI_PICTURE_DIR);
  std::ofstream(std::filesystem::path(DTM_UI_PICTURE_DIR) / "multitrend_hour.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  for (std::size_t i = 1; i < chart->DrawnXLabels().size(); ++i)
    EXPECT_GT(chart->DrawnXLabels()[i].left, chart->DrawnXLabels()[i - 1].right);
}

// Once the line has values that fill only a sliver of the range items'
// span (or lie outside it), the value axis follows them within the time
// window: a sensor at 21 degC on a range of -200 ... 850 reads as a line
// filling the plot area. Limit lines near the value come into view; limits
// at the ends of that range would flatten the line and stay out. Values
// beyond the exponent limit still write exponents. (Lines that fill a good
// part of the range keep the range's scale: AnHourOfChangingValuesStaysInView.)
TEST_F(MultiTrendTest, WithValuesTheValueAxisFollowsTheLineAndTheLimitsNearIt) {
  const std::wstring sensor =
      L"<dtmTrend name=\"tv\" lowerRange=\"lo\" upperRange=\"hi\" isLegend=\"true\">"
      L"<trendSource color=\"0000C0\" label=\"Sensor 1\" itemName=\"tv\"/>"
      L"<limitSource color=\"E00000\" label=\"Limits\" itemNameHi=\"l_hi\" itemNameLow=\"l_lo\"/></dtmTrend>";
  struct Row {
    const char* what;
    double rangeLow, rangeHigh, limitLow, limitHigh, value, swing;
    bool limitsInView, exponents;
  };
  const Row rows[] = {
      {"sensor at room temperature, limits at the range's ends", -200, 850, -200, 850, 21.53, 0.3, false, false},
      {"sensor near its limits", -200, 850, 20.5, 23, 21, 0.6, true, false},
      {"resistance far below its trigger", 0, 5000, 0, 5000, 0.25, 0.01, false, false},
      {"resistance between baseline and trigger", 0, 5000, 0.2, 0.3, 0.25, 0.01, true, false},
      {"a flat line at zero", -10, 10, 0, 0, 0, 0, true, false},
      {"values beyond the exponent limit", 0, 10, 150000, 300000, 200000, 1000, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Bound(sensor);
    for (int step = 0; step < 120; ++step) {
      Advance(std::chrono::seconds(5));
      com::Variant low = com::Variant::R8(row.rangeLow), high = com::Variant::R8(row.rangeHigh);
      trend_->UpdateSubscriptionValues(com::Bstr(L"lo").get(), low.raw());
      trend_->UpdateSubscriptionValues(com::Bstr(L"hi").get(), high.raw());
      com::Variant limitHigh = com::Variant::R8(row.limitHigh), limitLow = com::Variant::R8(row.limitLow);
      trend_->put_LimitHighValue(limitHigh.raw());
      trend_->put_LimitLowValue(limitLow.raw());
      com::Variant value = com::Variant::R8(row.value + row.swing * std::sin(step / 10.0));
      ASSERT_EQ(trend_->put_ItemValue(value.raw()), S_OK);
    }
    auto* chart = const_cast<gfx::XYChart*>(trend_->LastChart());
    ASSERT_NE(chart, nullptr);
    const gfx::Axis& axis = chart->YAxis();
    const double lowest = row.value - row.swing, highest = row.value + row.swing;
    // Every value of the line in view, off the plot area's edges.
    EXPECT_LT(axis.GetAxisMinimum(), lowest);
    EXPECT_GT(axis.GetAxisMaximum(), highest);
    const double span = axis.GetAxisMaximum() - axis.GetAxisMinimum();
    if (row.limitsInView) {
      EXPECT_LE(axis.GetAxisMinimum(), row.limitLow);
      EXPECT_GE(axis.GetAxisMaximum(), row.limitHigh);
    } else {
      // The line fills a good part of the axis, not a sliver of the range.
      EXPECT_GT((highest - lowest) / span, 0.1) << span;
      EXPECT_GT(axis.GetAxisMinimum(), row.limitLow);
      EXPECT_LT(axis.GetAxisMaximum(), row.limitHigh);
    }
    EXPECT_EQ(axis.LabelFormat() == L"{value|e5}", row.exponents);
  }
  EXPECT_TRUE(dtm_->ErrorLines().empty()) << platform::Narrow(dtm_->ErrorLines().front());
}

// While the painting is held (a script lets time pass), a new value is
// sampled at once and the time axis moves on, but nothing is drawn; the
// drawing is made when the viewer is next painted, and it is the picture the
// trend would show had it drawn every value: a twin trend given the same
// values without the hold draws the same pixels from the same histories and
// time window.
TEST_F(MultiTrendTest, WhilePaintingIsHeldValuesAreSampledAndDrawnOnceWhenPainted) {
  DTMMultiTrendControl& held = Bound();
  com::ComPtr<DTMMultiTrendControl> twin = Make<DTMMultiTrendControl>(RECT{0, 0, 738, 484});
  twin->put_Name(com::Bstr(L"tv").get());
  ASSERT_EQ(twin->Init(dtm_.get()), S_OK);
  ASSERT_EQ(twin->putref_TrendDataDef(NodeOf(TrendDefinition()).get()), S_OK);
  auto put = [](DTMMultiTrendControl& trend, double v) {
    com::Variant low = com::Variant::R8(0), high = com::Variant::R8(100), value = com::Variant::R8(v);
    trend.UpdateSubscriptionValues(com::Bstr(L"lo").get(), low.raw());
    trend.UpdateSubscriptionValues(com::Bstr(L"hi").get(), high.raw());
    com::Variant limit = com::Variant::R8(v / 2);
    trend.put_LimitHighValue(limit.raw());
    EXPECT_EQ(trend.put_ItemValue(value.raw()), S_OK);
  };
  put(held, 40);
  put(*twin, 40);
  const gfx::XYChart* first = held.LastChart();
  ASSERT_NE(first, nullptr);
  // Seventy-five minutes: more than the time axis's hour, which moves on.
  for (int step = 0; step < 450; ++step) {
    Advance(std::chrono::seconds(10));
    const double v = 40 + 20 * std::sin(step / 15.0);
    {
      const platform::win::ScopedPaintHold unseen;
      put(held, v);
    }
    put(*twin, v);
  }
  EXPECT_EQ(held.LastChart(), first);  // nothing drawn while held
  EXPECT_TRUE(held.Viewer().UpdatePending());
  for (Line line : {MultiTrendCore::kLine, MultiTrendCore::kLimitHigh})
    EXPECT_EQ(held.History(line).Values(), twin->History(line).Values()) << line;
  EXPECT_EQ(held.TimeHistory().Values(), twin->TimeHistory().Values());
  EXPECT_EQ(held.TimeAxisWindow().start, twin->TimeAxisWindow().start);
  EXPECT_EQ(held.TimeAxisWindow().end, twin->TimeAxisWindow().end);
  // Painted: the drawing is made, once, and shows what the twin shows.
  const platform::ui::Picture shown = platform::ui::RenderWindow(held.Viewer().m_hWnd);
  EXPECT_GT(shown.Width(), 0);
  EXPECT_FALSE(held.Viewer().UpdatePending());
  ASSERT_NE(held.LastChart(), first);
  ASSERT_NE(held.Viewer().Picture(), nullptr);
  ASSERT_NE(twin->Viewer().Picture(), nullptr);
  EXPECT_EQ(held.Viewer().Picture()->Pixels(), twin->Viewer().Picture()->Pixels());
  const gfx::XYChart* drawn = held.LastChart();
  platform::ui::RenderWindow(held.Viewer().m_hWnd);
  EXPECT_EQ(held.LastChart(), drawn);  // a second paint draws nothing new
}

// A range end that is no finite number, in any of its spellings, leaves
// the value axis to the lines: the value and its limits stay in view.
TEST_F(MultiTrendTest, AnUnusableRangeEndLetsTheValueAxisFollowTheLines) {
  for (const wchar_t* end : {L"inf", L"1.#INF", L"-1.#INF", L"NaN", L"-nan"}) {
    Bound();
    com::Variant lo = com::Variant::R8(0), hi = com::Variant::Str(end), value = com::Variant::R8(421.5);
    trend_->UpdateSubscriptionValues(com::Bstr(L"lo").get(), lo.raw());
    trend_->UpdateSubscriptionValues(com::Bstr(L"hi").get(), hi.raw());
    com::Variant limit = com::Variant::R8(450);
    trend_->put_LimitHighValue(limit.raw());
    ASSERT_EQ(trend_->put_ItemValue(value.raw()), S_OK);
    const gfx::Axis& axis = const_cast<gfx::XYChart*>(trend_->LastChart())->YAxis();
    EXPECT_LE(axis.GetAxisMinimum(), 421.5) << platform::Narrow(end);
    EXPECT_GE(axis.GetAxisMaximum(), 450) << platform::Narrow(end);
    EXPECT_LT(axis.GetAxisMaximum() - axis.GetAxisMinimum(), 1000) << platform::Narrow(end);
  }
  EXPECT_TRUE(dtm_->ErrorLines().empty()) << platform::Narrow(dtm_->ErrorLines().front());
}

// A drawing whose inputs are those of the last one keeps the picture shown;
// each input that changes the chart draws anew, and the picture kept is the
// one its chart draws.
TEST_F(MultiTrendTest, OnlyAChangedInputDrawsANewPicture) {
  DTMMultiTrendControl& t = Bound();
  Feed(com::Variant::R8(5));
  controls::ChartViewerField& viewer = t.Viewer();
  auto picture = viewer.Picture();
  const gfx::XYChart* chart = t.LastChart();
  ASSERT_NE(picture, nullptr);
  // Within a sample step nothing changes: the same value, bounds and labels.
  Advance(std::chrono::seconds(1));
  Feed(com::Variant::R8(6));
  EXPECT_EQ(viewer.Picture(), picture);
  EXPECT_EQ(t.LastChart(), chart);
  EXPECT_EQ(const_cast<gfx::XYChart*>(t.LastChart())->RenderChartPixels().argb, picture->Pixels());

  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const Change changes[] = {
      {"a sample step", [] { Advance(std::chrono::seconds(3)); }},
      {"the x label", [&] { t.PutXLabel(L"Time"); }},
      {"the y label", [&] { t.PutYLabel(L"degC"); }},
      {"the range", [&] {
         com::Variant high = com::Variant::R8(90);
         t.UpdateSubscriptionValues(com::Bstr(L"hi").get(), high.raw());
       }},
      {"the size", [&] { t.Window().MoveWindow(0, 0, 700, 470); }},
      {"the mouse usage", [&] { viewer.SetMouseUsage(controls::kMouseUsageZoomIn); }},
      {"the view port", [&] { viewer.SetViewPortHeight(0.5); }},
  };
  for (const Change& change : changes) {
    picture = viewer.Picture();
    change.make();
    com::Variant value = com::Variant::R8(6);
    EXPECT_EQ(t.put_ItemValue(value.raw()), S_OK);
    EXPECT_NE(viewer.Picture(), picture) << change.what;
    EXPECT_EQ(viewer.Chart().get(), t.LastChart()) << change.what;
  }
  // No drawing failed (the resize logs its own lines).
  for (const std::wstring& line : dtm_->ErrorLines()) EXPECT_EQ(line.find(L"createChart"), std::wstring::npos);
}

}  // namespace
}  // namespace gauge_test
