// Gauge redraws: a gauge bound with a range, two zones and a unit is fed a new
// value per iteration; each value builds the meter's scene and draws it into
// the viewer's picture (the pixels its PNG would read back to). Reports redraws per
// second (counter "redraws_per_second"; the goal is at least 200) and the
// time of the redraws over that of bare cairo PNG encodes of a picture of the
// same size, one encode after each redraw (counter "redraw_over_png_encode";
// the goal is at most 1.5).
//
// Trends: a multi-trend drawing of full histories after one new sample
// (1500 samples of the line and six boundary lines, 738 x 484 pixels; counter
// "drawing_ms", goal under 30, and "drawing_over_png_encode"); a tick of the
// dynamic trend's sampling timer (counter "tick_ms", goal under 0.1); the
// multi-trend's catch-up after a 90-minute pause, capped at the history's
// length (counter "catch_up_ms", goal under 5); a value update of the trend
// and of the dynamic trend, with a new sample to show and without (counters
// "update_ms" and "update_over_png_encode").
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "bench/Goals.h"
#include "controls/charts/GaugeControls.h"
#include "controls/charts/MultiTrendControl.h"
#include "controls/charts/TrendControls.h"
#include "platform/win/clock.h"
#include "platform/win/message.h"
#include "platform/xml/node_object.h"

namespace {

com::ComPtr<IDispatch> NodeOf(const std::wstring& text) {
  xml::Document document;
  document.loadXML(text);
  com::ComPtr<IXMLDOMElement> node = xml::MakeNodeObject(document.documentElement());
  return com::ComPtr<IDispatch>(node.get());
}

void Send(IDtmDataSubscriptionControl* gauge, const wchar_t* name, const com::Variant& value) {
  com::Variant copy = value;
  gauge->UpdateSubscriptionValues(com::Bstr(name).get(), copy.raw());
}

cairo_status_t Discard(void* closure, const unsigned char*, unsigned int length) {
  *static_cast<std::size_t*>(closure) += length;
  return CAIRO_STATUS_SUCCESS;
}

// A picture of that size with a grey background and a black arc, as a
// bare PNG encode (cairo's) writes it.
struct BarePicture {
  explicit BarePicture(int width = 208, int height = 145)
      : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)) {
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_arc(cr, width / 2.0, height * 0.8, height * 0.58, 3.14159, 0);
    cairo_stroke(cr);
    cairo_destroy(cr);
  }
  ~BarePicture() { cairo_surface_destroy(surface); }
  BarePicture(const BarePicture&) = delete;
  BarePicture& operator=(const BarePicture&) = delete;
  // Seconds of one encode.
  double Encode() {
    std::size_t bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    cairo_surface_write_to_png_stream(surface, &Discard, &bytes);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(bytes);
    return seconds;
  }
  cairo_surface_t* surface;
};

// Seconds of one bare PNG encode of a picture of that size (the mean of 200).
double PngEncodeSeconds(int width = 208, int height = 145) {
  BarePicture picture(width, height);
  double seconds = 0;
  for (int i = 0; i < 200; ++i) seconds += picture.Encode();
  return seconds / 200;
}

void BM_GaugeRedraw(benchmark::State& state) {
  platform::win::EnsureMessageQueue();
  CWnd page;
  page.CreateEx(0, L"BenchPage", L"", WS_VISIBLE, RECT{0, 0, 300, 200}, nullptr, 0);
  com::ComPtr<controls::DTMDataGuageControl> gauge = com::MakeObject<controls::DTMDataGuageControl>();
  gauge->Start();
  RECT place{0, 0, 208, 164};
  gauge->DoVerb(0, nullptr, nullptr, 0, page, &place);
  gauge->put_Name(com::Bstr(L"pv").get());
  gauge->put_DTMDataGaugeControl_Unit(com::Bstr(L"unit").get());
  gauge->Init(nullptr);
  gauge->putref_GaugeDataDef(NodeOf(L"<g lowerRange=\"lo\" upperRange=\"hi\" pointerColor=\"FF\"><z type=\"low_limit\">"
                                    L"<zone name=\"z1\" color=\"00FF00\"/><zone name=\"z2\" color=\"FF0000\"/></z></g>")
                                 .get());
  SAFEARRAY* items = nullptr;
  gauge->get_SubscriptionItems(&items);
  if (items) SafeArrayDestroy(items);
  gauge->putref_EnumDataDef(
      NodeOf(L"<enumeration><e name=\"degC\" code=\"1001\" label=\"degC\"/></enumeration>").get());
  Send(gauge.get(), L"unit", com::Variant::Str(L"1001"));
  Send(gauge.get(), L"lo", com::Variant::R8(0));
  Send(gauge.get(), L"hi", com::Variant::R8(100));
  Send(gauge.get(), L"z1", com::Variant::R8(20));
  Send(gauge.get(), L"z2", com::Variant::R8(80));
  // Each redraw is followed by one bare encode of a picture of the gauge's
  // size, so that both are timed side by side under the same load.
  BarePicture bare;
  double value = 0, redrawing = 0, encoding = 0;
  for (auto _ : state) {
    value = value >= 120 ? -10 : value + 7.25;
    const auto start = std::chrono::steady_clock::now();
    Send(gauge.get(), L"pv", com::Variant::R8(value));
    redrawing += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    encoding += bare.Encode();
  }
  const double perRedraw = redrawing / static_cast<double>(state.iterations());
  state.counters["redraws_per_second"] = 1.0 / perRedraw;
  state.counters["redraw_over_png_encode"] = redrawing / encoding;
  gauge->Close(0);
  gauge = nullptr;
  page.DestroyWindow();
  platform::win::PumpPendingMessages();
}
BENCHMARK(BM_GaugeRedraw)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A multi-trend of 738 x 484 pixels in a page window, bound to a definition
// with the line and the three pairs.
struct MultiTrendBench {
  MultiTrendBench() {
    platform::win::EnsureMessageQueue();
    page.CreateEx(0, L"BenchPage", L"", WS_VISIBLE, RECT{0, 0, 760, 500}, nullptr, 0);
    trend = com::MakeObject<controls::DTMMultiTrendControl>();
    trend->Start();
    RECT place{0, 0, 738, 484};
    trend->DoVerb(0, nullptr, nullptr, 0, page, &place);
    trend->putref_TrendDataDef(
        NodeOf(L"<dtmTrend lowerRange=\"lo\" upperRange=\"hi\" isLegend=\"true\">"
               L"<trendSource color=\"0000C0\" label=\"Value\" itemName=\"tv\"/>"
               L"<rangeSource color=\"808080\" label=\"Range\" itemNameHi=\"rh\" itemNameLow=\"rl\"/>"
               L"<limitSource color=\"FF8000\" label=\"Limits\" itemNameHi=\"lh\" itemNameLow=\"ll\"/>"
               L"<alertSource color=\"E00000\" label=\"Alerts\" itemNameHi=\"ah\" itemNameLow=\"al\"/></dtmTrend>")
            .get());
    Send(trend.get(), L"lo", com::Variant::R8(0));
    Send(trend.get(), L"hi", com::Variant::R8(150));
  }
  ~MultiTrendBench() {
    trend->Close(0);
    trend = nullptr;
    page.DestroyWindow();
    platform::win::PumpPendingMessages();
  }
  // One read's values; the line's put draws.
  void Put(double value) {
    const std::pair<HRESULT (controls::DTMMultiTrendControl::*)(VARIANT), double> boundaries[] = {
        {&controls::DTMMultiTrendControl::put_RangeHighValue, 140}, {&controls::DTMMultiTrendControl::put_RangeLowValue, 10},
        {&controls::DTMMultiTrendControl::put_LimitHighValue, 120}, {&controls::DTMMultiTrendControl::put_LimitLowValue, 30},
        {&controls::DTMMultiTrendControl::put_AlertHighValue, 130}, {&controls::DTMMultiTrendControl::put_AlertLowValue, 20}};
    for (const auto& [put, v] : boundaries) {
      com::Variant boundary = com::Variant::R8(v + value / 10);
      (trend.get()->*put)(boundary.raw());
    }
    com::Variant line = com::Variant::R8(value);
    trend->put_ItemValue(line.raw());
  }
  CWnd page;
  com::ComPtr<controls::DTMMultiTrendControl> trend;
};

void BM_MultiTrendDrawing(benchmark::State& state) {
  MultiTrendBench bench;
  // Full histories: 60 reads 62.5 s apart, 25 samples each.
  for (int i = 0; i < 60; ++i) {
    platform::Clock::Advance(std::chrono::milliseconds(62500));
    bench.Put(70 + 30 * std::sin(i / 5.0));
  }
  // Each drawing takes one new sample (the clock moved on by one 2.5 s
  // step), so each draws the full histories anew: a drawing of unchanged
  // inputs keeps the picture it has.
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    platform::Clock::Advance(std::chrono::milliseconds(2500));
    bench.trend->CreateChart();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double perDrawing = seconds / static_cast<double>(state.iterations());
  state.counters["drawing_ms"] = perDrawing * 1000;
  state.counters["drawing_over_png_encode"] = perDrawing / PngEncodeSeconds(738, 484);
}
BENCHMARK(BM_MultiTrendDrawing)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_MultiTrendCatchUp(benchmark::State& state) {
  MultiTrendBench bench;
  bench.Put(50);
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    platform::Clock::Advance(std::chrono::minutes(90));
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    bench.trend->SampleValues();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["catch_up_ms"] = total * 1000 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MultiTrendCatchUp)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A one-item trend of its design size (708 x 389 pixels) in a page window,
// bound to its value item "pv", on a stopped clock. Argument 0: the trend
// (0) or the dynamic trend (1); argument 1: whether each update finds a new
// sample to show (1: the clock moves one sample step before it, and the
// dynamic trend's timer takes that sample) or only a value within the range
// the chart shows already (0). Each iteration hands the trend one value;
// counter "update_ms", and "update_over_png_encode", the update's time
// over that of a bare cairo PNG encode of a picture of the trend's size,
// one encode after each update.
void BM_TrendValueUpdate(benchmark::State& state) {
  platform::win::EnsureMessageQueue();
  platform::ScopedClockRate stopped(1e-9);
  CWnd page;
  page.CreateEx(0, L"BenchPage", L"", WS_VISIBLE, RECT{0, 0, 720, 420}, nullptr, 0);
  const bool dynamic = state.range(0) == 1, newSample = state.range(1) == 1;
  com::ComPtr<IDtmDataSubscriptionControl> control;
  com::ComPtr<controls::DTMDataTrendControl> trend;
  com::ComPtr<controls::DTMDynamicTrendControl> dynamicTrend;
  RECT place{0, 0, 708, 389};
  if (dynamic) {
    dynamicTrend = com::MakeObject<controls::DTMDynamicTrendControl>();
    dynamicTrend->Start();
    dynamicTrend->DoVerb(0, nullptr, nullptr, 0, page, &place);
    controls::DTMDynamicTrendControl::Table().Put(*dynamicTrend, L"IDtmControl_Name", DtmControls::Variant::Text(L"pv"));
    control = dynamicTrend.get();
  } else {
    trend = com::MakeObject<controls::DTMDataTrendControl>();
    trend->Start();
    trend->DoVerb(0, nullptr, nullptr, 0, page, &place);
    controls::DTMDataTrendControl::Table().Put(*trend, L"IDtmControl_Name", DtmControls::Variant::Text(L"pv"));
    control = trend.get();
  }
  // The range the values below fall in is laid out first.
  Send(control.get(), L"pv", com::Variant::R8(20));
  Send(control.get(), L"pv", com::Variant::R8(80));
  const auto step = std::chrono::milliseconds(dynamic ? 250 : 2500);
  BarePicture bare(708, 389);
  double value = 20, updating = 0, encoding = 0;
  for (auto _ : state) {
    value = value >= 80 ? 20 : value + 0.75;
    if (newSample) {
      state.PauseTiming();
      platform::Clock::Advance(step);
      if (dynamic) dynamicTrend->SampleTick();
      state.ResumeTiming();
    }
    const auto start = std::chrono::steady_clock::now();
    Send(control.get(), L"pv", com::Variant::R8(value));
    updating += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    encoding += bare.Encode();
  }
  state.counters["update_ms"] = updating * 1000 / static_cast<double>(state.iterations());
  state.counters["update_over_png_encode"] = updating / encoding;
  if (dynamic) {
    dynamicTrend->Close(0);
  } else {
    trend->Close(0);
  }
  control = nullptr;
  trend = nullptr;
  dynamicTrend = nullptr;
  page.DestroyWindow();
  platform::win::PumpPendingMessages();
}
BENCHMARK(BM_TrendValueUpdate)->ArgsProduct({{0, 1}, {1, 0}})->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_DynamicTrendTick(benchmark::State& state) {
  platform::win::EnsureMessageQueue();
  CWnd page;
  page.CreateEx(0, L"BenchPage", L"", WS_VISIBLE, RECT{0, 0, 720, 420}, nullptr, 0);
  com::ComPtr<controls::DTMDynamicTrendControl> trend = com::MakeObject<controls::DTMDynamicTrendControl>();
  trend->Start();
  RECT place{0, 0, 708, 389};
  trend->DoVerb(0, nullptr, nullptr, 0, page, &place);
  controls::DTMDynamicTrendControl::Table().Put(*trend, L"IDtmControl_Name", DtmControls::Variant::Text(L"pv"));
  Send(trend.get(), L"pv", com::Variant::R8(42));
  trend->SampleTick();
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    platform::Clock::Advance(std::chrono::milliseconds(250));
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    trend->SampleTick();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["tick_ms"] = total * 1000 / static_cast<double>(state.iterations());
  trend->Close(0);
  trend = nullptr;
  page.DestroyWindow();
  platform::win::PumpPendingMessages();
}
BENCHMARK(BM_DynamicTrendTick)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) { return bench_goals::Main(argc, argv); }
