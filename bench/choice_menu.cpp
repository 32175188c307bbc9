// The choice menus: one select pass of a timed menu (the gauge frame drawn and the whole screen
// shown in the headless window, no input) and one DrawAll of a question and four items in
// IPAGothic at 24 pixels, glyphs cached. Compared with BM_MemcpyScreen, one copy of the screen.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "commands/choice_commands.h"
#include "fastest_reporter.h"
#include "graphics/layer_set.h"
#include "graphics/msg_box.h"
#include "scenes/message_windows.h"
#include "headless_engine.h"
#include "memcpy_screen.h"
#include "platform/encoding.h"
#include "scenes/choice_menu.h"
#include "script/system_state.h"
#include "shell/window.h"

namespace {

// The engine started headless, without a script: window, screen images and scenes. One message
// window along the bottom holds a question and a menu of four items; layer 0 holds a gauge of 8
// frames of 32 x 16, masked by chip 0.
struct Engine : HeadlessEngine {
  Engine() {
    gMsgBoxes = std::vector<TMsgBox>(1);
    gSystemState.msgBoxCount = 1;
    TMsgBox& box = gMsgBoxes[0];
    box.target = gScreen;
    box.layerRect = TSurfaceRect{40, 420, 720, 160};
    box.textArea = TSurfaceRect{64, 440, 672, 120};
    box.lineGap = 6;
    box.CreateSurfaces();
    box.penX = box.textArea.x;
    box.penY = box.textArea.y;
    gChoiceMenu.SetCount(4);
    gChoiceMenu.window = 0;
    gChoiceMenu.question = TString(plat::Utf8ToSjis("どの道を行きますか？\x01").c_str());
    box.penY += 32;
    const char* items[] = {"山を越える細い道", "海沿いの明るい道", "森を抜ける近道", "引き返す"};
    for (int32_t i = 0; i < 4; ++i) gChoiceMenu.SetItem(i, plat::Utf8ToSjis(items[i]).c_str());

    TLayerSet& scene = *gNormalScene;
    scene.CreateLayers(1, false);
    scene.CreateLayers(1, true);
    scene.currentLayers[0].image->Create(256, 16, 24);
    scene.currentLayers[0].x = 700;
    scene.currentLayers[0].y = 380;
    scene.currentChips[0].image->Create(256, 16, 24);
    gCommand = TCommandState{};
    gCommand.commandNumber = 141;
    gCommand.step = kChoiceMenuSelect;
    gCommand.data[6] = 0;            // gauge layer
    gCommand.data[7] = 1'000'000'000;  // a limit the run never reaches
    gCommand.data[8] = 125'000'000;    // 8 frames
    gChoiceMenu.DrawAll();  // glyphs into the cache
  }
  ~Engine() {
    gChoiceMenu.Clear();
    ReleaseMsgBoxes();
  }
};

void BM_TimedSelectPass(benchmark::State& state) {
  Engine engine;
  for (auto _ : state) {
    ChoiceMenuSelectWithTimer();
    benchmark::ClobberMemory();
  }
  if (gCommand.step != kChoiceMenuSelect) state.SkipWithError("the menu ended");
}
BENCHMARK(BM_TimedSelectPass)->Unit(benchmark::kMicrosecond);

void BM_DrawAllFourItems(benchmark::State& state) {
  Engine engine;
  for (auto _ : state) {
    gChoiceMenu.DrawAll();
    benchmark::ClobberMemory();
  }
  state.counters["page_bytes"] = gMsgBoxes[0].pageText.Length();
}
BENCHMARK(BM_DrawAllFourItems)->Unit(benchmark::kMicrosecond);

class RatioReporter : public FastestTimesReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    // Every benchmark here reports in microseconds.
    double memcpyUs = Time("BM_MemcpyScreen");
    std::printf("\nmemcpy of one 800x600x24 screen: %.4f ms\n", memcpyUs / 1e3);
    std::printf("%-32s %10s %10s\n", "operation", "ms", "x memcpy");
    const char* names[] = {"timed menu select pass", "DrawAll, question + 4 items"};
    const char* keys[] = {"BM_TimedSelectPass", "BM_DrawAllFourItems"};
    for (size_t i = 0; i < std::size(keys); ++i) {
      double t = Time(keys[i]);
      std::printf("%-32s %10.4f %10.2f\n", names[i], t / 1e3, t / memcpyUs);
    }
  }
};

}  // namespace

int main(int argc, char** argv) { return RunWithReporter<RatioReporter>(argc, argv); }
