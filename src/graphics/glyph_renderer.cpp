#include "graphics/glyph_renderer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "base/message_box.h"
#include "graphics/clip.h"
#include "graphics/dib_surface.h"

namespace {

constexpr int32_t kFullWidthSpace = 0x8140;
constexpr int32_t kSpace = 0x20;
constexpr uint8_t kMaxGreyLevel = 64;

}  // namespace

void TGlyphRenderer::Reset() {
  font = TLogFont{};
  SetFaceName(SJ("ＭＳ ゴシック"));
  rotation = RotationFor(0);
  glyphFormat = kGgoGray8Bitmap;
  glyphBuffer.clear();
  bufferSize = 0;
  placement = 0;
}

void TGlyphRenderer::CopyFrom(const TGlyphRenderer& other) {
  font = other.font;
  rotation = other.rotation;
  std::memcpy(color, other.color, sizeof color);
  glyphFormat = other.glyphFormat;
  placement = other.placement;
  extentAbove = other.extentAbove;
  extentBelow = other.extentBelow;
}

void TGlyphRenderer::SetFaceName(const char* faceSjis) {
  std::memset(font.faceName, 0, sizeof font.faceName);
  if (faceSjis) std::strncpy(font.faceName, faceSjis, sizeof font.faceName - 1);
}

TMat2 TGlyphRenderer::RotationFor(double degrees) {
  double r = degrees * 3.1415927 / 180;
  auto fixed = [](double v) { return static_cast<int32_t>(v * 65536); };
  return TMat2{fixed(std::cos(r)), fixed(std::sin(r)), fixed(-std::sin(r)), fixed(std::cos(r))};
}

bool TGlyphRenderer::DrawChar(TDIBSurface* image, int32_t x, int32_t y, int32_t code) {
  if (code == kFullWidthSpace || code == kSpace) return true;
  if (!GetGlyph(code)) return false;
  if (glyphFormat == kGgoGray8Bitmap)
    DrawGray8(image, x, y);
  else
    DrawMono(image, x, y);
  return true;
}

bool TGlyphRenderer::GetGlyph(int32_t code) {
  // The face cache lives in the glyph source; only the request is rebuilt here.
  request_.faceSjis.assign(font.faceName, strnlen(font.faceName, sizeof font.faceName));
  request_.height = font.height;
  request_.weight = font.weight;
  request_.italic = font.italic != 0;
  plat::GlyphFormat format =
      glyphFormat == kGgoGray8Bitmap ? plat::GlyphFormat::kGray8 : plat::GlyphFormat::kMono;
  if (!plat::glyphs().GetGlyph(request_, code, format, metrics, glyphBuffer)) return false;
  bufferSize = static_cast<int32_t>(glyphBuffer.size());
  rowPitch = plat::GlyphPitch(format, metrics.blackBoxX);
  return true;
}

bool TGlyphRenderer::Place(TDIBSurface* image, int32_t x, int32_t y, TBlitRect& r) {
  auto boxWidth = static_cast<int32_t>(metrics.blackBoxX);
  auto boxHeight = static_cast<int32_t>(metrics.blackBoxY);
  int64_t top = 0;
  if (placement == 0) {
    top = int64_t{y} - metrics.originY;
    extentAbove = metrics.originY;
    extentBelow = boxHeight - metrics.originY;
  } else {
    top = int64_t{y} - boxHeight;
    extentAbove = boxHeight;
    extentBelow = 0;
  }
  if (!image || image->BitsPerPixel() != 24) return false;
  // An empty box, or a buffer too small for the box, has nothing to paint.
  if (boxWidth <= 0 || boxHeight <= 0 || rowPitch <= 0 ||
      static_cast<int64_t>(glyphBuffer.size()) < static_cast<int64_t>(rowPitch) * boxHeight)
    return false;
  // Far outside any image a clamped position stays outside it.
  auto clamp = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  r = TBlitRect{clamp(int64_t{x} + metrics.originX), clamp(top), 0, 0, boxWidth, boxHeight};
  return ClipBlit(r, image->Extent(), {TImageExtent{boxWidth, boxHeight}});
}

void TGlyphRenderer::DrawGray8(TDIBSurface* image, int32_t x, int32_t y) {
  TBlitRect r;
  if (!Place(image, x, y, r)) return;
  // Rows go in chunks of pixels whose levels and colour are first spread to one per byte, so
  // that the blend is one loop over bytes that the compiler vectorises.
  constexpr int32_t kChunk = 128;
  uint8_t colour[kChunk * 3];
  for (int32_t i = 0; i < kChunk; ++i) {
    colour[3 * i] = color[2];  // blue, green, red
    colour[3 * i + 1] = color[1];
    colour[3 * i + 2] = color[0];
  }
  uint8_t level[kChunk * 3];
  for (int32_t i = 0; i < r.h; ++i) {
    uint8_t* row = image->PixelAt(r.dx, r.dy + i);
    const uint8_t* levels = glyphBuffer.data() + static_cast<size_t>(r.sy + i) * rowPitch + r.sx;
    for (int32_t c0 = 0; c0 < r.w; c0 += kChunk) {
      int32_t n = std::min(kChunk, r.w - c0);
      for (int32_t c = 0; c < n; ++c) {
        uint8_t v = std::min(levels[c0 + c], kMaxGreyLevel);
        level[3 * c] = level[3 * c + 1] = level[3 * c + 2] = v;
      }
      uint8_t* p = row + 3 * c0;
      for (int32_t b = 0; b < 3 * n; ++b) {
        // (q - p) x v lies within +-16320; the division truncates toward zero.
        auto t = static_cast<int16_t>((colour[b] - p[b]) * level[b]);
        p[b] = static_cast<uint8_t>(p[b] + t / 64);
      }
    }
  }
}

void TGlyphRenderer::DrawMono(TDIBSurface* image, int32_t x, int32_t y) {
  TBlitRect r;
  if (!Place(image, x, y, r)) return;
  for (int32_t i = 0; i < r.h; ++i) {
    uint8_t* p = image->PixelAt(r.dx, r.dy + i);
    const uint8_t* bits = glyphBuffer.data() + static_cast<size_t>(r.sy + i) * rowPitch;
    for (int32_t c = 0; c < r.w; ++c, p += 3) {
      int32_t col = r.sx + c;
      if (!((bits[col / 8] >> (7 - col % 8)) & 1)) continue;
      p[0] = color[2];
      p[1] = color[1];
      p[2] = color[0];
    }
  }
}
