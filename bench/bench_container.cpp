// Opening a DTM user interface in the frame: the device's own DTM online
// with the simulated transmitter at zero bus latency; each iteration opens
// the user interface of the screen function (103) as the frame's user does
// (control created by its name in a frame window, Init, its deferred
// start-up served, the window drawn once), then closes it, against one bare
// read of the device-information items through the same DTM measured in the
// same run. Counters: "open_ms" (goal under 100 ms), "read_ms",
// "open_over_read".
//
// The device's screens (page classes and templates) do not exist yet: the
// user interface starts without pages, so the figure covers the frame, the
// container's start-up and its first drawing, not page reads.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/UploadSession.h"
#include "frame/core/CommandSupport.h"
#include "frame/core/FrameActiveX.h"
#include "platform/ui/render.h"
#include "platform/win/message.h"

namespace {

using bench_upload::Milliseconds;

constexpr int kScreenFunction = 103;
const std::vector<std::wstring> kIdentityItems = {L"rb_tag_desc", L"rb_manufac_id", L"rb_dev_type", L"rb_dev_rev"};

void BM_OpenUserInterface(benchmark::State& state) {
  bench_upload::Installation* installation = bench_upload::ReadyInstallation(state);
  if (installation == nullptr) return;
  frame::cmd::Arguments arguments;
  std::ostringstream out, err;
  frame::cmd::OnlineSession session(arguments, out, err);
  if (!session.Open(installation->project) || !session.Connect()) {
    state.SkipWithError(("no session: " + err.str()).c_str());
    session.Finish(frame::cmd::kFailed);
    return;
  }
  session.Transmitter().Bus().SetLatency(std::chrono::milliseconds(0));
  frame::Frame& frame = session.GetFrame();
  frame::DtmInstance& instance = session.Instance();
  frame::ContainerHost& host = frame.UserInterfaces();
  const std::wstring functionCall = frame::FunctionCallDocument(kScreenFunction);

  Milliseconds open{}, read{};
  std::int64_t opened = 0;
  int n = 0;
  for (auto _ : state) {
    // The baseline: one read of the items the screen would show.
    std::vector<frame::ReadValue> values;
    std::string error;
    auto start = std::chrono::steady_clock::now();
    if (!session.Connection().ReadItems(kIdentityItems, &values, &error)) {
      state.SkipWithError(("read failed: " + error).c_str());
      break;
    }
    read += std::chrono::steady_clock::now() - start;

    const std::wstring invokeId = frame.Container().UserInterfaces().Register(instance.SystemTag(), kScreenFunction);
    start = std::chrono::steady_clock::now();
    if (!host.Open(instance.Dtm(), instance.SystemTag(), invokeId, functionCall, kScreenFunction, &error)) {
      state.SkipWithError(("open failed: " + error).c_str());
      break;
    }
    // The deferred start-up is a posted message: served here.
    platform::win::PumpPendingMessages();
    const frame::HostedUserInterface* ui = host.Find(invokeId);
    benchmark::DoNotOptimize(platform::ui::RenderWindow(ui->window).Width());
    open += std::chrono::steady_clock::now() - start;
    ++opened;

    frame.CloseFunction(invokeId);
    frame.Container().Events().Clear();
    ++n;
  }
  if (n > 0) {
    state.counters["open_ms"] = open.count() / n;
    state.counters["read_ms"] = read.count() / n;
    state.counters["open_over_read"] = read.count() > 0 ? open.count() / read.count() : 0;
  }
  state.SetItemsProcessed(opened);
  session.Finish(frame::cmd::kOk);
}
BENCHMARK(BM_OpenUserInterface)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
