// Commands 80 to 84: the backlog viewer's window, background and replay icon, the viewer, and
// scrolling its page.
#include "commands/backlog_commands.h"

#include "scenes/backlog.h"
#include "script/command_table.h"
#include "script/qsb_machine.h"

// The settings commands pop their operands from the script's stack into gBackLog, last operand
// first, while the others run the viewer's steps or scroll its page.
int32_t SetBackLogMsgBox() {
  gBackLog.backgroundLayer = gScript->Pop().value;
  gBackLog.displayWindow = gScript->Pop().value;
  return FinishCommand();
}

int32_t SetBackLogIcon() {
  TBackLog& b = gBackLog;
  // The height was pushed last and so comes off first; reordering these pops would swap the
  // values.
  b.iconHeight = gScript->Pop().value;
  b.iconWidth = gScript->Pop().value;
  b.iconSourceY = gScript->Pop().value;
  b.iconSourceX = gScript->Pop().value;
  b.iconLayer = gScript->Pop().value;
  return FinishCommand();
}

int32_t BackLog() {
  static constexpr TCommandHandler steps[] = {BackLogReady, BackLogProcess, BackLogClose};
  return RunCommandSteps(steps);
}

int32_t ScrollBackLogOlder() {
  // With an empty backlog the page is left alone, yet the command still finishes.
  if (gBackLog.Count() > 0) ScrollBackLogPageOlder();
  return FinishCommand();
}

int32_t ScrollBackLogNewer() {
  if (gBackLog.Count() > 0) ScrollBackLogPageNewer();
  return FinishCommand();
}
