// Per-frame cost of the six blends over an 800 x 600 x 24 view, as ratios to memcpy of one such
// surface (the destination's bytes), beside a three-stream copy (the memory floor), to pixman's
// nearest composite on the same frame and to pixman's own 32-bit fast path; and the PNG reader
// against libpng's plain decode of the same file.
#include <benchmark/benchmark.h>
#include <png.h>
#include <pixman.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "graphics/blend_kernels.h"
#include "graphics/dib_surface.h"
#include "fastest_reporter.h"

namespace {

constexpr int kW = 800, kH = 600;

struct Frame {
  TDIBSurface d, a, b, m;
  Frame() {
    d.Create(kW, kH, 24), a.Create(kW, kH, 24), b.Create(kW, kH, 24), m.Create(kW, kH, 24);
    std::mt19937 rng(1);
    for (TDIBSurface* s : {&d, &a, &b, &m})
      for (uint32_t i = 0; i < s->Header().sizeImage; ++i) s->Bits()[i] = uint8_t(rng());
  }
};

Frame& F() {
  static Frame* f = new Frame;
  return *f;
}

void BM_Memcpy(benchmark::State& state) {
  Frame& f = F();
  for (auto _ : state) {
    std::memcpy(f.d.Bits(), f.a.Bits(), f.d.Header().sizeImage);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcpy);

// The memory floor of a blend that reads two images and writes a third: three streams of the
// frame's size, two read and one written, with one operation per byte (which the compiler
// vectorises).
void BM_ThreeStreams(benchmark::State& state) {
  Frame& f = F();
  const size_t n = f.d.Header().sizeImage;
  for (auto _ : state) {
    uint8_t* __restrict d = f.d.Bits();
    const uint8_t* __restrict a = f.a.Bits();
    const uint8_t* __restrict b = f.b.Bits();
    for (size_t i = 0; i < n; ++i) d[i] = a[i] ^ b[i];
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ThreeStreams);

void BM_MaskBlend(benchmark::State& state) {
  Frame& f = F();
  for (auto _ : state) f.d.MaskBlend(f.a, 0, 0, kW, kH, 0, 0, f.m), benchmark::ClobberMemory();
}
BENCHMARK(BM_MaskBlend);

void BM_CrossFade(benchmark::State& state) {
  Frame& f = F();
  for (auto _ : state) f.d.CrossFade(f.a, f.b, 0, 0, kW, kH, 0, 0, 100), benchmark::ClobberMemory();
}
BENCHMARK(BM_CrossFade);

void BM_RuleWipe(benchmark::State& state) {
  Frame& f = F();
  for (auto _ : state)
    f.d.RuleWipe(f.a, f.b, 0, 0, kW, kH, 0, 0, f.m, 300), benchmark::ClobberMemory();
}
BENCHMARK(BM_RuleWipe);

void BM_AddBrightness(benchmark::State& state) {
  Frame& f = F();
  for (auto _ : state) f.d.AddBrightness(f.a, 0, 0, kW, kH, 0, 0, 40), benchmark::ClobberMemory();
}
BENCHMARK(BM_AddBrightness);

void BM_AddBrightnessInPlace(benchmark::State& state) {
  Frame& f = F();
  for (auto _ : state) f.d.AddBrightness(f.d, 0, 0, kW, kH, 0, 0, 1), benchmark::ClobberMemory();
}
BENCHMARK(BM_AddBrightnessInPlace);

void BM_BrightnessMaskBlend(benchmark::State& state) {
  Frame& f = F();
  for (auto _ : state)
    f.d.BrightnessMaskBlend(f.a, 0, 0, kW, kH, 0, 0, f.m, -30), benchmark::ClobberMemory();
}
BENCHMARK(BM_BrightnessMaskBlend);

void BM_RuleMask(benchmark::State& state) {
  Frame& f = F();
  for (auto _ : state) f.d.RuleMask(f.a, 0, 0, kW, kH, 0, 0, f.m, 200), benchmark::ClobberMemory();
}
BENCHMARK(BM_RuleMask);

// The plain kernels over the same frame, for comparison with the chosen fast path.
void BM_PlainMaskBlend(benchmark::State& state) {
  Frame& f = F();
  const blend::TBlendKernels& k = blend::KernelsFor(blend::TBlendIsa::kPlain);
  for (auto _ : state)
    for (int y = 0; y < kH; ++y)
      k.maskBlend(f.d.PixelAt(0, y), f.a.PixelAt(0, y), f.m.PixelAt(0, y), kW * 3);
  benchmark::ClobberMemory();
}
BENCHMARK(BM_PlainMaskBlend);

pixman_image_t* Wrap(TDIBSurface& s) {
  return pixman_image_create_bits(PIXMAN_r8g8b8, kW, kH, reinterpret_cast<uint32_t*>(s.Bits()),
                                  s.Stride());
}

// Opaque source OVER the destination through a per-channel mask: d = s x m + d x (1 - m), the
// lerp of MaskBlend, RuleWipe, BrightnessMaskBlend and RuleMask.
void BM_PixmanOverComponentMask(benchmark::State& state) {
  Frame& f = F();
  pixman_image_t *d = Wrap(f.d), *s = Wrap(f.a), *m = Wrap(f.m);
  pixman_image_set_component_alpha(m, 1);
  for (auto _ : state)
    pixman_image_composite32(PIXMAN_OP_OVER, s, m, d, 0, 0, 0, 0, 0, 0, kW, kH);
  pixman_image_unref(d), pixman_image_unref(s), pixman_image_unref(m);
}
BENCHMARK(BM_PixmanOverComponentMask);

// Source OVER the destination at one constant weight: the cross-fade.
void BM_PixmanOverSolidMask(benchmark::State& state) {
  Frame& f = F();
  pixman_image_t *d = Wrap(f.d), *s = Wrap(f.a);
  pixman_color_t grey{0, 0, 0, 0x6400};
  pixman_image_t* m = pixman_image_create_solid_fill(&grey);
  for (auto _ : state)
    pixman_image_composite32(PIXMAN_OP_OVER, s, m, d, 0, 0, 0, 0, 0, 0, kW, kH);
  pixman_image_unref(d), pixman_image_unref(s), pixman_image_unref(m);
}
BENCHMARK(BM_PixmanOverSolidMask);

// Saturating add of a constant colour: the brightness shift.
void BM_PixmanAddSolid(benchmark::State& state) {
  Frame& f = F();
  pixman_image_t* d = Wrap(f.d);
  pixman_color_t c{0x2800, 0x2800, 0x2800, 0xffff};
  pixman_image_t* s = pixman_image_create_solid_fill(&c);
  for (auto _ : state)
    pixman_image_composite32(PIXMAN_OP_ADD, s, nullptr, d, 0, 0, 0, 0, 0, 0, kW, kH);
  pixman_image_unref(d), pixman_image_unref(s);
}
BENCHMARK(BM_PixmanAddSolid);

// pixman's own fast path for the same kind of work: OVER of an a8r8g8b8 source through an a8
// mask onto an a8r8g8b8 destination, 800 x 600 (the 24-bit rows above reach only its general
// path).
void BM_PixmanOverA8Mask(benchmark::State& state) {
  std::vector<uint32_t> dst(size_t(kW) * kH), src(dst.size());
  std::vector<uint8_t> mask(size_t(kW) * kH);
  std::mt19937 rng(2);
  for (uint32_t& p : src) p = rng() | 0xFF000000u;
  for (uint32_t& p : dst) p = rng() | 0xFF000000u;
  for (uint8_t& m : mask) m = uint8_t(rng());
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, dst.data(), kW * 4);
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, src.data(), kW * 4);
  pixman_image_t* m =
      pixman_image_create_bits(PIXMAN_a8, kW, kH, reinterpret_cast<uint32_t*>(mask.data()), kW);
  for (auto _ : state)
    pixman_image_composite32(PIXMAN_OP_OVER, s, m, d, 0, 0, 0, 0, 0, 0, kW, kH);
  pixman_image_unref(d), pixman_image_unref(s), pixman_image_unref(m);
}
BENCHMARK(BM_PixmanOverA8Mask);

// An 800 x 600 RGB picture with smooth areas and noise, written by SavePNG into memory.
std::vector<char>& PngFile() {
  static std::vector<char>* file = [] {
    TDIBSurface s;
    s.Create(kW, kH, 24);
    std::mt19937 rng(3);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        uint8_t* p = s.PixelAt(x, y);
        p[0] = uint8_t(x / 4 + (rng() & 7));
        p[1] = uint8_t(y / 3 + (rng() & 7));
        p[2] = uint8_t((x + y) / 6);
      }
    auto* out = new std::vector<char>(8 << 20);
    std::FILE* f = fmemopen(out->data(), out->size(), "wb");
    s.SavePNG(f);
    out->resize(static_cast<size_t>(std::ftell(f)));
    std::fclose(f);
    return out;
  }();
  return *file;
}

void BM_LoadPNG(benchmark::State& state) {
  std::vector<char>& file = PngFile();
  TDIBSurface s;
  for (auto _ : state) {
    std::FILE* f = fmemopen(file.data(), file.size(), "rb");
    benchmark::DoNotOptimize(s.LoadPNG(f));
    std::fclose(f);
  }
}
BENCHMARK(BM_LoadPNG);

// libpng's plain decode of the same file into one buffer, no transformations.
void BM_LibpngDecode(benchmark::State& state) {
  std::vector<char>& file = PngFile();
  std::vector<uint8_t> pixels(size_t(kW) * kH * 3);
  std::vector<png_bytep> rows(kH);
  for (int y = 0; y < kH; ++y) rows[size_t(y)] = pixels.data() + size_t(y) * kW * 3;
  for (auto _ : state) {
    std::FILE* f = fmemopen(file.data(), file.size(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) == 0) {
      png_init_io(png, f);
      png_read_info(png, info);
      png_read_image(png, rows.data());
      png_read_end(png, info);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_LibpngDecode);

// Prints the usual table, then each figure as a ratio to its reference (times in ns).
class RatioReporter : public FastestTimesReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto t = [&](const char* name) { return Time(name); };
    double memcpyNs = t("BM_Memcpy");
    std::printf("\nmemcpy of one 800x600x24 surface: %.4f ms\n", memcpyNs / 1e6);
    if (t("BM_ThreeStreams"))
      std::printf("three streams (read two, write one): %.4f ms = %.2f x memcpy\n",
                  t("BM_ThreeStreams") / 1e6, t("BM_ThreeStreams") / memcpyNs);
    if (t("BM_PixmanOverA8Mask"))
      std::printf("pixman OVER a8r8g8b8 through a8, its fast path: %.4f ms = %.2f x memcpy\n",
                  t("BM_PixmanOverA8Mask") / 1e6, t("BM_PixmanOverA8Mask") / memcpyNs);
    std::printf("%-24s %10s %10s %28s %10s %12s\n", "blend", "ms", "x memcpy", "pixman peer",
                "x pixman", "x fast path");
    double fastPath = t("BM_PixmanOverA8Mask");
    struct Row {
      const char* name;
      const char* peer;
    } rows[] = {{"BM_MaskBlend", "BM_PixmanOverComponentMask"},
                {"BM_CrossFade", "BM_PixmanOverSolidMask"},
                {"BM_RuleWipe", "BM_PixmanOverComponentMask"},
                {"BM_AddBrightness", "BM_PixmanAddSolid"},
                {"BM_AddBrightnessInPlace", "BM_PixmanAddSolid"},
                {"BM_BrightnessMaskBlend", "BM_PixmanOverComponentMask"},
                {"BM_RuleMask", "BM_PixmanOverComponentMask"},
                {"BM_PlainMaskBlend", "BM_PixmanOverComponentMask"}};
    for (const Row& r : rows) {
      if (!t(r.name)) continue;
      std::printf("%-24s %10.4f %10.2f %28s %10.2f %12.2f\n", r.name + 3, t(r.name) / 1e6,
                  t(r.name) / memcpyNs, r.peer + 3, t(r.peer) ? t(r.name) / t(r.peer) : 0.0,
                  fastPath ? t(r.name) / fastPath : 0.0);
    }
    if (t("BM_LoadPNG") && t("BM_LibpngDecode"))
      std::printf("LoadPNG 800x600 RGB: %.3f ms, %.2f x libpng's plain decode (%.3f ms)\n",
                  t("BM_LoadPNG") / 1e6, t("BM_LoadPNG") / t("BM_LibpngDecode"),
                  t("BM_LibpngDecode") / 1e6);
  }
};

}  // namespace

int main(int argc, char** argv) { return RunWithReporter<RatioReporter>(argc, argv); }
