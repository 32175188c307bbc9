// Lays out arbitrary text in a message window with arbitrary rectangles, gaps, sizes and rules,
// both as the message flow does and as callers that ignore page codes do; every layout must end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics/msg_box.h"
#include "platform/glyphs.h"

namespace {

// Solid boxes of the font's size, so that no font files are read.
class BoxGlyphs : public plat::GlyphSource {
 public:
  bool GetGlyph(const plat::FontRequest& font, int32_t code, plat::GlyphFormat format,
                plat::GlyphMetrics& metrics, std::vector<uint8_t>& bitmap) override {
    int32_t h = font.height < 0 ? -font.height : font.height;
    if (h == 0 || h > 64) return false;
    metrics = plat::GlyphMetrics{};
    metrics.blackBoxX = static_cast<uint32_t>(code > 0xFF ? h : (h + 1) / 2);
    metrics.blackBoxY = static_cast<uint32_t>(h);
    metrics.originX = (code & 3) - 1;
    metrics.originY = h - (code & 7);
    bitmap.assign(static_cast<size_t>(plat::GlyphPitch(format, metrics.blackBoxX)) * metrics.blackBoxY,
                  static_cast<uint8_t>(code));
    return true;
  }
};

struct Reader {
  const uint8_t* data;
  size_t size;
  int32_t Small(int32_t lo, int32_t hi) {  // lo..hi from one byte
    if (size == 0) return lo;
    int32_t v = lo + data[0] % (hi - lo + 1);
    ++data;
    --size;
    return v;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static BoxGlyphs glyphs;
  static TDIBSurface* screen = [] {
    plat::SetGlyphSource(&glyphs);
    auto* s = new TDIBSurface;
    s->Create(200, 150, 24);
    return s;
  }();
  Reader in{data, size};
  TMsgBox box;
  box.target = screen;
  box.layerRect = TSurfaceRect{in.Small(-20, 120), in.Small(-20, 100), in.Small(-5, 220),
                               in.Small(-5, 170)};
  box.textArea = TSurfaceRect{in.Small(-20, 150), in.Small(-20, 120), in.Small(-5, 200),
                              in.Small(-5, 150)};
  box.glyph.font.height = in.Small(-70, 70);
  box.glyph.glyphFormat = in.Small(0, 1) ? kGgoGray8Bitmap : kGgoBitmap;
  box.glyph.placement = static_cast<uint8_t>(in.Small(0, 2));
  box.charGap = in.Small(-30, 30);
  box.lineGap = in.Small(-30, 30);
  box.shadowDx = in.Small(-3, 3);
  box.shadowDy = in.Small(-3, 3);
  int32_t flags = in.Small(0, 255);
  box.shadowOn = flags & 1;
  box.kinsoku = (flags >> 1) & 1;
  box.bracketIndent = (flags >> 2) & 1;
  bool ignorePages = (flags >> 3) & 1;
  if ((flags >> 4) & 1) box.CreateSurfaces();
  std::string text(reinterpret_cast<const char*>(in.data), in.size);
  text = text.substr(0, std::min(text.find('\0'), size_t{1023}));
  if (!box.SetText(text.c_str())) std::abort();
  // Each call consumes a character or asks for a break; a break is followed by at most one
  // refusal, so the steps are bounded by a small multiple of the text's length.
  size_t limit = 4 * text.size() + 8;
  for (size_t steps = 0;; ++steps) {
    if (steps > limit) std::abort();
    int32_t r = box.OnNextChar();
    if (r == kNextCharEnd) break;
    if (r == kNextCharNewLine) box.OnNewLine();
    if (r == kNextCharNewPage && !ignorePages) box.OnNewPage();
  }
  box.Present(200, 150);
  box.PresentRect(box.layerRect.x, box.layerRect.y, box.layerRect.w, box.layerRect.h);
  TMsgBox again;
  again.CopySettingsFrom(box);
  for (size_t steps = 0;; ++steps) {
    if (steps > limit) std::abort();
    int32_t r = again.OnNextChar();
    if (r == kNextCharEnd) break;
    if (r == kNextCharNewLine) again.OnNewLine();
    if (r == kNextCharNewPage) again.OnNewPage();
  }
  return 0;
}
