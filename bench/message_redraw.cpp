// Rebuilding the message windows after a load: the shown scene drawn again, then a window's half
// page (255 full-width characters in IPAGothic at 24 pixels, glyphs cached) laid out again glyph
// by glyph onto the 800 x 600 screen and its mask handed back. One wait-icon frame (restore,
// masked 32 x 32 frame, advance) beside it. Compared with BM_MemcpyScreen, one copy of the screen.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/layer_set.h"
#include "scenes/message_redraw.h"
#include "graphics/msg_box.h"
#include "platform/encoding.h"
#include "scenes/wait_icons.h"
#include "script/system_state.h"
#include "memcpy_screen.h"
#include "screen_images.h"

namespace {

std::string HalfPage() {
  const std::string paragraph = plat::Utf8ToSjis(
      "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめ"
      "した所でニャーニャー泣いていた事だけは記憶している。「吾輩はここで始めて人間というものを"
      "見た。」しかもあとで聞くとそれは書生という人間中で一番獰悪な種族であったそうだ。");
  std::string text;
  while (text.size() + 2 <= 510)
    for (size_t i = 0; i + 1 < paragraph.size() && text.size() + 2 <= 510; i += 2)
      text.append(paragraph, i, 2);
  return text;
}

// One window with half a page on it over the screen images.
struct Engine : ScreenImages {
  Engine() {
    gMsgBoxes = std::vector<TMsgBox>(1);
    gSystemState.msgBoxCount = 1;
    TMsgBox& box = gMsgBoxes[0];
    box.target = &screen;
    box.layerRect = TSurfaceRect{0, 300, 800, 300};
    box.textArea = TSurfaceRect{20, 320, 760, 260};
    box.CreateSurfaces();
    std::string text = HalfPage();
    box.SetText(text.c_str());
    box.penX = box.textArea.x;
    box.penY = box.textArea.y;
    for (;;) {
      int32_t r = box.OnNextChar();
      if (r == kNextCharEnd) break;
      if (r == kNextCharNewLine) box.OnNewLine();
      if (r == kNextCharNewPage) box.OnNewPage();
    }
  }
  ~Engine() { gMsgBoxes.clear(); }
};

void BM_RebuildHalfPage(benchmark::State& state) {
  Engine engine;
  RebuildMessageLayers();  // glyphs into the cache
  for (auto _ : state) {
    RebuildMessageLayers();
    benchmark::ClobberMemory();
  }
  state.counters["page_bytes"] = gMsgBoxes[0].pageText.Length();
}
BENCHMARK(BM_RebuildHalfPage)->Unit(benchmark::kMicrosecond);

void BM_WaitIconFrame(benchmark::State& state) {
  Engine engine;
  engine.scene.CreateLayers(1, false);
  engine.scene.CreateLayers(1, true);
  engine.scene.currentLayers[0].image->Create(128, 32, 24);
  engine.scene.currentLayers[0].chip = 0;
  engine.scene.currentChips[0].image->Create(128, 32, 24);
  TWaitIcon& icon = gWaitIcons[0];
  icon = TWaitIcon{};
  icon.layer = 0;
  icon.x = 740;
  icon.y = 540;
  icon.width = icon.height = 32;
  icon.frameCount = 4;
  for (auto _ : state) {
    gScreen->CopyRectFrom(*gWorkSurface, icon.x, icon.y, icon.width, icon.height, icon.x, icon.y);
    DrawWaitIconFrame(0, icon.x, icon.y);
    NextWaitIconFrame(0);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WaitIconFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
