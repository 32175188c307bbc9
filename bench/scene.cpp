// Cost of one composition of a typical scene (an 800 x 600 background and two 400 x 600
// characters masked by their chips), of one step of each transition and of the two screen
// redraws, in ms and as ratios to memcpy of one 800 x 600 x 24 surface.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "graphics/layer_set.h"
#include "scenes/screen_redraw.h"
#include "fastest_reporter.h"

namespace {

constexpr int kW = 800, kH = 600;

void Noise(TDIBSurface& s, int w, int h, uint32_t seed) {
  s.Create(w, h, 24);
  std::mt19937 rng(seed);
  for (uint32_t i = 0; i < s.Header().sizeImage; ++i) s.Bits()[i] = uint8_t(rng());
}

struct Bench {
  TDIBSurface screen, work, old, plain;
  TLayerSet scene;
  Bench() {
    Noise(screen, kW, kH, 1), Noise(work, kW, kH, 2), Noise(old, kW, kH, 3), Noise(plain, kW, kH, 4);
    scene.Attach(&screen, &work, &old);
    scene.CreateLayers(3, false);
    scene.CreateLayers(3, true);
    Noise(*scene.currentLayers[2].image, kW, kH, 5);
    TLayer& back = scene.currentLayers[2];
    back.width = kW, back.height = kH, back.visible = 1;
    for (int i = 0; i < 2; ++i) {
      Noise(*scene.currentLayers[i].image, 400, kH, 6 + i);
      Noise(*scene.currentChips[i].image, 400, kH, 8 + i);
      TLayer& ch = scene.currentLayers[i];
      ch.x = i == 0 ? 380 : 20, ch.width = 400, ch.height = kH, ch.chip = i, ch.visible = 1;
    }
    Noise(*scene.currentChips[2].image, kW, kH, 10);  // the rule image
  }
};

Bench& B() {
  static Bench* b = new Bench;
  return *b;
}

void BM_Memcpy(benchmark::State& state) {
  Bench& b = B();
  for (auto _ : state) {
    std::memcpy(b.screen.Bits(), b.plain.Bits(), b.screen.Header().sizeImage);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcpy);

void BM_ComposeCurrent(benchmark::State& state) {
  Bench& b = B();
  for (auto _ : state) b.scene.ComposeCurrent(), benchmark::ClobberMemory();
}
BENCHMARK(BM_ComposeCurrent);

// One step in the middle of each effect: the progress and the strip counters are set back
// before every step.
void BM_Step(benchmark::State& state) {
  Bench& b = B();
  const int kind = static_cast<int>(state.range(0));
  b.scene.SetViewRect(0, 0, kW, kH);
  b.scene.SetTransition(kind);
  b.scene.SetTransitionPace(2, 20);
  b.scene.ruleChip = 2;
  const int mid = b.scene.end / 2;
  for (auto _ : state) {
    b.scene.progress = mid;
    std::memset(b.scene.stripCounters, 0, sizeof b.scene.stripCounters);
    benchmark::DoNotOptimize(b.scene.StepTransition());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Step)->DenseRange(0, 5);

// The whole screen rebuilt (composition, copy to the screen; no buttons, maps or windows yet),
// and the screen shown without the windows from the shown records, no image reloaded.
void BM_Redraw(benchmark::State& state) {
  Bench& b = B();
  gScene = &b.scene;
  gScreen = &b.screen;
  gWorkSurface = &b.work;
  const bool hide = state.range(0) == 1;
  b.scene.ComposeCurrent();
  for (auto _ : state) {
    if (hide) {
      HideMessageLayers();
    } else {
      RedrawScreen();
    }
    benchmark::ClobberMemory();
  }
  gScene = nullptr;
  gScreen = gWorkSurface = nullptr;
}
BENCHMARK(BM_Redraw)->DenseRange(0, 1);

class RatioReporter : public FastestTimesReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    double memcpyNs = Time("BM_Memcpy");
    std::printf("\nmemcpy of one 800x600x24 surface: %.4f ms\n", memcpyNs / 1e6);
    std::printf("%-28s %10s %10s\n", "operation", "ms", "x memcpy");
    const char* names[] = {"compose (3 layers, 2 masked)", "step cross-fade", "step rule wipe",
                           "step vertical blinds", "step horizontal blinds",
                           "step staggered columns", "step staggered rows", "RedrawScreen",
                           "HideMessageLayers"};
    const char* keys[] = {"BM_ComposeCurrent", "BM_Step/0", "BM_Step/1", "BM_Step/2",
                          "BM_Step/3", "BM_Step/4", "BM_Step/5", "BM_Redraw/0", "BM_Redraw/1"};
    for (size_t i = 0; i < std::size(keys); ++i) {
      double t = Time(keys[i]);
      std::printf("%-28s %10.4f %10.2f\n", names[i], t / 1e6, t / memcpyNs);
    }
  }
};

}  // namespace

int main(int argc, char** argv) { return RunWithReporter<RatioReporter>(argc, argv); }
