/*
 * Runs the wait commands 14, 15 and 134 frame by frame on the virtual clock and checks when they
 * end and with what result. The cases are plain data in kCases. WaitTable passes them by index to
 * Check, which builds the script, feeds the scheduled input before each frame and notes the first
 * frame in which the program has moved past the command. Two further tests build their own scripts
 * to look at the sleeping and at the operands kept between steps.
 */
#include "commands/wait_commands.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "../script/command_fixture.h"

namespace {

enum class Act { kPress, kRelease, kButtonDown, kButtonUp, kWheel, kDeactivate };

// Events must be listed in order of time, because Check stops at the first one that is not due
// yet.
struct Event {
  uint32_t at;  // milliseconds after the start of the run
  Act act;
  int32_t arg;  // key code, button or wheel movement
};

// Stands apart from the results the cases expect: 0 when the time ran out, 1 when input or skip
// mode ended the wait.
constexpr int32_t kStillWaiting = -1;

// The table uses designated initializers, which must follow the order of these fields; moving a
// field breaks the cases that name it.
struct WaitCase {
  const char* name = "";
  int32_t command = 0;  // 14, 15 or 134
  int32_t ms = 0;       // wait time or time-out
  int32_t flag = 0;     // 134's skippable flag
  int32_t preWait = 0;  // a 14 of this length between the 13 and the wait
  bool skipMode = false;
  bool autoMode = false;
  bool withInput = true;  // the script creates the input manager first
  std::vector<Event> events = {};
  int32_t result = 0;        // kStillWaiting: the wait has not ended after `limit` ms
  uint32_t elapsed = 0;      // milliseconds from the start to the end of the wait
  uint32_t limit = 10000;
  uint32_t startTick = 0;    // 0: the clock as it starts; else the clock is moved there first
};

struct WaitTest : CommandTest {
  void Check(const WaitCase& c) {
    SCOPED_TRACE(c.name);
    if (c.startTick) {
      // The subtraction is unsigned, so it gives the right distance modulo 2^32. From 0xFFFFFF00
      // the clock wraps after 256 ms, and a 500 ms wait ends at tick 244.
      platform.clock.Advance(c.startTick - plat::TickCount());
      ASSERT_EQ(plat::TickCount(), c.startTick);
    }
    gSystemState.settings.skipMode = c.skipMode;
    // In auto mode 15 ends by itself after 800 ms if it has no time-out; a time-out of 300 still
    // ends it at 300.
    gSystemState.settings.autoMode = c.autoMode;
    qsb::Assembler a;
    // Without the input manager the wait sees no keys or clicks, so those cases expect the full
    // time and result 0.
    if (c.withInput) a.Call(126, {}).Pop();
    a.Call(13, {}).Pop();
    // The waits measure from the 13, not from their own start. After a 14 of 300 ms, a wait of 200
    // ms is already over and the total stays 300.
    if (c.preWait) a.Call(14, {qsb::Int(c.preWait)}).Pop();
    // Pushed before the operands, so that the Assign after the command stores its result in int
    // variable 0.
    a.PushRef(kKindIntVar, 0);
    if (c.command == 134) {
      a.Call(134, {qsb::Int(c.ms), qsb::Int(c.flag)});
    } else {
      a.Call(c.command, {qsb::Int(c.ms)});
    }
    // The position just behind the host call, taken before Assign is added. The program counter
    // stays below it as long as the command waits.
    const int32_t after = a.Here();
    a.Assign().Pop().End();
    qsb::QsiSpec spec;
    spec.intVars = 1;
    Load(spec, a);
    // Neither 0 nor 1, so a result that was not stored shows.
    machine.intVars[0] = 99;

    const uint32_t start = plat::TickCount();
    size_t next = 0;
    bool ended = false;
    uint32_t endedAt = 0;
    auto beforePass = [&] {
      uint32_t now = plat::TickCount() - start;
      // A frame may deliver several due events, and `next` lives outside the lambda so that none
      // is delivered twice.
      for (; next < c.events.size() && c.events[next].at <= now; ++next) {
        const Event& e = c.events[next];
        switch (e.act) {
          case Act::kPress: platform.input.Press(static_cast<uint8_t>(e.arg)); break;
          case Act::kRelease: platform.input.Release(static_cast<uint8_t>(e.arg)); break;
          case Act::kButtonDown: platform.input.SetButton(e.arg, true); break;
          case Act::kButtonUp: platform.input.SetButton(e.arg, false); break;
          case Act::kWheel: platform.input.TurnWheel(e.arg); break;
          case Act::kDeactivate: window.active = 0; break;
        }
      }
    };
    // The loop goes on after the wait has ended, until the script quits, so that Assign has stored
    // the result before it is read. The unsigned difference also holds across the clock's wrap.
    while (!QuitRequested() && plat::TickCount() - start <= c.limit) {
      beforePass();
      RunFrame();
      // One frame can run past `after` to later instructions, hence >= and not ==. Only the first
      // such frame sets the end time.
      if (!ended && machine.pc >= after) {
        ended = true;
        endedAt = plat::TickCount() - start;
      }
    }
    if (c.result == kStillWaiting) {
      EXPECT_FALSE(ended);
      // Step 1 is the waiting step, so the command has taken its operands and is not merely
      // unreached.
      EXPECT_EQ(gCommand.step, 1);
      return;
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(endedAt, c.elapsed);
    EXPECT_EQ(machine.intVars[0], c.result);
    EXPECT_TRUE(platform.boxes.Boxes().empty());
  }
};

using plat::key::kLeftControl;
using plat::key::kReturn;

// Each case in its own process: the wait base and the devices belong to the process.
const WaitCase kCases[] = {
    {.name = "14 waits its time", .command = 14, .ms = 500, .elapsed = 500},
    {.name = "14 measures from the last 13", .command = 14, .ms = 200, .preWait = 300,
     .elapsed = 300},
    {.name = "14 negative time", .command = 14, .ms = -5, .elapsed = 0},
    {.name = "14 ctrl", .command = 14, .ms = 500, .events = {{100, Act::kPress, kLeftControl}},
     .result = 1, .elapsed = 100},
    {.name = "14 skip mode", .command = 14, .ms = 500, .skipMode = true, .result = 1},
    {.name = "14 ctrl before the input manager", .command = 14, .ms = 500, .withInput = false,
     .events = {{0, Act::kPress, kLeftControl}}, .elapsed = 500},
    {.name = "14 ctrl while inactive", .command = 14, .ms = 500,
     .events = {{0, Act::kDeactivate, 0}, {10, Act::kPress, kLeftControl}}, .elapsed = 500},
    {.name = "14 across the clock's wrap", .command = 14, .ms = 500, .elapsed = 500,
     .startTick = 0xFFFFFF00u},
    {.name = "134 skip mode without the flag", .command = 134, .ms = 500, .skipMode = true,
     .elapsed = 500},
    {.name = "134 ctrl without the flag", .command = 134, .ms = 500,
     .events = {{0, Act::kPress, kLeftControl}}, .elapsed = 500},
    {.name = "134 skip mode with the flag", .command = 134, .ms = 500, .flag = 1,
     .skipMode = true, .result = 1},
    {.name = "134 ctrl with the flag", .command = 134, .ms = 500, .flag = 7,
     .events = {{40, Act::kPress, kLeftControl}}, .result = 1, .elapsed = 40},
    {.name = "134 measures from the last 13", .command = 134, .ms = 100, .preWait = 250,
     .elapsed = 250},
    {.name = "15 without a time-out waits for ever", .command = 15, .ms = 0,
     .result = kStillWaiting},
    {.name = "15 held return does not end it", .command = 15, .ms = 0,
     .events = {{10, Act::kPress, kReturn}}, .result = kStillWaiting, .limit = 3000},
    {.name = "15 upward wheel does not end it", .command = 15, .ms = 0,
     .events = {{10, Act::kWheel, 120}}, .result = kStillWaiting, .limit = 3000},
    {.name = "15 held right button does not end it", .command = 15, .ms = 0,
     .events = {{10, Act::kButtonDown, 1}, {20, Act::kButtonUp, 1}}, .result = kStillWaiting,
     .limit = 3000},
    {.name = "15 return released", .command = 15, .ms = 0,
     .events = {{2999, Act::kPress, kReturn}, {3000, Act::kRelease, kReturn}}, .result = 1,
     .elapsed = 3000},
    {.name = "15 left click", .command = 15, .ms = 0,
     .events = {{50, Act::kButtonDown, 0}, {60, Act::kButtonUp, 0}}, .result = 1, .elapsed = 60},
    {.name = "15 downward wheel", .command = 15, .ms = 0, .events = {{70, Act::kWheel, -120}},
     .result = 1, .elapsed = 70},
    {.name = "15 ctrl held", .command = 15, .ms = 0, .events = {{30, Act::kPress, kLeftControl}},
     .result = 1, .elapsed = 30},
    {.name = "15 skip mode", .command = 15, .ms = 0, .skipMode = true, .result = 1},
    {.name = "15 time-out", .command = 15, .ms = 300, .elapsed = 300},
    {.name = "15 click before the time-out", .command = 15, .ms = 300,
     .events = {{100, Act::kPress, plat::key::kRightShift},
                {120, Act::kRelease, plat::key::kRightShift}},
     .result = 1, .elapsed = 120},
    {.name = "15 auto mode without a time-out", .command = 15, .ms = 0, .autoMode = true,
     .elapsed = 800},
    {.name = "15 auto mode with a time-out", .command = 15, .ms = 300, .autoMode = true,
     .elapsed = 300},
    {.name = "15 auto mode across the clock's wrap", .command = 15, .ms = 0, .autoMode = true,
     .elapsed = 800, .startTick = 0xFFFFFE00u},
    {.name = "15 negative time-out is none", .command = 15, .ms = -300, .result = kStillWaiting,
     .limit = 2000},
    {.name = "15 click before the input manager", .command = 15, .ms = 300, .withInput = false,
     .events = {{10, Act::kButtonDown, 0}, {20, Act::kButtonUp, 0}}, .elapsed = 300},
};

struct WaitTable : WaitTest, testing::WithParamInterface<size_t> {};

TEST_P(WaitTable, EndsWithItsResultOnTheVirtualClock) { Check(kCases[GetParam()]); }

INSTANTIATE_TEST_SUITE_P(Waits, WaitTable,
                         testing::Range(size_t{0}, sizeof kCases / sizeof kCases[0]),
                         [](const testing::TestParamInfo<size_t>& p) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, and they must be unique: "15 time-out" becomes "15_time_out".
                           // Two cases that differ only in punctuation would clash.
                           std::string name = kCases[p.param].name;
                           for (char& ch : name) {
                             // isalnum is undefined for negative values, which a plain char can
                             // hold, hence the cast.
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

TEST_F(WaitTest, WaitingPassesSleepOneMillisecondEach) {
  qsb::Assembler a;
  a.Call(13, {}).Pop().Call(14, {qsb::Int(50)}).Pop().End();
  qsb::QsiSpec spec;
  Load(spec, a);
  // Earlier sleep calls are subtracted below, while the total time slept is expected to be zero up
  // to here.
  uint64_t sleeps = platform.clock.SleepCalls();
  Run();
  EXPECT_EQ(platform.clock.SleepCalls() - sleeps, 50u);
  EXPECT_EQ(platform.clock.TotalSleptMs(), 50u);
}

TEST_F(WaitTest, StepDataHoldsTheOperands) {
  qsb::Assembler a;
  a.Call(134, {qsb::Int(700), qsb::Int(1)}).Pop().End();
  qsb::QsiSpec spec;
  Load(spec, a);
  // The host call and its first step fall in separate frames, so it takes two frames before the
  // operands are in the command's data.
  RunFrame();  // to the host call
  RunFrame();  // the ready step
  EXPECT_EQ(gCommand.commandNumber, 134);
  EXPECT_EQ(gCommand.step, 1);
  EXPECT_EQ(gCommand.data[0], 700);
  EXPECT_EQ(gCommand.data[1], 1);
  // An empty operand stack: later waiting steps can find the time and the flag only in
  // gCommand.data.
  EXPECT_EQ(machine.operandTop, -1);
}

}  // namespace
