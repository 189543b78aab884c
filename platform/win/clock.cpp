#include "platform/win/clock.h"

#include <algorithm>
#include <ctime>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "platform/win/detail/kernel.h"

namespace platform {
namespace {

struct ClockState {
  // Read on every time stamp by every thread; written only when a test changes
  // the rate or advances the clock.
  std::shared_mutex mutex;
  Clock::RealClock::time_point realBase = Clock::RealClock::now();
  Clock::Duration clockBase{0};
  double rate = 1.0;
  std::int64_t unixBaseMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();

  // Lock held.
  Clock::Duration NowLocked(Clock::RealClock::time_point real) const {
    std::chrono::duration<double, std::nano> elapsed = real - realBase;
    return clockBase + std::chrono::duration_cast<Clock::Duration>(elapsed * rate);
  }
};

ClockState& State() {
  static ClockState* state = new ClockState();  // never destroyed: used until the last thread ends
  return *state;
}

}  // namespace

Clock::Duration Clock::Now() {
  ClockState& s = State();
  std::shared_lock lock(s.mutex);
  return s.NowLocked(RealClock::now());
}

std::int64_t Clock::UnixTimeMs() {
  ClockState& s = State();
  std::shared_lock lock(s.mutex);
  return s.unixBaseMs + std::chrono::duration_cast<std::chrono::milliseconds>(s.NowLocked(RealClock::now())).count();
}

double Clock::Rate() {
  ClockState& s = State();
  std::shared_lock lock(s.mutex);
  return s.rate;
}

void Clock::SetRate(double rate) {
  if (!(rate > 0.0)) return;
  ClockState& s = State();
  std::lock_guard lock(s.mutex);
  auto real = RealClock::now();
  s.clockBase = s.NowLocked(real);
  s.realBase = real;
  s.rate = rate;
}

void Clock::Advance(Duration by) {
  if (by.count() <= 0) return;
  ClockState& s = State();
  {
    std::lock_guard lock(s.mutex);
    s.clockBase += by;
  }
  // Waits and timers that fall due now end now. Without the clock's lock:
  // the waits read the clock under the platform's lock.
  win::detail::WakeSleepersPastTheirTime();
}

Clock::RealClock::time_point Clock::RealDeadline(Duration clockTime) {
  ClockState& s = State();
  std::shared_lock lock(s.mutex);
  auto real = RealClock::now();
  Duration now = s.NowLocked(real);
  if (clockTime <= now) return real;
  std::chrono::duration<double, std::nano> left = clockTime - now;
  // Round up so that a wait woken at the deadline finds the clock there.
  return real + std::chrono::duration_cast<RealClock::duration>(left / s.rate) + std::chrono::nanoseconds(1);
}

void Clock::SleepFor(Duration d) {
  if (d.count() <= 0) {
    std::this_thread::yield();
    return;
  }
  const Duration target = Now() + d;
  for (;;) {
    if (Now() >= target) return;
    auto until = std::min(RealDeadline(target), RealClock::now() + kMaxRealSlice);
    std::this_thread::sleep_until(until);
  }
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
