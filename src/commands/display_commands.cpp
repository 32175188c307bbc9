// The display-mode command.
#include "commands/display_commands.h"

#include "platform/platform.h"
#include "script/command_table.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "shell/display_mode.h"
#include "shell/window.h"

// Brings the main window's display mode in line with the script's full-screen variable, at the
// script's own screen size.
void SetScreenMode(bool fullScreen) {
  SetScreenMode(fullScreen, gSystemState.screenWidth, gSystemState.screenHeight);
}

int32_t ApplyScreenMode() {
  bool wanted = gScript->GetPersistentInt(gSystemState.settings.fullScreenVar) != 0;
  // Switches only on a real change, so repeating the command leaves the window alone; without
  // gDisplayMode nothing is switched.
  if (gDisplayMode && (gDisplayMode->fullScreen != 0) != wanted) {
    SetScreenMode(wanted);
    if (gMainWindow && gMainWindow->handle != plat::kNoWindow) {
      plat::windows().Show(gMainWindow->handle, plat::ShowCommand::kShow);
    }
  }
  return FinishCommand();
}
