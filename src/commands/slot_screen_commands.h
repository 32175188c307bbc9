// The slot screen commands: building the list of save slots from operands (three steps: the
// slots, their save information, their sounds), clearing it, changing one slot, and the wait
// that picks a slot.
#pragma once
#include <cstdint>

// 97: window, empty-selectable, hover channel, hover file, click channel, click file, image
// layer, label format, thumbnail placement, thumbnail x, thumbnail y, then per slot kind, x, y,
// source x, source y, width, height, save number, selectable, then the count (push order).
int32_t PrepareSaveLoadClickableMap();
int32_t ReadyToSaveLoadClickableMap();
int32_t ReadyToSaveLoadClickableMap1();
int32_t ReadyToSaveLoadClickableMap2();
int32_t ClearSaveLoadClickableMap();  // 98
// 99: result variable, cancel allowed.
int32_t SaveLoadClickableMap();
int32_t SaveLoadClickableMapChoiceReady();
int32_t SaveLoadClickableMapChoice();
// 100: index, then one slot's operands as in 97 (raw values).
int32_t ResetSaveLoadClickableMapsChoise();
