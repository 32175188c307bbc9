// AVX2 blend kernels, used only when the processor reports AVX2. The whole file is compiled for
// AVX2 by pragma, after the system headers, so that nothing shared with other files is.
#if defined(__x86_64__)
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "graphics/blend_kernels.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "graphics/blend_simd.h"

namespace blend {
namespace {

struct Avx2 {
  using T = __m256i;
  static constexpr size_t kBytes = 32;
  static T Load(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  static void Store(uint8_t* p, T v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static T Zero() { return _mm256_setzero_si256(); }
  static T Set8(int v) { return _mm256_set1_epi8(static_cast<char>(v)); }
  static T Set16(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
  static T Add16(T a, T b) { return _mm256_add_epi16(a, b); }
  static T Sub16(T a, T b) { return _mm256_sub_epi16(a, b); }
  static T Mullo16(T a, T b) { return _mm256_mullo_epi16(a, b); }
  static T MulhiU16(T a, T b) { return _mm256_mulhi_epu16(a, b); }
  static T Shr8(T a) { return _mm256_srli_epi16(a, 8); }
  static T Shl8(T a) { return _mm256_slli_epi16(a, 8); }
  static T And(T a, T b) { return _mm256_and_si256(a, b); }
  static T Or(T a, T b) { return _mm256_or_si256(a, b); }
  static T AddSat8(T a, T b) { return _mm256_adds_epu8(a, b); }
  static T SubSat8(T a, T b) { return _mm256_subs_epu8(a, b); }
  // The even bytes of a (whose odd bytes are 0) with the odd bytes of b, in one blend.
  static T MergeOdd(T a, T b) { return _mm256_blendv_epi8(a, b, Set16(0xFF00)); }
};

constexpr TBlendKernels kAvx2Kernels = MakeKernels<Avx2>();

}  // namespace
}  // namespace blend

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace blend {
const TBlendKernels& Avx2Kernels() { return kAvx2Kernels; }
}  // namespace blend
#endif
