// The three animated wait icons: 0 at a page wait, 1 the choice menu's cursor, 2 at a page wait
// in auto mode. Each is a strip of equally sized frames, side by side, in the image of a layer of
// the normal scene, masked by that layer's chip and advanced on its own timer.
#pragma once
#include <cstdint>

#include "base/interval_timer.h"

struct TWaitIcon {
  int32_t layer = -1;  // current layer of the normal scene holding the frames; -1 none
  int32_t x = 0, y = 0;              // screen position (icons 0 and 2)
  int32_t sourceX = 0, sourceY = 0;  // frame 0 in the layer's image
  int32_t width = 0, height = 0;     // one frame
  int32_t frameCount = 0;
  int32_t frame = 0;
  TIntervalTimer timer;
  uint8_t enabled = 0;
};

constexpr int32_t kWaitIconCount = 3;
constexpr int32_t kPageWaitIcon = 0;
constexpr int32_t kChoiceCursorIcon = 1;
constexpr int32_t kAutoWaitIcon = 2;

extern TWaitIcon gWaitIcons[kWaitIconCount];

// Every icon without a layer, all numbers 0, its timer back to the default, disabled.
void InitWaitIcons();
// The icon at index i, or null outside 0..2.
TWaitIcon* WaitIconAt(int32_t i);
// Back to frame 0, as icon 0 is at the start of every message.
void ResetWaitIconFrame(int32_t i);
// Frame + 1, back to 0 at the frame count (or beyond it); a count of 0 or less stays on frame 0.
void NextWaitIconFrame(int32_t i);
// Draws icon i's current frame onto the screen image at (x, y), clipped to the screen, the
// layer's image and the chip's; nothing without a layer image and a mask chip.
void DrawWaitIconFrame(int32_t i, int32_t x, int32_t y);
// One frame of a page wait: when icon i is enabled and its timer ticks, its rectangle is
// restored, the current frame drawn, the frame advanced and the rectangle shown.
void AnimateWaitIcon(int32_t i);
// Puts the scene back under icon i's rectangle and shows it, enabled or not.
void RestoreWaitIcon(int32_t i);
