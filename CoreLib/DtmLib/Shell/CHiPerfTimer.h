// CHiPerfTimer: a millisecond time-out measured on the performance counter.
// The transaction manager starts one when it begins waiting for the answer to
// a command and asks it after every round of its wait whether the time-out
// has passed, so the time-out does not depend on how often the wait returned.
//
// Home thread: none; one thread uses an instance at a time (it is a local
// object of one wait).
#pragma once

#include <cstdint>

class CHiPerfTimer {
 public:
  // Reads the counter frequency; a failed query prints
  // "Can not query the CPU frequency!\n" and leaves the frequency at 0.
  CHiPerfTimer();
  virtual ~CHiPerfTimer() = default;

  // Remembers the time-out and the current counter reading.
  void Start(int timeoutMs);
  // True once at least the time-out has elapsed since Start; false before,
  // and when the comparison is unordered (no counter frequency).
  bool IsTimedOut();

 private:
  std::int64_t _StartCount = 0;
  std::int64_t _NowCount = 0;
  int _TimeoutMs = 0;
  double _TicksPerMs = 0.0;
};
