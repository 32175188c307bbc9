// Commands 85 and 102: the end of the right-click menu's script, and the call of the menu from a
// script.
#include "commands/rclick_commands.h"

#include "scenes/rclick.h"
#include "script/command_table.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"

int32_t EndRClickProcess() {
  ReturnFromRClickProcess();
  return FinishCommand();
}

int32_t JumpRClickProcessReady() {
  bool takeSnapshot = gScript->Pop().value != 0;
  // The saved state is this command at its end step, which finishes it after the return.
  gCommand.step = 1;
  if (ReadyToJumpRClickProcess(takeSnapshot)) return 1;
  return FinishCommand();
}

int32_t JumpRClickProcessEnd() { return FinishCommand(); }

int32_t JumpRClickProcess() {
  static constexpr TCommandHandler steps[] = {JumpRClickProcessReady, JumpRClickProcessEnd};
  return RunCommandSteps(steps);
}
