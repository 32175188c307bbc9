// The run loop on a tight loop of arithmetic, compares and jumps, per instruction executed, beside
// a memcpy of the same instruction bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "qsb_assembler.h"
#include "script/qsb_machine.h"

namespace {

constexpr int32_t kRounds = 100000;
// Per round: i = i + 1; if (i * 3 % 7 >= 0 && i < kRounds) again: 18 instructions; 4 before
// the loop and 1 after.
constexpr int64_t kPerRound = 18;
constexpr int64_t kExecuted = 4 + kPerRound * kRounds + 1;

std::vector<uint8_t> LoopScript() {
  qsb::Assembler a;
  a.PushRef(kKindIntVar, 0).PushLiteral(kValInt, 0).Assign().Pop();
  a.Label("top");
  a.PushRef(kKindIntVar, 0).PushValue(kKindIntVar, 0).PushLiteral(kValInt, 1).Add().Assign().Pop();
  a.PushValue(kKindIntVar, 0).PushLiteral(kValInt, 3).Mul().PushLiteral(kValInt, 7).Mod();
  a.PushLiteral(kValInt, 0).Compare(5).JumpIfFalse("out");
  a.PushValue(kKindIntVar, 0).PushLiteral(kValInt, kRounds).Compare(2).JumpIfTrue("top");
  a.Label("out").End();
  return a.Image();
}

void BM_RunLoop(benchmark::State& state) {
  TQSBMachine m;
  const std::vector<uint8_t> info = qsb::BuildQsi(qsb::QsiSpec{1, 0, 0, {}, {}, {}, 0, 0});
  const std::vector<uint8_t> image = LoopScript();
  m.SetQSI(info.data(), info.size());
  m.SetQSB(image.data(), image.size());
  int64_t executed = 0;
  for (auto _ : state) {
    m.pc = 0;
    int32_t code;
    while ((code = m.Run()) == kRunYield) {
    }
    if (code != kRunEnd || m.intVars[0] != kRounds) state.SkipWithError("loop did not finish");
    executed += kExecuted;
  }
  // Shown in seconds with an SI prefix: "3.1n" is 3.1 ns per instruction.
  state.counters["per_instruction"] = benchmark::Counter(
      static_cast<double>(executed), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RunLoop)->Unit(benchmark::kMillisecond);

// Copying the bytes of the instructions the loop executes, as a yardstick for the machine.
void BM_MemcpyInstructionBytes(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(kExecuted) * kQSBInstructionSize;
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyInstructionBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
