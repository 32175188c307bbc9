// Making the message windows anew, on the screen image of the main window.
#pragma once
#include <cstdint>

// Destroys every window, then makes n windows with their defaults, drawing onto the screen image
// for the main window (none for n of 0 or less).
void MakeMsgBoxes(int32_t n);
