// The system buttons' frame: one idle pass of ProcessSystemButton over 32 buttons (the mouse
// on none, no key released), and one hover change between two 96 x 32 buttons (both hit
// rectangles restored from the clean copy, redrawn through the looks layer's mask and shown in
// the headless window). The hover change is compared with memcpy of the two buttons' bytes; the
// heap allocations per pass are counted.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "fastest_reporter.h"
#include "file_fixture.h"
#include "graphics/layer_set.h"
#include "headless/headless.h"
#include "platform/platform.h"
#include "scenes/system_buttons.h"
#include "shell/input_manager.h"
#include "shell/startup.h"
#include "shell/window.h"

namespace {

std::atomic<int64_t> gAllocations{0};

}  // namespace

void* operator new(size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

constexpr int32_t kButtons = 32;
constexpr int32_t kW = 96, kH = 32;

// The engine started headless without a script, the input manager made, and 32 buttons in four
// rows along the top, their looks in layer 0 masked by chip 0.
struct Engine {
  plat::headless::Platform platform;
  TempFolder folder;
  TDirectInputManager input;
  Engine() {
    platform.boxes.SetEcho(false);
    folder.UseAsProgramFolder("corvane");
    if (!InitSystem()) std::fprintf(stderr, "the engine did not start\n");
    plat::windows().SetForeground(MainWindowHandle());
    input.Create(MainWindowHandle());
    gInput = &input;
    gCleanSurface->FillRect(0, 0, 800, 600, 40, 60, 80);
    gScreen->CopyFrom(*gCleanSurface);
    TLayerSet& scene = *gNormalScene;
    scene.CreateLayers(1, false);
    scene.CreateLayers(1, true);
    scene.currentLayers[0].image->Create(3 * kW, kH, 24);
    scene.currentLayers[0].image->FillRect(0, 0, 3 * kW, kH, 30, 90, 200);
    scene.currentChips[0].image->Create(3 * kW, kH, 24);
    scene.currentChips[0].image->FillRect(0, 0, 3 * kW, kH, 64, 64, 64);
    scene.currentLayers[0].chip = 0;
    TSystemButtonList& list = gSystemButtons;
    list.SetCount(kButtons);
    list.sourceLayer = 0;
    list.scene = &gNormalScene;
    for (int32_t i = 0; i < kButtons; ++i) {
      TSystemButton& b = list.buttons[i];
      b.x = b.hitX = (i % 8) * (kW + 4);
      b.y = b.hitY = (i / 8) * (kH + 4);
      b.width = b.hitWidth = kW;
      b.height = b.hitHeight = kH;
      b.enabled = b.visible = 1;
      b.hotkey = static_cast<uint8_t>(0x10 + i);
    }
  }
  ~Engine() {
    gInput = nullptr;
    gSystemButtons.Reset();
    ReleaseSystem();
  }
  void MouseAt(int32_t x, int32_t y) const {
    gMainWindow->mouseX = x;
    gMainWindow->mouseY = y;
  }
};

void BM_IdlePass(benchmark::State& state) {
  Engine e;
  e.MouseAt(400, 500);
  int64_t before = gAllocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(ProcessSystemButton());
  state.counters["allocations/pass"] =
      static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_IdlePass)->Unit(benchmark::kMicrosecond);

void BM_HoverChange(benchmark::State& state) {
  Engine e;
  bool first = true;
  int64_t before = gAllocations.load();
  for (auto _ : state) {
    // From one button to its neighbour and back: two hit rectangles redrawn and shown each pass.
    e.MouseAt(first ? 10 : 110, 10);
    first = !first;
    benchmark::DoNotOptimize(ProcessSystemButton());
    benchmark::ClobberMemory();
  }
  state.counters["allocations/pass"] =
      static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HoverChange)->Unit(benchmark::kMicrosecond);

void BM_MemcpyTwoButtons(benchmark::State& state) {
  std::vector<uint8_t> a(2 * kW * kH * 3, 1), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyTwoButtons)->Unit(benchmark::kMicrosecond);

class RatioReporter : public FastestTimesReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    double idle = Time("BM_IdlePass"), hover = Time("BM_HoverChange"), copy = Time("BM_MemcpyTwoButtons");
    std::printf("\nidle pass over %d buttons: %.3f us\n", kButtons, idle);
    std::printf("hover change of two %dx%d buttons: %.2f us, %.1f x memcpy of their bytes (%.3f us)\n", kW, kH,
                hover, copy > 0 ? hover / copy : 0.0, copy);
  }
};

}  // namespace

int main(int argc, char** argv) { return RunWithReporter<RatioReporter>(argc, argv); }
