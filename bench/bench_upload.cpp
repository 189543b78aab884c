// A full upload of the device's data set through the device's own DTM
// (libDTMVarn.so) in-process: the frame stand-in asks for it
// (IDtmOnlineParameter::UploadRequest), the DTM's upload worker reads every
// upload item, one FMS transaction after the other, over the FF H1 channel to
// the simulated transmitter, whose link answers each transaction after the
// set bus latency; the iteration ends when the frame gets OnUploadFinished.
//
// Counters (per upload):
//   items            FMS read transactions the transmitter served;
//   bus_ms           items x latency: the time the bus itself takes;
//   total_ms         real time from the request to the finish event;
//   overhead_ms      total_ms - bus_ms: what the DTM (queue, worker, data
//                    source, documents) and the frame stand-in add;
//   overhead_pct     overhead_ms over bus_ms, in percent;
//   link_ms          of the overhead, what the frame stand-in's channel and
//                    the simulated device take: answering each transaction
//                    and delivering answers later than due (timer and
//                    message-loop delays);
//   dtm_ms, dtm_pct  the rest of the overhead: the DTM's own share (queue,
//                    worker, data source, documents), also over bus_ms.
//
// Argument: the bus latency in milliseconds (20: H1-like; 0: the software alone).
// Run in a Release build without sanitizers (see CMakeLists.txt); logging is off.
#include <benchmark/benchmark.h>
#include <log4cxx/level.h>
#include <log4cxx/logger.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <unistd.h>

#include "frame/core/CommandSupport.h"
#include "frame/core/Commands.h"
#include "platform/fdt/Dtm.h"
#include "platform/log.h"
#include "platform/win/message.h"

namespace {

namespace fs = std::filesystem;

// One registry store and project for the whole program.
struct Installation {
  fs::path folder;
  std::string project;
  bool ready = false;
  std::string error;

  Installation() {
    platform::PlatformLogger()->setLevel(log4cxx::Level::getOff());
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    folder = fs::temp_directory_path() / ("bench-upload-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    ::setenv("DTM_REGISTRY", (folder / "registry.ini").c_str(), 1);
    project = (folder / "device.dtmproj").string();
    std::ostringstream out, err;
    if (frame::RunDtmFrame({"register", "--data", DTM_SOURCE_DIR "/data", "--no-log", "--log-dir",
                            (folder / "log").string()},
                           out, err) != 0 ||
        frame::RunDtmFrame({"new", project, "--tag", "TT-101"}, out, err) != 0) {
      error = out.str() + err.str();
      return;
    }
    ready = true;
  }
  ~Installation() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

Installation& Install() {
  static Installation installation;
  return installation;
}

void BM_Upload(benchmark::State& state) {
  Installation& installation = Install();
  if (!installation.ready) {
    state.SkipWithError(("set-up failed: " + installation.error).c_str());
    return;
  }
  const auto latency = std::chrono::milliseconds(state.range(0));
  double items = 0, busMs = 0, totalMs = 0, linkMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    frame::cmd::Arguments arguments;
    std::ostringstream out, err;
    auto session = std::make_unique<frame::cmd::OnlineSession>(arguments, out, err);
    if (!session->Open(installation.project) || !session->Connect()) {
      state.SkipWithError(("no session: " + err.str()).c_str());
      return;
    }
    auto online = session->Instance().As<IDtmOnlineParameter>();
    session->Transmitter().Bus().SetLatency(latency);
    const int readsBefore = session->Transmitter().GetCounters().reads;
    const auto linkBefore = session->Connection().Channel().GetCounters();
    auto& events = session->GetFrame().Container().Events();
    const com::Bstr invokeId(L"0B0B0B0B-2222-4333-8444-555566667777");
    state.ResumeTiming();

    const auto start = std::chrono::steady_clock::now();
    VARIANT_BOOL taken = VARIANT_FALSE;
    online->UploadRequest(invokeId.get(), com::Bstr(L"").get(), &taken);
    const bool ended =
        taken == VARIANT_TRUE &&
        session->GetFrame().PumpUntil(
            [&] { return events.Count(frame::FrameEventKind::UploadFinished, invokeId.str()) > 0; },
            std::chrono::minutes(10));
    const auto stop = std::chrono::steady_clock::now();

    state.PauseTiming();
    if (!ended) {
      state.SkipWithError("the upload did not finish");
      return;
    }
    const int reads = session->Transmitter().GetCounters().reads - readsBefore;
    items += reads;
    busMs += reads * std::chrono::duration<double, std::milli>(latency).count();
    totalMs += std::chrono::duration<double, std::milli>(stop - start).count();
    const auto linkAfter = session->Connection().Channel().GetCounters();
    linkMs += std::chrono::duration<double, std::milli>((linkAfter.answerTime - linkBefore.answerTime) +
                                                        (linkAfter.deliveryDelay - linkBefore.deliveryDelay))
                  .count();
    session->Finish(frame::cmd::kOk);
    session.reset();
    // Windows the DTM's workers left on this thread close as it pumps.
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["items"] = items / n;
  state.counters["bus_ms"] = busMs / n;
  state.counters["total_ms"] = totalMs / n;
  state.counters["overhead_ms"] = (totalMs - busMs) / n;
  state.counters["overhead_pct"] = busMs > 0 ? 100.0 * (totalMs - busMs) / busMs : 0.0;
  state.counters["link_ms"] = linkMs / n;
  state.counters["dtm_ms"] = (totalMs - busMs - linkMs) / n;
  state.counters["dtm_pct"] = busMs > 0 ? 100.0 * (totalMs - busMs - linkMs) / busMs : 0.0;
}

BENCHMARK(BM_Upload)->Arg(20)->Arg(0)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
