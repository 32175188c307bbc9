// Paints one character of text into a 24-bit image: 65 grey levels blended toward the colour, or a
// one-bit bitmap written in the colour.
#include "graphics/glyph_renderer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "base/message_box.h"
#include "graphics/blend_kernels.h"
#include "graphics/clip.h"
#include "graphics/dib_surface.h"

namespace {

// Codes are the Shift-JIS lead byte times 256 plus the trail byte, so 0x81, 0x40 gives 0x8140.
constexpr int32_t kFullWidthSpace = 0x8140;
constexpr int32_t kSpace = 0x20;
// Level 0 leaves a pixel byte as it is and level 64 replaces it with the colour byte, so this is
// both the highest table row and the divisor of the blend.
constexpr uint8_t kMaxGreyLevel = 64;

// Far outside any image a clamped position stays outside it.
int32_t Clamp(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

// The font is replaced before the face name is set, because the assignment clears the name.
// Metrics and row pitch keep their old values; the emptied buffer is what makes Place refuse to
// paint until GetGlyph succeeds again.
void TGlyphRenderer::Reset() {
  font = TLogFont{};
  SetFaceName(SJ("ＭＳ ゴシック"));
  rotation = RotationFor(0);
  glyphFormat = kGgoGray8Bitmap;
  glyphBuffer.clear();
  bufferSize = 0;
  placement = 0;
}

// Buffer, metrics and row pitch still describe this renderer's own last glyph. If the format
// changes here, a glyph must be fetched before DrawGray8 or DrawMono is called directly; DrawChar
// fetches one itself.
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
  // Zeroing all 32 bytes and copying at most 31 keeps the name terminated even when it is cut. A
  // null name leaves the field empty.
  std::memset(font.faceName, 0, sizeof font.faceName);
  if (faceSjis) std::strncpy(font.faceName, faceSjis, sizeof font.faceName - 1);
}

// The cast to 16.16 truncates toward zero. 30 degrees gives cosine 56755 and sine 32768, hence
// {56755, 32768, -32768, 56755}; 0 degrees gives the identity, 65536 on the diagonal.
TMat2 TGlyphRenderer::RotationFor(double degrees) {
  double r = degrees * 3.1415927 / 180;
  auto fixed = [](double v) { return static_cast<int32_t>(v * 65536); };
  return TMat2{fixed(std::cos(r)), fixed(std::sin(r)), fixed(-std::sin(r)), fixed(std::cos(r))};
}

bool TGlyphRenderer::DrawChar(TDIBSurface* image, int32_t x, int32_t y, int32_t code) {
  // Leaving before GetGlyph means that a space keeps the buffer, metrics and extents of the glyph
  // before it.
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
  // Size and pitch are updated only after a successful fetch.
  if (!plat::glyphs().GetGlyph(request_, code, format, metrics, glyphBuffer)) return false;
  bufferSize = static_cast<int32_t>(glyphBuffer.size());
  // The pitch depends on the format used for this fetch, so glyphFormat must not change between
  // fetching and painting.
  rowPitch = plat::GlyphPitch(format, metrics.blackBoxX);
  return true;
}

// With y = 100, originY = 20 and a box 26 high, placement 0 puts the top at 80 with extents 20
// above and 6 below. Any other placement puts it at 74 with extents 26 and 0.
TBlitRect TGlyphRenderer::Box(int32_t x, int32_t y) {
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
  return TBlitRect{Clamp(int64_t{x} + metrics.originX), Clamp(top), 0, 0, boxWidth, boxHeight};
}

bool TGlyphRenderer::Place(TDIBSurface* image, int32_t x, int32_t y, TBlitRect& r) {
  // Box runs before the checks, so the extents are set even when the image is null or nothing can
  // be painted.
  r = Box(x, y);
  if (!image || image->BitsPerPixel() != 24) return false;
  // An empty box, or a buffer too small for the box, has nothing to paint.
  if (r.w <= 0 || r.h <= 0 || rowPitch <= 0 ||
      static_cast<int64_t>(glyphBuffer.size()) < static_cast<int64_t>(rowPitch) * r.h)
    return false;
  int32_t boxWidth = r.w, boxHeight = r.h;
  // The glyph's box acts as the source image, so sx and sy of the cut rectangle are a column and a
  // row of the glyph buffer.
  return ClipBlit(r, image->Extent(), {TImageExtent{boxWidth, boxHeight}});
}

const uint8_t* TGlyphRenderer::GreyTables() {
  constexpr size_t kTable = (kMaxGreyLevel + 1) * 256;
  // The emptiness test is needed because tablesColor_ starts out black, which would match a black
  // colour before any table exists.
  if (!greyTables_.empty() && std::memcmp(tablesColor_, color, sizeof color) == 0)
    return greyTables_.data();
  greyTables_.resize(3 * kTable);
  std::memcpy(tablesColor_, color, sizeof color);
  for (int32_t b = 0; b < 3; ++b) {
    int32_t q = color[2 - b];  // blue, green, red
    uint8_t* table = greyTables_.data() + static_cast<size_t>(b) * kTable;
    // For p = 200, q = 50 and v = 32 the entry is 200 + (-150 * 32) / 64 = 125.
    for (int32_t v = 0; v <= kMaxGreyLevel; ++v)
      for (int32_t p = 0; p < 256; ++p)  // the division truncates toward zero
        table[v * 256 + p] = static_cast<uint8_t>(p + (q - p) * v / kMaxGreyLevel);
  }
  return greyTables_.data();
}

void TGlyphRenderer::PaintGray8Row(uint8_t* pixels, const uint8_t* bits, int32_t sx, int32_t n) {
  constexpr size_t kTable = (kMaxGreyLevel + 1) * 256;
  const uint8_t* blue = GreyTables();
  const uint8_t* green = blue + kTable;
  const uint8_t* red = green + kTable;
  const uint8_t* levels = bits + sx;
  for (int32_t c = 0; c < n; ++c, pixels += 3) {
    // Levels above 64 are lowered to 64, since a higher one would index past this byte's table.
    size_t v = size_t{std::min(levels[c], kMaxGreyLevel)} * 256;
    pixels[0] = blue[v + pixels[0]];
    pixels[1] = green[v + pixels[1]];
    pixels[2] = red[v + pixels[2]];
  }
}

void TGlyphRenderer::PaintMonoRow(uint8_t* pixels, const uint8_t* bits, int32_t sx,
                                  int32_t n) const {
  for (int32_t c = 0; c < n; ++c, pixels += 3) {
    int32_t col = sx + c;
    // The leftmost column is the top bit of its byte: column 10 is bit 5 of byte 1. Clear bits
    // leave the image untouched.
    if (!((bits[col / 8] >> (7 - col % 8)) & 1)) continue;
    pixels[0] = color[2];
    pixels[1] = color[1];
    pixels[2] = color[0];
  }
}

// The row counts from the top of the uncut box, while the paint rectangle starts at box row
// paint.sy. With paint.sy = 3, row 5 goes to image row paint.dy + 2.
void TGlyphRenderer::PaintBoxRow(TDIBSurface* image, const TBlitRect& paint, int32_t row) {
  int32_t i = row - paint.sy;
  if (i < 0 || i >= paint.h) return;
  uint8_t* pixels = image->PixelAt(paint.dx, paint.dy + i);
  const uint8_t* bits = glyphBuffer.data() + static_cast<size_t>(row) * static_cast<size_t>(rowPitch);
  if (glyphFormat == kGgoGray8Bitmap)
    PaintGray8Row(pixels, bits, paint.sx, paint.w);
  else
    PaintMonoRow(pixels, bits, paint.sx, paint.w);
}

void TGlyphRenderer::DrawGray8(TDIBSurface* image, int32_t x, int32_t y) {
  TBlitRect r;
  if (!Place(image, x, y, r)) return;
  for (int32_t i = 0; i < r.h; ++i)
    PaintGray8Row(image->PixelAt(r.dx, r.dy + i),
                  glyphBuffer.data() + static_cast<size_t>(r.sy + i) * rowPitch, r.sx, r.w);
}

void TGlyphRenderer::DrawMono(TDIBSurface* image, int32_t x, int32_t y) {
  TBlitRect r;
  if (!Place(image, x, y, r)) return;
  for (int32_t i = 0; i < r.h; ++i)
    PaintMonoRow(image->PixelAt(r.dx, r.dy + i),
                 glyphBuffer.data() + static_cast<size_t>(r.sy + i) * rowPitch, r.sx, r.w);
}

bool TGlyphRenderer::DrawCharThrough(TDIBSurface* image, int32_t x, int32_t y, int32_t code,
                                     std::initializer_list<TGlyphBlend> blends) {
  if (code == kFullWidthSpace || code == kSpace) return true;
  if (!GetGlyph(code)) return false;
  TBlitRect paint;
  bool painting = Place(image, x, y, paint);
  // Place may fail with the full box height still in the rectangle. A height of zero makes
  // PaintBoxRow skip each row while the blends still run.
  if (!painting) paint.h = 0;
  if (!image) return true;
  // Place has cut its rectangle to the image, so the whole box is computed again for the blends.
  const TBlitRect box = Box(x, y);

  // Each blend's rectangle cut as its MaskBlend would cut it; rows of the box that it lacks
  // are skipped.
  constexpr size_t kMaxBlends = 4;
  TBlitRect cut[kMaxBlends];
  size_t count = 0;
  for (const TGlyphBlend& b : blends) {
    if (count == kMaxBlends) break;
    TBlitRect& r = cut[count++];
    // The box's place in the image serves as the source position for both the blend source and the
    // mask.
    r = TBlitRect{Clamp(box.dx + b.dx), Clamp(box.dy + b.dy), box.dx, box.dy, box.w, box.h};
    if (!b.target->ClipBlend(r, {b.source, image})) r.h = 0;
  }
  auto maskBlend = blend::ActiveKernels().maskBlend;
  auto blendRow = [&](size_t k, int32_t row) {
    const TBlitRect& r = cut[k];
    // The difference is the number of box rows cut at the top: with the box at -4 and r.sy = 0,
    // box row 4 is the first one blended.
    int32_t i = row - (r.sy - box.dy);
    if (i < 0 || i >= r.h) return;
    const TGlyphBlend& b = blends.begin()[k];
    maskBlend(b.target->PixelAt(r.dx, r.dy + i), b.source->PixelAt(r.sx, r.sy + i),
              image->PixelAt(r.sx, r.sy + i), static_cast<size_t>(r.w) * 3);
  };

  // A later blend on the same target must meet every target row after the earlier one: rows
  // top down when the earlier lands no higher, bottom up when no lower; otherwise pass by pass.
  bool topDown = true, bottomUp = true;
  for (size_t k = 0; k < count; ++k)
    for (size_t l = k + 1; l < count; ++l) {
      const TGlyphBlend& a = blends.begin()[k];
      const TGlyphBlend& b = blends.begin()[l];
      if (a.target != b.target) continue;
      // With offsets 0 and then -2, a target row takes box row n from the first blend and n + 2
      // from the second, so top down keeps their order. Equal offsets suit both directions.
      topDown &= a.dy >= b.dy;
      bottomUp &= a.dy <= b.dy;
    }
  if (topDown || bottomUp) {
    for (int32_t step = 0; step < box.h; ++step) {
      int32_t row = topDown ? step : box.h - 1 - step;
      // The row must be painted before the blends read it as their mask.
      PaintBoxRow(image, paint, row);
      for (size_t k = 0; k < count; ++k) blendRow(k, row);
    }
    return true;
  }
  // Offsets such as 0, 2, 0 on one target rule out both directions, so the whole glyph is painted
  // first and each blend then finishes before the next begins.
  for (int32_t row = 0; row < box.h; ++row) PaintBoxRow(image, paint, row);
  for (size_t k = 0; k < count; ++k)
    for (int32_t row = 0; row < box.h; ++row) blendRow(k, row);
  return true;
}
