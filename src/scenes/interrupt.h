// Interrupting the waiting command with a script (a system button's, the right-click menu's, or
// the one command 102 calls): the script runs from its first instruction in the command's place,
// and its return reloads the interrupted script at the host call and makes the saved command
// state live again, so that the command resumes at its step with its step data.
#pragma once

class TString;

// Whether an interruption fits now: the call stack and the saved-command stack each have room
// for one more entry and the running script's name fits a call frame. When not, a line on
// standard error names `caller`, and nothing may be done for the interruption.
bool InterruptionFits(const char* caller);

// The menu snapshot (when asked), a call frame with the restore flag, `script` loaded from its
// first instruction, and the live command state saved. False when the script could not be loaded:
// after the box "QSBCallに失敗 in FUNCTION()" everything but the snapshot is put back as it was
// (the running script keeps its name, folder and instruction index; no frame, no saved state).
bool CallInterruptScript(const TString& script, bool takeSnapshot, const char* function);

// Takes the menu snapshot; the save layer's, wired in from above.
extern void (*const gTakeRCMenuSnapshot)();
