// The blend kernels written once over a vector type; blend_sse2.cpp and blend_avx2.cpp
// instantiate them with their own operations. Everything here has internal linkage, so that code
// compiled for one instruction set is never merged with the other's.
//
// Per 16-bit lane, base + floor((other - base) * k / 256) equals
// (base * 256 + (other - base) * k) >> 8 with the sum taken modulo 2^16: the true sum is
// base * (256 - k) + other * k, which lies in 0..65280, so the wrapped 16-bit arithmetic is exact
// (the signed 16-bit product of the difference and the weight alone would overflow).
//
// The even and odd bytes of a vector are taken as 16-bit lanes by masks and shifts, not by
// unpacking, and the results are merged back the same way: no shuffles, which are the scarce
// operation of these loops.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "graphics/blend_kernels.h"

namespace blend {
namespace {

// base + floor((other - base) * k / 256) per byte, for k 0..255 given as kEven (the weights of
// the even bytes in the low halves of the 16-bit lanes) and kOdd (those of the odd bytes in the
// high halves). The odd bytes stay in the high half of their lanes: the unsigned high product of
// (x << 8) and (k << 8) is x * k exactly, so base * 256 + other * k - base * k needs no shift.
template <class V>
inline typename V::T LerpSplit(typename V::T base, typename V::T other, typename V::T kEven,
                               typename V::T kOdd) {
  const typename V::T low = V::Set16(0x00FF);
  const typename V::T high = V::Set16(0xFF00);
  typename V::T even =
      V::Add16(V::Shl8(base), V::Mullo16(V::Sub16(V::And(other, low), V::And(base, low)), kEven));
  typename V::T baseOdd = V::And(base, high);
  typename V::T odd = V::Sub16(V::Add16(baseOdd, V::MulhiU16(V::And(other, high), kOdd)),
                               V::MulhiU16(baseOdd, kOdd));
  return V::MergeOdd(V::Shr8(even), odd);
}

// k per byte, 0..255.
template <class V>
inline typename V::T Lerp(typename V::T base, typename V::T other, typename V::T k) {
  return LerpSplit<V>(base, other, V::And(k, V::Set16(0x00FF)), V::And(k, V::Set16(0xFF00)));
}

// clamp(x + delta, 0, 255) as a saturating add of up and subtract of down (one of them 0).
template <class V>
inline typename V::T Shift(typename V::T x, typename V::T up, typename V::T down) {
  return V::SubSat8(V::AddSat8(x, up), down);
}

inline int Up(int offset) { return offset > 0 ? (offset > 255 ? 255 : offset) : 0; }
inline int Down(int offset) { return offset < 0 ? (offset < -255 ? 255 : -offset) : 0; }

template <class V>
void MaskBlendV(uint8_t* d, const uint8_t* s, const uint8_t* m, size_t n) {
  size_t i = 0;
  for (; i + V::kBytes <= n; i += V::kBytes)
    V::Store(d + i, Lerp<V>(V::Load(s + i), V::Load(d + i), V::Load(m + i)));
  plain::MaskBlend(d + i, s + i, m + i, n - i);
}

template <class V>
void CrossFadeV(uint8_t* d, const uint8_t* a, const uint8_t* b, size_t n, int level) {
  level = LimitCrossFadeLevel(level);
  // The two ends are copies; a weight of 256 would not fit the high-half form.
  if (level == 0 || level == 256) {
    std::memmove(d, level == 0 ? a : b, n);
    return;
  }
  const typename V::T kEven = V::Set16(level);
  const typename V::T kOdd = V::Set16(level << 8);
  size_t i = 0;
  for (; i + V::kBytes <= n; i += V::kBytes)
    V::Store(d + i, LerpSplit<V>(V::Load(a + i), V::Load(b + i), kEven, kOdd));
  plain::CrossFade(d + i, a + i, b + i, n - i, level);
}

template <class V>
void RuleWipeV(uint8_t* d, const uint8_t* a, const uint8_t* b, const uint8_t* m, size_t n,
               int level) {
  level = LimitRuleWipeLevel(level);
  const typename V::T up = V::Set8(Up(level - 256));
  const typename V::T down = V::Set8(Down(level - 256));
  size_t i = 0;
  for (; i + V::kBytes <= n; i += V::kBytes) {
    typename V::T k = Shift<V>(V::Load(m + i), up, down);
    V::Store(d + i, Lerp<V>(V::Load(b + i), V::Load(a + i), k));
  }
  plain::RuleWipe(d + i, a + i, b + i, m + i, n - i, level);
}

template <class V>
void AddBrightnessV(uint8_t* d, const uint8_t* s, size_t n, int delta) {
  delta = LimitDelta(delta);
  const typename V::T up = V::Set8(Up(delta));
  const typename V::T down = V::Set8(Down(delta));
  size_t i = 0;
  for (; i + V::kBytes <= n; i += V::kBytes) V::Store(d + i, Shift<V>(V::Load(s + i), up, down));
  plain::AddBrightness(d + i, s + i, n - i, delta);
}

template <class V>
void BrightnessMaskBlendV(uint8_t* d, const uint8_t* s, const uint8_t* m, size_t n, int delta) {
  delta = LimitDelta(delta);
  const typename V::T up = V::Set8(Up(delta));
  const typename V::T down = V::Set8(Down(delta));
  size_t i = 0;
  for (; i + V::kBytes <= n; i += V::kBytes) {
    typename V::T t = Shift<V>(V::Load(s + i), up, down);
    V::Store(d + i, Lerp<V>(t, V::Load(d + i), V::Load(m + i)));
  }
  plain::BrightnessMaskBlend(d + i, s + i, m + i, n - i, delta);
}

template <class V>
void RuleMaskV(uint8_t* d, const uint8_t* s, const uint8_t* m, size_t n, int level) {
  if (level < 0) return;
  level = LimitRuleMaskLevel(level);
  const typename V::T up = V::Set8(Up(255 - level));
  const typename V::T down = V::Set8(Down(255 - level));
  size_t i = 0;
  for (; i + V::kBytes <= n; i += V::kBytes) {
    typename V::T k = Shift<V>(V::Load(m + i), up, down);
    V::Store(d + i, Lerp<V>(V::Load(s + i), V::Load(d + i), k));
  }
  plain::RuleMask(d + i, s + i, m + i, n - i, level);
}

template <class V>
constexpr TBlendKernels MakeKernels() {
  return TBlendKernels{MaskBlendV<V>,     CrossFadeV<V>,           RuleWipeV<V>,
                       AddBrightnessV<V>, BrightnessMaskBlendV<V>, RuleMaskV<V>};
}

}  // namespace
}  // namespace blend
