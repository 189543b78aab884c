// Gauge redraws: a gauge bound with a range, two zones and a unit is fed a new
// value per iteration; each value builds the meter's scene, renders it to PNG
// bytes and decodes them into the viewer's picture. Reports redraws per
// second (counter "redraws_per_second"; the goal is at least 200) and the
// time of one redraw over a bare cairo PNG encode of a picture of the same
// size (counter "redraw_over_png_encode").
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <vector>

#include "controls/charts/GaugeControls.h"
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

// Seconds of one bare PNG encode of a 208 x 145 picture.
double PngEncodeSeconds() {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 208, 145);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_arc(cr, 104, 117, 85, 3.14159, 0);
  cairo_stroke(cr);
  cairo_destroy(cr);
  const int rounds = 200;
  std::size_t bytes = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) cairo_surface_write_to_png_stream(surface, &Discard, &bytes);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  cairo_surface_destroy(surface);
  benchmark::DoNotOptimize(bytes);
  return seconds / rounds;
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
  double value = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    value = value >= 120 ? -10 : value + 7.25;
    Send(gauge.get(), L"pv", com::Variant::R8(value));
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double perRedraw = seconds / static_cast<double>(state.iterations());
  state.counters["redraws_per_second"] = 1.0 / perRedraw;
  state.counters["redraw_over_png_encode"] = perRedraw / PngEncodeSeconds();
  gauge->Close(0);
  gauge = nullptr;
  page.DestroyWindow();
  platform::win::PumpPendingMessages();
}
BENCHMARK(BM_GaugeRedraw)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
