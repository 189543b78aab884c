// Memory of the device's own DTM in one process (libDTMVarn.so in-process, as
// bench_upload runs it).
//
// BM_InstancesRss: ten DTM instances, each of its own project, opened and
// connected at the same time.
// Counters: rss_mb, the process's resident set with all ten connected (goal:
// under 100); per_instance_mb, the growth of the resident set from before the
// first to after the tenth, over ten.
//
// BM_HeapOverUploads: one connected instance uploads 100 times at zero bus
// latency. Counters: heap_first_mb, the heap in use (mallinfo2: allocated
// arena and mmapped bytes) after the first upload; heap_growth_mb, what the
// 99 further uploads added to it (goal: flat within 1 MB). The session's
// printed output (and with it the frame's event log) is emptied after each
// upload: the output keeps every line the command would print.
//
// BM_HeapOverCycles: 100 cycles of a DTM object's lifetime in one frame, as
// a frame that runs all day sees them: a new instance created, connected to
// the one simulated transmitter, one upload at zero bus latency, the
// communication released and the instance released. Nothing of the frame
// stand-in is emptied between cycles. The heap is sampled after every cycle;
// a cycle's helper threads and the frame's own may still hold a few MB of
// passing buffers when a sample is taken, so each figure is the median of ten
// samples. Counters: heap_tenth_mb, the heap in use after the 10th cycle
// (median of cycles 10 to 19); heap_growth_kb, what the cycles after it added
// (median of the last ten cycles less heap_tenth_mb; goal: under 100 kB);
// rss_growth_mb, the resident set's growth between the same two points.
//
// Run in a Release build without sanitizers (see CMakeLists.txt); logging is off.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/UploadSession.h"
#include "frame/core/Connection.h"
#include "frame/sim/ParameterTable.h"
#include "frame/sim/Transmitter.h"

namespace {

using bench_upload::ReadyInstallation;
using bench_upload::Installation;
using bench_upload::Session;

constexpr double kMegabyte = 1024.0 * 1024.0;

// The process's resident set (VmRSS of /proc/self/status) in bytes.
double ResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) * 1024.0;
  }
  return 0;
}

// The heap in use: the arena's allocated bytes and the mmapped blocks.
double HeapBytes() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

void BM_InstancesRss(benchmark::State& state) {
  Installation* ready = ReadyInstallation(state);
  if (ready == nullptr) return;
  Installation& installation = *ready;
  constexpr int kInstances = 10;
  // One project per instance: a project is held by the session that opened it.
  std::vector<std::string> projects;
  for (int i = 0; i < kInstances; ++i) {
    projects.push_back(installation.NewProject("device-" + std::to_string(i), "TT-" + std::to_string(101 + i)));
    if (projects.back().empty()) {
      state.SkipWithError(("set-up failed: " + installation.error).c_str());
      return;
    }
  }
  double rss = 0, growth = 0;
  for (auto _ : state) {
    std::string error;
    const double before = ResidentBytes();
    std::vector<std::unique_ptr<Session>> sessions;
    for (int i = 0; i < kInstances; ++i) {
      sessions.push_back(std::make_unique<Session>());
      if (!sessions.back()->Open(projects[i], &error)) {
        state.SkipWithError(error.c_str());
        return;
      }
    }
    const double after = ResidentBytes();
    rss += after;
    growth += after - before;
    state.PauseTiming();
    sessions.clear();
    malloc_trim(0);
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["rss_mb"] = rss / n / kMegabyte;
  state.counters["per_instance_mb"] = growth / n / kInstances / kMegabyte;
}

void BM_HeapOverUploads(benchmark::State& state) {
  Installation* ready = ReadyInstallation(state);
  if (ready == nullptr) return;
  Installation& installation = *ready;
  const int uploads = static_cast<int>(state.range(0));
  double first = 0, growth = 0;
  for (auto _ : state) {
    std::string error;
    Session session;
    if (!session.Open(installation, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    double afterFirst = 0;
    for (int i = 0; i < uploads; ++i) {
      if (!session.Run(std::chrono::milliseconds(0))) {
        state.SkipWithError("the upload did not finish");
        return;
      }
      session.ClearFrameEvents();
      if (i == 0) afterFirst = HeapBytes();
    }
    first += afterFirst;
    growth += HeapBytes() - afterFirst;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["heap_first_mb"] = first / n / kMegabyte;
  state.counters["heap_growth_mb"] = growth / n / kMegabyte;
}

// One upload of `instance` through `frame`, waited for up to the data set's
// last unlock; false when it was refused, failed or did not end.
bool UploadOnce(frame::Frame& frame, frame::DtmInstance& instance, int number) {
  auto online = instance.As<IDtmOnlineParameter>();
  if (!online) return false;
  auto& events = frame.Container().Events();
  const com::Bstr invokeId(L"0C0C0C0C-3333-4333-8444-" + std::to_wstring(100000000000 + number));
  const std::uint64_t mark = events.Mark();
  VARIANT_BOOL taken = VARIANT_FALSE;
  online->UploadRequest(invokeId.get(), com::Bstr(L"").get(), &taken);
  if (taken != VARIANT_TRUE) return false;
  const bool ended = frame.PumpUntil(
      [&] {
        return events.CountSince(mark, frame::FrameEventKind::UploadFinished, invokeId.str()) > 0 &&
               events.CountSince(mark, frame::FrameEventKind::UnlockDataSet) >= 2;
      },
      std::chrono::minutes(10));
  if (!ended) return false;
  // Let the upload worker end before the next step.
  frame.PumpUntil([] { return false; }, std::chrono::milliseconds(20));
  const auto finished = events.Since(mark, frame::FrameEventKind::UploadFinished, invokeId.str());
  return !finished.empty() && finished.back().flag;
}

// The median of `count` samples from `first` on.
double MedianOf(const std::vector<double>& samples, std::size_t first, std::size_t count) {
  std::vector<double> window(samples.begin() + static_cast<std::ptrdiff_t>(first),
                             samples.begin() + static_cast<std::ptrdiff_t>(first + count));
  std::nth_element(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(count / 2), window.end());
  return window[count / 2];
}

void BM_HeapOverCycles(benchmark::State& state) {
  Installation* ready = ReadyInstallation(state);
  if (ready == nullptr) return;
  Installation& installation = *ready;
  const int cycles = static_cast<int>(state.range(0));
  constexpr std::size_t kSettled = 10;
  constexpr std::size_t kWindow = 10;
  if (cycles < static_cast<int>(kSettled + kWindow)) {
    state.SkipWithError("at least 20 cycles are needed");
    return;
  }
  double tenth = 0, growth = 0, rssGrowth = 0;
  for (auto _ : state) {
    // The frame of the day: the project's session gives the frame and the
    // DTM's ProgID; the cycles' instances come and go beside its own.
    std::string error;
    Session session;
    if (!session.Open(installation, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    frame::Frame& frame = session.Online().GetFrame();
    const std::wstring progId = session.Online().Instance().ProgId();
    const frame::PersistenceKind persistence = session.Online().Instance().Persistence();
    std::wstring tableError;
    auto table = frame::sim::ParameterTable::Load(
        platform::Widen(DTM_SOURCE_DIR "/data/" + platform::Narrow(frame::sim::ParameterTable::DefaultFileName())),
        &tableError);
    if (!table) {
      state.SkipWithError(("no parameter table: " + platform::Narrow(tableError)).c_str());
      return;
    }
    auto device = std::make_shared<frame::sim::Transmitter>(std::move(*table));
    device->Bus().SetLatency(std::chrono::milliseconds(0));

    std::vector<double> heapSamples, rssSamples;
    for (int i = 1; i <= cycles; ++i) {
      frame::DtmInstance* instance = frame.CreateNew(progId, frame.NewSystemTag(), persistence, &error);
      if (instance == nullptr) {
        state.SkipWithError(("no new instance: " + error).c_str());
        return;
      }
      {
        frame::DeviceConnection connection(frame, *instance, device);
        if (!connection.Connect(std::chrono::seconds(30), &error)) {
          state.SkipWithError(("no connection: " + error).c_str());
          return;
        }
        if (!UploadOnce(frame, *instance, i)) {
          state.SkipWithError("the upload did not finish");
          return;
        }
        if (!connection.Release(&error)) {
          state.SkipWithError(("the communication was not released: " + error).c_str());
          return;
        }
      }
      if (!frame.ReleaseInstance(*instance, &error)) {
        state.SkipWithError(("the instance was not released: " + error).c_str());
        return;
      }
      heapSamples.push_back(HeapBytes());
      rssSamples.push_back(ResidentBytes());
    }
    const double heapSettled = MedianOf(heapSamples, kSettled - 1, kWindow);
    const double rssSettled = MedianOf(rssSamples, kSettled - 1, kWindow);
    tenth += heapSettled;
    growth += MedianOf(heapSamples, heapSamples.size() - kWindow, kWindow) - heapSettled;
    rssGrowth += MedianOf(rssSamples, rssSamples.size() - kWindow, kWindow) - rssSettled;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["heap_tenth_mb"] = tenth / n / kMegabyte;
  state.counters["heap_growth_kb"] = growth / n / 1024.0;
  state.counters["rss_growth_mb"] = rssGrowth / n / kMegabyte;
}

BENCHMARK(BM_InstancesRss)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeapOverUploads)->ArgName("uploads")->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeapOverCycles)->ArgName("cycles")->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
