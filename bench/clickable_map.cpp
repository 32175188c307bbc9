// Drawing a clickable map: every region of a 12-region map (120 x 80 each) in its normal look,
// copied plainly or blended through the image layer's mask, as every screen redraw does; and one
// region in its hover look, as a hover change draws it. Compared with memcpy of one screen.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <iterator>

#include "graphics/layer_set.h"
#include "scenes/clickable_map.h"
#include "fastest_reporter.h"
#include "memcpy_screen.h"

namespace {

constexpr int32_t kRegions = 12;
constexpr int32_t kW = 120, kH = 80;

// A scene whose layer 0 holds the looks (three per row, one row per region) and whose chip 0
// holds their mask; the map's regions in a 4 x 3 grid.
struct MapBench {
  TDIBSurface target;
  TLayerSet scene;
  explicit MapBench(bool masked) {
    target.Create(800, 600, 24);
    scene.CreateLayers(1, false);
    scene.CreateLayers(1, true);
    scene.currentLayers[0].image->Create(3 * kW, kRegions * kH, 24);
    scene.currentLayers[0].image->FillRect(0, 0, 3 * kW, kRegions * kH, 30, 90, 200);
    scene.currentChips[0].image->Create(3 * kW, kRegions * kH, 24);
    scene.currentChips[0].image->FillRect(0, 0, 3 * kW, kRegions * kH, 100, 100, 100);
    scene.currentLayers[0].chip = masked ? 0 : -1;
    gNormalScene = gScene = &scene;
    TClickableMap& map = gNormalClickableMap;
    map.Clear();
    map.SetCount(kRegions);
    map.imageLayer = 0;
    map.scene = &gNormalScene;
    for (int32_t i = 0; i < kRegions; ++i) {
      TClickableMapEntry& e = map.regions[i];
      e.x = 40 + (i % 4) * 190;
      e.y = 40 + (i / 4) * 120;
      e.width = e.hitWidth = kW;
      e.height = e.hitHeight = kH;
      e.sourceY = i * kH;
      e.enabled = 1;
    }
  }
  ~MapBench() {
    gNormalClickableMap.Clear();
    gNormalScene = gScene = nullptr;
  }
};

void BM_DrawAll(benchmark::State& state) {
  MapBench b(state.range(0) == 1);
  for (auto _ : state) {
    gNormalClickableMap.DrawAll(b.target);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawAll)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

void BM_DrawHoverLook(benchmark::State& state) {
  MapBench b(state.range(0) == 1);
  for (auto _ : state) {
    gNormalClickableMap.DrawEntry(b.target, 5, kHoverLook);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawHoverLook)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

class RatioReporter : public FastestTimesReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    // Every figure is in microseconds, the unit of the benchmarks.
    double memcpyUs = Time("BM_MemcpyScreen");
    std::printf("\nmemcpy of one 800x600x24 surface: %.1f us\n", memcpyUs);
    std::printf("%-34s %10s %10s\n", "operation", "us", "x memcpy");
    const char* names[] = {"DrawAll, 12 regions, plain", "DrawAll, 12 regions, masked",
                           "hover look, one region, plain", "hover look, one region, masked"};
    const char* keys[] = {"BM_DrawAll/0", "BM_DrawAll/1", "BM_DrawHoverLook/0", "BM_DrawHoverLook/1"};
    for (size_t i = 0; i < std::size(keys); ++i) {
      double t = Time(keys[i]);
      std::printf("%-34s %10.1f %10.3f\n", names[i], t, t / memcpyUs);
    }
  }
};

}  // namespace

int main(int argc, char** argv) { return RunWithReporter<RatioReporter>(argc, argv); }
