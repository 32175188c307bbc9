// Laying out and drawing one full message page (1023 bytes: a new-page code and 511 full-width
// characters) in IPAGothic at 24 pixels onto an 800 x 600 screen, as a flushed page is drawn.
//   cold: the first page of the process (fontconfig, the face, every glyph rendered), printed
//         before the benchmarks; BM_PageNewSize renders every glyph again at a new size.
//   warm: BM_PageWarm, every glyph cached. Compared with BM_MemcpyScreen, one copy of the screen.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "graphics/msg_box.h"
#include "platform/encoding.h"
#include "fastest_reporter.h"
#include "memcpy_screen.h"

namespace {

std::string PageText() {
  const std::string paragraph = plat::Utf8ToSjis(
      "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめ"
      "した所でニャーニャー泣いていた事だけは記憶している。「吾輩はここで始めて人間というものを"
      "見た。」しかもあとで聞くとそれは書生という人間中で一番獰悪な種族であったそうだ。");
  std::string text = "\x03";
  while (text.size() + 2 <= 1023)
    for (size_t i = 0; i + 1 < paragraph.size() && text.size() + 2 <= 1023; i += 2)
      text.append(paragraph, i, 2);
  return text;
}

struct Page {
  TDIBSurface screen;
  TMsgBox box;
  std::string text = PageText();

  explicit Page(int32_t height = 24) {
    screen.Create(800, 600, 24);
    screen.FillRect(0, 0, 800, 600, 40, 60, 80);
    box.target = &screen;
    box.layerRect = TSurfaceRect{0, 0, 800, 600};
    box.textArea = TSurfaceRect{10, 10, 780, 580};
    box.glyph.font.height = height;
    box.CreateSurfaces();
  }

  // Returns the number of characters drawn.
  int Draw() {
    box.SetText(text.c_str());
    int drawn = 0;
    for (;;) {
      int32_t r = box.OnNextChar();
      if (r == kNextCharEnd) break;
      if (r == kNextCharDrawn) ++drawn;
      if (r == kNextCharNewLine) box.OnNewLine();
      if (r == kNextCharNewPage) box.OnNewPage();
    }
    return drawn;
  }
};

void BM_PageWarm(benchmark::State& state) {
  Page page;
  int chars = page.Draw();
  for (auto _ : state) benchmark::DoNotOptimize(page.Draw());
  state.counters["chars"] = chars;
  state.counters["us_per_char"] = benchmark::Counter(
      static_cast<double>(chars) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_PageWarm)->Unit(benchmark::kMicrosecond);

void BM_PageNewSize(benchmark::State& state) {
  int32_t height = 25;
  for (auto _ : state) {
    state.PauseTiming();
    auto page = std::make_unique<Page>(height++);
    state.ResumeTiming();
    benchmark::DoNotOptimize(page->Draw());
  }
}
BENCHMARK(BM_PageNewSize)->Unit(benchmark::kMillisecond)->Iterations(20);

// The warm page as a ratio to one copy of the screen, from the fastest repetitions (both timed
// in microseconds).
class PageReporter : public FastestTimesReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    double page = Time("BM_PageWarm"), copy = Time("BM_MemcpyScreen");
    if (page && copy)
      std::printf("warm page: %.3f ms = %.1f x memcpy of the screen (%.4f ms)\n", page / 1e3,
                  page / copy, copy / 1e3);
  }
};

}  // namespace

int main(int argc, char** argv) {
  {
    auto start = std::chrono::steady_clock::now();
    Page page;
    int chars = page.Draw();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("cold first page: %d characters in %.2f ms\n", chars, ms);
  }
  return RunWithReporter<PageReporter>(argc, argv);
}
