// How a host command ends and how a multi-frame command runs its steps: the protocol between the
// frame driver and the commands.
#include "script/command_table.h"

#include <climits>

#include "script/frame_driver.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"

int32_t FinishCommand(int32_t result) {
  // The largest pc is past the end of any script already: it stays there, and the next run of
  // the machine reports it instead of the addition overflowing.
  if (gScript->pc < INT32_MAX) gScript->pc += 1;
  gScript->Push(kValInt, result);
  return 1;
}

int32_t FailCommand() {
  gCommand.commandNumber = 1;
  return 0;
}

int32_t RunCommandStep(const TCommandHandler* steps, int32_t count) {
  int32_t step = gCommand.step;
  if (step < 0 || step >= count) {
    ReportQSBError(kErrStepOutOfTable);
    return FailCommand();
  }
  return steps[step]();
}
