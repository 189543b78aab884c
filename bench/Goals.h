// The goals of the benchmark programs: a figure that misses its goal is
// named on the error output, marked in its benchmark's label, and makes the
// program end with status 1 (BENCHMARK_MAIN with goals: bench_goals::Main).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace bench_goals {

inline bool& Missed() {
  static bool missed = false;
  return missed;
}

// Notes that `figure` (its value `value`) missed its goal `goal`; `label`
// is the benchmark's label to mark.
inline void Miss(const char* program, const std::string& figure, double value, const char* goal, std::string& label) {
  Missed() = true;
  std::fprintf(stderr, "%s: %s is %.2f, goal %s\n", program, figure.c_str(), value, goal);
  label = "goal missed: " + figure + (label.empty() ? "" : "; " + label);
}

inline int Main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return Missed() ? 1 : 0;
}

}  // namespace bench_goals
