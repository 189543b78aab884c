// Configuration load over libxml2's raw parse.
//
// The file that matters is the device's own data/DtmConfiguration.xml: the
// "Real" benchmarks load it. BM_ConfigLoad_Real measures DtmLib::DtmConfiguration's
// load of it into the definition tree, BM_RawParse_Real libxml2's parse of the
// same file (xmlReadFd); BM_LoadOverParse_Real runs the two alternately and
// reports load_over_parse = (load time) / (raw parse time), the median of
// the ratios of the pairs (goal: at most 1.2). Tear-down (tree and libxml2
// document) is not timed in either. A ratio of times still moves with the
// load of the machine (the load's tree-building leans on the memory more
// than the parse does: 1.16 to 1.28 on one machine as its load changed), so
// the goal is gated on the ratio of instructions: under callgrind
// (bench/callgrind_config_load.sh) each part's instructions are counted too,
// and "load_over_parse_instructions" is the median of the pairs' ratios of
// instructions; a missed goal ends the program with status 1.
//
// BM_LoadOverParse_Generated is the scaling case: a generated configuration of
// the benchmark argument's number of data items (and a tenth as many
// enumerations), written once per size into a temporary file.
//
// Both are measured on the thread's CPU clock (the load runs on the calling
// thread): on a shared machine the real time of a few milliseconds mostly
// measures the other programs.
//
// Logging is off: the ratio measures building the tree, not writing log lines.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <log4cxx/level.h>
#include <log4cxx/logger.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Configuration/DtmConfiguration.h"
#include "bench/CallgrindCounter.h"
#include "bench/Goals.h"
#include "platform/log.h"

namespace {

constexpr int kEnumsPerEnumeration = 8;

// A configuration with the shape of a device's file: every data item has the
// usual attributes; every fifth refers to an enumeration and has a refresh
// relation, every tenth a validator and post-write action.
std::string GenerateConfiguration(int dataItems) {
  const int enumerations = std::max(1, dataItems / 10);
  std::ostringstream out;
  out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<configuration>\n";
  out << "  <moduleSection>\n    <module name=\"WriteTag\" module=\"DTMVarn.WriteTagAction\"/>\n  </moduleSection>\n";
  out << "  <dataItemSection>\n";
  static const char* const kTypes[] = {"Float", "Int16", "UInt8", "String", "Bool", "Int32", "UInt32"};
  for (int i = 0; i < dataItems; ++i) {
    out << "    <dataItem name=\"ITEM_" << i << "\" type=\"" << kTypes[i % 7] << "\" access=\""
        << (i % 3 == 0 ? "Read" : "ReadWrite") << "\" source=\"Device\" order=\"" << i
        << "\" cachable=\"true\" cacheExpiry=\"5\" storageType=\"" << (i % 2 ? "Dynamic" : "Static")
        << "\" label=\"Item number " << i << "\" unit=\"degC\"";
    if (i % 5 == 0) out << " enumeration=\"ENUM_" << (i / 5) % enumerations << "\"";
    bool nested = i % 5 == 0 || i % 10 == 3;
    if (!nested) {
      out << "/>\n";
      continue;
    }
    out << ">\n";
    if (i % 5 == 0) {
      out << "      <refreshRelation><refreshItem name=\"ITEM_" << (i + 1) % dataItems << "\"/><refreshItem name=\"ITEM_"
          << (i + 2) % dataItems << "\"/></refreshRelation>\n";
    }
    if (i % 10 == 3) {
      out << "      <validators><validator name=\"rangeValidation\" min=\"0\" max=\"" << i
          << "\" errorString=\"Out of range\"/></validators>\n"
          << "      <postWriteActions><postWriteAction name=\"WriteTag\"/></postWriteActions>\n";
    }
    out << "    </dataItem>\n";
  }
  out << "  </dataItemSection>\n  <enumerationSection>\n";
  for (int e = 0; e < enumerations; ++e) {
    out << "    <enumeration name=\"ENUM_" << e << "\">\n";
    for (int k = 0; k < kEnumsPerEnumeration; ++k) {
      out << "      <enum name=\"E" << e << "_" << k << "\" label=\"Choice " << k << "\" code=\"" << 1000 + k
          << "\"/>\n";
    }
    out << "    </enumeration>\n";
  }
  out << "  </enumerationSection>\n  <validatorSection>\n"
      << "    <validatorModule name=\"rangeValidation\" module=\"DTMVarn.RangeValidator\"/>\n"
      << "  </validatorSection>\n</configuration>\n";
  return out.str();
}

// A generated file of `items` data items, removed when the program ends.
class GeneratedFile {
 public:
  explicit GeneratedFile(int items) {
    std::string pattern = (std::filesystem::temp_directory_path() / "bench-config-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    dir_ = pattern;
    path_ = dir_ / "DtmConfiguration.xml";
    std::ofstream(path_, std::ios::binary) << GenerateConfiguration(items);
  }
  ~GeneratedFile() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path dir_;
  std::filesystem::path path_;
};

// The generated files by item count, made when a benchmark first asks.
std::map<int, std::unique_ptr<GeneratedFile>>& GeneratedFiles() {
  static std::map<int, std::unique_ptr<GeneratedFile>> files;
  return files;
}

std::filesystem::path GeneratedPath(int items) {
  auto& file = GeneratedFiles()[items];
  if (!file) file = std::make_unique<GeneratedFile>(items);
  return file->path();
}

const std::filesystem::path kRealFile = std::filesystem::path(DTM_SOURCE_DIR) / "data" / "DtmConfiguration.xml";

// The calling thread's CPU time.
struct Clock {
  using duration = std::chrono::nanoseconds;
  using time_point = std::chrono::time_point<Clock, duration>;
  static time_point now() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return time_point(duration(static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec));
  }
};

// One load into a new tree; returns the tree so that its tear-down is not timed.
std::unique_ptr<DtmLib::DtmConfiguration> Load(const std::wstring& path, benchmark::State& state) {
  auto config = std::make_unique<DtmLib::DtmConfiguration>();
  config->InitializeElementMap();
  if (FAILED(config->LoadConfiguration(path))) state.SkipWithError("configuration did not load");
  return config;
}

// libxml2's parse of the file into its own tree, with default options. Read
// through a descriptor: the system's XML layer installs an external-resource
// guard that also refuses xmlReadFile's own open of the file outside its loads.
xmlDocPtr RawParse(const std::string& path, benchmark::State& state) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  xmlDocPtr doc = fd < 0 ? nullptr : xmlReadFd(fd, path.c_str(), nullptr, XML_PARSE_NONET);
  if (fd >= 0) close(fd);
  if (doc == nullptr) state.SkipWithError("libxml2 did not parse the file");
  return doc;
}

void BM_ConfigLoad_Real(benchmark::State& state) {
  const std::wstring path = platform::Widen(kRealFile.string());
  for (auto _ : state) {
    auto config = Load(path, state);
    if (state.error_occurred()) break;
    state.PauseTiming();
    config.reset();
    state.ResumeTiming();
  }
}

void BM_RawParse_Real(benchmark::State& state) {
  const std::string path = kRealFile.string();
  for (auto _ : state) {
    xmlDocPtr doc = RawParse(path, state);
    if (doc == nullptr) break;
    state.PauseTiming();
    xmlFreeDoc(doc);
    state.ResumeTiming();
  }
}

// Lets the allocator sort the blocks a tear-down just freed, untimed. The C
// library's allocator keeps small freed blocks aside and merges them only at
// the next request of a large block, so without this the first large
// allocation of the next timed part pays for the previous part's tear-down
// (some 4 million instructions after the data folder's tree or document,
// charged mostly to the load).
void SettleHeap() {
  void* block = std::malloc(64 * 1024);
  benchmark::DoNotOptimize(block);
  std::free(block);
}

// Both, alternately, timed by hand on the CPU clock (each tear-down between
// them, untimed): each pair sees the same speed of the machine. The figures
// are the medians of the pairs' ratios; the mean times are reported beside
// them.
// The median of the values (reorders them); nothing for none.
std::optional<double> MedianOf(std::vector<double>& values) {
  if (values.empty()) return std::nullopt;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

void LoadOverParse(benchmark::State& state, const std::filesystem::path& file) {
  const std::wstring wpath = platform::Widen(file.string());
  const std::string path = file.string();
  const bench_callgrind::Counter counter;
  Clock::duration load{};
  Clock::duration parse{};
  std::vector<double> ratios, instructionRatios;
  for (auto _ : state) {
    auto t0 = Clock::now();
    counter.Start();
    xmlDocPtr doc = RawParse(path, state);
    const double parsed = counter.Stop();
    auto t1 = Clock::now();
    if (doc != nullptr) xmlFreeDoc(doc);
    SettleHeap();
    auto t2 = Clock::now();
    counter.Start();
    auto config = Load(wpath, state);
    const double loaded = counter.Stop();
    auto t3 = Clock::now();
    config.reset();
    SettleHeap();
    parse += t1 - t0;
    load += t3 - t2;
    if (t1 > t0) ratios.push_back(std::chrono::duration<double>(t3 - t2) / std::chrono::duration<double>(t1 - t0));
    if (parsed > 0 && loaded > 0) instructionRatios.push_back(loaded / parsed);
    state.SetIterationTime(std::chrono::duration<double>((t1 - t0) + (t3 - t2)).count());
    if (state.error_occurred()) return;
  }
  const double loadSeconds = std::chrono::duration<double>(load).count();
  const double parseSeconds = std::chrono::duration<double>(parse).count();
  state.counters["load_ms"] = benchmark::Counter(loadSeconds * 1e3 / state.iterations());
  state.counters["parse_ms"] = benchmark::Counter(parseSeconds * 1e3 / state.iterations());
  if (const auto ratio = MedianOf(ratios)) state.counters["load_over_parse"] = *ratio;
  if (const auto ratio = MedianOf(instructionRatios)) state.counters["load_over_parse_instructions"] = *ratio;
}

void BM_LoadOverParse_Real(benchmark::State& state) { LoadOverParse(state, kRealFile); }

void BM_LoadOverParse_Generated(benchmark::State& state) {
  LoadOverParse(state, GeneratedPath(static_cast<int>(state.range(0))));
}

BENCHMARK(BM_ConfigLoad_Real)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawParse_Real)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadOverParse_Real)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_LoadOverParse_Generated)
    ->ArgName("items")
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
  xmlInitParser();
  const int status =
      bench_goals::Main(argc, argv,
                        {{"^BM_LoadOverParse_Real", "load_over_parse_instructions", bench_goals::Bound::AtMost, 1.2,
                          bench_callgrind::Counter().Counting()}});
  GeneratedFiles().clear();
  return status;
}
