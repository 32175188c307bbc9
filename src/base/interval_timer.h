// A polled tick timer: each poll answers whether the interval has passed since the last tick.
// It prefers the high-resolution counter and falls back to the millisecond clock.
#pragma once
#include <cstdint>

class TIntervalTimer {
 public:
  enum ClockKind : int32_t { kPerformanceCounter = 0, kMilliseconds = 1 };

  TIntervalTimer() { SetInterval(16); }
  explicit TIntervalTimer(uint32_t ms) { SetInterval(ms); }

  // Restarts the timer with a new interval; the first poll after the clock moves on ticks.
  void SetInterval(uint32_t ms);
  // True when the timer ticks at this poll. No catch-up: the next tick is due one interval after
  // the poll that ticked.
  bool Tick() { return tickOnCounter_ ? TickPerformanceCounter() : TickMilliseconds(); }
  bool TickPerformanceCounter();
  bool TickMilliseconds();
  // Back to the 16 ms default, ticking at the next poll; the clock chosen by SetInterval stays.
  void Reset();

  int32_t clockKind = kMilliseconds;
  int64_t counterFrequency = 0;
  int64_t countsPerInterval = 0;
  int64_t nextDueCount = 0;
  uint32_t interval = 16;
  uint32_t nextDueMillisecond = 0;

 private:
  bool tickOnCounter_ = false;  // the tick operation chosen by SetInterval
};
