// Pixel row conversions of the window backends, with kernels for the processor's vector units.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {

// Whether the processor runs AVX2 instructions (asked once).
bool CpuHasAvx2();

enum class RowIsa { kPlain, kSse2, kAvx2 };
// Whether this build has the kernels of the set and the processor runs them.
bool RowIsaAvailable(RowIsa isa);

// n pixels of blue, green, red bytes to 32-bit 0x00RRGGBB words. Reads exactly 3 x n bytes and
// writes exactly n words.
using BgrToXrgbRow = void (*)(uint32_t* dst, const uint8_t* src, size_t n);
// The kernel of one set; the plain one when the set is not available.
BgrToXrgbRow BgrToXrgbFor(RowIsa isa);
// The best available kernel, chosen once.
void BgrToXrgb(uint32_t* dst, const uint8_t* src, size_t n);

}  // namespace plat
