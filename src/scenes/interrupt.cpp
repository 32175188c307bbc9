// Interrupting the waiting command with a script (a system button's, the right-click menu's, or the
// one command 102 calls).
#include "scenes/interrupt.h"

#include <cstdio>
#include <string>

#include "base/message_box.h"
#include "base/resource.h"
#include "script/script_files.h"
#include "base/tstring.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "shell/window.h"

bool InterruptionFits(const char* caller) {
  const char* full = nullptr;
  if (gScript->callTop >= TQSBMachine::kCallStackSize - 1) {
    full = "the call stack is full";
  } else if (gSystemState.commandStackTop >= kCommandStackSize - 1) {
    full = "the saved-command stack is full";
  } else if (gScript->scriptName.Length() >= static_cast<int32_t>(sizeof(TQSBCallFrame::name))) {
    full = "the running script's name does not fit a call frame";
  }
  if (!full) return true;
  std::fprintf(stderr, "%s: no interruption, %s\n", caller, full);
  return false;
}

bool CallInterruptScript(const TString& script, bool takeSnapshot, const char* function) {
  if (takeSnapshot) gTakeRCMenuSnapshot();
  // The frame records the running script and its pc, which still points at the host call.
  if (!gScript->PushCallFrame(true)) return false;
  TString name = gScript->scriptName;
  TString folder = gScript->scriptFolder;
  int32_t pc = gScript->pc;
  if (!LoadQSBFile(script)) {
    ShowBox(MainWindowHandle(), std::string(SJ(u8"QSBCallに失敗 in ")).append(function).append("()"), "error");
    // A failed load keeps the code but may have renamed the script.
    gScript->scriptName = name;
    gScript->scriptFolder = folder;
    gScript->pc = pc;
    --gScript->callTop;
    return false;
  }
  PushCommandState();  // InterruptionFits made room
  return true;
}
