// The one image type: a bottom-up bitmap of 16, 24 or 32 bits per pixel whose pixel memory the
// blends address directly. Every drawing surface of the engine is 24-bit blue-green-red.
//
// Pixel (x, y), y counted from the top, begins at Bits() + (height - 1 - y) * Stride() +
// x * BytesPerPixel(); rows are padded to a multiple of 4 bytes. Every copy, fill and blend clips
// its rectangle to all images involved (graphics/clip.h).
#pragma once
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <vector>

#include "graphics/clip.h"
#include "platform/types.h"

// The bitmap description the surface keeps in front of its pixels, field by field.
struct TBitmapInfoHeader {
  uint32_t size = 0;  // 40 when filled
  int32_t width = 0;
  int32_t height = 0;  // positive: rows bottom-up
  uint16_t planes = 0;
  uint16_t bitCount = 0;
  uint32_t compression = 0;  // kBiRgb at 24 bits, kBiBitfields at 16 and 32 bits
  uint32_t sizeImage = 0;    // stride x height
  int32_t xPelsPerMeter = 0;
  int32_t yPelsPerMeter = 0;
  uint32_t clrUsed = 0;
  uint32_t clrImportant = 0;
};

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;

// Images are refused above this size on either side, before anything is allocated.
constexpr int32_t kMaxImageSide = 16384;

class TDIBSurface {
 public:
  TDIBSurface() = default;
  ~TDIBSurface() { Release(); }
  TDIBSurface(const TDIBSurface&) = delete;
  TDIBSurface& operator=(const TDIBSurface&) = delete;

  // Frees the pixels; every field becomes zero.
  void Release();
  // 16, 24 or 32 bits per pixel and 1..kMaxImageSide on each side; anything else (8 bits among
  // them) returns false and leaves the surface as it was. The new pixels are all zero.
  bool Create(int32_t width, int32_t height, int32_t bitsPerPixel);

  // Readers and writer of image files (png_image.cpp, bmp_image.cpp). The stream is positioned
  // at the image and stays the caller's; the readers leave it just after the image.
  bool LoadPNG(std::FILE* stream);
  // One PNG stream held in memory; bytes after its end chunk are not read.
  bool LoadPNG(const uint8_t* bytes, size_t size);
  bool SavePNG(std::FILE* stream) const;
  // The whole PNG stream into `out` (emptied first).
  bool SavePNG(std::vector<uint8_t>& out) const;
  bool LoadBMP(std::FILE* stream);

  // Copies to the client area of a window: the image's rectangle at (sx, sy), size w x h, to
  // (x, y); the rectangle form copies a rectangle to the same place.
  void BltToDC(plat::WindowHandle window, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx,
               int32_t sy) const;
  void BltRectToDC(plat::WindowHandle window, const TSurfaceRect& rect) const;

  // Exact copies between images; images of other bit depths are converted pixel by pixel.
  void CopyFrom(const TDIBSurface& source);
  void CopyRectFrom(const TDIBSurface& source, int32_t x, int32_t y, int32_t w, int32_t h,
                    int32_t sx, int32_t sy);
  void CopySameRectFrom(const TDIBSurface& source, const TSurfaceRect& rect);
  // Scales the source's rectangle (sx, sy, sw, sh) into (x, y, w, h), nearest pixel: rows and
  // columns are dropped or repeated, never averaged.
  void StretchFrom(const TDIBSurface& source, int32_t x, int32_t y, int32_t w, int32_t h,
                   int32_t sx, int32_t sy, int32_t sw, int32_t sh);

  // Every pixel of the rectangle gets the bytes b, g, r (24-bit surfaces only).
  void FillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b);

  // The six blends, per byte (floor division by 256); each writes into this surface, the
  // destination, over (dx, dy, w, h), and reads every source and the mask or rule at (sx, sy) plus
  // the same offsets. All images must share this surface's bit depth; otherwise nothing is drawn.
  //   MaskBlend           s + (d - s) * m / 256
  //   CrossFade           A + (B - A) * level / 256, level 0..256
  //   RuleWipe            k = clamp(m + level - 256, 0, 255); B + (A - B) * k / 256
  //   AddBrightness       clamp(s + delta, 0, 255); the source may be this surface
  //   BrightnessMaskBlend t = clamp(s + delta, 0, 255); t + (d - t) * m / 256
  //   RuleMask            nothing when level < 0; k = clamp(m + 255 - level, 0, 255);
  //                       s + (d - s) * k / 256
  void MaskBlend(const TDIBSurface& source, int32_t dx, int32_t dy, int32_t w, int32_t h,
                 int32_t sx, int32_t sy, const TDIBSurface& mask);
  void CrossFade(const TDIBSurface& a, const TDIBSurface& b, int32_t dx, int32_t dy, int32_t w,
                 int32_t h, int32_t sx, int32_t sy, int32_t level);
  void RuleWipe(const TDIBSurface& a, const TDIBSurface& b, int32_t dx, int32_t dy, int32_t w,
                int32_t h, int32_t sx, int32_t sy, const TDIBSurface& rule, int32_t level);
  void AddBrightness(const TDIBSurface& source, int32_t dx, int32_t dy, int32_t w, int32_t h,
                     int32_t sx, int32_t sy, int32_t delta);
  void BrightnessMaskBlend(const TDIBSurface& source, int32_t dx, int32_t dy, int32_t w,
                           int32_t h, int32_t sx, int32_t sy, const TDIBSurface& mask,
                           int32_t delta);
  void RuleMask(const TDIBSurface& source, int32_t dx, int32_t dy, int32_t w, int32_t h,
                int32_t sx, int32_t sy, const TDIBSurface& rule, int32_t level);

  // Cuts a blend's rectangle to what lies inside this surface and, at (sx, sy), inside every
  // source; false when nothing is to be drawn (nothing left, or an image empty or of another
  // depth), as the blends decide.
  bool ClipBlend(TBlitRect& r, std::initializer_list<const TDIBSurface*> sources) const;

  const TBitmapInfoHeader& Header() const { return header_; }
  const uint32_t* Masks() const { return masks_; }
  int32_t Width() const { return header_.width; }
  int32_t Height() const { return header_.height; }
  int32_t BitsPerPixel() const { return header_.bitCount; }
  int32_t BytesPerPixel() const { return bytesPerPixel_; }
  int32_t Stride() const { return stride_; }
  uint8_t* Bits() { return bits_; }
  const uint8_t* Bits() const { return bits_; }
  bool Empty() const { return bits_ == nullptr; }
  TImageExtent Extent() const { return TImageExtent{header_.width, header_.height}; }

  // Start of pixel (x, y), y counted from the top; the caller keeps it inside the image.
  uint8_t* PixelAt(int32_t x, int32_t y) {
    return bits_ + static_cast<ptrdiff_t>(header_.height - 1 - y) * stride_ +
           static_cast<ptrdiff_t>(x) * bytesPerPixel_;
  }
  const uint8_t* PixelAt(int32_t x, int32_t y) const {
    return const_cast<TDIBSurface*>(this)->PixelAt(x, y);
  }

 private:
  // LoadPNG's reader, after the signature: from the stream, or from the memory stream of
  // png_image.cpp when the stream is null.
  bool ReadPNG(std::FILE* stream, void* memory);
  // SavePNG's writer: to the stream, or into `out` when the stream is null.
  bool WritePNG(std::FILE* stream, std::vector<uint8_t>* out) const;

  struct FreeBits {
    void operator()(uint8_t* p) const;
  };

  TBitmapInfoHeader header_;
  uint32_t masks_[3] = {0, 0, 0};
  std::unique_ptr<uint8_t, FreeBits> pixels_;
  uint8_t* bits_ = nullptr;
  int32_t stride_ = 0;
  int32_t bytesPerPixel_ = 0;
};
