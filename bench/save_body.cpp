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
#include "screen_images.h"
#include "graphics/layer_set.h"
#include "graphics/msg_box.h"
#include "save/game_state.h"
#include "save/rcmenu_snapshot.h"
#include "save/save_body.h"
#include "scenes/msgbox_commands.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"

namespace {

struct Game : ScreenImages {
  TQSBMachine machine;
  TDIBSurface thumbnail;
  TSaveHeader header;
  std::unique_ptr<TSaveRecord> record = std::make_unique<TSaveRecord>();
  TSaveBufferSet set;
  std::vector<uint8_t> body;

  Game() {
    gScript = &machine;
    gThumbnailSurface = &thumbnail;
    machine.scriptName.Assign("INIT");
    machine.SetTableCount(kTableIntVars, 2000);
    machine.SetTableCount(kTableFlags, 1000);
    machine.SetTableCount(kTableStringVars, 500);
    for (int32_t i = 0; i < 2000; ++i) machine.intVars[i] = i * 7;
    const std::string text(40, 'x');
    for (int32_t i = 0; i < 500; ++i) {
      machine.SetStringVar(i, static_cast<int32_t>(text.size()) + 1, reinterpret_cast<const uint8_t*>(text.c_str()));
    }
    scene.CreateLayers(30, false);
    scene.CreateLayers(30, true);
    for (int32_t i = 0; i < 30; ++i) {
      scene.currentLayers[i].name.Assign(("LAYER" + std::to_string(i)).c_str());
      scene.currentLayers[i].frameCount = 8;
      scene.currentChips[i].name.Assign(("CHIP" + std::to_string(i)).c_str());
    }
    MakeMsgBoxes(8);
    for (TMsgBox& box : gMsgBoxes) {
      box.layerRect = {0, 400, 800, 200};
      box.SetText(std::string(1000, 'm').c_str());
      box.pageText.Assign(std::string(500, 'p').c_str());
    }
    std::strcpy(gSystemState.settings.thumbnailName, "SAVETHUMBNAIL_AUTOGENERATE");
    gSystemState.settings.thumbnailWidth = 160;
    gSystemState.settings.thumbnailHeight = 120;
    SaveQSBStateBeforeRCMenu();
    if (SaveGameState(header, *record, set) <= 0) std::abort();
    body = JoinBody(header, *record, set);
  }
};

Game& Shared() {
  static Game game;
  return game;
}

void BM_MemcpyBody(benchmark::State& state) {
  std::vector<uint8_t> from(Shared().body), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyBody)->Unit(benchmark::kMicrosecond);

void BM_Join(benchmark::State& state) {
  Game& g = Shared();
  for (auto _ : state) benchmark::DoNotOptimize(JoinBody(g.header, *g.record, g.set));
}
BENCHMARK(BM_Join)->Unit(benchmark::kMicrosecond);

void BM_Split(benchmark::State& state) {
  Game& g = Shared();
  TSaveHeader header;
  auto record = std::make_unique<TSaveRecord>();
  TSaveBufferSet set;
  for (auto _ : state) {
    if (SplitBody(g.body.data(), g.body.size(), header, *record, set) != SaveBodyError::kNone) std::abort();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Split)->Unit(benchmark::kMicrosecond);

void BM_CaptureAndJoin(benchmark::State& state) {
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
  Game& g = Shared();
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
    const char* keys[] = {"BM_Join", "BM_Split", "BM_CaptureAndJoin", "BM_SplitAndRestore",
                          "BM_SnapshotWithThumbnail"};
    for (size_t i = 0; i < std::size(keys); ++i) {
      double t = Time(keys[i]);
      std::printf("%-34s %10.3f %10.1f\n", names[i], t / 1000, t / memcpyUs);
    }
  }
};

}  // namespace

int main(int argc, char** argv) { return RunWithReporter<RatioReporter>(argc, argv); }
