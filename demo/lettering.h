// The demo's lettering in its images: Japanese text through the engine's glyph renderer, and a
// 5 x 7 pixel font for the buttons' labels; and saving an image as PNG.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "graphics/dib_surface.h"

struct Colour {
  uint8_t r, g, b;
};

// Shift-JIS text in the bold gothic face, `height` pixels, its left end at x and its baseline at
// y; returns its width. Without an image it only measures.
int32_t DrawText(TDIBSurface* s, int32_t x, int32_t y, std::string_view sjis, int32_t height, Colour c);
// UTF-8 text centred on cx.
void Centred(TDIBSurface& s, int32_t cx, int32_t baseline, const char8_t* utf8, int32_t height, Colour c);
// Upper-case `text` in the pixel font, letters of `scale` pixels, centred in the w x h cell at
// (x, y).
void PixelLabel(TDIBSurface& s, std::string_view text, int32_t x, int32_t y, int32_t w, int32_t h, int32_t scale,
                Colour c);
bool SaveImage(const TDIBSurface& s, const std::string& path);
