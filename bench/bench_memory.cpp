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
// latency. The heap in use (mallinfo2: allocated arena and mmapped bytes) is
// sampled after every upload. Counters: heap_first_mb, the heap after the
// first upload; heap_slope_kb_per_upload, the slope of the heap (as for the
// cycles below) over all 100 uploads (goal: flat, under 10 kB per upload). The session's
// printed output (and with it the frame's event log) is emptied after each
// upload: the output keeps every line the command would print.
//
// BM_HeapOverCycles: 100 cycles of a DTM object's lifetime in one frame, as
// a frame that runs all day sees them: a new instance created, connected to
// the one simulated transmitter, one upload at zero bus latency, the
// communication released and the instance released. Nothing of the frame
// stand-in is emptied between cycles. The heap is sampled after every cycle.
// Growth is the slope of the samples (the median of the slopes between every
// two of them), which neither a few samples taken while passing buffers were
// held nor the place of a drop can move: a heap that grows and is emptied at
// intervals (a saw-tooth) shows its growth between the drops. Counters: heap_tenth_mb, the heap after the 10th
// cycle; heap_slope_kb_per_cycle, the slope over the cycles after the 10th
// (goal: under 1 kB per cycle); heap_slope_all_kb_per_cycle, the slope over
// all cycles (the first ones fill the caches that a frame keeps);
// rss_slope_kb_per_cycle, the resident set's slope after the 10th cycle.
//
// A missed goal is named on the error output and makes the program end with
// status 1.
//
// Run in a Release build without sanitizers (see CMakeLists.txt); logging is off.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/Goals.h"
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

// The slope of samples[first..] over their index (units per sample): the
// median of the slopes between every two samples (Theil-Sen). A few samples
// taken while a cycle's helper threads still held some MB of passing buffers
// cannot move it, nor can the place of a drop; a heap that grows and is
// emptied at intervals shows its growth between the drops.
double SlopeOf(const std::vector<double>& samples, std::size_t first) {
  std::vector<double> slopes;
  for (std::size_t i = first; i < samples.size(); ++i) {
    for (std::size_t j = i + 1; j < samples.size(); ++j) {
      slopes.push_back((samples[j] - samples[i]) / static_cast<double>(j - i));
    }
  }
  if (slopes.empty()) return 0;
  const auto middle = slopes.begin() + static_cast<std::ptrdiff_t>(slopes.size() / 2);
  std::nth_element(slopes.begin(), middle, slopes.end());
  return *middle;
}

// The samples, one a line, into the file DTM_BENCH_SAMPLES names (when set),
// for a look at their course.
void WriteSamples(const char* what, const std::vector<double>& samples) {
  const char* path = std::getenv("DTM_BENCH_SAMPLES");
  if (path == nullptr || *path == '\0') return;
  std::ofstream out(path, std::ios::app);
  for (std::size_t i = 0; i < samples.size(); ++i) out << what << ' ' << i + 1 << ' ' << samples[i] << '\n';
}

void CheckGoal(benchmark::State& state, const char* figure, double value, double goal) {
  if (value < goal) return;
  char under[32];
  std::snprintf(under, sizeof under, "under %g", goal);
  std::string label;
  bench_goals::Miss("bench_memory", figure, value, under, label);
  state.SetLabel(label);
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
  double first = 0, slope = 0;
  for (auto _ : state) {
    std::string error;
    Session session;
    if (!session.Open(installation, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    std::vector<double> samples;
    for (int i = 0; i < uploads; ++i) {
      if (!session.Run(std::chrono::milliseconds(0))) {
        state.SkipWithError("the upload did not finish");
        return;
      }
      session.ClearFrameEvents();
      samples.push_back(HeapBytes());
    }
    WriteSamples("upload_heap", samples);
    first += samples.front();
    slope += SlopeOf(samples, 0);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["heap_first_mb"] = first / n / kMegabyte;
  state.counters["heap_slope_kb_per_upload"] = slope / n / 1024.0;
  CheckGoal(state, "heap_slope_kb_per_upload", slope / n / 1024.0, 10.0);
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

void BM_HeapOverCycles(benchmark::State& state) {
  Installation* ready = ReadyInstallation(state);
  if (ready == nullptr) return;
  Installation& installation = *ready;
  const int cycles = static_cast<int>(state.range(0));
  constexpr std::size_t kSettled = 10;
  if (cycles < static_cast<int>(kSettled + 10)) {
    state.SkipWithError("at least 20 cycles are needed");
    return;
  }
  double tenth = 0, slope = 0, slopeAll = 0, rssSlope = 0;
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
    WriteSamples("cycle_heap", heapSamples);
    WriteSamples("cycle_rss", rssSamples);
    tenth += heapSamples[kSettled - 1];
    slope += SlopeOf(heapSamples, kSettled);
    slopeAll += SlopeOf(heapSamples, 0);
    rssSlope += SlopeOf(rssSamples, kSettled);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["heap_tenth_mb"] = tenth / n / kMegabyte;
  state.counters["heap_slope_kb_per_cycle"] = slope / n / 1024.0;
  state.counters["heap_slope_all_kb_per_cycle"] = slopeAll / n / 1024.0;
  state.counters["rss_slope_kb_per_cycle"] = rssSlope / n / 1024.0;
  CheckGoal(state, "heap_slope_kb_per_cycle", slope / n / 1024.0, 1.0);
}

BENCHMARK(BM_InstancesRss)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeapOverUploads)->ArgName("uploads")->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeapOverCycles)->ArgName("cycles")->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return bench_goals::Main(argc, argv); }
