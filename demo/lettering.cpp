/*
 * Puts lettering into 24-bit images in two ways and saves them as PNG. Japanese text is walked as
 * Shift-JIS codes on a fixed grid and drawn by the glyph renderer; centring runs the same walk
 * twice, first without an image to get the width. Button labels skip the renderer and are built
 * from small filled squares out of a bit table.
 */
#include "lettering.h"

#include <array>
#include <cstdio>

#include "base/message_box.h"
#include "base/tstring.h"
#include "graphics/glyph_renderer.h"

int32_t DrawText(TDIBSurface* s, int32_t x, int32_t y, std::string_view sjis, int32_t height, Colour c) {
  TGlyphRenderer glyphs;
  glyphs.SetFaceName(SJ(u8"ＭＳ ゴシック"));
  glyphs.font.height = height;
  glyphs.font.weight = 700;
  glyphs.color[0] = c.r;
  glyphs.color[1] = c.g;
  glyphs.color[2] = c.b;
  int32_t width = 0;
  for (size_t i = 0; i < sjis.size();) {
    bool pair = IsSJISPair(sjis.data() + i);
    int32_t code = pair ? static_cast<uint8_t>(sjis[i]) * 256 + static_cast<uint8_t>(sjis[i + 1])
                        : static_cast<uint8_t>(sjis[i]);
    if (s) glyphs.DrawChar(s, x + width, y, code);
    // The fixed grid: full-width characters are `height` wide, half-width ones half of it.
    width += pair ? height : height / 2;
    i += pair ? 2 : 1;
  }
  return width;
}

void Centred(TDIBSurface& s, int32_t cx, int32_t baseline, const char8_t* utf8, int32_t height, Colour c) {
  std::string_view text = SJ(utf8);
  // The inner call only measures: five full-width characters at height 24 are 120 wide, so cx 400
  // starts them at 340.
  DrawText(&s, cx - DrawText(nullptr, 0, 0, text, height, c) / 2, baseline, text, height, c);
}

namespace {

// One row of five bits per line of each letter.
struct Letter {
  char c;
  // Top row first; bit 0x10 is the leftmost column and 0x01 the rightmost.
  std::array<uint8_t, 7> rows;
};
constexpr Letter kFont[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}}, {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'<', {0x02, 0x06, 0x0E, 0x1E, 0x0E, 0x06, 0x02}}, {'>', {0x08, 0x0C, 0x0E, 0x0F, 0x0E, 0x0C, 0x08}},
};

}  // namespace

void PixelLabel(TDIBSurface& s, std::string_view text, int32_t x, int32_t y, int32_t w, int32_t h, int32_t scale,
                Colour c) {
  // Each letter takes six columns, the last a gap, and the final gap is dropped: AUTO at scale 2
  // is 4 * 12 - 2 = 46 wide, so a 64-wide cell leaves 9 pixels on its left.
  int32_t width = static_cast<int32_t>(text.size()) * 6 * scale - scale;
  int32_t left = x + (w - width) / 2, top = y + (h - 7 * scale) / 2;
  for (size_t i = 0; i < text.size(); ++i) {
    // A character without an entry here draws nothing but still takes its six columns.
    for (const Letter& letter : kFont) {
      if (letter.c != text[i]) continue;
      for (int32_t row = 0; row < 7; ++row) {
        for (int32_t col = 0; col < 5; ++col) {
          if (letter.rows[static_cast<size_t>(row)] & (0x10 >> col)) {
            s.FillRect(left + (static_cast<int32_t>(i) * 6 + col) * scale, top + row * scale, scale, scale, c.r, c.g,
                       c.b);
          }
        }
      }
      break;
    }
  }
}

bool SaveImage(const TDIBSurface& s, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = s.SavePNG(f);
  // The close comes first in the test so that it also runs after a failed save, and its result
  // counts because buffered bytes may only be written then.
  return std::fclose(f) == 0 && ok;
}
