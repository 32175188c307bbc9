// The system buttons that scripts place on the screen (menu, save, load, auto...).
#pragma once

// Runs the buttons' hover and clicks for one frame of a wait; true when a button fired and its
// script now runs in place of the waiting command. Until the buttons exist none fires.
inline bool ProcessSystemButton() { return false; }
