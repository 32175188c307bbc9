// The reference of the per-frame figures: memcpy of one 800 x 600 x 24 screen.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

inline void BM_MemcpyScreen(benchmark::State& state) {
  std::vector<uint8_t> a(800 * 600 * 3, 1), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(a.size()));
}
BENCHMARK(BM_MemcpyScreen)->Unit(benchmark::kMicrosecond);
