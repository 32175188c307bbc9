// The current message windows: looked up by index, made anew on the screen image of the main
// window, released.
#pragma once
#include <cstdint>

#include "graphics/msg_box.h"

// Window `index`, or null when the index is outside the current windows. Windows are always
// looked up by index at use, since the creation command frees them all.
TMsgBox* MsgBoxAt(int32_t index);
// Destroys every window (each runs its end-of-output operation) and sets the count to 0.
void ReleaseMsgBoxes();

// Destroys every window, then makes n windows with their defaults, drawing onto the screen image
// for the main window (none for n of 0 or less).
void MakeMsgBoxes(int32_t n);
