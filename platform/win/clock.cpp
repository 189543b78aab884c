#include "platform/win/clock.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <mutex>
#include <thread>

#include "platform/win/detail/kernel.h"

namespace platform {
namespace {

// Set by the first stop of the clock: when nothing has read the clock before
// it, the clock starts stopped, at 0.
std::atomic<bool> g_startStopped{false};

// Clock time is clockBase + (real - realBase) * rate, or clockBase while the
// clock is stopped. Every time stamp of every thread reads them; only a test,
// a frame or the bus changes them (a rate, a stop, an advance). Readers take
// no lock: a sequence count, odd while a change is being made, tells them to
// read again when a change came in between.
// Changes are made one at a time under `writer`.
class ClockState {
 public:
  struct Base {
    Clock::RealClock::time_point realBase;
    Clock::Duration clockBase;
    double rate;
    bool stopped;

    Clock::Duration At(Clock::RealClock::time_point real) const {
      if (stopped) return clockBase;
      std::chrono::duration<double, std::nano> elapsed = real - realBase;
      return clockBase + std::chrono::duration_cast<Clock::Duration>(elapsed * rate);
    }
  };

  // The base and the real time read with it: one consistent pair.
  Base Read(Clock::RealClock::time_point* real) const {
    for (;;) {
      const std::uint64_t before = sequence_.load(std::memory_order_acquire);
      Base base{Clock::RealClock::time_point(Clock::RealClock::duration(realBase_.load(std::memory_order_acquire))),
                Clock::Duration(clockBase_.load(std::memory_order_acquire)), rate_.load(std::memory_order_acquire),
                stopped_.load(std::memory_order_acquire)};
      if (real != nullptr) *real = Clock::RealClock::now();
      if ((before & 1) == 0 && sequence_.load(std::memory_order_acquire) == before) return base;
    }
  }

  // Applies `change` to the base at real time now. The count is made odd
  // before the real time is read: a reader that looks at the clock after
  // that instant sees the change under way and reads again, so no reader
  // computes a time past the new base with the old rate (a clock that slows
  // down or stops would otherwise run backwards for it). The odd count is
  // made visible to every thread first (a full barrier), then the real time
  // read.
  template <class Change>
  void Update(Change change) {
    std::lock_guard lock(writer_);
    const std::uint64_t sequence = sequence_.fetch_add(1, std::memory_order_seq_cst);
    const auto real = Clock::RealClock::now();
    // Only this writer changes the base: it is read as it stands.
    Base base{Clock::RealClock::time_point(Clock::RealClock::duration(realBase_.load(std::memory_order_relaxed))),
              Clock::Duration(clockBase_.load(std::memory_order_relaxed)), rate_.load(std::memory_order_relaxed),
              stopped_.load(std::memory_order_relaxed)};
    change(base, real);
    // Release: a reader that sees a new value sees the odd count too.
    realBase_.store(base.realBase.time_since_epoch().count(), std::memory_order_release);
    clockBase_.store(base.clockBase.count(), std::memory_order_release);
    rate_.store(base.rate, std::memory_order_release);
    stopped_.store(base.stopped, std::memory_order_release);
    // Release: a reader that sees the even count sees the new base.
    sequence_.store(sequence + 2, std::memory_order_release);
  }

  // The wall time at clock time 0: the real wall time the clock started at.
  const std::int64_t unixBaseMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // Whether the clock started stopped: stopped before anything read it.
  const bool startedStopped = g_startStopped.load(std::memory_order_acquire);

 private:
  std::mutex writer_;
  std::atomic<std::uint64_t> sequence_{0};
  std::atomic<Clock::RealClock::rep> realBase_{Clock::RealClock::now().time_since_epoch().count()};
  std::atomic<Clock::Duration::rep> clockBase_{0};
  std::atomic<double> rate_{1.0};
  std::atomic<bool> stopped_{startedStopped};
};

ClockState& State() {
  static ClockState* state = new ClockState();  // never destroyed: used until the last thread ends
  return *state;
}

}  // namespace

Clock::Duration Clock::Now() {
  RealClock::time_point real;
  const ClockState::Base base = State().Read(&real);
  return base.At(real);
}

std::int64_t Clock::UnixTimeMs() {
  ClockState& s = State();
  RealClock::time_point real;
  const ClockState::Base base = s.Read(&real);
  return s.unixBaseMs + std::chrono::duration_cast<std::chrono::milliseconds>(base.At(real)).count();
}

double Clock::Rate() { return State().Read(nullptr).rate; }

void Clock::SetRate(double rate) {
  if (!(rate > 0.0)) return;
  State().Update([rate](ClockState::Base& base, RealClock::time_point real) {
    base.clockBase = base.At(real);
    base.realBase = real;
    base.rate = rate;
  });
  // A faster clock brings the waits' time-outs nearer in real time.
  win::detail::WakeSleepersPastTheirTime();
}

bool Clock::FollowsRealTime() { return !State().Read(nullptr).stopped; }

namespace {
std::atomic<std::chrono::milliseconds::rep> g_stoppedClockPatience{10'000};
}  // namespace

std::chrono::milliseconds Clock::StoppedClockPatience() {
  return std::chrono::milliseconds(g_stoppedClockPatience.load(std::memory_order_relaxed));
}

void Clock::SetStoppedClockPatience(std::chrono::milliseconds patience) {
  g_stoppedClockPatience.store(std::max<std::chrono::milliseconds::rep>(patience.count(), 1),
                               std::memory_order_relaxed);
}

void Clock::SetFollowsRealTime(bool follows) {
  // A stop before anything has read the clock starts it stopped, at exactly
  // 0: no clock time of the run carries the real time its start took.
  if (!follows) g_startStopped.store(true, std::memory_order_release);
  // The thread that stops the clock takes part in the process's work: it is
  // known to the platform from now on, so that the clock does not move on for
  // the others' waits while it runs before its first wait of the platform.
  if (!follows) (void)win::detail::CurrentThread();
  State().Update([follows](ClockState::Base& base, RealClock::time_point real) {
    base.clockBase = base.At(real);
    base.realBase = real;
    base.stopped = !follows;
  });
  // The waits take the clock's new pace (or its stop) from here.
  win::detail::WakeSleepersPastTheirTime();
}

namespace win::detail {

bool AdvanceClockTo(Clock::Duration at) {
  bool taken = true;
  State().Update([at, &taken](ClockState::Base& base, Clock::RealClock::time_point real) {
    const Clock::Duration now = base.At(real);
    if (at <= now) return;
    if (at > Clock::kLimit) {
      taken = false;
      return;
    }
    base.clockBase += at - now;
  });
  return taken;
}

}  // namespace win::detail

bool Clock::Advance(Duration by) {
  if (by.count() <= 0) return true;
  bool taken = true;
  State().Update([by, &taken](ClockState::Base& base, RealClock::time_point real) {
    if (by > kLimit || base.At(real) > kLimit - by) {
      taken = false;
      return;
    }
    base.clockBase += by;
  });
  if (!taken) return false;
  // Waits and timers that fall due now end now. Without the clock's lock:
  // the waits read the clock under the platform's lock.
  win::detail::WakeSleepersPastTheirTime();
  return true;
}

Clock::RealClock::time_point Clock::RealDeadline(Duration clockTime) { return Read().RealAt(clockTime); }

Clock::Reading Clock::Read() {
  Reading reading;
  const ClockState::Base base = State().Read(&reading.real);
  reading.now = base.At(reading.real);
  reading.rate = base.rate;
  reading.stopped = base.stopped;
  return reading;
}

Clock::RealClock::time_point Clock::Reading::RealAt(Duration clockTime) const {
  if (clockTime <= now) return real;
  if (stopped) return RealClock::time_point::max();
  // The real time left, bounded: at a low rate a far time-out lies further
  // out than the count of nanoseconds reaches. A plan cut to the bound ends
  // before the clock gets there, and the wait then plans again.
  const std::chrono::duration<double, std::nano> left = std::chrono::duration<double, std::nano>(clockTime - now) / rate;
  const std::chrono::duration<double, std::nano> bound = kLimit;
  const RealClock::duration wait =
      left < bound ? std::chrono::duration_cast<RealClock::duration>(left) : RealClock::duration(kLimit);
  // Round up so that a wait woken at the deadline finds the clock there.
  return real + wait + std::chrono::nanoseconds(1);
}

void Clock::SleepFor(Duration d) {
  if (d.count() <= 0) {
    std::this_thread::yield();
    return;
  }
  if (!FollowsRealTime()) {
    // Only a wait of the platform lets a stopped clock move (see the top).
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
    ::Sleep(static_cast<DWORD>(std::min<std::int64_t>(ms, INFINITE - 1)));
    return;
  }
  // A wait of the platform for nothing but time, as Sleep's.
  win::detail::ThreadRecord& self = win::detail::CurrentThread();
  const Duration deadline = Now() + d;
  win::detail::Lock lock(win::detail::K().mutex);
  win::detail::WaitUntil(lock, self, deadline, [] { return false; });
}

std::int64_t Time64() { return Clock::UnixTimeMs() / 1000; }

namespace {

void FillSystemTime(const std::tm& tm, int milliseconds, SYSTEMTIME* out) {
  out->wYear = static_cast<WORD>(tm.tm_year + 1900);
  out->wMonth = static_cast<WORD>(tm.tm_mon + 1);
  out->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
  out->wDay = static_cast<WORD>(tm.tm_mday);
  out->wHour = static_cast<WORD>(tm.tm_hour);
  out->wMinute = static_cast<WORD>(tm.tm_min);
  out->wSecond = static_cast<WORD>(tm.tm_sec);
  out->wMilliseconds = static_cast<WORD>(milliseconds);
}

void ClockTime(SYSTEMTIME* out, bool local) {
  if (out == nullptr) return;
  std::int64_t ms = Clock::UnixTimeMs();
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  if (local)
    localtime_r(&seconds, &tm);
  else
    gmtime_r(&seconds, &tm);
  FillSystemTime(tm, static_cast<int>(ms % 1000), out);
}

}  // namespace
}  // namespace platform

DWORD GetTickCount() { return static_cast<DWORD>(platform::Clock::NowMs()); }

ULONGLONG GetTickCount64() { return platform::Clock::NowMs(); }

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (count == nullptr) return FALSE;
  count->QuadPart = platform::Clock::NowCounter();
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (frequency == nullptr) return FALSE;
  frequency->QuadPart = platform::Clock::kCounterFrequency;
  return TRUE;
}

void GetSystemTime(SYSTEMTIME* time) { platform::ClockTime(time, false); }

void GetLocalTime(SYSTEMTIME* time) { platform::ClockTime(time, true); }

std::int64_t _time64(std::int64_t* out) {
  std::int64_t now = platform::Time64();
  if (out != nullptr) *out = now;
  return now;
}
