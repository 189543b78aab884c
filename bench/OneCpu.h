#pragma once
// Places every thread of the process on one CPU for the life of the object
// (threads started meanwhile inherit it), and at the end puts every thread
// that is there then back on the CPUs the process had.
//
// The DTM's hand-overs (the upload thread, the transaction worker, the frame's
// thread) are thread switches; spread over CPUs, each one also wakes an idle
// CPU, and on a virtual machine that wake-up path can cost more than the work
// handed over. The benchmarks report their figures both ways: as the system
// places the threads, and with all of them on one CPU, where a hand-over is a
// switch on the same CPU and the figures show the work itself.
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace bench_placement {

class OneCpu {
 public:
  // `active` false leaves every thread where it is.
  explicit OneCpu(bool active) {
    if (!active) return;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    allowed_ = allowed;
    int first = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE && first < 0; ++cpu)
      if (CPU_ISSET(cpu, &allowed)) first = cpu;
    if (first < 0) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    SetAll(one);
    cpu_ = first;
  }
  ~OneCpu() {
    if (cpu_ >= 0) SetAll(allowed_);
  }
  OneCpu(const OneCpu&) = delete;
  OneCpu& operator=(const OneCpu&) = delete;

  // The CPU every thread runs on, or -1 when the threads were left where they are.
  int Cpu() const { return cpu_; }

 private:
  static void SetAll(const cpu_set_t& set) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
      const pid_t tid = static_cast<pid_t>(std::stol(entry.path().filename().string()));
      sched_setaffinity(tid, sizeof set, &set);
    }
  }

  cpu_set_t allowed_{};
  int cpu_ = -1;
};

}  // namespace bench_placement
