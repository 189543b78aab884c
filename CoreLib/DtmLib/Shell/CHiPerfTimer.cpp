/*
 * Turns performance-counter readings into elapsed milliseconds: the constructor fixes the rate,
 * Start stores the reference reading, and IsTimedOut divides the ticks counted since then by that
 * rate.
 */
#include "CoreLib/DtmLib/Shell/CHiPerfTimer.h"

#include <cstdio>

#include "platform/win/clock.h"

CHiPerfTimer::CHiPerfTimer() {
  LARGE_INTEGER frequency{};
  if (!QueryPerformanceFrequency(&frequency)) {
    std::printf("Can not query the CPU frequency!\n");
    frequency.QuadPart = 0;
  }
  // A frequency of 10,000,000 per second gives 10,000.0, so 25,000 ticks are 2.5 ms.
  _TicksPerMs = static_cast<double>(frequency.QuadPart) / 1000.0;
}

void CHiPerfTimer::Start(int timeoutMs) {
  _TimeoutMs = timeoutMs;
  LARGE_INTEGER count{};
  QueryPerformanceCounter(&count);
  _StartCount = count.QuadPart;
}

bool CHiPerfTimer::IsTimedOut() {
  LARGE_INTEGER count{};
  QueryPerformanceCounter(&count);
  _NowCount = count.QuadPart;
  const double elapsedMs = static_cast<double>(_NowCount - _StartCount) / _TicksPerMs;
  // An unordered comparison (no frequency: 0/0) is false.
  return elapsedMs >= static_cast<double>(_TimeoutMs);
}
