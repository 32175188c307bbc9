// The glyph source: bitmaps of single characters in the shape the engine's glyph painter expects
// of a desktop font engine's glyph outlines.
//
// A glyph comes with its black box (the inked rectangle), the origin of that box relative to the
// reference point (x to the right, y upward from the baseline to the box's top row) and the cell
// advance. The bitmap covers the black box row by row from the top, either one byte per pixel
// with grey levels 0..64 and rows padded to 4 bytes, or one bit per pixel (most significant bit
// leftmost) with rows padded to 32 bits. A glyph without ink has a 0 x 0 box and no bytes.
//
// Fonts are asked for by the names that scripts use (Shift-JIS), which the source maps to faces
// that exist on this system. Sizes follow the engine's fixed grid: a full-width character is
// exactly `height` pixels wide and a half-width one half of it. Weight and italic are made by
// emboldening and slanting the outline when no such face exists; underline and strike-out are not
// part of a glyph outline and so not part of a request.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum class GlyphFormat : uint8_t {
  kGray8,  // one byte per pixel, levels 0..64, rows padded to 4 bytes
  kMono,   // one bit per pixel, rows padded to 32 bits
};

// The largest font height, in pixels per em, that a source draws; a request beyond it (either
// sign) or of height 0 gets no glyph.
constexpr int32_t kMaxGlyphHeight = 1024;

struct FontRequest {
  std::string faceSjis;  // the face name as a script gives it
  int32_t height = 24;   // pixels per em; a negative height asks for the same size as its magnitude
  int32_t weight = 0;    // 0 the face's own, 400 normal, 700 bold; 600 and up is drawn bold
  bool italic = false;

  bool operator==(const FontRequest& other) const = default;
};

struct GlyphMetrics {
  uint32_t blackBoxX = 0;  // box width in pixels
  uint32_t blackBoxY = 0;  // box height in rows
  int32_t originX = 0;     // from the reference point to the box's left column
  int32_t originY = 0;     // from the baseline up to the box's top row
  int16_t cellIncX = 0;    // advance to the next reference point
  int16_t cellIncY = 0;
};

// Bytes per row of a glyph bitmap of that width in that format.
inline int32_t GlyphPitch(GlyphFormat format, uint32_t boxWidth) {
  return format == GlyphFormat::kGray8 ? static_cast<int32_t>((boxWidth + 3) / 4 * 4)
                                       : static_cast<int32_t>((boxWidth + 31) / 32 * 4);
}

class GlyphSource {
 public:
  virtual ~GlyphSource() = default;
  // The glyph of `code` (a single byte 0..255, or a Shift-JIS lead byte x 256 + trail byte) in the
  // requested font. On success `bitmap` holds GlyphPitch(format, blackBoxX) x blackBoxY bytes.
  // False when no face or size can serve the request; a code the face lacks gives the face's
  // missing-glyph shape, as desktop font engines do.
  virtual bool GetGlyph(const FontRequest& font, int32_t code, GlyphFormat format,
                        GlyphMetrics& metrics, std::vector<uint8_t>& bitmap) = 0;
};

// The source the engine draws with: the FreeType source unless a test installed another.
GlyphSource& glyphs();
// Installs a source (null restores the FreeType one) and returns the one installed before (null
// for the FreeType one).
GlyphSource* SetGlyphSource(GlyphSource* source);

// What the FreeType source resolves a script's face name to: the font file, its face index in
// that file and the family name. Empty path when nothing on the system can serve it.
struct ResolvedFace {
  std::string path;
  int32_t index = 0;
  std::string family;
};
ResolvedFace ResolveFace(std::string_view faceSjis);

}  // namespace plat
