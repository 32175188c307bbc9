// Row kernels of the six blends: every byte is one colour channel, computed alone.
//
// Each kernel combines n bytes of a row. The plain kernels are the reference, written straight
// from the per-byte formulas (division by 256 is floor, an arithmetic shift). The SSE2 and AVX2
// kernels give the same bytes, bit for bit; ActiveKernels() picks the best the processor runs.
// The destination may be the same memory as a source (a brightness shift in place).
#pragma once
#include <cstddef>
#include <cstdint>

namespace blend {

// Per byte d' = s + floor((d - s) * m / 256).
using MaskBlendRow = void (*)(uint8_t* d, const uint8_t* s, const uint8_t* m, size_t n);
// Per byte d' = a + floor((b - a) * level / 256), level limited to 0..256.
using CrossFadeRow = void (*)(uint8_t* d, const uint8_t* a, const uint8_t* b, size_t n, int level);
// Per byte k = clamp(m + level - 256, 0, 255), d' = b + floor((a - b) * k / 256).
using RuleWipeRow = void (*)(uint8_t* d, const uint8_t* a, const uint8_t* b, const uint8_t* m,
                             size_t n, int level);
// Per byte d' = clamp(s + delta, 0, 255).
using AddBrightnessRow = void (*)(uint8_t* d, const uint8_t* s, size_t n, int delta);
// Per byte t = clamp(s + delta, 0, 255), d' = t + floor((d - t) * m / 256).
using BrightnessMaskBlendRow = void (*)(uint8_t* d, const uint8_t* s, const uint8_t* m, size_t n,
                                        int delta);
// Nothing when level < 0; else per byte k = clamp(m + 255 - level, 0, 255),
// d' = s + floor((d - s) * k / 256).
using RuleMaskRow = void (*)(uint8_t* d, const uint8_t* s, const uint8_t* m, size_t n, int level);

struct TBlendKernels {
  MaskBlendRow maskBlend;
  CrossFadeRow crossFade;
  RuleWipeRow ruleWipe;
  AddBrightnessRow addBrightness;
  BrightnessMaskBlendRow brightnessMaskBlend;
  RuleMaskRow ruleMask;
};

enum class TBlendIsa { kPlain, kSse2, kAvx2 };

// Whether this build has kernels for the set and the processor runs them.
bool IsaAvailable(TBlendIsa isa);
// The kernels of one instruction set; the plain ones when it is not available.
const TBlendKernels& KernelsFor(TBlendIsa isa);
// The kernels of the best available set, chosen once.
const TBlendKernels& ActiveKernels();
TBlendIsa ActiveIsa();

// Parameter ranges outside which the results no longer change (except CrossFade, whose level
// is defined on 0..256 only and is limited to it); every kernel limits its parameter alike.
inline int LimitCrossFadeLevel(int level) { return level < 0 ? 0 : level > 256 ? 256 : level; }
inline int LimitRuleWipeLevel(int level) { return level < 0 ? 0 : level > 511 ? 511 : level; }
inline int LimitDelta(int delta) { return delta < -255 ? -255 : delta > 255 ? 255 : delta; }
inline int LimitRuleMaskLevel(int level) { return level > 510 ? 510 : level; }

namespace plain {
void MaskBlend(uint8_t* d, const uint8_t* s, const uint8_t* m, size_t n);
void CrossFade(uint8_t* d, const uint8_t* a, const uint8_t* b, size_t n, int level);
void RuleWipe(uint8_t* d, const uint8_t* a, const uint8_t* b, const uint8_t* m, size_t n,
              int level);
void AddBrightness(uint8_t* d, const uint8_t* s, size_t n, int delta);
void BrightnessMaskBlend(uint8_t* d, const uint8_t* s, const uint8_t* m, size_t n, int delta);
void RuleMask(uint8_t* d, const uint8_t* s, const uint8_t* m, size_t n, int level);
}  // namespace plain

#if defined(__x86_64__)
const TBlendKernels& Sse2Kernels();
const TBlendKernels& Avx2Kernels();
#endif

}  // namespace blend
