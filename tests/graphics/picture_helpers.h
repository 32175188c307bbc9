// Pictures for the scene tests: patterned images and the pixel bytes of an image, and the
// per-byte arithmetic written out so as not to lean on the code under test.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "graphics/dib_surface.h"

inline int Floor256(int v) { return v >= 0 ? v / 256 : -((-v + 255) / 256); }
inline int Clamp255(int v) { return std::clamp(v, 0, 255); }

// Bytes that differ from pixel to pixel, channel to channel and seed to seed.
inline uint8_t Pattern(int x, int y, int c, int seed) {
  return static_cast<uint8_t>(x * 37 + y * 101 + c * 53 + seed * 71 + ((x * y) % 7) * 29);
}

inline void Fill(TDIBSurface& s, int w, int h, int seed) {
  ASSERT_TRUE(s.Create(w, h, 24));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) s.PixelAt(x, y)[c] = Pattern(x, y, c, seed);
}

// The pixel bytes of a 24-bit image, row by row from the top, without row padding.
inline std::vector<uint8_t> Bytes(const TDIBSurface& s) {
  std::vector<uint8_t> out;
  for (int y = 0; y < s.Height(); ++y) out.insert(out.end(), s.PixelAt(0, y), s.PixelAt(0, y) + 3 * s.Width());
  return out;
}
