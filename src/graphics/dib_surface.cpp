// The one image type: a bottom-up bitmap of 16, 24 or 32 bits per pixel whose pixel memory the
// blends address directly.
#include "graphics/dib_surface.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/blend_kernels.h"
#include "platform/platform.h"

// Create takes the pixel memory from calloc, so it has to go back through free, not delete.
void TDIBSurface::FreeBits::operator()(uint8_t* p) const { std::free(p); }

// bits_ is a plain copy of the pointer owned by pixels_, so both are cleared together. Pointers
// obtained earlier from PixelAt dangle after this.
void TDIBSurface::Release() {
  pixels_.reset();
  bits_ = nullptr;
  header_ = TBitmapInfoHeader{};
  masks_[0] = masks_[1] = masks_[2] = 0;
  stride_ = 0;
  bytesPerPixel_ = 0;
}

bool TDIBSurface::Create(int32_t width, int32_t height, int32_t bitsPerPixel) {
  // Both argument checks come before Release, so a refused depth or size leaves the existing image
  // intact.
  if (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) return false;
  if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) return false;
  Release();
  // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
  // words, so 12 bytes for 9 bytes of pixels.
  stride_ = ((width * bitsPerPixel + 31) / 32) * 4;
  bytesPerPixel_ = (bitsPerPixel + 7) / 8;
  header_.size = 40;
  header_.width = width;
  header_.height = height;
  header_.planes = 1;
  header_.bitCount = static_cast<uint16_t>(bitsPerPixel);
  // At 24 bits the masks are not used and keep the zeros Release gave them; the other two depths
  // state their layout through masks_.
  header_.compression = bitsPerPixel == 24 ? kBiRgb : kBiBitfields;
  header_.sizeImage = static_cast<uint32_t>(stride_) * static_cast<uint32_t>(height);
  if (bitsPerPixel == 16) {
    masks_[0] = 0x7C00;
    masks_[1] = 0x03E0;
    masks_[2] = 0x001F;
  } else if (bitsPerPixel == 32) {
    masks_[0] = 0xFF0000;
    masks_[1] = 0x00FF00;
    masks_[2] = 0x0000FF;
  }
  // calloc: the pages of a large image are zero without being written.
  pixels_.reset(static_cast<uint8_t*>(std::calloc(header_.sizeImage, 1)));
  bits_ = pixels_.get();
  return bits_ != nullptr;
}

namespace {

// The members stand in the order of the bytes in a 24- or 32-bit pixel.
struct Bgr {
  uint8_t b, g, r;
};

// Repeats the top bits in the low ones so that the full range is reached: 31 gives 248 | 7 = 255
// and 16 gives 128 | 4 = 132. Shifting right by 3 returns the original v, so a 16-bit colour
// survives a trip through 24 bits.
uint8_t Expand5(uint32_t v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }

Bgr ReadPixel(const uint8_t* p, int32_t bytesPerPixel) {
  if (bytesPerPixel == 2) {
    // Two bytes, low one first, hold blue in bits 0 to 4, green in 5 to 9 and red in 10 to 14; bit
    // 15 is ignored.
    uint32_t v = static_cast<uint32_t>(p[0] | (p[1] << 8));
    return Bgr{Expand5(v & 31), Expand5((v >> 5) & 31), Expand5((v >> 10) & 31)};
  }
  return Bgr{p[0], p[1], p[2]};
}

void WritePixel(uint8_t* p, int32_t bytesPerPixel, Bgr c) {
  if (bytesPerPixel == 2) {
    // The low three bits of each channel are dropped, not rounded. Red 255, green 0, blue 8
    // becomes 0x7C01, stored as 0x01, 0x7C.
    uint32_t v = (static_cast<uint32_t>(c.r >> 3) << 10) | (static_cast<uint32_t>(c.g >> 3) << 5) |
                 static_cast<uint32_t>(c.b >> 3);
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    return;
  }
  p[0] = c.b;
  p[1] = c.g;
  p[2] = c.r;
  // The fourth byte is cleared, so nothing of an earlier pixel stays in it.
  if (bytesPerPixel == 4) p[3] = 0;
}

}  // namespace

void TDIBSurface::BltToDC(plat::WindowHandle window, int32_t x, int32_t y, int32_t w, int32_t h,
                          int32_t sx, int32_t sy) const {
  if (Empty()) return;
  plat::WindowSystem& windows = plat::windows();
  plat::Rect client = windows.ClientRect(window);
  TBlitRect r{x, y, sx, sy, w, h};
  // Clipping to the client area as well as to this image means that a conversion below handles
  // just the visible part.
  if (!ClipBlit(r, TImageExtent{client.Width(), client.Height()}, {Extent()})) return;
  if (BitsPerPixel() == 24) {
    windows.Blit(window, r.dx, r.dy, r.w, r.h, plat::ImageView{bits_, Width(), Height(), stride_},
                 r.sx, r.sy);
    return;
  }
  // The window takes 24-bit pictures only.
  TDIBSurface converted;
  // The temporary has the size of the clipped rectangle, which is why the Blit below reads it from
  // (0, 0) and not from (r.sx, r.sy).
  if (!converted.Create(r.w, r.h, 24)) return;
  converted.CopyRectFrom(*this, 0, 0, r.w, r.h, r.sx, r.sy);
  windows.Blit(window, r.dx, r.dy, r.w, r.h,
               plat::ImageView{converted.bits_, r.w, r.h, converted.stride_}, 0, 0);
}

// The rectangle names the same place in the image and in the window, as when repainting a damaged
// area.
void TDIBSurface::BltRectToDC(plat::WindowHandle window, const TSurfaceRect& rect) const {
  BltToDC(window, rect.x, rect.y, rect.w, rect.h, rect.x, rect.y);
}

// The destination keeps its own size and depth: a larger source is cut off, and a smaller one
// leaves the remaining pixels as they were.
void TDIBSurface::CopyFrom(const TDIBSurface& source) {
  CopyRectFrom(source, 0, 0, source.Width(), source.Height(), 0, 0);
}

void TDIBSurface::CopySameRectFrom(const TDIBSurface& source, const TSurfaceRect& rect) {
  CopyRectFrom(source, rect.x, rect.y, rect.w, rect.h, rect.x, rect.y);
}

void TDIBSurface::CopyRectFrom(const TDIBSurface& source, int32_t x, int32_t y, int32_t w,
                               int32_t h, int32_t sx, int32_t sy) {
  if (Empty() || source.Empty()) return;
  TBlitRect r{x, y, sx, sy, w, h};
  if (!ClipBlit(r, Extent(), {source.Extent()})) return;
  if (source.bytesPerPixel_ == bytesPerPixel_) {
    // Equal depths allow whole rows to be moved as bytes, without the row padding.
    size_t n = static_cast<size_t>(r.w) * static_cast<size_t>(bytesPerPixel_);
    // Within one image the rows may overlap: take them in the order that reads each row before
    // it is overwritten (memmove does the same within a row).
    bool upward = &source == this && r.dy > r.sy;
    for (int32_t k = 0; k < r.h; ++k) {
      // Moving 5 rows from row 8 to row 10 of one image must start with 12 to 14. Starting with 8
      // to 10 would overwrite row 10 before it was read as a source.
      int32_t i = upward ? r.h - 1 - k : k;
      std::memmove(PixelAt(r.dx, r.dy + i), source.PixelAt(r.sx, r.sy + i), n);
    }
    return;
  }
  // Different depths imply two different images, so no overlap is possible and the row order is
  // free.
  for (int32_t i = 0; i < r.h; ++i) {
    const uint8_t* s = source.PixelAt(r.sx, r.sy + i);
    uint8_t* d = PixelAt(r.dx, r.dy + i);
    for (int32_t j = 0; j < r.w; ++j)
      WritePixel(d + j * bytesPerPixel_, bytesPerPixel_,
                 ReadPixel(s + j * source.bytesPerPixel_, source.bytesPerPixel_));
  }
}

// Nearest-pixel scaling without smoothing. The destination rectangle is clipped, the source
// rectangle is not: destination pixels whose sample falls outside the source keep their old
// contents.
void TDIBSurface::StretchFrom(const TDIBSurface& source, int32_t x, int32_t y, int32_t w,
                              int32_t h, int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
  if (Empty() || source.Empty() || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
  if (&source == this) {
    // Scaling within one image would read pixels already written.
    TDIBSurface copy;
    if (!copy.Create(Width(), Height(), BitsPerPixel())) return;
    copy.CopyFrom(*this);
    // The copy is another object, so this second call skips the branch and the recursion ends
    // there.
    StretchFrom(copy, x, y, w, h, sx, sy, sw, sh);
    return;
  }
  // Only the destination takes part in this clip. A cut here counts destination pixels, which at
  // another scale would not match source pixels.
  TBlitRect r{x, y, 0, 0, w, h};
  if (!ClipBlit(r, Extent(), {})) return;
  // Destination pixel i of the full rectangle samples the source pixel under its centre.
  auto sample = [](int64_t i, int64_t size, int64_t sourceSize) {
    // This is (i + 0.5) * sourceSize / size in integers. Enlarging 2 pixels to 4 samples 0, 0, 1,
    // 1; shrinking 4 to 2 samples 1 and 3. The product needs 64 bits, since both factors may be
    // large.
    return (2 * i + 1) * sourceSize / (2 * size);
  };
  // The column mapping is the same for every row, so it is worked out once.
  std::vector<int32_t> columns(static_cast<size_t>(r.w));
  // Indices count from the unclipped x: with x = -10 the first visible column is pixel 10 of the
  // scaled picture, so clipping does not shift or rescale it.
  for (int32_t j = 0; j < r.w; ++j)
    columns[static_cast<size_t>(j)] =
        static_cast<int32_t>(sx + sample(r.dx - int64_t{x} + j, w, sw));
  for (int32_t i = 0; i < r.h; ++i) {
    int64_t row = sy + sample(r.dy - int64_t{y} + i, h, sh);
    if (row < 0 || row >= source.Height()) continue;
    uint8_t* d = PixelAt(r.dx, r.dy + i);
    for (int32_t j = 0; j < r.w; ++j) {
      int32_t column = columns[static_cast<size_t>(j)];
      if (column < 0 || column >= source.Width()) continue;
      const uint8_t* s = source.PixelAt(column, static_cast<int32_t>(row));
      if (source.bytesPerPixel_ == bytesPerPixel_)
        std::memcpy(d + j * bytesPerPixel_, s, static_cast<size_t>(bytesPerPixel_));
      else
        WritePixel(d + j * bytesPerPixel_, bytesPerPixel_, ReadPixel(s, source.bytesPerPixel_));
    }
  }
}

void TDIBSurface::FillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t r, uint8_t g,
                           uint8_t b) {
  if (Empty()) return;
  // There is no source, so the source position is a dummy 0, 0 and just the destination limits the
  // rectangle.
  TBlitRect c{x, y, 0, 0, w, h};
  if (!ClipBlit(c, Extent(), {})) return;
  Bgr colour{b, g, r};
  if (c.w <= 0 || c.h <= 0) return;
  // One row is built pixel by pixel, doubling the filled part; the other rows are copies of it.
  size_t rowBytes = static_cast<size_t>(c.w) * static_cast<size_t>(bytesPerPixel_);
  uint8_t* first = PixelAt(c.dx, c.dy);
  WritePixel(first, bytesPerPixel_, colour);
  for (size_t filled = static_cast<size_t>(bytesPerPixel_); filled < rowBytes;) {
    // For 5 pixels of 3 bytes the filled part grows 3, 6, 12, 15. n never exceeds what is already
    // filled, so the two memcpy ranges cannot overlap.
    size_t n = filled < rowBytes - filled ? filled : rowBytes - filled;
    std::memcpy(first + filled, first, n);
    filled += n;
  }
  // rowBytes covers the clipped width alone, so pixels beside the rectangle and the row padding
  // stay untouched.
  for (int32_t i = 1; i < c.h; ++i) std::memcpy(PixelAt(c.dx, c.dy + i), first, rowBytes);
}

bool TDIBSurface::ClipBlend(TBlitRect& r,
                            std::initializer_list<const TDIBSurface*> sources) const {
  if (Empty()) return false;
  TImageExtent extents[3];
  size_t count = 0;
  for (const TDIBSurface* s : sources) {
    // The kernels combine raw bytes without converting, so every source must match the
    // destination's depth. Three is the size of extents, and RuleWipe with its a, b and rule uses
    // all of it.
    if (count == 3 || s->Empty() || s->BytesPerPixel() != BytesPerPixel()) return false;
    extents[count++] = s->Extent();
  }
  return ClipBlit(r, Extent(), extents, count);
}

namespace {

// The frame shared by the blends: every image non-empty and of the destination's depth, the
// rectangle clipped to all of them; then one kernel call per row of n = w x bytes per pixel.
template <class RowOp>
void ForEachBlendRow(TDIBSurface& destination, std::initializer_list<const TDIBSurface*> sources,
                     int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t sx, int32_t sy,
                     RowOp op) {
  TBlitRect r{dx, dy, sx, sy, w, h};
  if (!destination.ClipBlend(r, sources)) return;
  // Counted in bytes, not pixels, because the kernels treat each byte as a channel.
  size_t n = static_cast<size_t>(r.w) * static_cast<size_t>(destination.BytesPerPixel());
  // Rows go bottom first, in the order of memory, which the prefetchers follow far better. A
  // source that is the destination, shifted by rows, keeps the top-down order its result has.
  bool shiftedInPlace = false;
  // With r.sy equal to r.dy each row reads only its own row, so either direction gives the same
  // result. Clipping moves both positions together and does not change their difference.
  for (const TDIBSurface* s : sources) shiftedInPlace |= s == &destination && r.sy != r.dy;
  if (shiftedInPlace) {
    // With dy = 5 and sy = 4, row 6 reads row 5 after it was blended. Going bottom first would
    // read the old row 5 and give different pixels.
    for (int32_t i = 0; i < r.h; ++i) op(destination.PixelAt(r.dx, r.dy + i), r.sx, r.sy + i, n);
    return;
  }
  for (int32_t i = r.h - 1; i >= 0; --i) op(destination.PixelAt(r.dx, r.dy + i), r.sx, r.sy + i, n);
}

}  // namespace

// The mask is read at (sx, sy), like the source, not at the destination position. It also limits
// the rectangle, so a mask smaller than the source cuts the blend.
void TDIBSurface::MaskBlend(const TDIBSurface& source, int32_t dx, int32_t dy, int32_t w,
                            int32_t h, int32_t sx, int32_t sy, const TDIBSurface& mask) {
  // Fetched once, so the rows do not repeat the lookup.
  auto kernel = blend::ActiveKernels().maskBlend;
  ForEachBlendRow(*this, {&source, &mask}, dx, dy, w, h, sx, sy,
                  [&](uint8_t* d, int32_t x, int32_t y, size_t n) {
                    kernel(d, source.PixelAt(x, y), mask.PixelAt(x, y), n);
                  });
}

// The old destination pixels do not enter the result: level 0 writes a, 256 writes b.
void TDIBSurface::CrossFade(const TDIBSurface& a, const TDIBSurface& b, int32_t dx, int32_t dy,
                            int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t level) {
  auto kernel = blend::ActiveKernels().crossFade;
  ForEachBlendRow(*this, {&a, &b}, dx, dy, w, h, sx, sy,
                  [&](uint8_t* d, int32_t x, int32_t y, size_t n) {
                    kernel(d, a.PixelAt(x, y), b.PixelAt(x, y), n, level);
                  });
}

// Goes from b at level 0 toward a as level rises to 511. Bright rule pixels change first: at level
// 100 a rule value of 200 gives k = 44, while 100 still gives 0.
void TDIBSurface::RuleWipe(const TDIBSurface& a, const TDIBSurface& b, int32_t dx, int32_t dy,
                           int32_t w, int32_t h, int32_t sx, int32_t sy, const TDIBSurface& rule,
                           int32_t level) {
  auto kernel = blend::ActiveKernels().ruleWipe;
  ForEachBlendRow(*this, {&a, &b, &rule}, dx, dy, w, h, sx, sy,
                  [&](uint8_t* d, int32_t x, int32_t y, size_t n) {
                    kernel(d, a.PixelAt(x, y), b.PixelAt(x, y), rule.PixelAt(x, y), n, level);
                  });
}

// Each byte is clamped separately, so a strong delta saturates channels one by one: 200 + 100
// stops at 255 while 50 + 100 becomes 150.
void TDIBSurface::AddBrightness(const TDIBSurface& source, int32_t dx, int32_t dy, int32_t w,
                                int32_t h, int32_t sx, int32_t sy, int32_t delta) {
  auto kernel = blend::ActiveKernels().addBrightness;
  ForEachBlendRow(*this, {&source}, dx, dy, w, h, sx, sy,
                  [&](uint8_t* d, int32_t x, int32_t y, size_t n) {
                    kernel(d, source.PixelAt(x, y), n, delta);
                  });
}

// The shift is applied before the mask and the source itself is not changed. Source 100 with delta
// 50 is 150; mask 128 over an old value of 50 then gives 150 - 50 = 100.
void TDIBSurface::BrightnessMaskBlend(const TDIBSurface& source, int32_t dx, int32_t dy,
                                      int32_t w, int32_t h, int32_t sx, int32_t sy,
                                      const TDIBSurface& mask, int32_t delta) {
  auto kernel = blend::ActiveKernels().brightnessMaskBlend;
  ForEachBlendRow(*this, {&source, &mask}, dx, dy, w, h, sx, sy,
                  [&](uint8_t* d, int32_t x, int32_t y, size_t n) {
                    kernel(d, source.PixelAt(x, y), mask.PixelAt(x, y), n, delta);
                  });
}

// Dark rule pixels show the source first: at level 100 a rule value of 0 gives k = 155, while 100
// and above still give 255. From level 510 on, the source replaces everything in the rectangle.
void TDIBSurface::RuleMask(const TDIBSurface& source, int32_t dx, int32_t dy, int32_t w,
                           int32_t h, int32_t sx, int32_t sy, const TDIBSurface& rule,
                           int32_t level) {
  // The kernel would also do nothing for a negative level; returning here saves the clipping and
  // the walk over the rows.
  if (level < 0) return;
  auto kernel = blend::ActiveKernels().ruleMask;
  ForEachBlendRow(*this, {&source, &rule}, dx, dy, w, h, sx, sy,
                  [&](uint8_t* d, int32_t x, int32_t y, size_t n) {
                    kernel(d, source.PixelAt(x, y), rule.PixelAt(x, y), n, level);
                  });
}
