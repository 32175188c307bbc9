// The save body of a large state (2,000 ints, 500 strings, 30 layers and 30 chips, 8 windows with
// a page each): capture and join, split and restore, join and split alone against memcpy of the
// body's bytes, and the menu snapshot with an automatic 160 x 120 thumbnail.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fastest_reporter.h"
#include "large_save_state.h"
#include "graphics/layer_set.h"
#include "graphics/msg_box.h"
#include "save/game_state.h"
#include "save/rcmenu_snapshot.h"
#include "save/save_body.h"
#include "commands/msgbox_commands.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"

namespace {

// Times joining and splitting the save body of one large game, each alone and together with the
// engine's capture or restore, and the menu snapshot. The benchmarks share one static game, built
// at the first call and fetched ahead of each timed loop, so its construction is in no figure. A
// reporter then sets the times in proportion to a plain memcpy of the same body.
LargeSaveState& Shared() {
  static LargeSaveState game;
  return game;
}

void BM_MemcpyBody(benchmark::State& state) { MemcpyBytes(state, Shared().body); }
BENCHMARK(BM_MemcpyBody)->Unit(benchmark::kMicrosecond);

void BM_Join(benchmark::State& state) {
  LargeSaveState& g = Shared();
  // The joined body is made and dropped within the pass, so its storage counts in the time.
  for (auto _ : state) benchmark::DoNotOptimize(JoinBody(g.header, *g.record, g.set));
}
BENCHMARK(BM_Join)->Unit(benchmark::kMicrosecond);

void BM_Split(benchmark::State& state) {
  LargeSaveState& g = Shared();
  TSaveHeader header;
  auto record = std::make_unique<TSaveRecord>();
  TSaveBufferSet set;
  for (auto _ : state) {
    // A failed split could return early and pass for a fast one, so the whole run stops instead of
    // giving a false figure.
    if (SplitBody(g.body.data(), g.body.size(), header, *record, set) != SaveBodyError::kNone) std::abort();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Split)->Unit(benchmark::kMicrosecond);

void BM_CaptureAndJoin(benchmark::State& state) {
  // Called only for its effect: the capture below is handed nothing but its outputs, so the engine
  // must already hold the large game, even when a filter runs this benchmark alone.
  Shared();
  TSaveHeader header;
  auto record = std::make_unique<TSaveRecord>();
  TSaveBufferSet set;
  for (auto _ : state) {
    SaveGameState(header, *record, set);
    benchmark::DoNotOptimize(JoinBody(header, *record, set));
  }
}
BENCHMARK(BM_CaptureAndJoin)->Unit(benchmark::kMicrosecond);

void BM_SplitAndRestore(benchmark::State& state) {
  LargeSaveState& g = Shared();
  TSaveHeader header;
  auto record = std::make_unique<TSaveRecord>();
  TSaveBufferSet set;
  for (auto _ : state) {
    if (SplitBody(g.body.data(), g.body.size(), header, *record, set) != SaveBodyError::kNone) std::abort();
    LoadGameState(header, *record, set);
  }
}
BENCHMARK(BM_SplitAndRestore)->Unit(benchmark::kMicrosecond);

void BM_SnapshotWithThumbnail(benchmark::State& state) {
  Shared();
  for (auto _ : state) {
    SaveGameStateBeforeRCMenu();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SnapshotWithThumbnail)->Unit(benchmark::kMicrosecond);

class RatioReporter : public FastestTimesReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    double memcpyUs = Time("BM_MemcpyBody");  // microseconds, the unit set
    std::printf("\nmemcpy of the body's %zu bytes: %.2f us\n", Shared().body.size(), memcpyUs);
    std::printf("%-34s %10s %10s\n", "operation", "ms", "x memcpy");
    const char* names[] = {"join", "split (checked)", "capture + join", "split + restore",
                           "snapshot + 160 x 120 thumbnail"};
    // Paired with names by index; each key must match the name of a registered benchmark.
    const char* keys[] = {"BM_Join", "BM_Split", "BM_CaptureAndJoin", "BM_SplitAndRestore",
                          "BM_SnapshotWithThumbnail"};
    for (size_t i = 0; i < std::size(keys); ++i) {
      double t = Time(keys[i]);
      // Every registration above sets microseconds, so a time of 2500 against a memcpy of 50
      // prints 2.500 ms and 50.0.
      std::printf("%-34s %10.3f %10.1f\n", names[i], t / 1000, t / memcpyUs);
    }
  }
};

}  // namespace

int main(int argc, char** argv) { return RunWithReporter<RatioReporter>(argc, argv); }
