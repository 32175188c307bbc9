// The system buttons that scripts place on the screen (menu, save, load, auto...).
#pragma once

class TDIBSurface;

// Runs the buttons' hover and clicks for one frame of a wait; true when a button fired and its
// script now runs in place of the waiting command. Until the buttons exist none fires.
inline bool ProcessSystemButton() { return false; }

// Draws every visible system button onto the target; there are no buttons until their commands exist.
void DrawSystemButtons(TDIBSurface& target);

// Forgets the hovered button, so the next pass of a wait recomputes it.
inline void ResetSystemButtonHover() {}
// Redraws every visible button in its normal look onto the screen image.
inline void RedrawSystemButtonsNormal() {}
