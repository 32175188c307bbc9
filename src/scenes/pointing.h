// Pointing at one item of a list of screen rectangles, as the clickable maps and the slot screen
// do: by the mouse (the first item that can be pointed at and holds the pointer) or by the arrow
// keys (the next such item, wrapping round).
#pragma once
#include <cstdint>

#include "platform/input.h"
#include "shell/input_manager.h"
#include "shell/window.h"

struct TPointable {
  bool pointable = false;
  int32_t x = 0, y = 0, width = 0, height = 0;
};

// The first of `count` items, in index order, that can be pointed at and whose rectangle holds
// (px, py), far edges included; -1 for none. `item(i)` gives item i's TPointable.
template <class Item>
int32_t FirstPointedAt(int32_t count, int32_t px, int32_t py, Item item) {
  for (int32_t i = 0; i < count; ++i) {
    TPointable p = item(i);
    if (!p.pointable) continue;
    if (p.x <= px && px <= int64_t{p.x} + p.width && p.y <= py && py <= int64_t{p.y} + p.height) return i;
  }
  return -1;
}

// From `from` (-1 for none) one step back (direction < 0) or forward, wrapping, on to the next
// item for which `pointable(i)` holds; `from` itself when there is none.
template <class Pointable>
int32_t NextPointable(int32_t from, int32_t direction, int32_t count, Pointable pointable) {
  int32_t at = from;
  // At most one round.
  for (int32_t pass = 0; pass < count; ++pass) {
    if (direction < 0) {
      at = at <= 0 ? count - 1 : at - 1;
    } else {
      at = at >= count - 1 ? 0 : at + 1;
    }
    if (pointable(at)) return at;
  }
  return from;
}

// The item a choosing pass points at, from `pointed`: when the main window's mouse position
// differs from the last one seen (which it then becomes), the item `hitTest(x, y)` under it; then
// a release of Up steps back and one of Down forward through `next(from, direction)`. So the keys
// move the choice while the mouse rests.
template <class HitTest, class Next>
int32_t PointingCandidate(int32_t pointed, int32_t& lastMouseX, int32_t& lastMouseY, HitTest hitTest, Next next) {
  int32_t c = pointed;
  int32_t mouseX = gMainWindow ? gMainWindow->mouseX : 0;
  int32_t mouseY = gMainWindow ? gMainWindow->mouseY : 0;
  if (mouseX != lastMouseX || mouseY != lastMouseY) {
    c = hitTest(mouseX, mouseY);
    lastMouseX = mouseX;
    lastMouseY = mouseY;
  }
  if (gInput) {
    if (gInput->IsKeyReleased(plat::key::kUp)) c = next(c, -1);
    if (gInput->IsKeyReleased(plat::key::kDown)) c = next(c, +1);
  }
  return c;
}
