// The clocks the engine reads: a wrapping millisecond clock, a performance counter, sleeping and
// local time. The backend decides whether time is real or virtual.
#pragma once
#include <cstdint>

namespace plat {

struct LocalTime {
  int year = 0;
  int month = 0;      // 1..12
  int dayOfWeek = 0;  // 0 = Sunday
  int day = 0;        // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since some start; wraps at 2^32, never returns 0 right after start.
  virtual uint32_t TickCount() = 0;
  // False when the system offers no high-resolution counter.
  virtual bool PerformanceFrequency(int64_t& countsPerSecond) = 0;
  virtual bool PerformanceCounter(int64_t& count) = 0;
  virtual void Sleep(uint32_t milliseconds) = 0;
  virtual LocalTime Now() = 0;
  // Seconds since 1970, for seeding.
  virtual int64_t UnixTime() = 0;
};

}  // namespace plat
