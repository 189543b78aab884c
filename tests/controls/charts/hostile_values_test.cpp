// Every chart control fed values no chart can place: not-a-number, the
// infinities in every spelling the page framework writes, denormals, the
// largest doubles, ranges with equal ends and series of no and of very many
// points. Each control draws without an error entry, and its picture shows
// the chart's edge and its title or caption; samples that are no finite
// number are gaps in the line.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "controls/charts/MultiTrendControl.h"
#include "controls/charts/TrendControls.h"
#include "controls/charts/WaveFormControl.h"
#include "platform/com/safearray.h"
#include "platform/log.h"
#include "platform/win/clock.h"
#include "tests/controls/charts/gauge_fixture.h"

namespace gauge_test {
namespace {

using controls::DTMDataAngularGuage;
using controls::DTMDataGuageControl;
using controls::DTMDataTrendControl;
using controls::DTMDynamicGuageControl;
using controls::DTMDynamicTrendControl;
using controls::DTMMultiTrendControl;
using controls::DTMWaveFormControl;

// Limits of the double type, for values and for range ends. The largest double matters for spans:
// from -kMax to kMax the difference overflows to infinity although both ends are finite. The
// denormal is the smallest positive double, so dividing by it overflows easily.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kDenormal = std::numeric_limits<double>::denorm_min();

com::Variant R8(double v) { return com::Variant::R8(v); }
com::Variant Text(const wchar_t* t) { return com::Variant::Str(t); }

// The values every control is fed, with a name for the failure message.
struct Hostile {
  const char* what;
  com::Variant value;
};
// Numbers and texts are mixed because a control has to convert the texts itself. Some are finite
// and still awkward: doubling 9.5e307 gives 1.9e308, beyond the largest double of about 1.8e308.
// The text 1E+400 looks like a plain number but has no finite double. The list is built anew on
// each call, so a test may loop over it inside a loop over itself.
std::vector<Hostile> HostileValues() {
  return {{"NaN", R8(kNaN)},
          {"+inf", R8(kInf)},
          {"-inf", R8(-kInf)},
          {"denormal", R8(kDenormal)},
          {"-denormal", R8(-kDenormal)},
          {"largest", R8(kMax)},
          {"-largest", R8(-kMax)},
          {"1e61", R8(1e61)},
          {"9.5e307", R8(9.5e307)},
          {"zero", R8(0)},
          {"text inf", Text(L"inf")},
          {"text -inf", Text(L"-inf")},
          {"text Infinity", Text(L"Infinity")},
          {"text 1.#INF", Text(L"1.#INF")},
          {"text -1.#INF", Text(L"-1.#INF")},
          {"text nan", Text(L"nan")},
          {"text -nan", Text(L"-nan")},
          {"text NaN", Text(L"NaN")},
          {"text 1E+400", Text(L"1E+400")},
          {"text 1e61", Text(L"1e61")}};
}

// The number of distinct colours in a rectangle of the picture: a title or
// caption drawn over its background gives more than two.
std::size_t Colours(const gfx::Chart::Pixels& p, int left, int top, int right, int bottom) {
  // The rectangle is cut to the picture first, so one that lies outside yields zero colours and
  // fails the caller's check instead of reading beyond the pixels.
  std::set<std::uint32_t> seen;
  for (int y = std::max(0, top); y < std::min(p.height, bottom); ++y)
    for (int x = std::max(0, left); x < std::min(p.width, right); ++x)
      seen.insert(p.argb[static_cast<std::size_t>(y) * p.width + x]);
  return seen.size();
}

// The chart's black edge runs round all four sides.
bool HasEdge(const gfx::Chart::Pixels& p) {
  // A picture this small has nothing but edge, so it cannot count as a chart with one; an empty
  // picture is turned away before its pixels are touched.
  if (p.width < 3 || p.height < 3) return false;
  // The mask drops the alpha byte, so only the colour has to be black.
  auto black = [&](int x, int y) { return (p.argb[static_cast<std::size_t>(y) * p.width + x] & 0xFFFFFF) == 0; };
  for (int x = 0; x < p.width; ++x)
    if (!black(x, 0) || !black(x, p.height - 1)) return false;
  for (int y = 0; y < p.height; ++y)
    if (!black(0, y) || !black(p.width - 1, y)) return false;
  return true;
}

// A drawn XY chart: finite scales, lines without non-finite points, the
// edge and the title in the picture.
void ExpectSoundXY(const gfx::XYChart* drawn, const std::string& what) {
  // A fatal assertion in a helper leaves the helper only, and the calling test goes on. A caller
  // that wants to stop has to ask HasFailure itself.
  ASSERT_NE(drawn, nullptr) << what;
  // The control gives out its last chart as const, while the axes and the rendering below are used
  // through a non-const pointer.
  auto* chart = const_cast<gfx::XYChart*>(drawn);
  for (gfx::Axis* axis : {&chart->XAxis(), &chart->YAxis()}) {
    EXPECT_TRUE(std::isfinite(axis->GetAxisMinimum()) && std::isfinite(axis->GetAxisMaximum())) << what;
    // Finite ends are not enough: -1e308 and 1e308 are both finite, but their distance overflows
    // to infinity and would spoil each position computed from it.
    EXPECT_TRUE(std::isfinite(axis->GetAxisMaximum() - axis->GetAxisMinimum())) << what;
    for (double t : axis->MajorTicks()) EXPECT_TRUE(std::isfinite(t)) << what;
  }
  // A run is an unbroken stretch of the line, and gaps lie between runs. A point that is not
  // finite must therefore not turn up inside one.
  for (const auto& layer : chart->Layers())
    for (std::size_t s = 0; s < layer->DataSets().size(); ++s)
      for (const auto& run : layer->Runs(s))
        for (const auto& [x, y] : run) EXPECT_TRUE(std::isfinite(x) && std::isfinite(y)) << what;
  const gfx::Chart::Pixels picture = chart->RenderChartPixels();
  EXPECT_TRUE(HasEdge(picture)) << what;
  // Checked before the pixels, so that a chart without a title is reported as such and not as a
  // title that was not drawn.
  ASSERT_FALSE(chart->TitleText().empty()) << what;
  // A band 80 pixels wide around the middle of the top. It starts at row 1 to leave out the black
  // edge in row 0, which would add a colour of its own.
  EXPECT_GT(Colours(picture, picture.width / 2 - 40, 1, picture.width / 2 + 40, 24), 2u) << what << ": the title";
}

// A drawn meter: the edge and the caption under the centre in the picture.
void ExpectSoundMeter(const gfx::MeterChart* drawn, const std::string& what) {
  ASSERT_NE(drawn, nullptr) << what;
  auto* meter = const_cast<gfx::MeterChart*>(drawn);
  // Without a scale there may be no ticks to look at; those that exist have to be finite.
  for (double t : meter->GetMeterTicks()) EXPECT_TRUE(std::isfinite(t)) << what;
  const gfx::Chart::Pixels picture = meter->RenderChartPixels();
  EXPECT_TRUE(HasEdge(picture)) << what;
  // The rectangle lies around the point 100, 130 where the gauges put their caption when they have
  // the size Bound gives them by default. A gauge placed with another size would need other
  // numbers.
  EXPECT_GT(Colours(picture, 70, 122, 130, 138), 2u) << what << ": the caption";
}

// Counts only entries that begin with Error on. Other lines in the same log, such as the one the
// plain gauge writes for large ranges, are no errors and must not fail these tests.
std::size_t ErrorEntries(const std::vector<std::wstring>& lines) {
  std::size_t n = 0;
  for (const std::wstring& line : lines) n += line.rfind(L"Error on", 0) == 0 ? 1 : 0;
  return n;
}

// Adds a stopped clock and the last log line to the gauge fixture, so the trends can be tested
// here next to the gauges.
class HostileValueTest : public GaugeTest {
 protected:
  // Gives the newest line of the log whatever its kind, for failure messages only. An empty log
  // gives an empty text, so it can be streamed without a check.
  std::string LastError() const {
    const std::vector<std::wstring> lines = ErrorLines();
    return lines.empty() ? std::string() : platform::Narrow(lines.back());
  }
  // The clock moves only when the test steps it.
  platform::ScopedClockRate stopped_{1e-9};
};

// Both gauges meet each of the 8 ranges with each of the 20 values, 320 drawings in all. The zone
// limit is awkward as well in several ranges, because zones are placed on the same scale.
TEST_F(HostileValueTest, GaugesDrawEveryValueAndRangeWithoutAnError) {
  struct Range {
    const char* what;
    com::Variant lower, upper, zone;
  };
  const Range ranges[] = {
      {"0..100", R8(0), R8(100), R8(80)},
      {"span beyond a double", R8(-1e308), R8(1e308), R8(5e307)},
      {"largest ends", R8(-kMax), R8(kMax), R8(kMax)},
      {"infinite upper text", Text(L"0"), Text(L"inf"), Text(L"50")},
      {"infinite lower in the framework's spelling", Text(L"-1.#INF"), Text(L"100"), Text(L"1.#INF")},
      {"NaN end", R8(kNaN), R8(100), R8(kNaN)},
      {"equal ends", R8(-200), R8(-200), R8(-200)},
      {"equal denormal ends", R8(kDenormal), R8(kDenormal), R8(0)},
  };
  for (int kind = 0; kind < 2; ++kind) {
    for (const Range& range : ranges) {
      for (const Hostile& value : HostileValues()) {
        const std::string what = std::string(kind == 0 ? "gauge " : "angular gauge ") + range.what + " / " + value.what;
        // The log grows through the whole test. Comparing with the count before this drawing
        // blames an error on the combination that caused it and not on those after it.
        const std::size_t before = ErrorEntries(ErrorLines());
        // Both pointers live outside the branches because the control and meter used further down
        // are plain pointers into the gauge they hold.
        com::ComPtr<DTMDataGuageControl> gauge;
        com::ComPtr<DTMDataAngularGuage> angular;
        IDtmDataSubscriptionControl* control = nullptr;
        if (kind == 0) {
          gauge = Bound<DTMDataGuageControl>(GaugeDefinition(L"low_limit", {L"z1"}));
          control = gauge.get();
        } else {
          // The other zone type than above, so both zone orders go through the awkward limits.
          angular = Bound<DTMDataAngularGuage>(GaugeDefinition(L"high_limit", {L"z1"}));
          control = angular.get();
        }
        Send(control, L"unit", L"1001");
        Send(control, L"lo", range.lower);
        Send(control, L"hi", range.upper);
        Send(control, L"z1", range.zone);
        // Sent last, since the gauge draws on its own value and takes the range, unit and zone
        // limit it has by then.
        Send(control, L"pv", value.value);
        const gfx::MeterChart* meter = kind == 0 ? gauge->LastMeter() : angular->LastMeter();
        ExpectSoundMeter(meter, what);
        EXPECT_EQ(ErrorEntries(ErrorLines()), before) << what << ": " << LastError();
      }
    }
  }
}

// Expected positions are worked out from the scale the meter reports, not from the ends that were
// sent. For ends of -200 and -200 and a value of 21.53, the pointer has to stand one micro step
// above the drawn upper end, wherever the chart moved that end.
TEST_F(HostileValueTest, TheGaugesPointerStopsBeyondTheScaleAsItIsLaidOut) {
  struct Case {
    const wchar_t *lower, *upper, *value;
    // Which end the value passed. It has no effect when the value falls inside the widened scale,
    // as 50 does between ends of 50 and 50.
    bool beyondUpper;
  };
  // Equal ends are moved apart by the chart: the pointer stops at the end
  // the value passed of the scale drawn, not of the ends given.
  const Case cases[] = {{L"-200", L"-200", L"21.53", true},
                        {L"-200", L"-200", L"-500", false},
                        {L"50", L"50", L"50", false},
                        {L"0", L"0", L"3", true}};
  for (const Case& c : cases) {
    auto gauge = Bound<DTMDataGuageControl>(GaugeDefinition(L"low_limit", {}));
    Send(gauge.get(), L"lo", c.lower);
    Send(gauge.get(), L"hi", c.upper);
    Send(gauge.get(), L"pv", c.value);
    const gfx::MeterChart* meter = gauge->LastMeter();
    ASSERT_NE(meter, nullptr);
    ASSERT_EQ(meter->Pointers().size(), 1u);
    // The size of the step without its sign, because the direction is chosen below by the end that
    // was passed.
    const double pointer = meter->Pointers()[0].value, micro = std::fabs(meter->MicroStep());
    const double value = std::wcstod(c.value, nullptr);
    // Equal ends that were moved apart can enclose the value, and then the pointer shows it
    // unchanged.
    if (value >= meter->ScaleLower() && value <= meter->ScaleUpper()) {
      EXPECT_DOUBLE_EQ(pointer, value) << c.value;
    } else if (c.beyondUpper) {
      EXPECT_DOUBLE_EQ(pointer, meter->ScaleUpper() + micro) << c.lower << " " << c.value;
    } else {
      EXPECT_DOUBLE_EQ(pointer, meter->ScaleLower() - micro) << c.lower << " " << c.value;
    }
    EXPECT_GT(meter->ScaleUpper(), meter->ScaleLower());
  }
}

// An infinite end is treated like one that is no number: there is no scale to draw, yet 21.53 with
// its unit remains readable in the caption. The ends come as texts, with and without a sign.
TEST_F(HostileValueTest, AnInfiniteRangeEndGivesNoScaleButTheValueCaption) {
  for (const wchar_t* end : {L"inf", L"1.#INF", L"+Infinity", L"-inf", L"-1.#INF"}) {
    auto gauge = Bound<DTMDataGuageControl>(GaugeDefinition(L"low_limit", {}));
    Send(gauge.get(), L"unit", L"1001");
    Send(gauge.get(), L"lo", L"0");
    Send(gauge.get(), L"hi", end);
    Send(gauge.get(), L"pv", L"21.53");
    const gfx::MeterChart* meter = gauge->LastMeter();
    ASSERT_NE(meter, nullptr) << platform::Narrow(end);
    EXPECT_FALSE(const_cast<gfx::MeterChart*>(meter)->HasScale()) << platform::Narrow(end);
    ASSERT_EQ(meter->Texts().size(), 1u);
    EXPECT_EQ(meter->Texts()[0].text, L"21.53 degC") << platform::Narrow(end);
    EXPECT_EQ(ErrorEntries(ErrorLines()), 0u) << platform::Narrow(end);
  }
}

// One gauge takes all the values because its scale carries over from one to the next. The ordinary
// 21.5 after each awkward value shows that the gauge recovers, since a scale left infinite or
// overflowed would show up in that drawing.
TEST_F(HostileValueTest, TheDynamicGaugeDrawsEveryValue) {
  auto gauge = Bound<DTMDynamicGuageControl>(L"");
  Send(gauge.get(), L"unit", L"1001");
  for (const Hostile& value : HostileValues()) {
    Send(gauge.get(), L"pv", value.value);
    ExpectSoundMeter(gauge->LastMeter(), std::string("dynamic gauge / ") + value.what);
    Send(gauge.get(), L"pv", R8(21.5));
    ExpectSoundMeter(gauge->LastMeter(), std::string("dynamic gauge after ") + value.what);
  }
  EXPECT_EQ(ErrorEntries(ErrorLines()), 0u) << LastError();
}

// Both trend controls share the core that draws, so one loop serves them; they differ in how a
// reading becomes a sample.
TEST_F(HostileValueTest, TrendsDrawEveryValueAsAGapOnAFiniteScale) {
  for (int kind = 0; kind < 2; ++kind) {
    com::ComPtr<DTMDataTrendControl> trend;
    com::ComPtr<DTMDynamicTrendControl> dynamic;
    IDtmDataSubscriptionControl* control = nullptr;
    controls::TrendCore* core = nullptr;
    // The name and the caption go in through the property table before Init. PV_CAPTION is a key
    // that the fixture's string table knows, and ExpectSoundXY insists on a title that is not
    // empty. The lambda is generic because the two controls have different types.
    auto bind = [&](auto& made, const auto& table) {
      table.Put(*made, L"IDtmControl_Name", DtmControls::Variant::Text(L"pv"));
      table.Put(*made, L"IDTMDataControl_Caption", DtmControls::Variant::Text(L"PV_CAPTION"));
      EXPECT_EQ(made->Init(dtm_.get()), S_OK);
      core = made.get();
      control = made.get();
    };
    if (kind == 0) {
      trend = Make<DTMDataTrendControl>(RECT{0, 0, 657, 389});
      bind(trend, DTMDataTrendControl::Table());
    } else {
      dynamic = Make<DTMDynamicTrendControl>(RECT{0, 0, 657, 389});
      bind(dynamic, DTMDynamicTrendControl::Table());
    }
    // The list itself is not needed; it is asked for because the page framework does so before it
    // sends values.
    Items(control);
    for (const Hostile& value : HostileValues()) {
      const std::string what = std::string(kind == 0 ? "trend / " : "dynamic trend / ") + value.what;
      // An ordinary 21.5 goes in before each awkward value, so a gap has real samples around it
      // and breaks the line in two.
      for (const com::Variant& v : {R8(21.5), value.value}) {
        // The clock stands still by itself, so without this step the readings would fall on
        // practically the same moment.
        platform::Clock::Advance(std::chrono::seconds(3));
        Send(control, L"pv", v);
        // The dynamic trend takes its samples on a tick, which the test has to give; the plain
        // trend is sent its value and nothing more.
        if (kind == 1) dynamic->SampleTick();
        core->CreateChart();
        ExpectSoundXY(core->LastChart(), what);
      }
    }
    EXPECT_EQ(ErrorEntries(ErrorLines()), 0u) << LastError();
    // Every sample that is no finite number is a gap: the line is broken.
    ASSERT_NE(core->LastChart(), nullptr);
    const auto& layers = core->LastChart()->Layers();
    ASSERT_FALSE(layers.empty());
    EXPECT_GE(layers[0]->Runs(0).size(), 2u) << (kind == 0 ? "trend" : "dynamic trend");
  }
}

// Each of the 20 values serves as upper range end and meets each of the 20 as the reading, with
// the lower end fixed at 0. One control lives through all 400 drawings, so awkward samples pile up
// in its histories while the scale keeps changing.
TEST_F(HostileValueTest, TheMultiTrendDrawsEveryValueAndRangeEnd) {
  com::ComPtr<DTMMultiTrendControl> trend = Make<DTMMultiTrendControl>(RECT{0, 0, 738, 484});
  trend->put_Name(com::Bstr(L"tv").get());
  ASSERT_EQ(trend->Init(dtm_.get()), S_OK);
  ASSERT_EQ(trend->putref_TrendDataDef(
                NodeOf(L"<dtmTrend name=\"tv\" lowerRange=\"lo\" upperRange=\"hi\" isLegend=\"true\" xLabel=\"Temperature\" "
                       L"yLabel=\"degC\"><trendSource color=\"FF0000\" label=\"Sensor 1\" itemName=\"tv\"/>"
                       L"<limitSource color=\"00FF00\" label=\"Limit\" itemNameHi=\"l_hi\" itemNameLow=\"l_lo\"/>"
                       L"</dtmTrend>")
                    .get()),
            S_OK);
  trend->put_XLabel(com::Bstr(L"Temperature").get());
  trend->put_YLabel(com::Bstr(L"degC").get());
  // Called for the framework's order of calls; the names are already known here.
  SubscriptionNames(trend.get());
  for (const Hostile& end : HostileValues()) {
    for (const Hostile& value : HostileValues()) {
      const std::string what = std::string("multi-trend upper end ") + end.what + " / " + value.what;
      platform::Clock::Advance(std::chrono::seconds(3));
      // Copies that can be written to, because the interface takes raw variant pointers and the
      // values in the lists are const.
      com::Variant lo = R8(0), hi = end.value, v = value.value, limit = value.value;
      trend->UpdateSubscriptionValues(com::Bstr(L"lo").get(), lo.raw());
      trend->UpdateSubscriptionValues(com::Bstr(L"hi").get(), hi.raw());
      // The high limit gets the awkward value too, so a second line besides the reading has to
      // leave it out.
      trend->put_LimitHighValue(limit.raw());
      trend->put_LimitLowValue(lo.raw());
      // Last of the five, because no separate call to draw follows: the chart checked next is the
      // one this value brought about.
      ASSERT_EQ(trend->put_ItemValue(v.raw()), S_OK) << what;
      ExpectSoundXY(trend->LastChart(), what);
      // Stops at the first bad combination. The helper's assertions do not end the test, and later
      // drawings on the same control would repeat the failure many times.
      if (HasFailure()) return;
    }
  }
  EXPECT_EQ(ErrorEntries(ErrorLines()), 0u) << LastError();
  EXPECT_GE(trend->LastChart()->Layers()[0]->Runs(0).size(), 2u);
}

// A one-dimensional array of variants.
SAFEARRAY* VariantArrayOf(const std::vector<com::Variant>& values) {
  // No values give an array without elements, which the last feed of the wave form test relies on.
  // The caller owns the returned array and has to destroy it.
  SAFEARRAYBOUND bound{static_cast<ULONG>(values.size()), 0};
  SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 1, &bound);
  for (std::size_t i = 0; i < values.size(); ++i) {
    LONG at = static_cast<LONG>(i);
    com::Variant v = values[i];
    // SafeArrayPutElement stores a copy of the variant, so the local one may go at the end of each
    // round.
    SafeArrayPutElement(array, &at, v.get());
  }
  return array;
}

// The wave form gets whole arrays and an explicit call to draw, unlike the trends, which collect
// single readings. One control is fed again and again, so each drawing has to replace the samples
// of the one before.
TEST_F(HostileValueTest, TheWaveFormDrawsNonFiniteSamplesAsGapsAndScalesOverTheRest) {
  com::ComPtr<DTMWaveFormControl> wave = Make<DTMWaveFormControl>(RECT{0, 0, 742, 487});
  wave->put_Name(com::Bstr(L"wave").get());
  ASSERT_EQ(wave->Init(dtm_.get()), S_OK);
  wave->putref_TrendDataDef(
      NodeOf(L"<dtmWaveFormTrend name=\"wave\" lowerRange=\"a\" upperRange=\"b\" lineColor=\"FF\" isLegend=\"false\"/>")
          .get());
  wave->put_title(com::Bstr(L"Wave").get());
  wave->put_XLabel(com::Bstr(L"Samples").get());
  wave->put_YLabel(com::Bstr(L"Value").get());
  auto feed = [&](const std::vector<com::Variant>& ys) {
    std::vector<com::Variant> xs;
    for (std::size_t i = 0; i < ys.size(); ++i) xs.push_back(R8(static_cast<double>(i)));
    // The X range runs from 0 to the number of samples but at least to 1, so the feed without
    // points does not fail over equal range ends instead.
    com::Variant lo = com::Variant::I4(0), hi = com::Variant::I4(static_cast<LONG>(std::max<std::size_t>(1, ys.size())));
    EXPECT_EQ(wave->SetXLowerValue(lo.raw()), S_OK);
    EXPECT_EQ(wave->SetXUpperValue(hi.raw()), S_OK);
    SAFEARRAY* x = VariantArrayOf(xs);
    SAFEARRAY* y = VariantArrayOf(ys);
    EXPECT_EQ(wave->SetXAxisValues(&x), S_OK);
    EXPECT_EQ(wave->SetYAxisValues(&y), S_OK);
    // This holds for the feed without points as well: DrawChart returns S_OK there, and the
    // failure shows only in the log.
    EXPECT_EQ(wave->DrawChart(), S_OK);
    // Destroyed only after the drawing, so the arrays are still valid while the control works on
    // them.
    SafeArrayDestroy(x);
    SafeArrayDestroy(y);
  };
  for (const Hostile& value : HostileValues()) {
    const std::string what = std::string("wave form / ") + value.what;
    // The awkward value sits in the middle at X 2, with two ordinary samples on either side. As a
    // gap it leaves exactly two runs, and the remaining 1, 3, 2 and 5 give a Y scale from 1 to 5.
    feed({R8(1), R8(3), value.value, R8(2), R8(5)});
    ExpectSoundXY(wave->LastChart(), what);
    // Finite values such as 1e61 are real samples that stretch the scale, so for them only the
    // general checks above apply.
    const bool finite = !controls::IsNotANumber(DtmControls::Variant(value.value));
    auto* chart = const_cast<gfx::XYChart*>(wave->LastChart());
    if (!finite) {
      // A gap, and the full Y range over the other samples.
      EXPECT_EQ(chart->Layers()[0]->Runs(0).size(), 2u) << what;
      EXPECT_DOUBLE_EQ(chart->YAxis().GetAxisMinimum(), 1) << what;
      EXPECT_DOUBLE_EQ(chart->YAxis().GetAxisMaximum(), 5) << what;
    }
  }
  // Only samples that are no numbers: the layout's own scale.
  feed({R8(kNaN), Text(L"inf"), R8(-kInf)});
  ExpectSoundXY(wave->LastChart(), "wave form of no numbers");
  // No run at all, since there is no sample left to start one.
  EXPECT_TRUE(wave->LastChart()->Layers()[0]->Runs(0).empty());
  // 100 000 points with gaps.
  std::vector<com::Variant> many;
  many.reserve(100000);
  // Indices 0, 9973 and so on up to 99730 are gaps, eleven in all. The first sample is one of
  // them, so each gap is followed by a stretch of line, which makes eleven runs; the check below
  // asks for at least ten.
  for (std::size_t i = 0; i < 100000; ++i) many.push_back(i % 9973 == 0 ? R8(kNaN) : R8(std::sin(i / 500.0)));
  feed(many);
  ExpectSoundXY(wave->LastChart(), "wave form of 100000 points");
  EXPECT_GE(wave->LastChart()->Layers()[0]->Runs(0).size(), 10u);
  EXPECT_EQ(ErrorEntries(ErrorLines()), 0u) << LastError();
  // No points: the drawing fails with its error entry and keeps the picture.
  const auto picture = wave->Viewer().Picture();
  feed({});
  EXPECT_EQ(wave->Viewer().Picture(), picture);
  // The count was zero just before, so this single entry comes from the feed without points.
  EXPECT_EQ(ErrorEntries(ErrorLines()), 1u);
}

}  // namespace
}  // namespace gauge_test
