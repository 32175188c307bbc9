// The save/load slot screen: building a 30-slot list whose slot files all hold 160 x 120
// thumbnails (every file's thumbnail and header read, then the list drawn at rest with its labels
// as the next redraw draws it), and one pointer change of the choosing step (the slot left and the
// slot entered restored from the clean copy and redrawn with their labels, the thumbnail spot, and
// the screen shown in the headless window). The pointer change is compared with memcpy of the
// screen.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "commands/slot_screen_commands.h"
#include "fastest_reporter.h"
#include "graphics/layer_set.h"
#include "graphics/msg_box.h"
#include "headless_engine.h"
#include "memcpy_screen.h"
#include "save/save_slot.h"
#include "save/slot_screen.h"
#include "script/system_state.h"
#include "shell/input_manager.h"
#include "shell/window.h"

namespace {

constexpr int32_t kSlots = 30;
constexpr int32_t kThumbW = 160, kThumbH = 120;

// The engine started headless without a script, one label window, and the 30 slot files.
struct Engine : HeadlessEngine {
  TDirectInputManager input;
  Engine() : HeadlessEngine([](TempFolder& f) { f.MakeFolder("sav"); }) {
    input.Create(MainWindowHandle());
    gInput = &input;

    gMsgBoxes = std::vector<TMsgBox>(1);
    gSystemState.msgBoxCount = 1;
    TMsgBox& label = gMsgBoxes[0];
    label.target = gScreen;
    label.layerRect = TSurfaceRect{6, 4, 380, 34};
    label.textArea = label.layerRect;
    label.CreateSurfaces();

    TDIBSurface thumbnail;
    thumbnail.Create(kThumbW, kThumbH, 24);
    for (int32_t y = 0; y < kThumbH; ++y)
      for (int32_t x = 0; x < kThumbW; ++x) {
        uint8_t* p = thumbnail.PixelAt(x, y);
        p[0] = static_cast<uint8_t>(x * 3);
        p[1] = static_cast<uint8_t>(y * 2);
        p[2] = static_cast<uint8_t>(x ^ y);
      }
    std::vector<uint8_t> body(24 * 1024, 0);
    const char title[] = "Chapter 3, the long night";
    const char date[] = "03/07 09:05";
    std::copy(title, title + sizeof title, body.begin() + 20);
    std::copy(date, date + sizeof date, body.begin() + 69);
    for (int32_t n = 0; n < kSlots; ++n) WriteSlotFile(SlotFilePath(n), &thumbnail, body, false);
    gSystemState.settings.thumbnailWidth = kThumbW;
    gSystemState.settings.thumbnailHeight = kThumbH;
  }
  ~Engine() {
    gSaveLoadMap = TSaveLoadClickableMap();
    gInput = nullptr;
  }

  // Two columns of 15 slots; the pointed slot's thumbnail at one spot.
  static void Build() {
    TSaveLoadClickableMap& map = gSaveLoadMap;
    map.Clear();
    map.SetCount(kSlots);
    map.labelWindow = 0;
    map.scene = &gNormalScene;
    map.thumbnailWidth = kThumbW;
    map.thumbnailHeight = kThumbH;
    map.thumbnailX = 620;
    map.thumbnailY = 460;
    for (int32_t i = 0; i < kSlots; ++i) {
      TSaveSlot& s = map.slots[i];
      s.x = (i / 15) * 400;
      s.y = (i % 15) * 40;
      s.width = 390;
      s.height = 38;
      s.saveNumber = i;
    }
    map.SetSaveInfo(-1);
    map.DrawAll(*gWorkSurface);
  }
  void MouseAt(int32_t x, int32_t y) const {
    gMainWindow->mouseX = x;
    gMainWindow->mouseY = y;
  }
};

void BM_BuildList(benchmark::State& state) {
  Engine e;
  for (auto _ : state) {
    Engine::Build();
    benchmark::ClobberMemory();
  }
  state.counters["thumbnails"] = gSaveLoadMap.slots[kSlots - 1].thumbnail ? kSlots : 0;
}
BENCHMARK(BM_BuildList)->Unit(benchmark::kMillisecond);

void BM_PointerChange(benchmark::State& state) {
  Engine e;
  Engine::Build();
  gCommand.data[2] = gCommand.data[3] = -1;
  gSaveLoadMap.pointed = -1;
  bool first = true;
  for (auto _ : state) {
    e.MouseAt(20, first ? 10 : 50);
    first = !first;
    benchmark::DoNotOptimize(SaveLoadClickableMapChoice());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PointerChange)->Unit(benchmark::kMicrosecond);

class RatioReporter : public FastestTimesReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    double memcpyUs = Time("BM_MemcpyScreen");
    double build = Time("BM_BuildList");
    double pointer = Time("BM_PointerChange");
    std::printf("\nbuilding %d slots with %dx%d thumbnails (files read, list drawn): %.2f ms\n", kSlots, kThumbW,
                kThumbH, build);
    std::printf("pointer change (two slots, labels, thumbnail spot, present): %.1f us, %.2f x memcpy of the screen "
                "(%.1f us)\n",
                pointer, memcpyUs > 0 ? pointer / memcpyUs : 0.0, memcpyUs);
  }
};

}  // namespace

int main(int argc, char** argv) { return RunWithReporter<RatioReporter>(argc, argv); }
