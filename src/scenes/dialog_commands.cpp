/*
 * Runs the script's message-box command in one call: it pops four operands, last pushed first,
 * waits for the player's answer and leaves it as 1 or 0 in an int variable.
 */
#include "scenes/dialog_commands.h"

#include "base/message_box.h"
#include "script/command_table.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "script/text_expansion.h"
#include "shell/window.h"

namespace {

constexpr size_t kBoxTextBytes = 128;
constexpr int32_t kYesNoKind = 1;

}  // namespace

int32_t ShowMessageBox() {
  // The player answers the box; nothing may run past it.
  gSystemState.settings.skipMode = 0;
  gSystemState.settings.autoMode = 0;
  const int32_t variable = gScript->Pop().value;
  const int32_t kind = gScript->Pop().value;
  char caption[kBoxTextBytes] = {};
  char text[kBoxTextBytes] = {};
  ExpandStringOperand(gScript->Pop(), caption, sizeof caption);
  ExpandStringOperand(gScript->Pop(), text, sizeof text);
  const bool yesNo = kind == kYesNoKind;
  plat::BoxAnswer answer = ShowBox(MainWindowHandle(), text, caption,
                                   yesNo ? plat::BoxButtons::kYesNo : plat::BoxButtons::kOk);
  // A yes/no box stores 1 for Yes and 0 for No; with any other kind the box has only OK and stores
  // 1.
  gScript->SetIntVar(variable, !yesNo || answer == plat::BoxAnswer::kYes ? 1 : 0);
  return FinishCommand();
}
