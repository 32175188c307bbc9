// The choice menu commands (79, and 141 against a time limit), their steps, and the drawing of
// the hover, the cursor and the gauge that their select steps do.
#pragma once
#include <cstdint>

// 79: window, result variable, choice 1 ... choice k, n = k + 2 (push order).
int32_t ChoiceMenu();
int32_t ChoiceMenuReady();
int32_t ChoiceMenuSelect();
int32_t ChoiceMenuDecide();
int32_t ChoiceMenuHidden();
// 141: window, result variable, gauge layer, time limit, gauge step, choice 1 ... choice k,
// n = k + 5.
int32_t ChoiceMenuWithTimer();
int32_t ChoiceMenuReadyWithTimer();
int32_t ChoiceMenuSelectWithTimer();
int32_t ChoiceMenuDecideWithTimer();

// Restores item i from the composed scene, tints it when `on` and draws the window's text over
// it again.
void HighlightChoiceItem(int32_t i, bool on);
// Moves the animated cursor (wait icon 1) from item `oldItem` to `newItem` (-1: none); on the
// same item, animates it on its timer.
void DrawChoiceCursor(int32_t newItem, int32_t oldItem);
// The timed menu's gauge frame for the time passed so far, and the whole screen shown.
void DrawChoiceTimerGauge();
