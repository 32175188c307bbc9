// The system button commands: each pops its operands, sets up the buttons and finishes with 0; an
// index outside the buttons changes nothing.
#pragma once
#include <cstdint>

int32_t CreateSystemButtons();    // 54: n
int32_t SetSystemButtonLayer();   // 55: layer
int32_t SetSystemButtonEnabled(); // 56: index, flag
int32_t SetSystemButtonVisible(); // 57: index, flag
// 58: index, x, y, source x, source y, width, height, script, hotkey.
int32_t SetSystemButton();
// 59: index, hover channel, hover file, click channel, click file.
int32_t SetSystemButtonSound();
int32_t SetSpaceSystemButton();   // 87: index
int32_t SetWheelSystemButton();   // 88: index
