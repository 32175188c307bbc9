// Every blend kernel (plain, SSE2, AVX2) against the per-byte formulas: exhaustive over the byte
// triples where that is cheap, wide random otherwise, at lengths and offsets that reach the
// vector loops and their tails.
#include "graphics/blend_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using blend::TBlendIsa;
using blend::TBlendKernels;

// The formulas as stated: floor division by 256, by integer division, not by a shift.
int FloorDiv256(int x) { return x >= 0 ? x / 256 : -((-x + 255) / 256); }
int Clamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }
// A mask of 0 gives s exactly, but 255 does not always give d: d 255 over s 0 yields 254, as 65025
// / 256 is floored. With d 0 over s 255 the quotient -254.004 floors to -255 and the result is 0.
int MaskF(int d, int s, int m) { return s + FloorDiv256((d - s) * m); }
// The level runs to 256, not 255, so the top end gives exactly b.
int CrossFadeF(int a, int b, int level) { return a + FloorDiv256((b - a) * level); }
// The level shifts the rule byte before clamping: m 100 at level 300 gives k 144. A k of 0 yields
// b, and larger values move towards a.
int RuleWipeF(int a, int b, int m, int level) {
  int k = Clamp(m + level - 256, 0, 255);
  return b + FloorDiv256((a - b) * k);
}
int AddBrightnessF(int s, int delta) { return Clamp(s + delta, 0, 255); }
// Brightness is added to the source and clamped first; the mask then blends that result with d.
// Clamping after the blend would give other values.
int BrightnessMaskF(int d, int s, int m, int delta) {
  int t = Clamp(s + delta, 0, 255);
  return t + FloorDiv256((d - t) * m);
}
// Here a rising level lowers k and so brings in s. At level 255 k equals m, which makes this the
// same as MaskF.
int RuleMaskF(int d, int s, int m, int level) {
  int k = Clamp(m + 255 - level, 0, 255);
  return s + FloorDiv256((d - s) * k);
}

// All 2^24 triples (x, y, z) as three byte columns.
struct Triples {
  std::vector<uint8_t> x, y, z;
  // The index is the triple: 0x030201 gives x 1, y 2, z 3. The first 65536 entries already hold
  // every (x, y) pair, which CrossFadeExhaustive relies on.
  Triples() : x(1u << 24), y(1u << 24), z(1u << 24) {
    for (uint32_t i = 0; i < (1u << 24); ++i) {
      x[i] = static_cast<uint8_t>(i);
      y[i] = static_cast<uint8_t>(i >> 8);
      z[i] = static_cast<uint8_t>(i >> 16);
    }
  }
};

// Built on first use and shared by the tests, as the columns take 48 MiB together. Callers must
// copy a column before letting a kernel write to it.
const Triples& AllTriples() {
  static const Triples* t = new Triples;
  return *t;
}

class BlendKernelTest : public ::testing::TestWithParam<TBlendIsa> {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so kernels the processor can't execute are
    // not called.
    if (!blend::IsaAvailable(GetParam())) GTEST_SKIP() << "instruction set not available";
  }
  const TBlendKernels& K() const { return blend::KernelsFor(GetParam()); }
};

// Checks out[i] == expected(i) and stops at the first mismatch.
template <class F>
void ExpectAll(const std::vector<uint8_t>& out, F expected, const char* what, int param) {
  for (size_t i = 0; i < out.size(); ++i) {
    int want = expected(i);
    if (out[i] != want) {
      ADD_FAILURE() << what << " param " << param << " at " << i << ": got " << int(out[i])
                    << ", want " << want;
      return;
    }
  }
}

TEST_P(BlendKernelTest, MaskBlendExhaustive) {
  const Triples& t = AllTriples();
  // The kernel reads and overwrites d, so it works on a copy and the expected values come from the
  // untouched t.x.
  std::vector<uint8_t> d = t.x;
  K().maskBlend(d.data(), t.y.data(), t.z.data(), d.size());
  ExpectAll(d, [&](size_t i) { return MaskF(t.x[i], t.y[i], t.z[i]); }, "MaskBlend", 0);
}

TEST_P(BlendKernelTest, CrossFadeExhaustive) {
  const Triples& t = AllTriples();
  std::vector<uint8_t> d(1u << 16);
  for (int level = 0; level <= 256; ++level) {
    K().crossFade(d.data(), t.x.data(), t.y.data(), d.size(), level);
    ExpectAll(d, [&](size_t i) { return CrossFadeF(t.x[i], t.y[i], level); }, "CrossFade", level);
  }
  // Levels outside 0..256 act as the nearest end.
  for (int level : {-1, -1000, 257, 100000}) {
    K().crossFade(d.data(), t.x.data(), t.y.data(), d.size(), level);
    int limited = Clamp(level, 0, 256);
    ExpectAll(d, [&](size_t i) { return CrossFadeF(t.x[i], t.y[i], limited); }, "CrossFade", level);
  }
}

TEST_P(BlendKernelTest, RuleWipeExhaustiveAtKeyLevelsAndRandom) {
  const Triples& t = AllTriples();
  std::vector<uint8_t> d(t.x.size(), 77);
  // Level 0 makes k 0 for every rule byte and 511 makes it 255. At 300, k is m + 44, which
  // saturates from m 211 upwards.
  for (int level : {0, 300, 511}) {
    K().ruleWipe(d.data(), t.x.data(), t.y.data(), t.z.data(), d.size(), level);
    ExpectAll(d, [&](size_t i) { return RuleWipeF(t.x[i], t.y[i], t.z[i], level); }, "RuleWipe",
              level);
  }
  // The fixed seed repeats the same rounds on each run, so a reported mismatch can be reproduced.
  std::mt19937 rng(5);
  std::vector<uint8_t> a(4096), b(4096), m(4096), out(4096);
  for (int round = 0; round < 2000; ++round) {
    for (size_t i = 0; i < a.size(); ++i) {
      a[i] = static_cast<uint8_t>(rng());
      b[i] = static_cast<uint8_t>(rng());
      m[i] = static_cast<uint8_t>(rng());
    }
    // Gives levels from -50 to 649, past both ends of the range in which k still changes.
    int level = static_cast<int>(rng() % 700) - 50;
    K().ruleWipe(out.data(), a.data(), b.data(), m.data(), out.size(), level);
    ExpectAll(out, [&](size_t i) { return RuleWipeF(a[i], b[i], m[i], level); }, "RuleWipe", level);
  }
}

TEST_P(BlendKernelTest, AddBrightnessExhaustiveAndInPlace) {
  std::vector<uint8_t> s(256 * 7), d(s.size());
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<uint8_t>(i);
  for (int delta = -300; delta <= 300; ++delta) {
    K().addBrightness(d.data(), s.data(), d.size(), delta);
    ExpectAll(d, [&](size_t i) { return AddBrightnessF(s[i], delta); }, "AddBrightness", delta);
  }
  // The expected values are constants here because AddBrightnessF would overflow int when adding a
  // byte to INT32_MAX.
  for (int delta : {INT32_MIN, INT32_MAX}) {
    K().addBrightness(d.data(), s.data(), d.size(), delta);
    ExpectAll(d, [&](size_t) { return delta < 0 ? 0 : 255; }, "AddBrightness", delta);
  }
  std::vector<uint8_t> inPlace = s;
  K().addBrightness(inPlace.data(), inPlace.data(), inPlace.size(), 40);
  ExpectAll(inPlace, [&](size_t i) { return AddBrightnessF(s[i], 40); }, "in place", 40);
}

TEST_P(BlendKernelTest, BrightnessMaskBlendExhaustiveAtDeltas) {
  const Triples& t = AllTriples();
  std::vector<uint8_t> d(t.x.size());
  // -300 turns every source byte to 0, 0 leaves it alone, and 77 saturates those from 178 upwards.
  for (int delta : {-300, 0, 77}) {
    d = t.x;
    K().brightnessMaskBlend(d.data(), t.y.data(), t.z.data(), d.size(), delta);
    ExpectAll(d, [&](size_t i) { return BrightnessMaskF(t.x[i], t.y[i], t.z[i], delta); },
              "BrightnessMaskBlend", delta);
  }
}

TEST_P(BlendKernelTest, RuleMaskExhaustiveAtKeyLevelsAndNegativeLevel) {
  const Triples& t = AllTriples();
  std::vector<uint8_t> d(t.x.size());
  for (int level : {0, 255, 600}) {
    d = t.x;
    K().ruleMask(d.data(), t.y.data(), t.z.data(), d.size(), level);
    ExpectAll(d, [&](size_t i) { return RuleMaskF(t.x[i], t.y[i], t.z[i], level); }, "RuleMask",
              level);
  }
  d = t.x;
  // A negative level must leave d untouched, which RuleMaskF does not describe: its k would be
  // 255, turning d 255 over s 0 into 254.
  K().ruleMask(d.data(), t.y.data(), t.z.data(), d.size(), -1);
  EXPECT_EQ(d, t.x);
}

// Short and odd lengths at every alignment: the vector loop, its scalar tail, and nothing written
// past n.
TEST_P(BlendKernelTest, LengthsAndOffsetsMatchPlainAndStayInside) {
  // The plain kernels can serve as the reference because the tests above hold them to the formulas
  // too.
  const TBlendKernels& plain = blend::KernelsFor(TBlendIsa::kPlain);
  std::mt19937 rng(9);
  std::vector<uint8_t> s(200), m(200), b(200), base(200);
  for (size_t i = 0; i < s.size(); ++i) {
    s[i] = static_cast<uint8_t>(rng());
    m[i] = static_cast<uint8_t>(rng());
    b[i] = static_cast<uint8_t>(rng());
    base[i] = static_cast<uint8_t>(rng());
  }
  using RunFn = void (*)(const TBlendKernels&, uint8_t*, const uint8_t*, const uint8_t*,
                       const uint8_t*, size_t);
  // Wrappers with one common signature let the loops below treat all kernels alike; inputs a
  // kernel lacks are ignored. A failure message gives the index in this table, so order matters
  // when reading it.
  const RunFn runs[] = {
      [](const TBlendKernels& k, uint8_t* d, const uint8_t* s1, const uint8_t* s2,
         const uint8_t* mm, size_t n) { k.maskBlend(d, s1, mm, n); (void)s2; },
      [](const TBlendKernels& k, uint8_t* d, const uint8_t* s1, const uint8_t* s2,
         const uint8_t* mm, size_t n) { k.crossFade(d, s1, s2, n, 99); (void)mm; },
      [](const TBlendKernels& k, uint8_t* d, const uint8_t* s1, const uint8_t* s2,
         const uint8_t* mm, size_t n) { k.ruleWipe(d, s1, s2, mm, n, 300); },
      [](const TBlendKernels& k, uint8_t* d, const uint8_t* s1, const uint8_t* s2,
         const uint8_t* mm, size_t n) { k.addBrightness(d, s1, n, -20); (void)s2; (void)mm; },
      [](const TBlendKernels& k, uint8_t* d, const uint8_t* s1, const uint8_t* s2,
         const uint8_t* mm, size_t n) { k.brightnessMaskBlend(d, s1, mm, n, 33); (void)s2; },
      [](const TBlendKernels& k, uint8_t* d, const uint8_t* s1, const uint8_t* s2,
         const uint8_t* mm, size_t n) { k.ruleMask(d, s1, mm, n, 200); (void)s2; },
  };
  for (size_t r = 0; r < std::size(runs); ++r) {
    for (size_t offset = 0; offset < 4; ++offset) {
      // The largest offset and length end at byte 153 of 200, leaving at least 47 bytes behind the
      // range to reveal a write past n.
      for (size_t n = 0; n <= 150; ++n) {
        std::vector<uint8_t> want = base, got = base;
        runs[r](plain, want.data() + offset, s.data() + offset, b.data() + offset,
                m.data() + offset, n);
        runs[r](K(), got.data() + offset, s.data() + offset, b.data() + offset, m.data() + offset,
                n);
        ASSERT_EQ(got, want) << "blend " << r << " offset " << offset << " n " << n;
        // Equal buffers could still share the same stray write, so the bytes outside the range are
        // compared with base. For offset 2 and n 5 these are 0, 1 and 7 to 199.
        for (size_t i = 0; i < base.size(); ++i)
          if (i < offset || i >= offset + n) {
            ASSERT_EQ(got[i], base[i]) << "blend " << r;
          }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Isa, BlendKernelTest,
                         ::testing::Values(TBlendIsa::kPlain, TBlendIsa::kSse2, TBlendIsa::kAvx2),
                         [](const ::testing::TestParamInfo<TBlendIsa>& param) {
                           // The returned text becomes part of the test name, where GoogleTest
                           // accepts only letters, digits and underscores, and it must differ for
                           // each value.
                           switch (param.param) {
                             case TBlendIsa::kPlain: return std::string("Plain");
                             case TBlendIsa::kSse2: return std::string("Sse2");
                             case TBlendIsa::kAvx2: return std::string("Avx2");
                           }
                           return std::string("Unknown");
                         });

TEST(BlendDispatch, ActiveIsTheBestAvailable) {
  TBlendIsa active = blend::ActiveIsa();
  EXPECT_TRUE(blend::IsaAvailable(active));
  if (blend::IsaAvailable(TBlendIsa::kAvx2)) {
    EXPECT_EQ(active, TBlendIsa::kAvx2);
  }
  // Compares addresses, so KernelsFor must return a reference to one lasting table per instruction
  // set, not an equal copy.
  EXPECT_EQ(&blend::ActiveKernels(), &blend::KernelsFor(active));
}

}  // namespace
