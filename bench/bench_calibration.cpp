// A full sensor trim run (function 10100) as `dtmframe method` runs it, in
// process, through the device's own DTM, the frame's method host and the
// simulated transmitter: the block out of service, sensor 1, its units, the
// calibrator off, a lower trim with the reference written and its twenty
// seconds of progress on the virtual clock, the calibration record and the
// return to Auto. Every wait is a jump of the virtual clock, so what the run
// costs is the CPU time of the method's pages, the DTM and the transmitter.
//
// Counters (per run): "cpu_s" - the process's CPU time (user and system) of
// the whole run, goal under 2 s - and "wall_s".
// Run in a Release build without sanitizers (see CMakeLists.txt); logging is off.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "bench/Goals.h"
#include "bench/UploadSession.h"
#include "frame/core/Commands.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::vector<std::string> TrimRun(const std::string& project) {
  std::vector<std::string> args = {
      "method", project, "10100", "--press", "Next", "--press", "Sensor 1", "--press", "Next", "--press", "Next",
      "--press", "Active Calibrator Off", "--press", "Next", "--press", "Lower Trim", "--press", "Next", "--wait",
      "2100", "--press", "Next", "--wait", "5000", "--press", "Next", "--set", "tb1_cal_point_lo_1_local=0",
      "--press", "Next"};
  for (int tick = 0; tick < 11; ++tick) {
    args.push_back("--wait");
    args.push_back("2000");
  }
  for (const char* step : {"--wait", "1100", "--press", "Exit", "--press", "Next", "--set",
                           "tb1_sensor_cal_date_1=12/31/09 23:59:59", "--press", "Next", "--set",
                           "tb1_sensor_cal_who_vis_1=BENCH", "--press", "Next", "--set", "tb1_sensor_cal_loc_vis_1=LAB",
                           "--press", "Next", "--press", "Exit", "--press", "Next", "--wait", "1500"}) {
    args.push_back(step);
  }
  return args;
}

void BM_FullTrimRun(benchmark::State& state) {
  bench_upload::Installation& installation = bench_upload::Install();
  if (!installation.ready) {
    state.SkipWithError(installation.error.c_str());
    return;
  }
  double cpu = 0;
  double wall = 0;
  for (auto _ : state) {
    std::ostringstream out, err;
    const double cpuBefore = CpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    const int code = frame::RunDtmFrame(TrimRun(installation.project), out, err);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    cpu += CpuSeconds() - cpuBefore;
    if (code != 0) {
      state.SkipWithError((out.str() + err.str()).c_str());
      return;
    }
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["cpu_s"] = cpu / runs;
  state.counters["wall_s"] = wall / runs;
}

}  // namespace

BENCHMARK(BM_FullTrimRun)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return bench_goals::Main(argc, argv); }
