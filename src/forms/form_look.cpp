// The look that every form shares: colours, the frame and caption strip, push buttons and text in
// the dialog face.
#include "forms/form_look.h"

#include "base/message_box.h"
#include "base/tstring.h"
#include "graphics/dib_surface.h"
#include "graphics/glyph_renderer.h"

namespace form_look {

void Fill(TDIBSurface& canvas, const TSurfaceRect& r, Rgb c) { canvas.FillRect(r.x, r.y, r.w, r.h, c.r, c.g, c.b); }

TSurfaceRect Inset(const TSurfaceRect& r, int32_t by) { return {r.x + by, r.y + by, r.w - 2 * by, r.h - 2 * by}; }

bool Contains(const TSurfaceRect& r, int32_t x, int32_t y) {
  return r.x <= x && x <= r.x + r.w && r.y <= y && y <= r.y + r.h;
}

void SetColour(TGlyphRenderer& renderer, Rgb colour) {
  renderer.color[0] = colour.r;
  renderer.color[1] = colour.g;
  renderer.color[2] = colour.b;
}

void SetUpFont(TGlyphRenderer& renderer, int32_t height, int32_t weight, Rgb colour) {
  renderer.SetFaceName(SJ("ＭＳ Ｐゴシック"));
  renderer.font.height = height;
  renderer.font.weight = weight;
  SetColour(renderer, colour);
}

void DrawFrame(TDIBSurface& canvas, const TSurfaceRect& bounds) {
  Fill(canvas, bounds, kFrame);
  const TSurfaceRect inner = Inset(bounds, 1);
  Fill(canvas, TSurfaceRect{inner.x, inner.y, inner.w, kCaptionHeight - 1}, kCaptionStrip);
  // The body starts where the strip ends and leaves one frame pixel below. For a height of 200,
  // the strip covers rows 1 to 27 and the body 198 - 28 + 1 = 171 rows, from 28 to 198.
  Fill(canvas, TSurfaceRect{inner.x, bounds.y + kCaptionHeight, inner.w, inner.h - kCaptionHeight + 1}, kBody);
}

void DrawButtonFrame(TDIBSurface& canvas, const TSurfaceRect& r, bool isDefault, bool hover, bool pressed) {
  Fill(canvas, r, isDefault ? kDefaultBorder : kButtonBorder);
  Rgb face = kButtonFace;
  // A pressed button looks pressed while the pointer is on it; dragged off, it goes back to the
  // plain face.
  if (pressed && hover) {
    face = kPressedFace;
  } else if (hover) {
    face = kHoverFace;
  }
  Fill(canvas, Inset(r, isDefault ? 2 : 1), face);
}

int32_t CharAdvance(TGlyphRenderer& renderer, int32_t code) {
  // The metrics are read after GetGlyph succeeds for this code; without a glyph they could belong
  // to another character.
  return renderer.GetGlyph(code) ? renderer.metrics.cellIncX : 0;
}

int32_t TextWidth(TGlyphRenderer& renderer, std::string_view text) {
  int32_t width = 0;
  size_t step = 1;
  for (size_t i = 0; i < text.size(); i += step) width += CharAdvance(renderer, SJISCharAt(text, i, step));
  return width;
}

int32_t DrawText(TDIBSurface& canvas, TGlyphRenderer& renderer, int32_t x, int32_t baseline,
                 std::string_view text) {
  size_t step = 1;
  for (size_t i = 0; i < text.size(); i += step) {
    const int32_t code = SJISCharAt(text, i, step);
    renderer.DrawChar(&canvas, x, baseline, code);
    x += CharAdvance(renderer, code);
  }
  return x;
}

}  // namespace form_look
