// The process's one clock. Every time source (GetTickCount, the performance
// counter, the system time), every wait, every timer and Sleep read it, so
// that a test can run time faster (a rate factor) or step it forward, and a
// wizard that waits a minute is tested in a second with the same outcome.
//
// Clock time starts at 0 when the process first reads the clock and runs at
// `Rate()` times real time. A clock stopped before anything has read it
// (SetFollowsRealTime(false)) starts stopped, at exactly 0: a program whose
// clock times must follow from its work alone, not from the real time its
// start took, stops it first thing. Changing the rate re-bases the clock:
// time never jumps backwards. `Advance` moves clock time forward at once; the
// waits and timers whose time has come then end at once, and the others end
// when the clock gets to their time at its new pace (a wait sleeps until
// then, never in slices: the clock wakes it when a step or a new rate moves
// its time-out nearer).
//
// A stopped clock does not follow real time at all (SetFollowsRealTime):
// then what happens in clock time does not depend on how fast the machine
// runs. It moves only when told (Advance), and when nothing else can happen
// first: once every thread of the process waits and at least one of the waits
// has a time-out, it moves to the first of those time-outs, at once (see
// WaitUntil in detail/kernel.h). A Sleep on a stopped clock therefore lasts
// no real time beyond what the process does meanwhile, and a wait never hangs
// for want of a clock that moves: a wait whose thread saw the clock stand
// still for StoppedClockPatience() of real time while others kept running
// takes its time-out (and says so in the log).
//
// What a wait costs, the one rule for every wait on a stopped clock: the
// clock time from its start to what ends it. That is what it waits for (an
// object signalled, a message or call for its thread, a wake-up it asked
// for), or its time-out, which comes when the clock gets there; and the clock
// gets there only when every thread rests and no time-out before it is left.
// Nothing else changes the cost: not the wait's length (a 1 ms wait is a
// time-out like an hour's, and costs its millisecond unless what it waits for
// ends it first), and not which other thread ran while it began or lasted.
// The clock times of a run therefore follow from the order in which the
// threads hand each other work, never from the machine's pace. Code keeps to
// the rule by waiting for the thing itself, with the time it is willing to
// wait (a request's completion together with its thread's messages, an
// event, the worker threads coming to rest), and never polls in short waits
// for a state that another thread changes without waking the wait: such a
// poll costs a tick or none depending on whether the change came just before
// it looked or just after, which is the machine's pace again.
//
// All functions may be called from any thread.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/win/types.h"

namespace platform {

class Clock {
 public:
  using Duration = std::chrono::nanoseconds;
  using RealClock = std::chrono::steady_clock;

  // Ticks per second of the performance counter (100 ns ticks).
  static constexpr std::int64_t kCounterFrequency = 10'000'000;

  // Clock time elapsed since the clock started.
  static Duration Now();
  static std::uint64_t NowMs() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Now()).count());
  }
  // The performance counter: clock time in ticks of kCounterFrequency.
  static std::int64_t NowCounter() { return Now().count() / (1'000'000'000 / kCounterFrequency); }
  // Wall-clock time: the real wall time at which the clock started plus
  // clock time elapsed since then, as milliseconds since 1970-01-01 00:00
  // UTC. What must not depend on when a run started (a cached value's age)
  // counts clock time, not wall time.
  static std::int64_t UnixTimeMs();

  // Speed of clock time relative to real time; 1 is real time. Must be > 0.
  // Kept while the clock is stopped, and applied when it follows real time again.
  static double Rate();
  static void SetRate(double rate);
  // Whether clock time follows real time (at Rate()); false: the clock is
  // stopped (see the top). Switching re-bases the clock: time never jumps.
  // A thread the platform has not met yet (one started outside it that has
  // not waited in it) does not hold a stopped clock; the thread that stops
  // it is met then.
  static bool FollowsRealTime();
  static void SetFollowsRealTime(bool follows);
  // The real time a wait on a stopped clock lets pass without the clock
  // moving before it takes its time-out (10 s; a test may shorten it).
  static std::chrono::milliseconds StoppedClockPatience();
  static void SetStoppedClockPatience(std::chrono::milliseconds patience);
  // The range of clock time: it never passes kLimit, so that clock times and
  // the times computed from them (timer due times, wait deadlines, the
  // system time) stay well inside their counts.
  static constexpr Duration kLimit = std::chrono::hours(24 * 365 * 100);
  // Moves clock time forward by `by` at once (negative values are ignored).
  // False, and the clock left as it is, when that would take it past kLimit.
  static bool Advance(Duration by);

  // The real time at which clock time reaches `clockTime` at the current
  // rate (now if it already has; never, RealClock::time_point::max(), on a
  // stopped clock). A wait sleeps until then; a rate change or Advance
  // during the wait wakes it when its time-out comes sooner.
  static RealClock::time_point RealDeadline(Duration clockTime);

  // One look at the clock: clock time, the real time it was read at and the
  // rate then. A wait that compares with a deadline and then sleeps until it
  // reads the clock once instead of once for each.
  struct Reading {
    Duration now{};
    RealClock::time_point real{};
    double rate = 1.0;
    bool stopped = false;
    // RealDeadline(clockTime) as of this reading: after `real` for a time
    // to come, and at most kLimit of real time after it (a plan cut to that
    // bound ends before the clock gets there, to be planned again).
    RealClock::time_point RealAt(Duration clockTime) const;
  };
  static Reading Read();

  // Sleeps the calling thread for `d` of clock time (no message pumping), as
  // Sleep does (to the next millisecond on a stopped clock).
  static void SleepFor(Duration d);
};

// Stops the clock for the lifetime of the object (see the top), and lets it
// follow real time again afterwards when it did before.
class ScopedStoppedClock {
 public:
  ScopedStoppedClock() : followed_(Clock::FollowsRealTime()) { Clock::SetFollowsRealTime(false); }
  ~ScopedStoppedClock() { Clock::SetFollowsRealTime(followed_); }
  ScopedStoppedClock(const ScopedStoppedClock&) = delete;
  ScopedStoppedClock& operator=(const ScopedStoppedClock&) = delete;

 private:
  bool followed_;
};

// Sets a clock rate for the lifetime of the object and restores the previous
// rate afterwards (for tests).
class ScopedClockRate {
 public:
  explicit ScopedClockRate(double rate) : previous_(Clock::Rate()) { Clock::SetRate(rate); }
  ~ScopedClockRate() { Clock::SetRate(previous_); }
  ScopedClockRate(const ScopedClockRate&) = delete;
  ScopedClockRate& operator=(const ScopedClockRate&) = delete;

 private:
  double previous_;
};

// Seconds since 1970-01-01 00:00 UTC by the clock (the C runtime's _time64).
std::int64_t Time64();

}  // namespace platform

// The original platform's time functions, all on the one clock.
DWORD GetTickCount();          // milliseconds of clock time, wrapping at 2^32
ULONGLONG GetTickCount64();    // milliseconds of clock time
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);  // always kCounterFrequency
void Sleep(DWORD milliseconds);                            // Sleep(0) yields
void GetSystemTime(SYSTEMTIME* time);                       // UTC
void GetLocalTime(SYSTEMTIME* time);                        // the process's local time zone
std::int64_t _time64(std::int64_t* out);                    // NOLINT: the runtime's name
