// Opening a message box in the window: a three-line Japanese box in IPAPGothic laid out and drawn
// over a copy of the 800 x 600 x 24 screen, as each box is shown.
//   cold: the first box of the process (fontconfig, the face, every glyph rendered), printed
//         before the benchmarks.
//   warm: BM_BoxWarm, every glyph cached. Compared with BM_MemcpyScreen, one copy of the screen.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "base/message_box.h"
#include "forms/message_form.h"
#include "graphics/dib_surface.h"
#include "memcpy_screen.h"

namespace {

struct Box {
  TDIBSurface screen, canvas;
  std::string text = std::string(SJ(u8"セーブデータが壊れています。")) + "\n" +
                     SJ(u8"最初から始めますか？") + "\n" + SJ(u8"（いいえで終了します）");
  Box() {
    screen.Create(800, 600, 24);
    screen.FillRect(0, 0, 800, 600, 40, 60, 80);
    canvas.Create(800, 600, 24);
  }
  size_t Show() {
    TMessageForm form(text, SJ(u8"確認"), plat::BoxButtons::kYesNo, 800, 600);
    canvas.CopyFrom(screen);
    form.Draw(canvas);
    return form.Lines().size();
  }
};

void BM_BoxWarm(benchmark::State& state) {
  Box box;
  box.Show();
  for (auto _ : state) benchmark::DoNotOptimize(box.Show());
}
BENCHMARK(BM_BoxWarm)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  {
    Box box;
    auto start = std::chrono::steady_clock::now();
    size_t lines = box.Show();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("cold first box: %zu lines in %.2f ms\n", lines, ms);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
