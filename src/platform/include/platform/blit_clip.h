// The clipping every backend's client blit shares.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/window.h"

namespace plat {

// A blit of width x height from (sourceX, sourceY) of a picture to (x, y) of a client area,
// clipped against both. False when nothing is left to copy.
struct BlitRect {
  int32_t x, y, width, height, sourceX, sourceY;
};

inline bool ClipBlit(BlitRect& r, const ImageView& source, int32_t clientWidth,
                     int32_t clientHeight) {
  if (!source.bits) return false;
  if (r.sourceX < 0) { r.x -= r.sourceX; r.width += r.sourceX; r.sourceX = 0; }
  if (r.sourceY < 0) { r.y -= r.sourceY; r.height += r.sourceY; r.sourceY = 0; }
  if (r.x < 0) { r.sourceX -= r.x; r.width += r.x; r.x = 0; }
  if (r.y < 0) { r.sourceY -= r.y; r.height += r.y; r.y = 0; }
  r.width = std::min({r.width, source.width - r.sourceX, clientWidth - r.x});
  r.height = std::min({r.height, source.height - r.sourceY, clientHeight - r.y});
  return r.width > 0 && r.height > 0;
}

// The first byte of a picture row counted from the top, in a bottom-up image.
inline const uint8_t* PictureRow(const ImageView& source, int32_t pictureRow) {
  return source.bits + static_cast<std::ptrdiff_t>(source.height - 1 - pictureRow) * source.stride;
}

}  // namespace plat
