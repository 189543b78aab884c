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
// latency. The live heap (the bytes of every block the process holds, counted
// by the program's own malloc and free; see live_heap below) is sampled after
// every upload. Counters: heap_first_mb, the heap after the
// first upload; heap_slope_kb_per_upload and heap_step_kb_per_upload, the
// slope and the step of the heap (as for the cycles below) over all 100
// uploads (goal for each: flat, under 10 kB per upload). The session's
// printed output (and with it the frame's event log) is emptied after each
// upload: the output keeps every line the command would print.
//
// BM_HeapOverCycles: 100 cycles of a DTM object's lifetime in one frame, as
// a frame that runs all day sees them: a new instance created, connected to
// the one simulated transmitter, one upload at zero bus latency, the
// communication released and the instance released. Of the frame stand-in,
// only the scripted user's log of answered dialogs is emptied between
// cycles. The live heap is sampled after every cycle. Growth is measured twice, and neither a few samples taken while
// passing buffers were held nor the place of a drop can move either figure:
// as the slope of the samples (the median of the slopes between every two of
// them), which shows growth that comes at some cycles only, and as the median
// growth from one cycle to the next, which shows a heap that grows at every
// cycle and is emptied at intervals (a saw-tooth). Counters: heap_tenth_mb,
// the heap after the 10th cycle; heap_slope_kb_per_cycle and
// heap_step_kb_per_cycle, the slope and the step over the cycles after the
// 10th (goal for each: under 1 kB per cycle); heap_growth_kb, the growth of
// the heap from the 10th cycle to the last, each end the lowest of five
// samples there (goal: under 256 kB), which holds what comes once and stays
// (a block kept at one cycle, or at every 64th) and which neither the slope
// nor the step sees; heap_slope_all_kb_per_cycle,
// the slope over all cycles (the first ones fill the caches that a frame
// keeps); rss_slope_kb_per_cycle, the resident set's slope after the 10th
// cycle.
//
// A missed goal is named on the error output and makes the program end with
// status 1, and so does a benchmark that measured nothing (an installation
// that could not be set up, a cycle that did not finish).
//
// The live heap does not depend on what the allocator keeps for reuse (per-
// thread caches, free lists, the arenas of ended threads), so neither a
// thread that ends nor the allocator giving memory back can move it; the
// resident set, which does depend on them, is only reported.
//
// Run in a Release build without sanitizers (see CMakeLists.txt); logging is
// off. Under a sanitizer the heap benchmarks report that they cannot count.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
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

// The live heap: the program's own malloc, free and friends hand every call
// to the C library's allocator and keep the sum of the usable sizes of the
// blocks it has handed out and not yet taken back. Blocks the allocator keeps
// for reuse (per-thread caches, free lists, arenas of ended threads, memory
// not given back to the system) are not counted; every block still held by
// the process is, whichever thread or library asked for it. Sanitizers bring
// their own allocator: there the count is not kept.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BENCH_MEMORY_COUNTS_LIVE_BYTES 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define BENCH_MEMORY_COUNTS_LIVE_BYTES 0
#endif
#endif
#ifndef BENCH_MEMORY_COUNTS_LIVE_BYTES
#define BENCH_MEMORY_COUNTS_LIVE_BYTES 1
#endif

#if BENCH_MEMORY_COUNTS_LIVE_BYTES
extern "C" {
void* __libc_malloc(std::size_t size);
void __libc_free(void* block);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
}

namespace live_heap {

constinit std::atomic<long long> bytes{0};

inline void* Taken(void* block) {
  if (block != nullptr) bytes.fetch_add(static_cast<long long>(malloc_usable_size(block)), std::memory_order_relaxed);
  return block;
}

inline void Given(void* block) {
  if (block != nullptr) bytes.fetch_sub(static_cast<long long>(malloc_usable_size(block)), std::memory_order_relaxed);
}

long long Bytes() { return bytes.load(std::memory_order_relaxed); }

}  // namespace live_heap

extern "C" {

void* malloc(std::size_t size) { return live_heap::Taken(__libc_malloc(size)); }

void free(void* block) {
  live_heap::Given(block);
  __libc_free(block);
}

void* calloc(std::size_t count, std::size_t size) { return live_heap::Taken(__libc_calloc(count, size)); }

void* realloc(void* block, std::size_t size) {
  const std::size_t before = block != nullptr ? malloc_usable_size(block) : 0;
  void* moved = __libc_realloc(block, size);
  // A failed reallocation leaves the old block held; realloc(block, 0) frees it.
  if (moved == nullptr && (size > 0 || block == nullptr)) return nullptr;
  const std::size_t after = moved != nullptr ? malloc_usable_size(moved) : 0;
  live_heap::bytes.fetch_add(static_cast<long long>(after) - static_cast<long long>(before), std::memory_order_relaxed);
  return moved;
}

void* memalign(std::size_t alignment, std::size_t size) { return live_heap::Taken(__libc_memalign(alignment, size)); }

void* aligned_alloc(std::size_t alignment, std::size_t size) {
  return live_heap::Taken(__libc_memalign(alignment, size));
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0 || alignment == 0) return EINVAL;
  void* block = __libc_memalign(alignment, size);
  if (block == nullptr) return ENOMEM;
  *out = live_heap::Taken(block);
  return 0;
}

void* valloc(std::size_t size) { return live_heap::Taken(__libc_valloc(size)); }

void* pvalloc(std::size_t size) { return live_heap::Taken(__libc_pvalloc(size)); }

}  // extern "C"
#endif

namespace {

using bench_upload::ReadyInstallation;
using bench_upload::Installation;
using bench_upload::Session;

constexpr double kMegabyte = 1024.0 * 1024.0;
// The heap's growth over the cycles from the 10th to the last (its ends the
// lowest of this many samples each) and its goal.
constexpr std::size_t kGrowthWindow = 5;
constexpr double kGrowthGoalKb = 256;

// The process's resident set (VmRSS of /proc/self/status) in bytes.
double ResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) * 1024.0;
  }
  return 0;
}

// The heap in use: the bytes of every block the process holds (see
// LiveHeap below), or a negative number where a sanitizer owns the allocator.
double HeapBytes() {
#if BENCH_MEMORY_COUNTS_LIVE_BYTES
  return static_cast<double>(live_heap::Bytes());
#else
  return -1;
#endif
}

// Whether the live heap is counted here, and counts what the program's
// libraries allocate (operator new of the C++ library, which reaches malloc
// through the dynamic linker as the DTM's libraries do); else why not.
const char* LiveHeapNotCounted() {
  if (HeapBytes() < 0) return "the live heap is counted only in a build without sanitizers";
  // Large beside what other threads (those of an earlier benchmark still
  // ending) may take or give back meanwhile; never written, so never resident.
  constexpr double kProbe = 64.0 * kMegabyte;
  for (int attempt = 0; attempt < 5; ++attempt) {
    const double before = HeapBytes();
    std::unique_ptr<char[]> probe(new char[static_cast<std::size_t>(kProbe)]);
    benchmark::DoNotOptimize(probe.get());
    const double held = HeapBytes() - before;
    probe.reset();
    const double after = HeapBytes() - before;
    if (held > kProbe / 2 && after < kProbe / 2) return nullptr;
  }
  return "the live heap count does not follow the program's allocations";
}

// The median of the values (0 for none); reorders them.
double MedianOf(std::vector<double>& values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// The growth from one sample to the next of samples[first..]: the median of
// the differences. A heap that grows at every step and is emptied at
// intervals (a saw-tooth) shows its growth between the drops here, however
// seldom the drops come; a few samples taken while passing buffers were held
// cannot move it.
double StepOf(const std::vector<double>& samples, std::size_t first) {
  std::vector<double> steps;
  for (std::size_t i = first + 1; i < samples.size(); ++i) steps.push_back(samples[i] - samples[i - 1]);
  return MedianOf(steps);
}

// The slope of samples[first..] over their index (units per sample): the
// median of the slopes between every two samples (Theil-Sen). A few samples
// taken while a cycle's helper threads still held some MB of passing buffers
// cannot move it, nor can the place of a drop; growth that comes only at some
// steps, which StepOf cannot see, shows here.
double SlopeOf(const std::vector<double>& samples, std::size_t first) {
  std::vector<double> slopes;
  for (std::size_t i = first; i < samples.size(); ++i) {
    for (std::size_t j = i + 1; j < samples.size(); ++j) {
      slopes.push_back((samples[j] - samples[i]) / static_cast<double>(j - i));
    }
  }
  return MedianOf(slopes);
}

// The growth of samples[first..] from their start to their end, each end
// taken as the lowest of `window` samples there: growth that comes once and
// stays (at one cycle, or at a few far apart), which neither the slope nor
// the step shows, is all here; a sample taken while passing buffers were
// held is above its neighbours and does not move either end.
double GrowthOf(const std::vector<double>& samples, std::size_t first, std::size_t window) {
  if (samples.size() < first + 2 * window) return 0;
  const auto start = samples.begin() + static_cast<std::ptrdiff_t>(first);
  const double before = *std::min_element(start, start + static_cast<std::ptrdiff_t>(window));
  const double after = *std::min_element(samples.end() - static_cast<std::ptrdiff_t>(window), samples.end());
  return after - before;
}

// The samples, one a line, into the file DTM_BENCH_SAMPLES names (when set),
// for a look at their course.
void WriteSamples(const char* what, const std::vector<double>& samples) {
  const char* path = std::getenv("DTM_BENCH_SAMPLES");
  if (path == nullptr || *path == '\0') return;
  std::ofstream out(path, std::ios::app);
  for (std::size_t i = 0; i < samples.size(); ++i) out << what << ' ' << i + 1 << ' ' << samples[i] << '\n';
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
  if (const char* why = LiveHeapNotCounted()) {
    state.SkipWithError(why);
    return;
  }
  Installation& installation = *ready;
  const int uploads = static_cast<int>(state.range(0));
  double first = 0, slope = 0, step = 0;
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
    step += StepOf(samples, 0);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["heap_first_mb"] = first / n / kMegabyte;
  state.counters["heap_slope_kb_per_upload"] = slope / n / 1024.0;
  state.counters["heap_step_kb_per_upload"] = step / n / 1024.0;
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
  if (const char* why = LiveHeapNotCounted()) {
    state.SkipWithError(why);
    return;
  }
  Installation& installation = *ready;
  const int cycles = static_cast<int>(state.range(0));
  constexpr std::size_t kSettled = 10;
  if (cycles < static_cast<int>(kSettled + 10)) {
    state.SkipWithError("at least 20 cycles are needed");
    return;
  }
  double tenth = 0, slope = 0, step = 0, growth = 0, slopeAll = 0, rssSlope = 0;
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
      // The scripted user keeps the newest dialogs it answered (about 1 kB
      // each, one per upload) up to a bound: a log of the stand-in, not of
      // the DTM, which would read as growth until it is full.
      frame.User().ClearHistory();
      heapSamples.push_back(HeapBytes());
      rssSamples.push_back(ResidentBytes());
    }
    WriteSamples("cycle_heap", heapSamples);
    WriteSamples("cycle_rss", rssSamples);
    tenth += heapSamples[kSettled - 1];
    slope += SlopeOf(heapSamples, kSettled);
    step += StepOf(heapSamples, kSettled);
    growth += GrowthOf(heapSamples, kSettled - 1, kGrowthWindow);
    slopeAll += SlopeOf(heapSamples, 0);
    rssSlope += SlopeOf(rssSamples, kSettled);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["heap_tenth_mb"] = tenth / n / kMegabyte;
  state.counters["heap_slope_kb_per_cycle"] = slope / n / 1024.0;
  state.counters["heap_step_kb_per_cycle"] = step / n / 1024.0;
  state.counters["heap_growth_kb"] = growth / n / 1024.0;
  state.counters["heap_slope_all_kb_per_cycle"] = slopeAll / n / 1024.0;
  state.counters["rss_slope_kb_per_cycle"] = rssSlope / n / 1024.0;
}

BENCHMARK(BM_InstancesRss)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeapOverUploads)->ArgName("uploads")->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeapOverCycles)->ArgName("cycles")->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  using bench_goals::Bound;
  return bench_goals::Main(argc, argv,
                           {{"^BM_HeapOverUploads/", "heap_slope_kb_per_upload", Bound::Under, 10.0},
                            {"^BM_HeapOverUploads/", "heap_step_kb_per_upload", Bound::Under, 10.0},
                            {"^BM_HeapOverCycles/", "heap_slope_kb_per_cycle", Bound::Under, 1.0},
                            {"^BM_HeapOverCycles/", "heap_step_kb_per_cycle", Bound::Under, 1.0},
                            {"^BM_HeapOverCycles/", "heap_growth_kb", Bound::Under, kGrowthGoalKb}});
}
