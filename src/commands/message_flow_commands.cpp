// Commands 44 and 60: a message shown in a message window through the message flow's steps, and
// the windows hidden until a click.
#include "commands/message_flow_commands.h"

#include "platform/platform.h"
#include "scenes/message_flow.h"
#include "scenes/rclick.h"
#include "scenes/screen_redraw.h"
#include "script/command_table.h"
#include "script/frame_driver.h"
#include "script/system_state.h"

int32_t MessageFlow() {
  static const TCommandHandler steps[] = {MessageFlowReady,     MessageFlowOutput,
                                          MessageFlowWaitClick, MessageFlowWaitChar,
                                          MessageFlowSkip,      MessageFlowHidden};
  return RunCommandSteps(steps);
}

// Takes the message layers off once, then moves to step 1; the steps table in HideMsgBoxes is in
// step order, so 1 is the wait.
int32_t HideMsgBoxesReady() {
  HideMessageLayers();
  gCommand.step = 1;
  return 0;
}

// Runs once per pass while the step stays 1. Input is read before the release test so that the
// test sees this pass's state; until then animated layers keep moving, with a 1 ms sleep per pass.
int32_t HideMsgBoxesWait() {
  ReadInputIfActive();
  if (IsUnhideReleased()) {
    gCommand.step = 2;
    return 0;
  }
  RedrawAnimatedLayers(true);
  plat::Sleep(1);
  return 0;
}

int32_t HideMsgBoxesEnd() {
  RedrawScreen();
  return FinishCommand(0);
}

int32_t HideMsgBoxes() {
  static const TCommandHandler steps[] = {HideMsgBoxesReady, HideMsgBoxesWait, HideMsgBoxesEnd};
  return RunCommandSteps(steps);
}
