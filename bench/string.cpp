// Upper-casing and reverse search of resource names: every lookup does both.
#include <benchmark/benchmark.h>

#include <cstring>

#include "base/tstring.h"

namespace {

// Times ToUpper and ReverseFind on a TString built before the loop, with a copy of the name's
// bytes, terminator included, as baseline. The literal is split so that the b of bg is not read
// into the hex escape.
const char kName[] = "grp\\\x83\x5C\x83\x93" "bg_school_evening01";

void BM_MemcpyName(benchmark::State& state) {
  char out[sizeof kName];
  for (auto _ : state) {
    std::memcpy(out, kName, sizeof kName);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_MemcpyName);

void BM_ToUpper(benchmark::State& state) {
  TString s(kName);
  for (auto _ : state) benchmark::DoNotOptimize(s.ToUpper());
}
BENCHMARK(BM_ToUpper);

void BM_ReverseFindBackslash(benchmark::State& state) {
  TString s(kName);
  for (auto _ : state) benchmark::DoNotOptimize(s.ReverseFind("\\"));
}
BENCHMARK(BM_ReverseFindBackslash);

}  // namespace

BENCHMARK_MAIN();
