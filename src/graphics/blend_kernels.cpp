// Row kernels of the six blends: every byte is one colour channel, computed alone.
#include "graphics/blend_kernels.h"

#include "platform/pixel_rows.h"

namespace blend {
namespace plain {
namespace {

// The int argument lets callers pass sums that leave the byte range: 300 becomes 255 and -20
// becomes 0, where a bare cast would wrap them to 44 and 236.
inline uint8_t Clamp255(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }
// base + floor((other - base) * k / 256); the shift of a negative int rounds toward minus infinity.
inline uint8_t Lerp(int base, int other, int k) {
  // Flooring makes the two directions differ: from 255 toward 0 with k 255 gives 255 - 255 = 0,
  // but from 0 toward 255 it gives 254. Only k = 256 reaches other in both directions.
  return static_cast<uint8_t>(base + (((other - base) * k) >> 8));
}

}  // namespace

// The mask weighs the old destination: 0 stores s, and higher values keep more of d.
void MaskBlend(uint8_t* d, const uint8_t* s, const uint8_t* m, size_t n) {
  for (size_t i = 0; i < n; ++i) d[i] = Lerp(s[i], d[i], m[i]);
}

void CrossFade(uint8_t* d, const uint8_t* a, const uint8_t* b, size_t n, int level) {
  // Outside 0..256 the result could leave the byte range and wrap in the cast.
  level = LimitCrossFadeLevel(level);
  for (size_t i = 0; i < n; ++i) d[i] = Lerp(a[i], b[i], level);
}

void RuleWipe(uint8_t* d, const uint8_t* a, const uint8_t* b, const uint8_t* m, size_t n,
              int level) {
  level = LimitRuleWipeLevel(level);
  // At level 0 no k rises above 0, so b comes out unchanged; at level 256, k equals m; at 511, k
  // is 255 for every m.
  for (size_t i = 0; i < n; ++i) d[i] = Lerp(b[i], a[i], Clamp255(m[i] + level - 256));
}

void AddBrightness(uint8_t* d, const uint8_t* s, size_t n, int delta) {
  // Limiting first also keeps s[i] + delta from overflowing int.
  delta = LimitDelta(delta);
  for (size_t i = 0; i < n; ++i) d[i] = Clamp255(s[i] + delta);
}

void BrightnessMaskBlend(uint8_t* d, const uint8_t* s, const uint8_t* m, size_t n, int delta) {
  delta = LimitDelta(delta);
  for (size_t i = 0; i < n; ++i) d[i] = Lerp(Clamp255(s[i] + delta), d[i], m[i]);
}

void RuleMask(uint8_t* d, const uint8_t* s, const uint8_t* m, size_t n, int level) {
  // A negative level must leave d untouched, whereas level 0 already runs the blend with k = 255.
  if (level < 0) return;
  level = LimitRuleMaskLevel(level);
  for (size_t i = 0; i < n; ++i) d[i] = Lerp(s[i], d[i], Clamp255(m[i] + 255 - level));
}

}  // namespace plain

namespace {

// Filled by position, so the order must follow the struct. The crossFade, brightnessMaskBlend and
// ruleMask pointers share one signature, and a swap among them would still compile.
constexpr TBlendKernels kPlainKernels{plain::MaskBlend,     plain::CrossFade,
                                      plain::RuleWipe,      plain::AddBrightness,
                                      plain::BrightnessMaskBlend, plain::RuleMask};

TBlendIsa BestIsa() {
#if defined(__x86_64__)
  return plat::CpuHasAvx2() ? TBlendIsa::kAvx2 : TBlendIsa::kSse2;  // SSE2: every x86-64
#else
  return TBlendIsa::kPlain;
#endif
}

}  // namespace

bool IsaAvailable(TBlendIsa isa) {
  switch (isa) {
    case TBlendIsa::kPlain:
      return true;
    case TBlendIsa::kSse2:
      // True on an AVX2 processor too, as the better set includes this one.
      return BestIsa() != TBlendIsa::kPlain;
    case TBlendIsa::kAvx2:
      return BestIsa() == TBlendIsa::kAvx2;
  }
  return false;
}

const TBlendKernels& KernelsFor(TBlendIsa isa) {
#if defined(__x86_64__)
  if (IsaAvailable(isa)) {
    if (isa == TBlendIsa::kAvx2) return Avx2Kernels();
    if (isa == TBlendIsa::kSse2) return Sse2Kernels();
  }
#else
  (void)isa;
#endif
  return kPlainKernels;
}

TBlendIsa ActiveIsa() {
  // A function-local static is initialised once, even when several threads arrive together, so the
  // choice stays fixed for the whole run.
  static const TBlendIsa isa = BestIsa();
  return isa;
}

const TBlendKernels& ActiveKernels() {
  static const TBlendKernels& kernels = KernelsFor(ActiveIsa());
  return kernels;
}

}  // namespace blend
