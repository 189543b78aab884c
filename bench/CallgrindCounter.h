// Instructions counted by callgrind between two points of a benchmark, for
// the gates that must hold on a loaded machine: a bench/callgrind_*.sh script
// runs the program under callgrind with DTM_CALLGRIND_OUT naming callgrind's
// output file. Start zeroes callgrind's figures, Stop dumps them and reads
// the dump back (and removes it): the instructions every thread of the
// process executed in between. Unlike a CPU time, an instruction count does
// not depend on the load of the machine, and on a virtual machine a pause of
// the host is not charged to it. Counts nothing (Counting() false) outside
// callgrind or without valgrind's headers at build time.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define DTM_BENCH_CALLGRIND 1
#endif

namespace bench_callgrind {

class Counter {
 public:
  Counter() {
#ifdef DTM_BENCH_CALLGRIND
    const char* out = std::getenv("DTM_CALLGRIND_OUT");
    if (RUNNING_ON_VALGRIND && out != nullptr && *out != '\0') output_ = out;
#endif
  }
  bool Counting() const { return !output_.empty(); }
  void Start() const {
#ifdef DTM_BENCH_CALLGRIND
    if (Counting()) CALLGRIND_ZERO_STATS;
#endif
  }
  // The instructions since Start; -1 when they cannot be read.
  double Stop() const {
    if (!Counting()) return -1;
#ifdef DTM_BENCH_CALLGRIND
    CALLGRIND_DUMP_STATS_AT("measured");
#endif
    // The dump is the output file's name with ".<number>" added; the earlier
    // ones are gone, so it is the only one.
    namespace fs = std::filesystem;
    const fs::path output(output_);
    const std::string prefix = output.filename().string() + ".";
    double instructions = -1;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(output.parent_path(), error)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) != 0) continue;
      std::ifstream dump(entry.path());
      std::string line;
      while (std::getline(dump, line)) {
        if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0) {
          instructions = std::strtod(line.c_str() + line.find(':') + 1, nullptr);
          break;
        }
      }
      dump.close();
      fs::remove(entry.path(), error);
    }
    return instructions;
  }

 private:
  std::string output_;
};

}  // namespace bench_callgrind
