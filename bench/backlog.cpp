// Drawing one page of the backlog viewer, as every scroll does: the clean scene, a masked
// full-screen background, then the display area (760 x 560) filled bottom-up with mixed Japanese
// pages in IPAGothic at 24 pixels from two windows of different heights, each page with a masked
// replay icon. Glyphs are cached by a first drawing. In ms and against BM_MemcpyScreen.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "graphics/layer_set.h"
#include "graphics/msg_box.h"
#include "platform/encoding.h"
#include "scenes/backlog.h"
#include "script/system_state.h"
#include "fastest_reporter.h"
#include "memcpy_screen.h"
#include "screen_images.h"

namespace {

// Pages of two to four lines, full-width text with some Latin and digits mixed in.
std::vector<std::string> Pages() {
  const char* texts[] = {
      "「おはよう、Corvane。」窓の外では朝の光が 3 本の木を照らしていた。今日は長い一日になりそうだ。",
      "彼女は首をかしげて、しばらく黙っていた。それから小さな声で「本当に？」とだけ言った。",
      "駅までは歩いて 15 分。途中のパン屋で焼きたてのクロワッサンを二つ買い、ベンチで食べることにした。"
      "鳩が何羽も寄ってきて、僕たちの足もとを行ったり来たりしている。",
      "――それが、すべての始まりだった。",
  };
  std::vector<std::string> pages;
  for (const char* t : texts) pages.push_back(plat::Utf8ToSjis(t) + "\x02\x03");
  return pages;
}

// The scene's background and icon layers, the display window and two message windows whose
// pages fill the backlog; the clean image is the work image.
struct Engine : ScreenImages {
  Engine() {
    clean.CopyFrom(work);
    scene.CreateLayers(2, false);
    scene.CreateLayers(2, true);
    TLayer& background = scene.currentLayers[0];
    background.image->Create(800, 600, 24);
    background.image->FillRect(0, 0, 800, 600, 10, 10, 40);
    background.width = 800;
    background.height = 600;
    background.chip = 0;
    scene.currentChips[0].image->Create(800, 600, 24);
    scene.currentChips[0].image->FillRect(0, 0, 800, 600, 60, 60, 60);
    TLayer& icon = scene.currentLayers[1];
    icon.image->Create(48, 24, 24);
    icon.image->FillRect(0, 0, 48, 24, 220, 220, 240);
    icon.chip = 1;
    scene.currentChips[1].image->Create(48, 24, 24);

    gMsgBoxes = std::vector<TMsgBox>(3);
    gSystemState.msgBoxCount = 3;
    const int32_t areaHeights[] = {560, 120, 90};
    for (size_t i = 0; i < gMsgBoxes.size(); ++i) {
      TMsgBox& box = gMsgBoxes[i];
      box.target = &screen;
      box.layerRect = TSurfaceRect{0, 0, 800, 600};
      box.textArea = TSurfaceRect{30, 20, 760, areaHeights[i]};
      box.lineGap = 6;
      box.CreateSurfaces();
    }
    gBackLog.Create();
    gBackLog.backgroundLayer = 0;
    gBackLog.iconLayer = 1;
    gBackLog.iconWidth = gBackLog.iconHeight = 24;
    std::vector<std::string> pages = Pages();
    TVoiceRegistration voice;
    voice.channel = 2;
    for (int32_t i = 0; i < kBackLogEntryCount; ++i) {
      std::snprintf(voice.file, sizeof voice.file, "V%03d", i);
      gBackLog.AddVoice(30, 0, voice);
      gBackLog.Add(1 + i % 2, TString(pages[static_cast<size_t>(i) % pages.size()].c_str()));
    }
  }
  ~Engine() {
    gBackLog.Release();
    gMsgBoxes.clear();
  }
};

void BM_RenderBackLogPage(benchmark::State& state) {
  Engine engine;
  gBackLogScroll = 10;
  RenderBackLogPage();  // glyphs into the cache
  for (auto _ : state) {
    RenderBackLogPage();
    benchmark::ClobberMemory();
  }
  state.counters["entries"] = gBackLogLastIndex - gBackLogScroll + 1;
  state.counters["buttons"] = gBackLog.buttons.Count();
}
BENCHMARK(BM_RenderBackLogPage)->Unit(benchmark::kMicrosecond);

class RatioReporter : public FastestTimesReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    // Both run in microseconds, the unit the times come in.
    double memcpyUs = Time("BM_MemcpyScreen");
    double pageUs = Time("BM_RenderBackLogPage");
    std::printf("\nRenderBackLogPage: %.3f ms, %.1f x memcpy of the screen (%.4f ms)\n", pageUs / 1e3,
                pageUs / memcpyUs, memcpyUs / 1e3);
  }
};

}  // namespace

int main(int argc, char** argv) { return RunWithReporter<RatioReporter>(argc, argv); }
