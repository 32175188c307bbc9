// A glyph source with fixed metrics, installed for the lifetime of the object.
//
// Every glyph of a font of height h is a solid box (h - 2) wide (h / 2 - 2 for a single byte)
// and h - 4 high, one pixel right of the reference point, reaching two rows below the baseline;
// its advance is h (h / 2). Single glyphs can be given other metrics and bitmaps.
#pragma once
#include <map>
#include <vector>

#include "platform/glyphs.h"

class FakeGlyphSource : public plat::GlyphSource {
 public:
  FakeGlyphSource() : previous_(plat::SetGlyphSource(this)) {}
  ~FakeGlyphSource() override { plat::SetGlyphSource(previous_); }
  FakeGlyphSource(const FakeGlyphSource&) = delete;
  FakeGlyphSource& operator=(const FakeGlyphSource&) = delete;

  struct Glyph {
    plat::GlyphMetrics metrics;
    std::vector<uint8_t> bitmap;
  };

  bool GetGlyph(const plat::FontRequest& font, int32_t code, plat::GlyphFormat format,
                plat::GlyphMetrics& metrics, std::vector<uint8_t>& bitmap) override {
    requests.push_back(font);
    codes.push_back(code);
    if (failing) return false;
    auto it = special.find(code);
    if (it != special.end()) {
      metrics = it->second.metrics;
      bitmap = it->second.bitmap;
      return true;
    }
    int32_t h = font.height;
    int32_t advance = code > 0xFF ? h : h / 2;
    metrics = plat::GlyphMetrics{};
    metrics.blackBoxX = static_cast<uint32_t>(advance - 2);
    metrics.blackBoxY = static_cast<uint32_t>(h - 4);
    metrics.originX = 1;
    metrics.originY = h - 6;
    metrics.cellIncX = static_cast<int16_t>(advance);
    int32_t pitch = plat::GlyphPitch(format, metrics.blackBoxX);
    bitmap.assign(static_cast<size_t>(pitch) * metrics.blackBoxY, 0);
    for (uint32_t r = 0; r < metrics.blackBoxY; ++r)
      for (uint32_t c = 0; c < metrics.blackBoxX; ++c) {
        if (format == plat::GlyphFormat::kGray8)
          bitmap[r * static_cast<uint32_t>(pitch) + c] = 64;
        else
          bitmap[r * static_cast<uint32_t>(pitch) + c / 8] |= static_cast<uint8_t>(0x80 >> (c % 8));
      }
    return true;
  }

  std::map<int32_t, Glyph> special;
  std::vector<plat::FontRequest> requests;
  std::vector<int32_t> codes;
  bool failing = false;

 private:
  plat::GlyphSource* previous_;
};
