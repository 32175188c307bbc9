// The process-wide random numbers: one generator for the whole engine, seeded once at start-up from
// the time.
#include "base/random.h"

namespace {

// A 64-bit linear congruential generator (Knuth's MMIX constants); its high bits are well mixed,
// so each draw takes 15 of them.
constexpr uint64_t kMultiplier = 6364136223846793005ull;
constexpr uint64_t kIncrement = 1442695040888963407ull;

uint64_t gRandomState = 0x853c49e6748fea9bull;

}  // namespace

void SeedRandomGenerator(uint64_t seed) {
  // Spread the seed over all bits, so that nearby times start far apart in the sequence.
  uint64_t z = seed + 0x9e3779b97f4a7c15ull;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  gRandomState = z ^ (z >> 31);
}

int32_t DrawRandom() {
  gRandomState = gRandomState * kMultiplier + kIncrement;
  return static_cast<int32_t>((gRandomState >> 48) & kRandomMax);
}
