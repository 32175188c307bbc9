// Pausing the script: a timed wait from a mark the script set, the same with an optional skip, and
// a wait for a click or key with an optional time-out.
#include "commands/wait_commands.h"

#include "platform/platform.h"
#include "script/command_table.h"
#include "script/frame_driver.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "shell/input_manager.h"

namespace {

// Marked by 13 and read by 14 and 134; the click wait's start, set by 15. Neither is part of
// the command state, so neither is saved with a game.
uint32_t gWaitBase = 0;
uint32_t gClickWaitStart = 0;

// An auto-mode click wait without its own time-out ends after this long.
constexpr uint32_t kAutoClickWait = 800;

// A negative time counts as no time.
uint32_t Milliseconds(int32_t word) { return word > 0 ? static_cast<uint32_t>(word) : 0u; }

// The unsigned difference stays right when the millisecond clock wraps.
bool Passed(uint32_t since, uint32_t milliseconds) {
  return plat::TickCount() - since >= milliseconds;
}

bool SkipRequested() {
  return (gInput && IsSkipHeld()) || gSystemState.settings.skipMode != 0;
}

int32_t WaitUntilPassed(uint32_t since, uint32_t milliseconds) {
  if (!Passed(since, milliseconds)) {
    plat::Sleep(1);
    return 0;
  }
  return FinishCommand(0);
}

int32_t WaitTimerReady() {
  gCommand.data[0] = gScript->Pop().value;
  gCommand.step = 1;
  return 0;
}

int32_t WaitTimerProcess() {
  ReadInputIfActive();
  if (SkipRequested()) return FinishCommand(1);
  return WaitUntilPassed(gWaitBase, Milliseconds(gCommand.data[0]));
}

int32_t WaitClickReady() {
  gCommand.data[0] = gScript->Pop().value;
  ReadInputIfActive();
  gClickWaitStart = plat::TickCount();
  if (gSystemState.settings.autoMode) {
    uint32_t timeout = Milliseconds(gCommand.data[0]);
    gCommand.data[1] = static_cast<int32_t>(gClickWaitStart + (timeout ? timeout : kAutoClickWait));
  }
  gCommand.step = 1;
  return 0;
}

int32_t WaitClickProcess() {
  ReadInputIfActive();
  bool input = gInput && (IsDecideReleased() || gInput->currentWheel < 0);
  if (input || SkipRequested()) return FinishCommand(1);
  uint32_t timeout = Milliseconds(gCommand.data[0]);
  if (timeout) return WaitUntilPassed(gClickWaitStart, timeout);
  // The deadline is reached when it lies at or before now, read across a wrap of the clock.
  uint32_t deadline = static_cast<uint32_t>(gCommand.data[1]);
  if (gSystemState.settings.autoMode && static_cast<int32_t>(plat::TickCount() - deadline) >= 0) {
    return FinishCommand(0);
  }
  plat::Sleep(1);
  return 0;
}

int32_t WaitTimerWithSkipFlagReady() {
  gCommand.data[1] = gScript->Pop().value;
  gCommand.data[0] = gScript->Pop().value;
  gCommand.step = 1;
  return 0;
}

int32_t WaitTimerWithSkipFlagProcess() {
  ReadInputIfActive();
  if (gCommand.data[1] != 0 && SkipRequested()) return FinishCommand(1);
  return WaitUntilPassed(gWaitBase, Milliseconds(gCommand.data[0]));
}

}  // namespace

int32_t StartWaitTimer() {
  gWaitBase = plat::TickCount();
  return FinishCommand(0);
}

int32_t WaitTimer() {
  static constexpr TCommandHandler steps[] = {WaitTimerReady, WaitTimerProcess};
  return RunCommandSteps(steps);
}

int32_t WaitClick() {
  static constexpr TCommandHandler steps[] = {WaitClickReady, WaitClickProcess};
  return RunCommandSteps(steps);
}

int32_t WaitTimerWithSkipFlag() {
  static constexpr TCommandHandler steps[] = {WaitTimerWithSkipFlagReady,
                                              WaitTimerWithSkipFlagProcess};
  return RunCommandSteps(steps);
}
