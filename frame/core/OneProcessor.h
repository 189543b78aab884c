// Running the process's threads on one processor while a scripted wait lets
// clock time pass. The ticks of such a wait run in lock step: the frame's
// thread fires a timer and waits, a worker of the DTM reads the device
// through calls that the frame's thread serves, and the answers come back
// the same way. No two of them run at once, so a second processor gains
// nothing; but a hand-over to a thread on another processor wakes that
// processor, which costs several times the work of a tick.
#pragma once

#include <sched.h>

#include <sys/types.h>

#include <utility>
#include <vector>

namespace frame {

class ScopedOneProcessor {
 public:
  // Every thread of the process runs on the processor the calling thread is
  // on (threads started meanwhile too: they take their starter's set). Does
  // nothing when the process may run on only one processor anyway.
  ScopedOneProcessor();
  // Each thread gets back the set it had; a thread started meanwhile gets the
  // calling thread's former set.
  ~ScopedOneProcessor();
  ScopedOneProcessor(const ScopedOneProcessor&) = delete;
  ScopedOneProcessor& operator=(const ScopedOneProcessor&) = delete;

  bool Active() const { return active_; }

 private:
  bool active_ = false;
  cpu_set_t callerSet_{};
  std::vector<std::pair<pid_t, cpu_set_t>> formerSets_;
};

}  // namespace frame
