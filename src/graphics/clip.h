// Clipping of a copy, blend, fill or glyph paint to every image it touches.
//
// Rectangles come from scripts and data files, so they may lie partly or wholly outside the
// images. Every pixel operation first clips here; what remains lies inside the destination and,
// taken at the source position, inside every source, so nothing outside an image is read or
// written.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>

// A sum or product of script values taken in 64 bits, kept in the 32-bit range.
inline int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

struct TSurfaceRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t w = 0;
  int32_t h = 0;
};

struct TImageExtent {
  int32_t width = 0;
  int32_t height = 0;
};

// A destination rectangle (dx, dy, w, h) read from (sx, sy) of the sources.
struct TBlitRect {
  int32_t dx = 0;
  int32_t dy = 0;
  int32_t sx = 0;
  int32_t sy = 0;
  int32_t w = 0;
  int32_t h = 0;
};

// Shrinks r until it lies inside `destination` and, at (sx, sy), inside each of `sources`; a cut
// on one side moves the destination and source positions together. True when something remains;
// on false r is left with w or h at most 0.
bool ClipBlit(TBlitRect& r, TImageExtent destination, const TImageExtent* sources, size_t count);
inline bool ClipBlit(TBlitRect& r, TImageExtent destination,
                     std::initializer_list<TImageExtent> sources) {
  return ClipBlit(r, destination, sources.begin(), sources.size());
}
