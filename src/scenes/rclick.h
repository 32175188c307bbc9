// The right-click menu script, called from the waits that a right click may interrupt, and the
// inputs those waits share.
#pragma once
#include <cstdint>

// Calls "RCLICK" in place of the waiting command: the menu snapshot (when asked), the call, the
// saved command state, and the right-click scene and map made current for the menu to build its
// screen in. The caller then ends its step with 1. False when nothing was started (no room for
// the interruption, or "RCLICK" could not be loaded): the caller goes on waiting.
bool ReadyToJumpRClickProcess(bool takeSnapshot);
// Back to the normal scene and map, the right-click scene freed, and the game screen redrawn as
// it was last shown.
void ReturnFromRClickProcess();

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
