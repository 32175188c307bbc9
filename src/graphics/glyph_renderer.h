// Paints one character of text into a 24-bit image: 65 grey levels blended toward the colour, or a
// one-bit bitmap written in the colour. Each message window owns one renderer, with its own font,
// colour, glyph format and placement.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "graphics/clip.h"
#include "platform/glyphs.h"

class TDIBSurface;

// A blend of a glyph's box through the image the glyph is painted into: the target gets
// MaskBlend(source, box x + dx, box y + dy, box width, box height, box x, box y, image), with
// (box x, box y) the box's top-left in that image.
struct TGlyphBlend {
  TDIBSurface* target = nullptr;
  const TDIBSurface* source = nullptr;
  int64_t dx = 0;
  int64_t dy = 0;
};

// The font description, in the field order and sizes of the desktop font record (60 bytes).
struct TLogFont {
  int32_t height = 24;
  int32_t width = 0;
  int32_t escapement = 0;
  int32_t orientation = 0;
  int32_t weight = 0;
  uint8_t italic = 0;
  uint8_t underline = 0;  // kept as set; glyph outlines carry no underline
  uint8_t strikeOut = 0;  // likewise
  uint8_t charSet = 128;  // Shift-JIS
  uint8_t outPrecision = 0;
  uint8_t clipPrecision = 0;
  uint8_t quality = 2;  // proof quality
  uint8_t pitchAndFamily = 0;
  char faceName[32] = {};  // Shift-JIS, NUL-terminated: at most 31 bytes of name
};
static_assert(sizeof(TLogFont) == 60);

// A 2 x 2 transformation in 16.16 fixed point.
struct TMat2 {
  int32_t eM11 = 0x10000;
  int32_t eM12 = 0;
  int32_t eM21 = 0;
  int32_t eM22 = 0x10000;
};

constexpr int32_t kGgoBitmap = 1;       // one bit per pixel
constexpr int32_t kGgoGray8Bitmap = 6;  // grey levels 0..64

class TGlyphRenderer {
 public:
  TGlyphRenderer() { Reset(); }
  TGlyphRenderer(const TGlyphRenderer&) = delete;
  TGlyphRenderer& operator=(const TGlyphRenderer&) = delete;

  // The defaults: a 24-pixel Shift-JIS gothic, grey levels, baseline placement, no glyph. The
  // colour stays as it was.
  void Reset();
  // Copies font, rotation, colour, format, placement and extents; the glyph itself stays.
  void CopyFrom(const TGlyphRenderer& other);
  // Sets the face name, cut to 31 bytes.
  void SetFaceName(const char* faceSjis);
  // The rotation for an angle in degrees.
  static TMat2 RotationFor(double degrees);

  // Draws `code` (a byte, or a Shift-JIS lead byte x 256 + trail byte) into `image` with its
  // reference point at (x, y), as the placement says. Spaces return true and draw nothing; false
  // when the font has no glyph for the request.
  bool DrawChar(TDIBSurface* image, int32_t x, int32_t y, int32_t code);
  // DrawChar, then, when a glyph was drawn, each blend in turn over the glyph's whole box (even
  // where the paint was cut at the image's edge). Painting and blends go row by row in one pass
  // over the box whenever the order of the blends on a target allows it. A target must be
  // neither the image nor a source; at most four blends are taken.
  bool DrawCharThrough(TDIBSurface* image, int32_t x, int32_t y, int32_t code,
                       std::initializer_list<TGlyphBlend> blends);
  bool GetGlyph(int32_t code);
  void DrawGray8(TDIBSurface* image, int32_t x, int32_t y);
  void DrawMono(TDIBSurface* image, int32_t x, int32_t y);

  TLogFont font;
  TMat2 rotation;
  uint8_t color[3] = {0, 0, 0};  // red, green, blue
  int32_t glyphFormat = kGgoGray8Bitmap;
  std::vector<uint8_t> glyphBuffer;  // the last glyph's bitmap
  plat::GlyphMetrics metrics;
  int32_t bufferSize = 0;
  int32_t rowPitch = 0;
  uint8_t placement = 0;  // 0 the baseline at y; any other value the bottom of the box at y
  int32_t extentAbove = 0;
  int32_t extentBelow = 0;

 private:
  // Sets the extents of the fetched glyph for the reference point (x, y) and gives the part of
  // its box that lies inside the image; false when nothing is to be painted.
  bool Place(TDIBSurface* image, int32_t x, int32_t y, TBlitRect& r);
  // The fetched glyph's whole box in an image, its top-left at the reference point (x, y) as
  // the placement says; sets the extents.
  TBlitRect Box(int32_t x, int32_t y);
  // Paints one clipped row of the glyph: `pixels` the image's pixel for the row's first column,
  // `bits` the glyph buffer's row, columns sx .. sx + n - 1.
  void PaintGray8Row(uint8_t* pixels, const uint8_t* bits, int32_t sx, int32_t n);
  void PaintMonoRow(uint8_t* pixels, const uint8_t* bits, int32_t sx, int32_t n) const;
  // Paints row `row` (counted in the glyph's box) of the clipped paint rectangle, if it has it.
  void PaintBoxRow(TDIBSurface* image, const TBlitRect& paint, int32_t row);
  // The grey-level tables of the current colour, one per byte of a pixel (blue, green, red):
  // entry v x 256 + p is p moved toward the colour byte by level v.
  const uint8_t* GreyTables();

  std::vector<uint8_t> greyTables_;  // 3 x 65 x 256, made when the colour changes
  uint8_t tablesColor_[3] = {0, 0, 0};
  plat::FontRequest request_;  // reused so the face name is not reallocated per glyph
};
