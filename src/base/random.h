// The process-wide random numbers: one generator for the whole engine, seeded once at start-up
// from the time. The scripts' random command and the common-data file's masks draw from it, so a
// write of the common data moves on the sequence that scripts see.
#pragma once
#include <cstdint>

constexpr int32_t kRandomMax = 32767;

// Restarts the sequence; the same seed gives the same draws.
void SeedRandomGenerator(uint64_t seed);
// The next draw, 0..kRandomMax.
int32_t DrawRandom();
