// Clipping of a copy, blend, fill or glyph paint to every image it touches.
#include "graphics/clip.h"

#include <algorithm>

bool ClipBlit(TBlitRect& r, TImageExtent destination, const TImageExtent* sources, size_t count) {
  // 64-bit throughout: positions and sizes from scripts may be near the int32 limits.
  int64_t dx = r.dx, dy = r.dy, sx = r.sx, sy = r.sy, w = r.w, h = r.h;
  if (w <= 0 || h <= 0 || destination.width <= 0 || destination.height <= 0) {
    r.w = 0;
    r.h = 0;
    return false;
  }
  // One cut must satisfy destination and sources alike, so the larger wins. With dx = -5, sx = 2
  // and w = 20 it is 5, giving dx 0, sx 7 and w 15; with sx = -8 it is 8, giving dx 3 and sx 0.
  int64_t cutLeft = std::max<int64_t>(0, -dx);
  int64_t cutTop = std::max<int64_t>(0, -dy);
  if (count > 0) {  // every source is read at (sx, sy)
    cutLeft = std::max(cutLeft, -sx);
    cutTop = std::max(cutTop, -sy);
  }
  dx += cutLeft;
  sx += cutLeft;
  w -= cutLeft;
  dy += cutTop;
  sy += cutTop;
  h -= cutTop;
  w = std::min<int64_t>(w, destination.width - dx);
  h = std::min<int64_t>(h, destination.height - dy);
  for (size_t i = 0; i < count; ++i) {
    const TImageExtent& s = sources[i];
    w = std::min<int64_t>(w, s.width - sx);
    h = std::min<int64_t>(h, s.height - sy);
  }
  if (w <= 0 || h <= 0) {
    r.w = 0;
    r.h = 0;
    return false;
  }
  r = TBlitRect{static_cast<int32_t>(dx), static_cast<int32_t>(dy), static_cast<int32_t>(sx),
                static_cast<int32_t>(sy), static_cast<int32_t>(w), static_cast<int32_t>(h)};
  return true;
}
