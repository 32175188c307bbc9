// The right-click menu script, called from the waits that a right click may interrupt.
#pragma once

// Takes the menu snapshot, saves the running command and starts "RCLICK". False when nothing
// was started; until the menu exists it never starts.
inline bool ReadyToJumpRClickProcess() { return false; }
