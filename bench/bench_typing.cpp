// bench_typing: a long text typed key by key into a text field of the
// device's own DTM, as `dtmframe open P.proj 9693 --set rb_tag_desc=<text>
// --press Apply` types it, offline. Each run registers the DTM in a registry
// store of its own, makes a project and types texts of the argument's length
// (20,000, 40,000 and 100,000 characters); the device refuses the text at
// Apply (it keeps 32 characters). Reported: the process's CPU time of the
// command ("cpu_s", all threads) and per character
// ("cpu_us_per_char"). Gated: the time per character of each length over the
// 20,000-character run's, measured in the same program ("per_char_over_20k",
// at most 2): typing costs time in proportion to the text's length, so the
// figure per character stays flat as the text grows.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/Goals.h"
#include "frame/core/Commands.h"
#include "platform/win/module.h"

namespace {

namespace fs = std::filesystem;

double ProcessCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A folder, a registry store and a project of the device's DTM, made once.
struct Workspace {
  fs::path folder;
  fs::path project;
  std::string error;

  Workspace() {
    folder = fs::temp_directory_path() / ("bench-typing-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    ::setenv("DTM_REGISTRY", (folder / "registry.ini").c_str(), 1);
    if (!fs::exists(fs::path(platform::GetProgramFolder()) / "libDTMVarn.so")) {
      error = "libDTMVarn.so is not in the program folder";
      return;
    }
    project = folder / "P.dtmproj";
    if (!Run({"register", "--data", DTM_SOURCE_DIR "/data", "--no-log", "--log-dir", (folder / "log").string()}) ||
        !Run({"new", project.string()}))
      return;
  }
  ~Workspace() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  bool Run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = frame::RunDtmFrame(args, out, err);
    if (code == 0) return true;
    error = args.front() + " failed (" + std::to_string(code) + "): " + out.str() + err.str();
    return false;
  }
};

Workspace& TheWorkspace() {
  static Workspace workspace;
  return workspace;
}

// The CPU time per character of each length, as measured in this run.
std::map<long, double>& PerChar() {
  static std::map<long, double> perChar;
  return perChar;
}

void BM_TypeLongText(benchmark::State& state) {
  Workspace& workspace = TheWorkspace();
  if (!workspace.error.empty()) {
    state.SkipWithError(workspace.error.c_str());
    return;
  }
  const long length = static_cast<long>(state.range(0));
  const std::string set = "rb_tag_desc=" + std::string(static_cast<std::size_t>(length), 'x');
  double cpu = 0;
  for (auto _ : state) {
    std::ostringstream out, err;
    const double before = ProcessCpuSeconds();
    const int code =
        frame::RunDtmFrame({"open", workspace.project.string(), "9693", "--set", set, "--press", "Apply"}, out, err);
    cpu += ProcessCpuSeconds() - before;
    // The device keeps 32 characters of the description: Apply refuses the
    // text and the command ends saying the value was not applied. A field
    // that did not take every key ends it otherwise, and measured nothing.
    const std::string said = out.str() + err.str();
    const bool typedAll = said.find("was typed; nothing further is done") == std::string::npos;
    const bool leftUnapplied = said.find("closed with values changed but not applied (rb_tag_desc=") != std::string::npos;
    if (!typedAll || (code != 0 && !leftUnapplied)) {
      state.SkipWithError(("open failed: " + said.substr(0, 600)).c_str());
      return;
    }
  }
  cpu /= static_cast<double>(state.iterations());
  const double perChar = cpu / static_cast<double>(length) * 1e6;
  PerChar()[length] = perChar;
  state.counters["cpu_s"] = cpu;
  state.counters["cpu_us_per_char"] = perChar;
  // Against the shortest text's figure of this run (the first argument).
  const double base = PerChar().begin()->second;
  state.counters["per_char_over_20k"] = base > 0 ? perChar / base : 0;
}

BENCHMARK(BM_TypeLongText)->Arg(20000)->Arg(40000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // A ratio of two CPU times of the same program holds on a loaded machine;
  // the CPU times themselves are reported.
  return bench_goals::Main(argc, argv,
                           {{"^BM_TypeLongText/", "per_char_over_20k", bench_goals::Bound::AtMost, 2.0}});
}
