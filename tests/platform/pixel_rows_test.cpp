// The BGR24 to 32-bit row conversion of every instruction set against the per-pixel layout, at
// every length that reaches the vector loops and their tails, from odd source offsets, reading
// only the row (the sanitizer build sees a read past it) and writing only its words.
#include "platform/pixel_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

class PixelRowsTest : public ::testing::TestWithParam<plat::RowIsa> {
 protected:
  void SetUp() override {
    if (!plat::RowIsaAvailable(GetParam())) GTEST_SKIP() << "instruction set not available";
  }
};

TEST_P(PixelRowsTest, BgrToXrgbMatchesTheLayoutAtEveryLength) {
  plat::BgrToXrgbRow convert = plat::BgrToXrgbFor(GetParam());
  std::mt19937 rng(7);
  constexpr uint32_t kGuard = 0xA5A5A5A5u;
  for (size_t n = 0; n <= 80; ++n) {
    for (size_t offset : {0, 1, 3}) {
      // The source is allocated to the exact byte, so that a read past the row is caught.
      auto bytes = std::make_unique<uint8_t[]>(offset + 3 * n);
      for (size_t i = 0; i < offset + 3 * n; ++i) bytes[i] = static_cast<uint8_t>(rng());
      const uint8_t* src = bytes.get() + offset;
      std::vector<uint32_t> out(n + 2, kGuard);
      convert(out.data() + 1, src, n);
      ASSERT_EQ(out.front(), kGuard) << n;
      ASSERT_EQ(out.back(), kGuard) << n;
      for (size_t i = 0; i < n; ++i) {
        uint32_t want = uint32_t{src[3 * i]} | uint32_t{src[3 * i + 1]} << 8 |
                        uint32_t{src[3 * i + 2]} << 16;
        ASSERT_EQ(out[i + 1], want) << "length " << n << " pixel " << i;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Isa, PixelRowsTest,
                         ::testing::Values(plat::RowIsa::kPlain, plat::RowIsa::kSse2,
                                           plat::RowIsa::kAvx2),
                         [](const ::testing::TestParamInfo<plat::RowIsa>& param) {
                           switch (param.param) {
                             case plat::RowIsa::kPlain: return std::string("Plain");
                             case plat::RowIsa::kSse2: return std::string("Sse2");
                             case plat::RowIsa::kAvx2: return std::string("Avx2");
                           }
                           return std::string();
                         });

}  // namespace
