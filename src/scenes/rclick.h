// The right-click menu script, called from the waits that a right click may interrupt, and the
// inputs those waits share.
#pragma once
#include <cstdint>

// Takes the menu snapshot, saves the running command and starts "RCLICK". False when nothing
// was started; until the menu exists it never starts.
inline bool ReadyToJumpRClickProcess() { return false; }

// A release of the right mouse button or Escape in this frame.
bool IsCancelReleased();
// A release that brings hidden message windows back: either mouse button, Return, keypad
// Enter, Space, either Shift key or Escape.
bool IsUnhideReleased();
// Whether a cancel opens the right-click menu (the menu is on and its hide setting is 0); when
// not, the waits hide the message windows instead.
bool CancelOpensRClickMenu();
// The hidden step of a wait whose windows a cancel hid: an unhide input redraws the screen and
// returns the wait to `resumeStep`; until then the animated layers go on without the windows.
int32_t WaitForUnhide(int32_t resumeStep);
