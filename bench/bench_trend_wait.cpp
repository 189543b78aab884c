// A long wait on a trend screen as `dtmframe open P 100 --nav Sensor1Trend
// --wait N` runs it, in process, through the device's own DTM, the page's
// once-a-second refresh across the fieldbus stack and the simulated
// transmitter: every timer tick of the wait runs, in order, and the screen is
// painted once at its end. What a tick costs is what a day's wait costs
// divided by 86,400.
//
// Counters: "ms_per_tick" - the wall time per second of waiting (one refresh
// of the page and the chart's timers), over the same command without the
// wait; "cpu_ms_per_tick" - the process's CPU time likewise; "day_s" - a
// day's wait at that rate (goal under 60 s). Run in a Release build without
// sanitizers (see CMakeLists.txt); logging is off, as the benchmarks'
// installation has it (the DTM's debug log adds its own cost per tick).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "bench/UploadSession.h"
#include "frame/core/Commands.h"

namespace {

double TrendCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct TrendRun {
  double wall = 0, cpu = 0;
  bool ok = false;
  std::string error;
};

TrendRun OpenTrend(const std::string& project, long waitMs) {
  std::vector<std::string> args = {"open", project, "100", "--nav", "Sensor1Trend"};
  if (waitMs > 0) {
    args.push_back("--wait");
    args.push_back(std::to_string(waitMs));
  }
  std::ostringstream out, err;
  TrendRun run;
  const double cpuBefore = TrendCpuSeconds();
  const auto wallBefore = std::chrono::steady_clock::now();
  run.ok = frame::RunDtmFrame(args, out, err) == 0;
  run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
  run.cpu = TrendCpuSeconds() - cpuBefore;
  if (!run.ok) run.error = out.str() + err.str();
  return run;
}

void BM_TrendScreenWait(benchmark::State& state) {
  bench_upload::Installation& installation = bench_upload::Install();
  if (!installation.ready) {
    state.SkipWithError(installation.error.c_str());
    return;
  }
  const long seconds = state.range(0);
  double wall = 0, cpu = 0;
  for (auto _ : state) {
    const TrendRun bare = OpenTrend(installation.project, 0);
    const TrendRun waited = OpenTrend(installation.project, seconds * 1000);
    if (!bare.ok || !waited.ok) {
      state.SkipWithError((bare.error + waited.error).c_str());
      return;
    }
    wall += waited.wall - bare.wall;
    cpu += waited.cpu - bare.cpu;
  }
  const double ticks = static_cast<double>(state.iterations()) * static_cast<double>(seconds);
  state.counters["ms_per_tick"] = 1000 * wall / ticks;
  state.counters["cpu_ms_per_tick"] = 1000 * cpu / ticks;
  state.counters["day_s"] = 86400 * wall / ticks;
}

}  // namespace

// Ten minutes and an hour of waiting: the cost per tick stays the same as
// the wait grows (nothing kept per tick makes later ticks dearer).
BENCHMARK(BM_TrendScreenWait)->Arg(600)->Arg(3600)->Iterations(2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
