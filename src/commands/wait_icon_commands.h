// The wait icon commands: switching an icon on or off (89) and placing its frames (90).
#pragma once
#include <cstdint>

int32_t EnableWaitIcon();  // 89: icon, flag
int32_t SetWaitIcon();     // 90: icon, layer, x, y, sx, sy, w, h, frames, ms
