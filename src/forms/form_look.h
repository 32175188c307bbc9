// The look that every form shares: colours, the frame and caption strip, push buttons and text
// in the dialog face.
#pragma once
#include <cstdint>
#include <string_view>

#include "graphics/clip.h"

class TDIBSurface;
class TGlyphRenderer;

namespace form_look {

struct Rgb {
  uint8_t r, g, b;
};
constexpr Rgb kFrame{0x50, 0x50, 0x50};
constexpr Rgb kCaptionStrip{0x2B, 0x4F, 0x8C};
constexpr Rgb kBody{0xF0, 0xF0, 0xF0};
constexpr Rgb kButtonBorder{0xAD, 0xAD, 0xAD};
constexpr Rgb kDefaultBorder{0x00, 0x78, 0xD7};
constexpr Rgb kButtonFace{0xE1, 0xE1, 0xE1};
constexpr Rgb kHoverFace{0xE5, 0xF1, 0xFB};
constexpr Rgb kPressedFace{0xCC, 0xE4, 0xF7};
constexpr Rgb kBlack{0x00, 0x00, 0x00};
constexpr Rgb kWhite{0xFF, 0xFF, 0xFF};

constexpr int32_t kCaptionHeight = 28;
constexpr int32_t kCaptionIndent = 10;

void Fill(TDIBSurface& canvas, const TSurfaceRect& r, Rgb c);
TSurfaceRect Inset(const TSurfaceRect& r, int32_t by);
bool Contains(const TSurfaceRect& r, int32_t x, int32_t y);  // far edges included
// The forms' face at `height` pixels.
void SetUpFont(TGlyphRenderer& renderer, int32_t height, int32_t weight, Rgb colour);
void SetColour(TGlyphRenderer& renderer, Rgb colour);
// The frame of a form, its caption strip and its body.
void DrawFrame(TDIBSurface& canvas, const TSurfaceRect& bounds);
// A push button's border and face; the default button's border is heavier and in the accent.
void DrawButtonFrame(TDIBSurface& canvas, const TSurfaceRect& r, bool isDefault, bool hover, bool pressed);

// Advance of one character, 0 when the face has none.
int32_t CharAdvance(TGlyphRenderer& renderer, int32_t code);
int32_t TextWidth(TGlyphRenderer& renderer, std::string_view textSjis);
// Draws a Shift-JIS text with its reference point at (x, baseline); returns the x after it.
int32_t DrawText(TDIBSurface& canvas, TGlyphRenderer& renderer, int32_t x, int32_t baseline,
                 std::string_view textSjis);

}  // namespace form_look
