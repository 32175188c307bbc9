// Pixel row conversions of the window backends, with kernels for the processor's vector units.
#include "platform/pixel_rows.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace plat {
namespace {

void BgrToXrgbPlain(uint32_t* dst, const uint8_t* src, size_t n) {
  for (size_t i = 0; i < n; ++i, src += 3)
    dst[i] = uint32_t{src[0]} | uint32_t{src[1]} << 8 | uint32_t{src[2]} << 16;
}

#if defined(__x86_64__)
// Four pixels per step from one 16-byte load: the pixels are moved to the start of the register
// by byte shifts, paired by unpacks, and their fourth bytes cleared. A load reads 4 bytes past the
// 12 it uses, so the loop stops while 4 bytes of the row remain beyond the step.
void BgrToXrgbSse2(uint32_t* dst, const uint8_t* src, size_t n) {
  const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
  size_t i = 0;
  for (; i + 6 <= n; i += 4, src += 12) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    __m128i first = _mm_unpacklo_epi32(v, _mm_srli_si128(v, 3));
    __m128i second = _mm_unpacklo_epi32(_mm_srli_si128(v, 6), _mm_srli_si128(v, 9));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                     _mm_and_si128(_mm_unpacklo_epi64(first, second), rgb));
  }
  BgrToXrgbPlain(dst + i, src, n - i);
}

// Eight pixels per step from one 32-byte load: a permute gives each 128-bit half the 12 bytes of
// its four pixels, a byte shuffle spreads them to words with a zero fourth byte. A load reads 8
// bytes past the 24 it uses.
__attribute__((target("avx2"))) void BgrToXrgbAvx2(uint32_t* dst, const uint8_t* src, size_t n) {
  const __m256i halves = _mm256_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0);
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,
                                          0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  size_t i = 0;
  for (; i + 11 <= n; i += 8, src += 24) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
    v = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(v, halves), spread);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), v);
  }
  BgrToXrgbSse2(dst + i, src, n - i);
}
#endif

BgrToXrgbRow Best() {
#if defined(__x86_64__)
  return CpuHasAvx2() ? BgrToXrgbAvx2 : BgrToXrgbSse2;
#else
  return BgrToXrgbPlain;
#endif
}

}  // namespace

bool CpuHasAvx2() {
#if defined(__x86_64__)
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
#else
  return false;
#endif
}

bool RowIsaAvailable(RowIsa isa) {
#if defined(__x86_64__)
  return isa != RowIsa::kAvx2 || CpuHasAvx2();
#else
  return isa == RowIsa::kPlain;
#endif
}

BgrToXrgbRow BgrToXrgbFor(RowIsa isa) {
#if defined(__x86_64__)
  if (RowIsaAvailable(isa)) {
    if (isa == RowIsa::kAvx2) return BgrToXrgbAvx2;
    if (isa == RowIsa::kSse2) return BgrToXrgbSse2;
  }
#else
  (void)isa;
#endif
  return BgrToXrgbPlain;
}

void BgrToXrgb(uint32_t* dst, const uint8_t* src, size_t n) {
  static const BgrToXrgbRow kernel = Best();
  kernel(dst, src, n);
}

}  // namespace plat
