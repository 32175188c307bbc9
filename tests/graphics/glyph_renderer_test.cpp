// The glyph painter on a fake glyph source, and one golden line through the real FreeType one.
#include "graphics/glyph_renderer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/message_box.h"
#include "base/tstring.h"
#include "fake_glyph_source.h"
#include "graphics/dib_surface.h"
#include "platform/encoding.h"

namespace {

std::vector<uint8_t> Bytes(const TDIBSurface& s) {
  return std::vector<uint8_t>(s.Bits(), s.Bits() + s.Header().sizeImage);
}

void MakeImage(TDIBSurface& image, int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b) {
  ASSERT_TRUE(image.Create(w, h, 24));
  image.FillRect(0, 0, w, h, r, g, b);
}

// A glyph of one row with the given bytes, box width n, origin (0, 0).
FakeGlyphSource::Glyph Row(std::vector<uint8_t> bytes, uint32_t width, uint32_t rows = 1) {
  FakeGlyphSource::Glyph g;
  g.metrics.blackBoxX = width;
  g.metrics.blackBoxY = rows;
  g.bitmap = std::move(bytes);
  return g;
}

TEST(GlyphRenderer, DefaultsAskForA24PixelShiftJisGothic) {
  FakeGlyphSource source;
  TGlyphRenderer r;
  EXPECT_EQ(r.font.height, 24);
  EXPECT_EQ(r.font.charSet, 128);
  EXPECT_EQ(r.font.quality, 2);
  EXPECT_EQ(std::string(r.font.faceName), SJ("ＭＳ ゴシック"));
  EXPECT_EQ(std::string(r.font.faceName).size(), 13u);
  EXPECT_EQ(r.glyphFormat, kGgoGray8Bitmap);
  EXPECT_EQ(r.placement, 0);
  EXPECT_EQ(r.rotation.eM11, 0x10000);
  EXPECT_EQ(r.rotation.eM12, 0);
  EXPECT_EQ(r.rotation.eM21, 0);
  EXPECT_EQ(r.rotation.eM22, 0x10000);
  TMat2 right = TGlyphRenderer::RotationFor(90);
  EXPECT_EQ(right.eM12, 65535);  // sin truncated, not rounded
  EXPECT_EQ(right.eM21, -65535);

  TDIBSurface image;
  MakeImage(image, 40, 40, 255, 255, 255);
  ASSERT_TRUE(r.DrawChar(&image, 0, 30, 0x8abf));  // one Shift-JIS pair, one glyph
  ASSERT_EQ(source.codes.size(), 1u);
  EXPECT_EQ(source.codes[0], 0x8abf);
  EXPECT_EQ(source.requests[0].faceSjis, SJ("ＭＳ ゴシック"));
  EXPECT_EQ(source.requests[0].height, 24);

  r.SetFaceName("0123456789012345678901234567890123456789");
  EXPECT_EQ(std::string(r.font.faceName), "0123456789012345678901234567890");
}

TEST(GlyphRenderer, SpacesDrawNothingAndKeepTheMetrics) {
  FakeGlyphSource source;
  TGlyphRenderer r;
  TDIBSurface image;
  MakeImage(image, 40, 40, 255, 255, 255);
  ASSERT_TRUE(r.DrawChar(&image, 0, 30, 'A'));
  plat::GlyphMetrics before = r.metrics;
  int32_t above = r.extentAbove;
  for (int32_t code : {0x20, 0x8140}) {
    EXPECT_TRUE(r.DrawChar(&image, 10, 30, code));
    EXPECT_EQ(r.metrics.blackBoxX, before.blackBoxX);
    EXPECT_EQ(r.extentAbove, above);
  }
  EXPECT_EQ(source.codes.size(), 1u);
  source.failing = true;
  EXPECT_FALSE(r.DrawChar(&image, 0, 30, 'B'));
}

TEST(GlyphRenderer, GreyLevelsMoveTowardTheColourTruncating) {
  FakeGlyphSource source;
  // Levels 0, 1, 32, 64 and 200 (clamped to 64) in one row of five pixels.
  source.special['x'] = Row({0, 1, 32, 64, 200, 0, 0, 0}, 5);
  const struct {
    uint8_t below;
    uint8_t colour;
    uint8_t expected[5];
  } cases[] = {
      {255, 0, {255, 252, 128, 0, 0}},  // 255 + trunc(-255 / 64) = 252; floor would give 251
      {0, 255, {0, 3, 127, 255, 255}},
      {100, 100, {100, 100, 100, 100, 100}},
  };
  for (const auto& c : cases) {
    TGlyphRenderer r;
    r.color[0] = r.color[1] = r.color[2] = c.colour;
    TDIBSurface image;
    MakeImage(image, 8, 4, c.below, c.below, c.below);
    ASSERT_TRUE(r.DrawChar(&image, 1, 2, 'x'));
    for (int32_t i = 0; i < 5; ++i)
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(image.PixelAt(1 + i, 2)[k], c.expected[i]) << int{c.below} << " pixel " << i;
    EXPECT_EQ(image.PixelAt(0, 2)[0], c.below);
    EXPECT_EQ(image.PixelAt(6, 2)[0], c.below);
  }
  // Each channel toward its own colour byte: red, green, blue = 200, 100, 0 at level 32.
  TGlyphRenderer r;
  r.color[0] = 200;
  r.color[1] = 100;
  r.color[2] = 0;
  TDIBSurface image;
  MakeImage(image, 8, 4, 0, 0, 255);
  ASSERT_TRUE(r.DrawChar(&image, 1, 2, 'x'));
  const uint8_t* p = image.PixelAt(3, 2);
  EXPECT_EQ(p[0], 128);  // blue 255 toward 0
  EXPECT_EQ(p[1], 50);   // green 0 toward 100
  EXPECT_EQ(p[2], 100);  // red 0 toward 200
}

TEST(GlyphRenderer, MonoBitsWriteTheColour) {
  FakeGlyphSource source;
  // Row 0: 0x80 sets only the leftmost pixel; row 1: bits 7 and 9 across the byte boundary.
  source.special['m'] = Row({0x80, 0x00, 0, 0, 0x01, 0x40, 0, 0}, 12, 2);
  TGlyphRenderer r;
  r.glyphFormat = kGgoBitmap;
  r.color[0] = 10;
  r.color[1] = 20;
  r.color[2] = 30;
  TDIBSurface image;
  MakeImage(image, 16, 4, 255, 255, 255);
  ASSERT_TRUE(r.DrawChar(&image, 2, 1, 'm'));
  EXPECT_EQ(r.rowPitch, 4);
  std::string rows;
  for (int32_t y = 1; y < 3; ++y) {
    for (int32_t x = 0; x < 16; ++x) rows += image.PixelAt(x, y)[0] == 30 ? '#' : '.';
    rows += '|';
  }
  EXPECT_EQ(rows, "..#.............|.........#.#....|");
  const uint8_t* p = image.PixelAt(2, 1);
  EXPECT_EQ(p[0], 30);
  EXPECT_EQ(p[1], 20);
  EXPECT_EQ(p[2], 10);
}

// Painting and blending in one pass gives what the paint and then each MaskBlend over the box
// give: both formats, boxes cut at every edge of the painted image and of the target, shadow
// offsets in every direction (rows then go top down or bottom up), two colours in turn on one
// renderer, and a box the paint refuses (too small a buffer) whose blends still run.
TEST(GlyphRenderer, DrawCharThroughEqualsPaintThenBlends) {
  FakeGlyphSource source;
  std::mt19937 rng(5);
  FakeGlyphSource::Glyph grey = Row({}, 13, 9), mono = Row({}, 13, 9);
  grey.metrics.originY = 7;
  mono.metrics.originY = 7;
  for (int i = 0; i < 16 * 9; ++i) grey.bitmap.push_back(static_cast<uint8_t>(rng() % 80));
  for (int i = 0; i < 4 * 9; ++i) mono.bitmap.push_back(static_cast<uint8_t>(rng()));
  source.special['g'] = grey;
  source.special['m'] = mono;
  source.special['s'] = Row({1, 2, 3}, 13, 9);  // shorter than its box
  source.special['s'].metrics.originY = 7;

  auto fill = [&](TDIBSurface& image, int32_t w, int32_t h) {
    ASSERT_TRUE(image.Create(w, h, 24));
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < 3 * w; ++x) image.PixelAt(0, y)[x] = static_cast<uint8_t>(rng());
  };
  TDIBSurface mask, text, shadow, target;
  fill(mask, 30, 20), fill(text, 30, 20), fill(shadow, 30, 20), fill(target, 40, 28);
  const struct {
    int32_t x, y, sdx, sdy;
  } places[] = {{5, 10, 1, 1},  {5, 10, -2, -3}, {5, 10, 3, -1}, {5, 10, 0, 0},
                {-4, 3, 2, 2},  {24, 19, 1, 1},  {-12, 10, 1, 1}, {5, 24, -1, 2}};
  for (int32_t code : {'g', 'm', 's'}) {
    for (const auto& p : places) {
      for (uint8_t colour : {0, 180}) {
        TGlyphRenderer one, ref;
        one.glyphFormat = ref.glyphFormat = code == 'm' ? kGgoBitmap : kGgoGray8Bitmap;
        TDIBSurface maskA, maskB, targetA, targetB;
        for (auto [copy, original] : {std::pair{&maskA, &mask}, {&maskB, &mask},
                                      {&targetA, &target}, {&targetB, &target}}) {
          ASSERT_TRUE(copy->Create(original->Width(), original->Height(), 24));
          copy->CopyFrom(*original);
        }
        for (uint8_t c : {uint8_t(90), colour}) {
          one.color[0] = ref.color[0] = c;
          one.color[2] = ref.color[2] = static_cast<uint8_t>(255 - c);
          const int32_t lx = 3, ly = 2;
          ASSERT_TRUE(one.DrawCharThrough(&maskA, p.x, p.y, code,
                                          {{&targetA, &shadow, lx + p.sdx, ly + p.sdy},
                                           {&targetA, &text, lx, ly}}));
          ASSERT_TRUE(ref.DrawChar(&maskB, p.x, p.y, code));
          int32_t bx = p.x + ref.metrics.originX, by = p.y - ref.extentAbove;
          auto bw = static_cast<int32_t>(ref.metrics.blackBoxX);
          auto bh = static_cast<int32_t>(ref.metrics.blackBoxY);
          targetB.MaskBlend(shadow, bx + lx + p.sdx, by + ly + p.sdy, bw, bh, bx, by, maskB);
          targetB.MaskBlend(text, bx + lx, by + ly, bw, bh, bx, by, maskB);
          ASSERT_NE(Bytes(targetA), Bytes(target)) << char(code) << " " << p.x << "," << p.y;
          ASSERT_EQ(Bytes(maskA), Bytes(maskB)) << char(code) << " " << p.x << "," << p.y;
          ASSERT_EQ(Bytes(targetA), Bytes(targetB))
              << char(code) << " " << p.x << "," << p.y << " shadow " << p.sdx << "," << p.sdy;
        }
      }
    }
  }
}

TEST(GlyphRenderer, PlacementOfTheBox) {
  FakeGlyphSource source;
  // A 2 x 6 box whose top is 4 rows above the baseline: a descender of 2 rows.
  FakeGlyphSource::Glyph g = Row(std::vector<uint8_t>(24, 64), 2, 6);
  g.metrics.originX = 3;
  g.metrics.originY = 4;
  source.special['g'] = g;
  const struct {
    uint8_t placement;
    int32_t top, above, below;
  } cases[] = {{0, 16, 4, 2}, {1, 14, 6, 0}, {7, 14, 6, 0}};  // other values count as 1
  for (const auto& c : cases) {
    TGlyphRenderer r;
    r.placement = c.placement;
    TDIBSurface image;
    MakeImage(image, 20, 30, 255, 255, 255);
    ASSERT_TRUE(r.DrawChar(&image, 5, 20, 'g'));
    EXPECT_EQ(r.extentAbove, c.above);
    EXPECT_EQ(r.extentBelow, c.below);
    int32_t top = -1, bottom = -1;
    for (int32_t y = 0; y < 30; ++y)
      if (image.PixelAt(8, y)[0] == 0) {
        if (top < 0) top = y;
        bottom = y;
      }
    EXPECT_EQ(top, c.top) << int{c.placement};
    EXPECT_EQ(bottom, c.top + 5);
    EXPECT_EQ(image.PixelAt(7, c.top)[0], 255);  // left column at x + origin x = 8
  }
}

TEST(GlyphRenderer, NothingOutsideTheImageOrTheBuffer) {
  FakeGlyphSource source;
  TGlyphRenderer r;
  TDIBSurface image;
  MakeImage(image, 10, 10, 255, 255, 255);
  // Boxes hanging over every edge paint only what lies inside.
  for (auto [x, y] : {std::pair{-20, 5}, {5, -10}, {-8, 30}, {8, 8}, {-100000, 2147483000},
                      {INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MAX}})
    EXPECT_TRUE(r.DrawChar(&image, x, y, 0x889f));
  EXPECT_EQ(image.PixelAt(9, 7)[0], 0);  // the box of the glyph at (8, 8) reaches (9, 7)
  // An empty box, or a buffer shorter than pitch x rows, paints nothing.
  source.special['e'] = Row({}, 0, 0);
  source.special['s'] = Row({64, 64, 64, 64, 64, 64, 64}, 3, 2);  // needs 8 bytes
  TDIBSurface clean;
  MakeImage(clean, 10, 10, 255, 255, 255);
  for (int32_t code : {'e', 's'}) {
    EXPECT_TRUE(r.DrawChar(&clean, 2, 5, code));
    r.glyphFormat = kGgoBitmap;
    EXPECT_TRUE(r.DrawChar(&clean, 2, 5, code));
    r.glyphFormat = kGgoGray8Bitmap;
  }
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x) ASSERT_EQ(clean.PixelAt(x, y)[0], 255);
  // No image, or one of another depth, is not drawn into.
  EXPECT_TRUE(r.DrawChar(nullptr, 0, 0, 'A'));
  TDIBSurface deep;
  ASSERT_TRUE(deep.Create(10, 10, 32));
  EXPECT_TRUE(r.DrawChar(&deep, 0, 0, 'A'));
}

TEST(GlyphRenderer, CopyFromTakesSettingsNotTheGlyph) {
  FakeGlyphSource source;
  TGlyphRenderer a, b;
  TDIBSurface image;
  MakeImage(image, 40, 40, 255, 255, 255);
  a.font.height = 30;
  a.font.italic = 1;
  a.SetFaceName("face");
  a.color[0] = 9;
  a.glyphFormat = kGgoBitmap;
  a.placement = 1;
  ASSERT_TRUE(a.DrawChar(&image, 0, 35, 0x8abf));
  ASSERT_TRUE(b.DrawChar(&image, 0, 35, 'A'));
  b.CopyFrom(a);
  EXPECT_EQ(b.font.height, 30);
  EXPECT_EQ(b.font.italic, 1);
  EXPECT_EQ(std::string(b.font.faceName), "face");
  EXPECT_EQ(b.color[0], 9);
  EXPECT_EQ(b.glyphFormat, kGgoBitmap);
  EXPECT_EQ(b.placement, 1);
  EXPECT_EQ(b.extentAbove, a.extentAbove);
  EXPECT_EQ(b.metrics.blackBoxX, 10u);  // still 'A' at 24 pixels
  EXPECT_NE(b.glyphBuffer, a.glyphBuffer);
}

uint64_t Fnv1a(const TDIBSurface& image) {
  uint64_t h = 1469598103934665603ull;
  for (int32_t y = 0; y < image.Height(); ++y) {
    const uint8_t* row = image.PixelAt(0, y);
    for (int32_t i = 0; i < image.Width() * 3; ++i) h = (h ^ row[i]) * 1099511628211ull;
  }
  return h;
}

// A short line in IPAGothic at 24 pixels, black on white, exactly as FreeType and the Debian IPA
// fonts draw it. Set GLYPH_GOLDEN_PGM to a path to see the picture.
TEST(GlyphRenderer, GoldenLineInIpaGothic) {
  TGlyphRenderer r;
  TDIBSurface image;
  MakeImage(image, 220, 32, 255, 255, 255);
  std::string line = plat::Utf8ToSjis("吾輩は猫、ｶﾅ Ag。");
  int32_t x = 2;
  for (size_t i = 0; i < line.size();) {
    bool pair = IsSJISPair(line.c_str() + i);
    int32_t code = pair ? static_cast<uint8_t>(line[i]) * 256 + static_cast<uint8_t>(line[i + 1])
                        : static_cast<uint8_t>(line[i]);
    ASSERT_TRUE(r.DrawChar(&image, x, 26, code));
    x += pair ? 24 : 12;
    i += pair ? 2 : 1;
  }
  if (const char* path = std::getenv("GLYPH_GOLDEN_PGM")) {
    if (std::FILE* f = std::fopen(path, "wb")) {
      std::fprintf(f, "P5 %d %d 255\n", image.Width(), image.Height());
      for (int32_t y = 0; y < image.Height(); ++y)
        for (int32_t px = 0; px < image.Width(); ++px) std::fputc(image.PixelAt(px, y)[0], f);
      std::fclose(f);
    }
  }
  EXPECT_EQ(Fnv1a(image), 0x5328322ecc224993ull);
}

}  // namespace
