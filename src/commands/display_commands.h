// The display-mode command, and the switch of the main window at the script's screen size.
#pragma once
#include <cstdint>

// Switches the main window between a centred window and full screen at the screen size.
void SetScreenMode(bool fullScreen);

// Command 66: applies the bound full-screen setting.
int32_t ApplyScreenMode();
