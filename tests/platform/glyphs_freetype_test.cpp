// The FreeType glyph source against the IPA faces that scripts/install-deps installs.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "platform/encoding.h"
#include "platform/glyphs.h"

namespace {

using plat::FontRequest;
using plat::GlyphFormat;
using plat::GlyphMetrics;

// The Shift-JIS code of one character given in UTF-8.
int32_t Code(const char* utf8) {
  std::string s = plat::Utf8ToSjis(utf8);
  return s.size() == 2 ? static_cast<uint8_t>(s[0]) * 256 + static_cast<uint8_t>(s[1])
                       : static_cast<uint8_t>(s[0]);
}

FontRequest Gothic(int32_t height, int32_t weight = 0, bool italic = false) {
  FontRequest r;
  r.faceSjis = plat::Utf8ToSjis("ＭＳ ゴシック");
  r.height = height;
  r.weight = weight;
  r.italic = italic;
  return r;
}

struct Glyph {
  GlyphMetrics m;
  std::vector<uint8_t> bits;
  int32_t pitch = 0;
  uint8_t At(uint32_t r, uint32_t c) const { return bits[r * static_cast<uint32_t>(pitch) + c]; }
  bool Bit(uint32_t r, uint32_t c) const {
    return (bits[r * static_cast<uint32_t>(pitch) + c / 8] >> (7 - c % 8)) & 1;
  }
};

Glyph Get(const FontRequest& font, const char* utf8, GlyphFormat format = GlyphFormat::kGray8) {
  Glyph g;
  EXPECT_TRUE(plat::glyphs().GetGlyph(font, Code(utf8), format, g.m, g.bits)) << utf8;
  g.pitch = plat::GlyphPitch(format, g.m.blackBoxX);
  EXPECT_EQ(g.bits.size(), static_cast<size_t>(g.pitch) * g.m.blackBoxY) << utf8;
  return g;
}

TEST(FreeTypeGlyphs, FaceSubstitution) {
  const struct {
    const char* name;
    const char* family;
  } cases[] = {
      {"ＭＳ ゴシック", "IPAGothic"},  {"MS ゴシック", "IPAGothic"},
      {"ＭＳ　ゴシック", "IPAGothic"}, {"MS Gothic", "IPAGothic"},
      {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"MS PGothic", "IPAPGothic"},
      {"ＭＳ 明朝", "IPAMincho"},      {"MS Mincho", "IPAMincho"},
      {"ＭＳ Ｐ明朝", "IPAPMincho"},     {"MS P明朝", "IPAPMincho"},
      // Names that exist on the system go through fontconfig as they stand.
      {"IPAPMincho", "IPAPMincho"},    {"IPAゴシック", "IPAゴシック"},
  };
  for (const auto& c : cases) {
    plat::ResolvedFace face = plat::ResolveFace(plat::Utf8ToSjis(c.name));
    EXPECT_EQ(face.family, c.family) << c.name;
    EXPECT_FALSE(face.path.empty()) << c.name;
  }
  // Any other name, even none, still gets a face that draws Japanese.
  for (const char* name : {"Arial", "ＨＧ創英角ポップ体", ""}) {
    plat::ResolvedFace face = plat::ResolveFace(plat::Utf8ToSjis(name));
    EXPECT_FALSE(face.path.empty()) << name;
    FontRequest r = Gothic(24);
    r.faceSjis = plat::Utf8ToSjis(name);
    Glyph a = Get(r, "あ");
    Glyph missing = Get(r, "\xEE\x80\x80");  // a private-use code no face here has
    EXPECT_NE(a.bits, missing.bits) << name;
  }
}

TEST(FreeTypeGlyphs, AdvancesFollowTheFixedGrid) {
  for (int32_t h : {16, 24, 32, 48}) {
    EXPECT_EQ(Get(Gothic(h), "漢").m.cellIncX, h) << h;
    EXPECT_EQ(Get(Gothic(h), "あ").m.cellIncX, h) << h;
    EXPECT_EQ(Get(Gothic(h), "A").m.cellIncX, h / 2) << h;
    EXPECT_EQ(Get(Gothic(h), "ｱ").m.cellIncX, h / 2) << h;  // half-width katakana, one byte
    // A negative height asks for the same size.
    EXPECT_EQ(Get(Gothic(-h), "漢").m.cellIncX, h) << h;
  }
  EXPECT_EQ(Get(Gothic(25), "漢").m.cellIncX, 25);
  // The box of a full-width character stays inside its cell.
  Glyph kan = Get(Gothic(24), "漢");
  EXPECT_LE(kan.m.blackBoxX, 24u);
  EXPECT_LE(kan.m.blackBoxY, 24u);
  EXPECT_GE(kan.m.originX, 0);
  EXPECT_LE(kan.m.originY, 24);
}

TEST(FreeTypeGlyphs, GreyLevelsSpanZeroToSixtyFour) {
  Glyph g = Get(Gothic(24), "漢");
  ASSERT_GT(g.m.blackBoxX, 0u);
  EXPECT_EQ(g.pitch % 4, 0);
  EXPECT_GE(g.pitch, static_cast<int32_t>(g.m.blackBoxX));
  uint8_t lo = 255, hi = 0;
  for (uint32_t r = 0; r < g.m.blackBoxY; ++r)
    for (uint32_t c = 0; c < g.m.blackBoxX; ++c) {
      lo = std::min(lo, g.At(r, c));
      hi = std::max(hi, g.At(r, c));
    }
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 64);
  // Row padding stays zero.
  for (uint32_t r = 0; r < g.m.blackBoxY; ++r)
    for (auto c = g.m.blackBoxX; c < static_cast<uint32_t>(g.pitch); ++c) EXPECT_EQ(g.At(r, c), 0);
}

TEST(FreeTypeGlyphs, MonoRowsArePaddedTo32Bits) {
  // The kanji "one" is a single horizontal bar: some row is inked from edge to edge.
  Glyph g = Get(Gothic(24), "一", GlyphFormat::kMono);
  ASSERT_GT(g.m.blackBoxX, 16u);
  EXPECT_EQ(g.pitch, 4);
  bool fullRow = false;
  for (uint32_t r = 0; r < g.m.blackBoxY; ++r) {
    bool all = true;
    for (uint32_t c = 0; c < g.m.blackBoxX; ++c) all = all && g.Bit(r, c);
    fullRow = fullRow || all;
    for (uint32_t c = g.m.blackBoxX; c < 32; ++c) EXPECT_FALSE(g.Bit(r, c));
  }
  EXPECT_TRUE(fullRow);
  Glyph wide = Get(Gothic(48), "一", GlyphFormat::kMono);
  EXPECT_EQ(wide.pitch, 8);
}

TEST(FreeTypeGlyphs, BoldAndItalicAreSynthesised) {
  auto ink = [](const Glyph& g) {
    int sum = 0;
    for (uint8_t v : g.bits) sum += v;
    return sum;
  };
  Glyph regular = Get(Gothic(24), "漢");
  Glyph bold = Get(Gothic(24, 700), "漢");
  EXPECT_GT(bold.m.blackBoxX, regular.m.blackBoxX);
  EXPECT_EQ(bold.m.cellIncX, 25);
  EXPECT_GT(ink(bold), ink(regular) * 11 / 10);
  EXPECT_EQ(Get(Gothic(24, 400), "漢").bits, regular.bits);

  // A vertical bar leans right: wider box, ink at the top further right than at the bottom.
  Glyph bar = Get(Gothic(24), "|");
  Glyph slanted = Get(Gothic(24, 0, true), "|");
  EXPECT_GE(slanted.m.blackBoxX, bar.m.blackBoxX + 3);
  auto firstInk = [](const Glyph& g, uint32_t r) {
    for (uint32_t c = 0; c < g.m.blackBoxX; ++c)
      if (g.At(r, c) > 32) return static_cast<int>(c);
    return -1;
  };
  EXPECT_GT(firstInk(slanted, 1), firstInk(slanted, slanted.m.blackBoxY - 2) + 2);
  EXPECT_EQ(Get(Gothic(24, 0, true), "|").m.cellIncX, 12);
}

TEST(FreeTypeGlyphs, SpacesHaveNoInkAndBadSizesFail) {
  Glyph space = Get(Gothic(24), " ");
  EXPECT_EQ(space.m.blackBoxX, 0u);
  EXPECT_EQ(space.m.blackBoxY, 0u);
  EXPECT_TRUE(space.bits.empty());
  EXPECT_EQ(space.m.cellIncX, 12);
  GlyphMetrics m;
  std::vector<uint8_t> bits;
  EXPECT_FALSE(plat::glyphs().GetGlyph(Gothic(0), Code("漢"), GlyphFormat::kGray8, m, bits));
  EXPECT_FALSE(plat::glyphs().GetGlyph(Gothic(100000), Code("漢"), GlyphFormat::kGray8, m, bits));
  // The limit holds for both signs; the most negative height has no magnitude to take.
  for (int32_t height : {plat::kMaxGlyphHeight, -plat::kMaxGlyphHeight}) {
    EXPECT_TRUE(plat::glyphs().GetGlyph(Gothic(height), Code("漢"), GlyphFormat::kMono, m, bits)) << height;
  }
  for (int32_t height : {plat::kMaxGlyphHeight + 1, -plat::kMaxGlyphHeight - 1, INT32_MIN}) {
    EXPECT_FALSE(plat::glyphs().GetGlyph(Gothic(height), Code("漢"), GlyphFormat::kGray8, m, bits)) << height;
  }
  // A code outside Shift-JIS gives the missing-glyph shape rather than a failure.
  EXPECT_TRUE(plat::glyphs().GetGlyph(Gothic(24), 0x81FF, GlyphFormat::kGray8, m, bits));
  EXPECT_TRUE(plat::glyphs().GetGlyph(Gothic(24), -5, GlyphFormat::kMono, m, bits));
}

}  // namespace
