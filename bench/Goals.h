// The goals of the benchmark programs and the program's end status. Every
// benchmark program ends through bench_goals::Main (in place of
// BENCHMARK_MAIN), given the program's goals, and Main ends it with status 1
// - when a benchmark measured nothing: it stopped with an error (a set-up that
//   failed, a step that did not finish; "ERROR OCCURRED" in the output), so
//   its figures, and the goals on them, do not exist;
// - when no benchmark ran at all (a filter that matches none);
// - when a figure a goal is set on is missing from a benchmark it applies to;
// - when a figure missed its goal: the figure is named on the error output
//   and marked in its benchmark's label.
// A goal is checked on the runs the program reports, not on the trial runs
// with which the library finds an iteration count. Goals are set only on
// figures that hold on a slow or loaded machine: a count, an instruction
// count, or a ratio against a baseline measured in the same run. Absolute
// times are reported beside them.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace bench_goals {

enum class Bound { Under, AtMost };

struct Goal {
  std::string benchmarks;  // the runs it applies to: a regular expression searched in the run's name
  std::string counter;     // the figure
  Bound bound;
  double value;
  // False for a figure that only some machines measure (the benchmark then
  // says in its label why it is missing and what measures it instead).
  bool required = true;
};

// The goal as a text: "under 1", "at most 1.2".
inline std::string GoalText(Bound bound, double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%s %g", bound == Bound::Under ? "under" : "at most", value);
  return text;
}

inline bool Kept(Bound bound, double value, double goal) { return bound == Bound::Under ? value < goal : value <= goal; }

// The display reporter the flags ask for, with each run's goals checked and
// the runs that ended in an error noted on the way.
class GoalReporter : public benchmark::BenchmarkReporter {
 public:
  GoalReporter(benchmark::BenchmarkReporter& display, std::string program, std::vector<Goal> goals)
      : display_(display), program_(std::move(program)), goals_(std::move(goals)) {}

  bool ReportContext(const Context& context) override { return display_.ReportContext(context); }
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown = runs;
    for (Run& run : shown) {
      if (run.error_occurred) {
        failures_.push_back("measured nothing: " + run.benchmark_name() + ": " + run.error_message);
        continue;
      }
      if (run.run_type != Run::RT_Iteration) continue;
      const std::string name = run.benchmark_name();
      for (const Goal& goal : goals_) {
        if (!std::regex_search(name, std::regex(goal.benchmarks))) continue;
        const auto counter = run.counters.find(goal.counter);
        if (counter == run.counters.end()) {
          if (goal.required) failures_.push_back("measured nothing: " + name + ": no " + goal.counter);
          continue;
        }
        const double value = counter->second.value;
        if (Kept(goal.bound, value, goal.value)) continue;
        char text[64];
        std::snprintf(text, sizeof text, "%.4g", value);
        failures_.push_back(name + ": " + goal.counter + " is " + text + ", goal " + GoalText(goal.bound, goal.value));
        run.report_label = "goal missed: " + goal.counter + (run.report_label.empty() ? "" : "; " + run.report_label);
      }
    }
    display_.ReportRuns(shown);
  }
  void Finalize() override { display_.Finalize(); }

  // What makes the program fail, one line each.
  const std::vector<std::string>& Failures() const { return failures_; }

 private:
  benchmark::BenchmarkReporter& display_;
  std::string program_;
  std::vector<Goal> goals_;
  std::vector<std::string> failures_;
};

inline int Main(int argc, char** argv, std::vector<Goal> goals = {}) {
  std::string program = "bench";
  if (argc > 0 && argv[0] != nullptr) {
    program = argv[0];
    program = program.substr(program.find_last_of('/') + 1);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The display reporter is the library's own (one per program).
  GoalReporter reporter(*benchmark::CreateDefaultDisplayReporter(), program, std::move(goals));
  const std::size_t matched = benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  int status = 0;
  if (matched == 0) {
    std::fprintf(stderr, "%s: no benchmark ran\n", program.c_str());
    status = 1;
  }
  for (const std::string& failure : reporter.Failures()) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), failure.c_str());
    status = 1;
  }
  return status;
}

}  // namespace bench_goals
