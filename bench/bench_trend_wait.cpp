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
// day's wait at that rate (goal under 60 s, reported). Run in a Release build
// without sanitizers (see CMakeLists.txt); logging is off, as the benchmarks'
// installation has it.
//
// BM_DayWithTheInstalledLog: a day's wait on the large chart 318 as a user
// runs it, `dtmframe open P 318 --wait 86400000`, by the dtmframe program
// beside this one, in an installation of its own whose log is as installed
// (the data folder's log configuration, no function trace). Counters "day_s"
// (the command's real time; goal under 30 s, reported), "log_mb" (what the
// DTM's log grew by in the day; goal under 50) and "error_lines" (its ERROR
// lines; goal none). The two log figures are counts, gated: a missed goal
// ends the program with status 1 (see bench/Goals.h).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/Goals.h"
#include "bench/UploadSession.h"
#include "frame/core/Commands.h"
#include "platform/win/module.h"

extern char** environ;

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

namespace fs = std::filesystem;

// The dtmframe program beside this one, run with `args` (its output into
// files of `folder`); its exit status, or -1 with `error` when it did not run.
int RunDtmFrameProgram(const fs::path& folder, const std::vector<std::string>& args, std::string* error) {
  const fs::path program = fs::path(platform::Narrow(platform::GetProgramFolder())) / "dtmframe";
  const fs::path out = folder / "dtmframe.out";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<std::string> text = {program.string()};
  text.insert(text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : text) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    *error = "cannot start " + program.string() + ": " + std::strerror(spawned);
    return -1;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      *error = "lost dtmframe";
      return -1;
    }
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  if (code != 0) {
    std::ifstream printed(out);
    std::stringstream text;
    text << printed.rdbuf();
    *error = "dtmframe " + args.front() + " ended with " + std::to_string(code) + ": " + text.str();
  }
  return code;
}

// The DTM's log files of the folder (not the frame's own dtmframe.log): their
// bytes and their ERROR lines.
struct DtmLog {
  double bytes = 0;
  long errorLines = 0;
};
DtmLog ReadDtmLog(const fs::path& folder) {
  DtmLog log;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("dtmframe-", 0) != 0) continue;
    log.bytes += static_cast<double>(entry.file_size(error));
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line))
      if (line.find(" ERROR [") != std::string::npos) ++log.errorLines;
  }
  return log;
}

void BM_DayWithTheInstalledLog(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / ("bench-day-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::string previous;
  if (const char* registry = std::getenv("DTM_REGISTRY")) previous = registry;
  ::setenv("DTM_REGISTRY", (folder / "registry.ini").c_str(), 1);
  const std::string project = (folder / "device.dtmproj").string();
  const fs::path logs = folder / "log";
  std::string error;
  const long waitMs = static_cast<long>(state.range(0)) * 1000;
  double seconds = 0;
  DtmLog grown;
  if (RunDtmFrameProgram(folder, {"register", "--data", DTM_SOURCE_DIR "/data", "--log-dir", logs.string()},
                         &error) != 0 ||
      RunDtmFrameProgram(folder, {"new", project, "--tag", "TT-318"}, &error) != 0) {
    state.SkipWithError(("set-up failed: " + error).c_str());
  } else {
    for (auto _ : state) {
      const DtmLog before = ReadDtmLog(logs);
      const auto start = std::chrono::steady_clock::now();
      if (RunDtmFrameProgram(folder, {"open", project, "318", "--wait", std::to_string(waitMs)}, &error) != 0) {
        state.SkipWithError(error.c_str());
        break;
      }
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const DtmLog after = ReadDtmLog(logs);
      grown.bytes += after.bytes - before.bytes;
      grown.errorLines += after.errorLines - before.errorLines;
    }
    if (!state.error_occurred()) {
      const double n = static_cast<double>(state.iterations());
      state.counters["day_s"] = seconds / n * 86400.0 * 1000.0 / static_cast<double>(waitMs);
      state.counters["log_mb"] = grown.bytes / n / (1024.0 * 1024.0) * 86400.0 * 1000.0 / static_cast<double>(waitMs);
      state.counters["error_lines"] = static_cast<double>(grown.errorLines) / n;
    }
  }
  if (previous.empty()) {
    ::unsetenv("DTM_REGISTRY");
  } else {
    ::setenv("DTM_REGISTRY", previous.c_str(), 1);
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

}  // namespace

// Ten minutes and an hour of waiting: the cost per tick stays the same as
// the wait grows (nothing kept per tick makes later ticks dearer).
BENCHMARK(BM_TrendScreenWait)->Arg(600)->Arg(3600)->Iterations(2)->Unit(benchmark::kMillisecond);
// A whole day (its figures are the day's own, not a rate).
BENCHMARK(BM_DayWithTheInstalledLog)->ArgName("seconds")->Arg(86400)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  using bench_goals::Bound;
  return bench_goals::Main(argc, argv,
                           {{"^BM_DayWithTheInstalledLog/", "log_mb", Bound::Under, 50.0},
                            {"^BM_DayWithTheInstalledLog/", "error_lines", Bound::AtMost, 0.0}});
}
