// The surface: creation and layout, clipping, copies, fill, the blends through the surface (row
// lengths, rectangles partly outside the images) and the blit to a window.
#include "graphics/dib_surface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/clip.h"
#include "headless/headless.h"

namespace {

// A 24-bit surface whose byte at (x, y, channel) is seed + x * 7 + y * 13 + channel * 3.
void Pattern(TDIBSurface& s, int seed) {
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x)
      for (int c = 0; c < s.BytesPerPixel(); ++c)
        s.PixelAt(x, y)[c] = static_cast<uint8_t>(seed + x * 7 + y * 13 + c * 3);
}

void Solid(TDIBSurface& s, uint8_t v) {
  for (int y = 0; y < s.Height(); ++y) std::memset(s.PixelAt(0, y), v, size_t(s.Width()) * 3);
}

std::vector<uint8_t> Bytes(const TDIBSurface& s) {
  return std::vector<uint8_t>(s.Bits(), s.Bits() + s.Header().sizeImage);
}

TEST(DIBSurface, CreateLaysOutPaddedZeroedRowsAndHeader) {
  struct Case {
    int width, bits, stride;
    uint32_t compression, red;
  } cases[] = {
      {1, 24, 4, kBiRgb, 0},           {2, 24, 8, kBiRgb, 0},    {3, 24, 12, kBiRgb, 0},
      {5, 24, 16, kBiRgb, 0},          {800, 24, 2400, kBiRgb, 0}, {1, 16, 4, kBiBitfields, 0x7C00},
      {3, 16, 8, kBiBitfields, 0x7C00}, {3, 32, 12, kBiBitfields, 0xFF0000},
  };
  for (const Case& c : cases) {
    TDIBSurface s;
    ASSERT_TRUE(s.Create(c.width, 3, c.bits));
    EXPECT_EQ(s.Stride(), c.stride) << c.width << "x" << c.bits;
    EXPECT_EQ(s.BytesPerPixel(), c.bits / 8);
    const TBitmapInfoHeader& h = s.Header();
    EXPECT_EQ(h.size, 40u);
    EXPECT_EQ(h.width, c.width);
    EXPECT_EQ(h.height, 3);
    EXPECT_EQ(h.planes, 1);
    EXPECT_EQ(h.bitCount, c.bits);
    EXPECT_EQ(h.compression, c.compression);
    EXPECT_EQ(h.sizeImage, uint32_t(c.stride * 3));
    EXPECT_EQ(s.Masks()[0], c.red);
    for (uint8_t b : Bytes(s)) ASSERT_EQ(b, 0);
  }
  TDIBSurface s;
  ASSERT_TRUE(s.Create(2, 2, 24));
  // Top row last in memory.
  EXPECT_EQ(s.PixelAt(0, 0), s.Bits() + s.Stride());
  EXPECT_EQ(s.PixelAt(1, 1), s.Bits() + 3);
}

TEST(DIBSurface, CreateRefusesAndKeepsTheOldImage) {
  TDIBSurface s;
  ASSERT_TRUE(s.Create(4, 4, 24));
  s.PixelAt(1, 1)[0] = 9;
  for (auto [w, h, bits] : {std::array{4, 4, 8}, std::array{4, 4, 1}, std::array{0, 4, 24},
                            std::array{4, -1, 24}, std::array{kMaxImageSide + 1, 1, 24},
                            std::array{1, kMaxImageSide + 1, 32}}) {
    EXPECT_FALSE(s.Create(w, h, bits)) << w << "x" << h << "x" << bits;
    EXPECT_EQ(s.Width(), 4);
    EXPECT_EQ(s.PixelAt(1, 1)[0], 9);
  }
  s.Release();
  EXPECT_TRUE(s.Empty());
  EXPECT_EQ(s.Width(), 0);
  EXPECT_EQ(s.Stride(), 0);
  EXPECT_EQ(s.Header().size, 0u);
}

TEST(ClipBlit, Table) {
  struct Case {
    TBlitRect in;
    TImageExtent dst;
    std::vector<TImageExtent> sources;
    bool inside;
    TBlitRect out;
  } cases[] = {
      {{0, 0, 0, 0, 10, 10}, {10, 10}, {{10, 10}}, true, {0, 0, 0, 0, 10, 10}},
      // Negative destination position: both positions move, the size shrinks.
      {{-3, -2, 5, 5, 10, 10}, {20, 20}, {{20, 20}}, true, {0, 0, 8, 7, 7, 8}},
      // Negative source position.
      {{5, 5, -4, -1, 10, 10}, {20, 20}, {{20, 20}}, true, {9, 6, 0, 0, 6, 9}},
      // Partly outside on the right and bottom of the destination and of a smaller source.
      {{15, 0, 0, 0, 10, 30}, {20, 20}, {{8, 25}}, true, {15, 0, 0, 0, 5, 20}},
      {{0, 0, 3, 4, 10, 10}, {20, 20}, {{8, 8}, {6, 20}}, true, {0, 0, 3, 4, 3, 4}},
      // Nothing left.
      {{0, 0, 0, 0, 0, 10}, {20, 20}, {{20, 20}}, false, {}},
      {{0, 0, 0, 0, 10, -1}, {20, 20}, {{20, 20}}, false, {}},
      {{20, 0, 0, 0, 5, 5}, {20, 20}, {{20, 20}}, false, {}},
      {{0, 0, -5, 0, 5, 5}, {20, 20}, {{20, 20}}, false, {}},
      {{0, 0, 0, 0, 5, 5}, {20, 20}, {{0, 0}}, false, {}},
      {{INT32_MIN, INT32_MIN, INT32_MAX, 0, INT32_MAX, INT32_MAX}, {20, 20}, {{20, 20}}, false, {}},
      {{-2147483646, 0, 0, 0, INT32_MAX, 5}, {20, 20}, {}, true, {0, 0, 2147483646, 0, 1, 5}},
  };
  int index = 0;
  for (const Case& c : cases) {
    TBlitRect r = c.in;
    bool inside = ClipBlit(r, c.dst, c.sources.data(), c.sources.size());
    EXPECT_EQ(inside, c.inside) << "case " << index;
    if (inside) {
      EXPECT_EQ((std::array{r.dx, r.dy, r.sx, r.sy, r.w, r.h}),
                (std::array{c.out.dx, c.out.dy, c.out.sx, c.out.sy, c.out.w, c.out.h}))
          << "case " << index;
    }
    ++index;
  }
}

// Row lengths of 3, 6, 9 and 15 bytes inside a wider image: every byte of the rectangle is blended
// and nothing to its right is touched.
TEST(DIBSurface, BlendWritesExactlyTheRectangle) {
  for (int w : {1, 2, 3, 5, 11}) {
    TDIBSurface d, s, m;
    ASSERT_TRUE(d.Create(20, 4, 24) && s.Create(20, 4, 24) && m.Create(20, 4, 24));
    Solid(d, 200);
    Solid(s, 100);
    Solid(m, 0);
    d.MaskBlend(s, 2, 1, w, 2, 2, 1, m);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 20; ++x) {
        bool in = x >= 2 && x < 2 + w && y >= 1 && y < 3;
        for (int c = 0; c < 3; ++c) ASSERT_EQ(d.PixelAt(x, y)[c], in ? 100 : 200) << w << " " << x;
      }
  }
}

// A blend whose source is the destination shifted by rows goes top down, whatever order the
// other blends take: from the row below each row reads a row not yet written, from the row above
// one already written. The same rectangle in place is one shift per row.
TEST(DIBSurface, BlendFromItselfShiftedKeepsTopDownOrder) {
  TDIBSurface d;
  ASSERT_TRUE(d.Create(3, 4, 24));
  Solid(d, 0);
  d.AddBrightness(d, 0, 0, 3, 3, 0, 1, 10);
  for (int y = 0; y < 4; ++y) EXPECT_EQ(d.PixelAt(1, y)[2], y < 3 ? 10 : 0) << y;
  d.AddBrightness(d, 0, 1, 3, 3, 0, 0, 10);
  for (int y = 0; y < 4; ++y) EXPECT_EQ(d.PixelAt(1, y)[2], 10 + 10 * y) << y;
  d.AddBrightness(d, 0, 0, 3, 4, 0, 0, 5);
  for (int y = 0; y < 4; ++y) EXPECT_EQ(d.PixelAt(1, y)[2], 15 + 10 * y) << y;
}

TEST(DIBSurface, BlendEdgeValues) {
  TDIBSurface d, a, b, m;
  ASSERT_TRUE(d.Create(4, 1, 24) && a.Create(4, 1, 24) && b.Create(4, 1, 24) && m.Create(4, 1, 24));
  auto set = [](TDIBSurface& s, uint8_t v) { std::memset(s.Bits(), v, 12); };
  auto at = [&] { return int(d.Bits()[5]); };
  set(m, 255);
  set(d, 200), set(a, 100), d.MaskBlend(a, 0, 0, 4, 1, 0, 0, m); EXPECT_EQ(at(), 199);
  set(d, 100), set(a, 200), d.MaskBlend(a, 0, 0, 4, 1, 0, 0, m); EXPECT_EQ(at(), 100);
  set(m, 0), set(d, 100), set(a, 200), d.MaskBlend(a, 0, 0, 4, 1, 0, 0, m); EXPECT_EQ(at(), 200);
  set(a, 0), set(b, 255), d.CrossFade(a, b, 0, 0, 4, 1, 0, 0, 128); EXPECT_EQ(at(), 127);
  set(a, 255), set(b, 0), d.CrossFade(a, b, 0, 0, 4, 1, 0, 0, 128); EXPECT_EQ(at(), 127);
  d.CrossFade(a, b, 0, 0, 4, 1, 0, 0, 256); EXPECT_EQ(at(), 0);
  set(a, 10), set(b, 0), d.RuleWipe(a, b, 0, 0, 4, 1, 0, 0, m, 511); EXPECT_EQ(at(), 9);
  set(a, 0), set(b, 10), d.RuleWipe(a, b, 0, 0, 4, 1, 0, 0, m, 511); EXPECT_EQ(at(), 0);
  set(a, 30), d.AddBrightness(a, 0, 0, 4, 1, 0, 0, 300); EXPECT_EQ(at(), 255);
  d.AddBrightness(a, 0, 0, 4, 1, 0, 0, -300); EXPECT_EQ(at(), 0);
  set(d, 50), d.AddBrightness(d, 0, 0, 4, 1, 0, 0, 20); EXPECT_EQ(at(), 70);  // in place
  set(m, 255), set(d, 80), d.BrightnessMaskBlend(a, 0, 0, 4, 1, 0, 0, m, 300); EXPECT_EQ(at(), 80);
  set(m, 0), d.BrightnessMaskBlend(a, 0, 0, 4, 1, 0, 0, m, 300); EXPECT_EQ(at(), 255);
  set(d, 80), d.RuleMask(a, 0, 0, 4, 1, 0, 0, m, -1); EXPECT_EQ(at(), 80);
  d.RuleMask(a, 0, 0, 4, 1, 0, 0, m, 600); EXPECT_EQ(at(), 30);
  set(d, 20), d.RuleMask(a, 0, 0, 4, 1, 0, 0, m, 0); EXPECT_EQ(at(), 20);
}

// A rectangle that leaves the destination, a source and the mask is cut to what lies inside all
// of them; the result equals blending the cut rectangle, and bytes outside stay.
TEST(DIBSurface, BlendClipsToEveryImage) {
  TDIBSurface d, s, m, want;
  ASSERT_TRUE(d.Create(30, 20, 24) && s.Create(25, 18, 24) && m.Create(22, 30, 24) &&
              want.Create(30, 20, 24));
  Pattern(d, 1);
  Pattern(s, 50);
  Pattern(m, 90);
  want.CopyFrom(d);
  d.MaskBlend(s, -4, 5, 100, 100, 2, -3, m);
  // Cut: left 4 (dx 0, sx 6), top 3 (dy 8, sy 0); width min(30, 25 - 6, 22 - 6) = 16,
  // height min(20 - 8, 18, 30) = 12.
  want.MaskBlend(s, 0, 8, 16, 12, 6, 0, m);
  EXPECT_EQ(Bytes(d), Bytes(want));
  // Images of another depth or without pixels draw nothing.
  TDIBSurface other, empty;
  ASSERT_TRUE(other.Create(30, 20, 32));
  d.CopyFrom(want);
  d.MaskBlend(other, 0, 0, 30, 20, 0, 0, m);
  d.CrossFade(s, empty, 0, 0, 30, 20, 0, 0, 100);
  EXPECT_EQ(Bytes(d), Bytes(want));
}

TEST(DIBSurface, CopiesAreExactClippedAndHandleOverlap) {
  TDIBSurface a, b;
  ASSERT_TRUE(a.Create(10, 8, 24) && b.Create(6, 5, 24));
  Pattern(a, 0);
  Pattern(b, 100);
  TDIBSurface orig;
  ASSERT_TRUE(orig.Create(10, 8, 24));
  orig.CopyFrom(a);
  a.CopyRectFrom(b, 8, -1, 5, 5, 1, 0);  // cut to 2 x 4 at (8, 0) from (1, 1)
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) {
      bool in = x >= 8 && y < 4;
      const uint8_t* want = in ? b.PixelAt(x - 7, y + 1) : orig.PixelAt(x, y);
      ASSERT_EQ(std::memcmp(a.PixelAt(x, y), want, 3), 0) << x << "," << y;
    }
  // Within one image, rows and columns shifted down-right and up-left.
  for (auto [dx, dy, sx, sy] : {std::array{2, 3, 0, 0}, std::array{0, 0, 2, 3}}) {
    a.CopyFrom(orig);
    a.CopyRectFrom(a, dx, dy, 6, 4, sx, sy);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x)
        ASSERT_EQ(std::memcmp(a.PixelAt(dx + x, dy + y), orig.PixelAt(sx + x, sy + y), 3), 0);
  }
  a.CopyFrom(orig);
  a.CopySameRectFrom(b, TSurfaceRect{1, 1, 2, 2});
  EXPECT_EQ(std::memcmp(a.PixelAt(2, 2), b.PixelAt(2, 2), 3), 0);
  EXPECT_EQ(std::memcmp(a.PixelAt(3, 3), orig.PixelAt(3, 3), 3), 0);
}

TEST(DIBSurface, CopyConvertsOtherDepths) {
  TDIBSurface s16, s32, d;
  ASSERT_TRUE(s16.Create(2, 1, 16) && s32.Create(2, 1, 32) && d.Create(2, 1, 24));
  // 16 bits: 0 rrrrr ggggg bbbbb; red 31, green 16, blue 1.
  uint16_t v = (31 << 10) | (16 << 5) | 1;
  s16.Bits()[0] = uint8_t(v), s16.Bits()[1] = uint8_t(v >> 8);
  d.CopyFrom(s16);
  EXPECT_EQ((std::array{d.Bits()[0], d.Bits()[1], d.Bits()[2]}), (std::array<uint8_t, 3>{8, 132, 255}));
  uint8_t px[] = {1, 2, 3, 4};
  std::memcpy(s32.Bits() + 4, px, 4);
  d.CopyFrom(s32);
  EXPECT_EQ((std::array{d.Bits()[3], d.Bits()[4], d.Bits()[5]}), (std::array<uint8_t, 3>{1, 2, 3}));
  s32.CopyFrom(d);
  EXPECT_EQ(s32.Bits()[7], 0);
}

TEST(DIBSurface, StretchRepeatsOrDropsPixels) {
  TDIBSurface src, big, small;
  ASSERT_TRUE(src.Create(4, 2, 24) && big.Create(8, 4, 24) && small.Create(2, 1, 24));
  Pattern(src, 0);
  big.StretchFrom(src, 0, 0, 8, 4, 0, 0, 4, 2);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x)
      ASSERT_EQ(std::memcmp(big.PixelAt(x, y), src.PixelAt(x / 2, y / 2), 3), 0);
  small.StretchFrom(src, 0, 0, 2, 1, 0, 0, 4, 2);
  EXPECT_EQ(std::memcmp(small.PixelAt(0, 0), src.PixelAt(1, 1), 3), 0);
  EXPECT_EQ(std::memcmp(small.PixelAt(1, 0), src.PixelAt(3, 1), 3), 0);
  // A destination partly outside keeps the mapping of the whole rectangle.
  TDIBSurface cut;
  ASSERT_TRUE(cut.Create(4, 4, 24));
  cut.StretchFrom(src, -4, 0, 8, 4, 0, 0, 4, 2);
  EXPECT_EQ(std::memcmp(cut.PixelAt(0, 0), src.PixelAt(2, 0), 3), 0);
  // Source samples outside the source are skipped.
  cut.Release();
  ASSERT_TRUE(cut.Create(4, 4, 24));
  cut.StretchFrom(src, 0, 0, 4, 4, 2, 0, 4, 4);
  EXPECT_EQ(std::memcmp(cut.PixelAt(1, 1), src.PixelAt(3, 1), 3), 0);
  EXPECT_EQ(cut.PixelAt(2, 1)[0] | cut.PixelAt(1, 2)[0], 0);
}

TEST(DIBSurface, FillRectWritesBgrInsideOnly) {
  TDIBSurface s;
  ASSERT_TRUE(s.Create(5, 5, 24));
  s.FillRect(3, -2, 10, 4, 0x11, 0x22, 0x33);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      bool in = x >= 3 && y < 2;
      std::array<uint8_t, 3> want = in ? std::array<uint8_t, 3>{0x33, 0x22, 0x11}
                                       : std::array<uint8_t, 3>{0, 0, 0};
      ASSERT_EQ((std::array{s.PixelAt(x, y)[0], s.PixelAt(x, y)[1], s.PixelAt(x, y)[2]}), want);
    }
}

TEST(DIBSurface, BltToDCCopiesIntoTheClientArea) {
  plat::headless::Platform platform;
  plat::WindowClass wc;
  wc.name = "T";
  ASSERT_TRUE(plat::windows().RegisterClass(wc));
  plat::WindowHandle w = plat::windows().CreateWindow("T", "t", 0, 0, 0, 8, 6);
  ASSERT_NE(w, plat::kNoWindow);
  TDIBSurface s;
  ASSERT_TRUE(s.Create(8, 6, 24));
  Pattern(s, 3);
  s.BltToDC(w, 0, 0, 8, 6, 0, 0);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      auto p = platform.windows.Pixel(w, x, y);
      ASSERT_EQ(std::memcmp(p.data(), s.PixelAt(x, y), 3), 0) << x << "," << y;
    }
  TDIBSurface other;
  ASSERT_TRUE(other.Create(8, 6, 24));
  Pattern(other, 77);
  other.BltRectToDC(w, TSurfaceRect{2, 1, 3, 2});
  EXPECT_EQ(std::memcmp(platform.windows.Pixel(w, 2, 1).data(), other.PixelAt(2, 1), 3), 0);
  EXPECT_EQ(std::memcmp(platform.windows.Pixel(w, 4, 2).data(), other.PixelAt(4, 2), 3), 0);
  EXPECT_EQ(std::memcmp(platform.windows.Pixel(w, 5, 2).data(), s.PixelAt(5, 2), 3), 0);
  // A 32-bit image reaches the window converted.
  TDIBSurface deep;
  ASSERT_TRUE(deep.Create(2, 2, 32));
  deep.PixelAt(1, 0)[0] = 9, deep.PixelAt(1, 0)[2] = 7;
  deep.BltToDC(w, 6, 4, 2, 2, 0, 0);
  EXPECT_EQ(platform.windows.Pixel(w, 7, 4), (std::array<uint8_t, 3>{9, 0, 7}));
}

}  // namespace
