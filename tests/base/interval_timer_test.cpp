#include "base/interval_timer.h"

#include <gtest/gtest.h>

#include "headless/headless.h"

namespace {

// Polls every millisecond for `ms` milliseconds and returns the times (ms after start) of ticks.
std::vector<uint32_t> PollTicks(plat::headless::Platform& p, TIntervalTimer& t, uint32_t ms) {
  std::vector<uint32_t> ticks;
  for (uint32_t i = 1; i <= ms; ++i) {
    p.clock.Advance(1);
    if (t.Tick()) ticks.push_back(i);
  }
  return ticks;
}

class IntervalTimerTest : public testing::TestWithParam<bool> {};

TEST_P(IntervalTimerTest, TicksStrictlyAfterIntervalWithoutCatchUp) {
  plat::headless::Platform p;
  p.clock.SetPerformanceCounterAvailable(GetParam());
  TIntervalTimer t;
  EXPECT_EQ(t.clockKind, GetParam() ? TIntervalTimer::kPerformanceCounter : TIntervalTimer::kMilliseconds);
  EXPECT_FALSE(t.Tick());  // the clock has not moved since SetInterval
  // First tick at the first moved poll, then every 17 ms (strictly greater, from the ticking poll).
  EXPECT_EQ(PollTicks(p, t, 40), (std::vector<uint32_t>{1, 18, 35}));
  // A long pause gives one tick, not many.
  p.clock.Advance(1000);
  EXPECT_TRUE(t.Tick());
  EXPECT_FALSE(t.Tick());
  // After a reset the timer ticks at the next moved poll and then means 16 ms again.
  t.SetInterval(100);
  t.Reset();
  EXPECT_EQ(PollTicks(p, t, 20), (std::vector<uint32_t>{1, 18}));
}

TEST_P(IntervalTimerTest, ZeroIntervalTicksWheneverTheClockMoved) {
  plat::headless::Platform p;
  p.clock.SetPerformanceCounterAvailable(GetParam());
  TIntervalTimer t(0);
  p.clock.Advance(1);
  EXPECT_TRUE(t.Tick());
  EXPECT_FALSE(t.Tick());
  p.clock.Advance(1);
  EXPECT_TRUE(t.Tick());
}

INSTANTIATE_TEST_SUITE_P(Clocks, IntervalTimerTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) {
                           return param.param ? std::string("Counter") : std::string("Milliseconds");
                         });

}  // namespace
