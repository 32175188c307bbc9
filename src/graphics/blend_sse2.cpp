// SSE2 blend kernels: part of every x86-64 processor.
#if defined(__x86_64__)
#include <emmintrin.h>

#include "graphics/blend_simd.h"

namespace blend {
namespace {

// Wraps 16-byte vectors for MakeKernels. The products work on 16-bit lanes, wide enough for two
// bytes: 255 * 255 = 65025 still fits an unsigned lane.
struct Sse2 {
  using T = __m128i;
  static constexpr size_t kBytes = 16;
  // Takes any address; image rows and pixels need not begin on a 16-byte boundary.
  static T Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void Store(uint8_t* p, T v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static T Zero() { return _mm_setzero_si128(); }
  // The cast keeps the bit pattern: 255 becomes a lane of 0xFF.
  static T Set8(int v) { return _mm_set1_epi8(static_cast<char>(v)); }
  static T Set16(int v) { return _mm_set1_epi16(static_cast<short>(v)); }
  static T Add16(T a, T b) { return _mm_add_epi16(a, b); }
  static T Sub16(T a, T b) { return _mm_sub_epi16(a, b); }
  static T Mullo16(T a, T b) { return _mm_mullo_epi16(a, b); }
  static T MulhiU16(T a, T b) { return _mm_mulhi_epu16(a, b); }
  // A logical shift, so zeros come in from above: 0xFF00 becomes 0x00FF.
  static T Shr8(T a) { return _mm_srli_epi16(a, 8); }
  static T Shl8(T a) { return _mm_slli_epi16(a, 8); }
  static T And(T a, T b) { return _mm_and_si128(a, b); }
  static T Or(T a, T b) { return _mm_or_si128(a, b); }
  static T AddSat8(T a, T b) { return _mm_adds_epu8(a, b); }
  static T SubSat8(T a, T b) { return _mm_subs_epu8(a, b); }
  // The even bytes of a (whose odd bytes are 0) with the odd bytes of b.
  static T MergeOdd(T a, T b) { return Or(a, And(b, Set16(0xFF00))); }
};

// Being constexpr, the table is ready before any dynamic initialiser runs.
constexpr TBlendKernels kSse2Kernels = MakeKernels<Sse2>();

}  // namespace

const TBlendKernels& Sse2Kernels() { return kSse2Kernels; }

}  // namespace blend
#endif
