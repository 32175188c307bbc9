// A polled tick timer: each poll answers whether the interval has passed since the last tick.
#include "base/interval_timer.h"

#include "platform/platform.h"

void TIntervalTimer::SetInterval(uint32_t ms) {
  clockKind = kMilliseconds;
  counterFrequency = 0;
  countsPerInterval = 0;
  nextDueCount = 0;
  nextDueMillisecond = 0;
  interval = ms;
  int64_t frequency = 0;
  if (plat::clock().PerformanceFrequency(frequency) && frequency > 0) {
    clockKind = kPerformanceCounter;
    tickOnCounter_ = true;
    counterFrequency = frequency;
    countsPerInterval = static_cast<int64_t>(ms) * frequency / 1000;
    plat::clock().PerformanceCounter(nextDueCount);
  } else {
    tickOnCounter_ = false;
    nextDueMillisecond = plat::TickCount();
  }
}

bool TIntervalTimer::TickPerformanceCounter() {
  int64_t now = 0;
  plat::clock().PerformanceCounter(now);
  if (now <= nextDueCount) return false;
  nextDueCount = now + countsPerInterval;
  return true;
}

bool TIntervalTimer::TickMilliseconds() {
  uint32_t now = plat::TickCount();
  if (now <= nextDueMillisecond) return false;
  nextDueMillisecond = now + interval;
  return true;
}

void TIntervalTimer::Reset() {
  // The tick operation keeps its clock. The frequency is kept as well so that the counter path
  // also means 16 ms after a reset instead of ticking at every poll.
  int64_t frequency = counterFrequency;
  clockKind = kMilliseconds;
  countsPerInterval = frequency * 16 / 1000;
  nextDueCount = 0;
  interval = 16;
  nextDueMillisecond = 0;
}
