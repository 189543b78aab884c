// Configuration load over libxml2's raw parse.
//
// A configuration of 5,000 data items and 500 enumerations is generated once
// into a temporary file. BM_ConfigLoad measures DtmLib::DtmConfiguration's
// load of it into the definition tree; BM_RawParse libxml2's parse of the same
// file (xmlReadFd); BM_LoadOverParse runs the two alternately and reports
// load_over_parse = (load time) / (raw parse time), the number to watch (goal:
// at most 2). Tear-down (tree and libxml2 document) is not timed in either.
//
// Logging is off: the ratio measures building the tree, not writing log lines.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <log4cxx/level.h>
#include <log4cxx/logger.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "CoreLib/DtmLib/Configuration/DtmConfiguration.h"
#include "platform/log.h"

namespace {

constexpr int kDataItems = 5000;
constexpr int kEnumerations = 500;
constexpr int kEnumsPerEnumeration = 8;

// A configuration with the shape of a device's file: every data item has the
// usual attributes; every fifth refers to an enumeration and has a refresh
// relation, every tenth a validator and post-write action.
std::string GenerateConfiguration() {
  std::ostringstream out;
  out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<configuration>\n";
  out << "  <moduleSection>\n    <module name=\"WriteTag\" module=\"DTMVarn.WriteTagAction\"/>\n  </moduleSection>\n";
  out << "  <dataItemSection>\n";
  static const char* const kTypes[] = {"Float", "Int16", "UInt8", "String", "Bool", "Int32", "UInt32"};
  for (int i = 0; i < kDataItems; ++i) {
    out << "    <dataItem name=\"ITEM_" << i << "\" type=\"" << kTypes[i % 7] << "\" access=\""
        << (i % 3 == 0 ? "Read" : "ReadWrite") << "\" source=\"Device\" order=\"" << i
        << "\" cachable=\"true\" cacheExpiry=\"5\" storageType=\"" << (i % 2 ? "Dynamic" : "Static")
        << "\" label=\"Item number " << i << "\" unit=\"degC\"";
    if (i % 5 == 0) out << " enumeration=\"ENUM_" << (i / 5) % kEnumerations << "\"";
    bool nested = i % 5 == 0 || i % 10 == 3;
    if (!nested) {
      out << "/>\n";
      continue;
    }
    out << ">\n";
    if (i % 5 == 0) {
      out << "      <refreshRelation><refreshItem name=\"ITEM_" << (i + 1) % kDataItems << "\"/><refreshItem name=\"ITEM_"
          << (i + 2) % kDataItems << "\"/></refreshRelation>\n";
    }
    if (i % 10 == 3) {
      out << "      <validators><validator name=\"rangeValidation\" min=\"0\" max=\"" << i
          << "\" errorString=\"Out of range\"/></validators>\n"
          << "      <postWriteActions><postWriteAction name=\"WriteTag\"/></postWriteActions>\n";
    }
    out << "    </dataItem>\n";
  }
  out << "  </dataItemSection>\n  <enumerationSection>\n";
  for (int e = 0; e < kEnumerations; ++e) {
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

// The generated file, removed when the program ends.
class GeneratedFile {
 public:
  GeneratedFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bench-config-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    dir_ = pattern;
    path_ = dir_ / "DtmConfiguration.xml";
    std::ofstream(path_, std::ios::binary) << GenerateConfiguration();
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

const GeneratedFile* g_file = nullptr;

using Clock = std::chrono::steady_clock;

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

void BM_ConfigLoad(benchmark::State& state) {
  const std::wstring path = platform::Widen(g_file->path().string());
  for (auto _ : state) {
    auto config = Load(path, state);
    if (state.error_occurred()) break;
    state.PauseTiming();
    config.reset();
    state.ResumeTiming();
  }
}

void BM_RawParse(benchmark::State& state) {
  const std::string path = g_file->path().string();
  for (auto _ : state) {
    xmlDocPtr doc = RawParse(path, state);
    if (doc == nullptr) break;
    state.PauseTiming();
    xmlFreeDoc(doc);
    state.ResumeTiming();
  }
}

// Both, alternately, timed by hand (each tear-down between them, untimed): the
// ratio of the sums is robust against the machine's speed drifting between two
// separate benchmarks.
void BM_LoadOverParse(benchmark::State& state) {
  const std::wstring wpath = platform::Widen(g_file->path().string());
  const std::string path = g_file->path().string();
  Clock::duration load{};
  Clock::duration parse{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    xmlDocPtr doc = RawParse(path, state);
    auto t1 = Clock::now();
    if (doc != nullptr) xmlFreeDoc(doc);
    auto t2 = Clock::now();
    auto config = Load(wpath, state);
    auto t3 = Clock::now();
    config.reset();
    parse += t1 - t0;
    load += t3 - t2;
    state.SetIterationTime(std::chrono::duration<double>((t1 - t0) + (t3 - t2)).count());
    if (state.error_occurred()) return;
  }
  const double loadSeconds = std::chrono::duration<double>(load).count();
  const double parseSeconds = std::chrono::duration<double>(parse).count();
  state.counters["load_ms"] = benchmark::Counter(loadSeconds * 1e3 / state.iterations());
  state.counters["parse_ms"] = benchmark::Counter(parseSeconds * 1e3 / state.iterations());
  state.counters["load_over_parse"] = benchmark::Counter(parseSeconds > 0 ? loadSeconds / parseSeconds : 0);
}

BENCHMARK(BM_ConfigLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadOverParse)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
  xmlInitParser();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  GeneratedFile file;
  g_file = &file;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_file = nullptr;
  return 0;
}
