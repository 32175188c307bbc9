// The clickable map commands: building the normal map or the chip map from operands, clearing it,
// changing one region, and the wait that picks a region (its steps choose, hidden).
#pragma once
#include <cstdint>

// 68: image layer, hover channel, hover file, click channel, click file, then per region x, y,
// source x, source y, width, height, enabled, then n (push order).
int32_t ReadyToClickableMap();
int32_t ClearClickableMap();  // 69 and 108
// 70: result variable, cancel allowed.
int32_t ClickableMap();
int32_t ClickableMapChoiceReady();
int32_t ClickableMapChoice();
int32_t ClickableMapHidden();
// 71: index, x, y, source x, source y, width, height, enabled.
int32_t SetClickableMapChoice();
// 107: as 68 with chip x, chip y, chip source x, chip source y, chip width, chip height after
// each region's height.
int32_t ReadyToChipClickableMap();
int32_t ClearChipClickableMap();
// 109: as 70.
int32_t ChipClickableMap();
int32_t ChipClickableMapChoiceReady();
int32_t ChipClickableMapChoice();
int32_t ChipClickableMapHidden();
// 110: index, then the region's fields as in 107.
int32_t SetChipClickableMapChoice();
