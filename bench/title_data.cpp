// The title data: StoreTitleData of the save benchmarks' large state with its automatic 160 x 120
// thumbnail, which must fit in one frame; and, on the headless engine, the title-back to the
// demo's title scene, which decodes its images again. Both against memcpy of the screen.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "commands/title_data_commands.h"
#include "engine_harness.h"
#include "fastest_reporter.h"
#include "large_save_state.h"
#include "memcpy_screen.h"
#include "save/title_data.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"

namespace {

// Runs the harness until `done`, or aborts the benchmark program.
void RunTo(EngineHarness& h, bool (*done)()) {
  for (int i = 0; i < 200000 && !done(); ++i) h.RunPasses(1);
  if (!done()) {
    std::fprintf(stderr, "the game did not reach its state\n");
    std::exit(1);
  }
}

void BM_StoreTitleData(benchmark::State& state) {
  LargeSaveState game;
  // The command runs where the script stands; its advance and result are undone each time.
  TQSBMachine& m = *gScript;
  const int32_t pc = m.pc;
  const int32_t top = m.operandTop;
  for (auto _ : state) {
    StoreTitleData();
    m.pc = pc;
    m.operandTop = top;
  }
  if (gTitleSaveRecord.machine.counts[kTableIntVars] != 2000) std::exit(1);
}
BENCHMARK(BM_StoreTitleData)->Unit(benchmark::kMicrosecond);

#ifdef DEMO_GAME
bool AtTheTitle() { return gTitleSaveRecord.machine.scriptName[0] != '\0' && gCommand.commandNumber == 15; }

// Both steps of TitleBack from the demo's title wait, over and over.
void BM_TitleBackToTheDemoTitle(benchmark::State& state) {
  // Nothing held from the store benchmark: the demo's own title is the one returned to.
  gTitleSaveBuffers.FreeAll();
  gTitleSaveRecord = TSaveRecord{};
  EngineHarness h;
  std::filesystem::copy(DEMO_GAME, h.Folder().Path(), std::filesystem::copy_options::recursive);
  if (!h.Start()) std::exit(1);
  RunTo(h, AtTheTitle);
  for (auto _ : state) {
    gCommand = TCommandState{};
    gCommand.commandNumber = 92;
    TitleBackReady();
    TitleBackSetTitleData();
  }
  if (!h.BoxTexts().empty()) std::exit(1);
}
BENCHMARK(BM_TitleBackToTheDemoTitle)->Unit(benchmark::kMicrosecond);
#endif

class RatioReporter : public FastestTimesReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    double memcpyUs = Time("BM_MemcpyScreen");
    std::printf("\nmemcpy of one 800 x 600 x 24 screen: %.1f us\n", memcpyUs);
    std::printf("%-44s %10s %10s\n", "operation", "ms", "x memcpy");
    const char* names[] = {"StoreTitleData, large state + thumbnail", "TitleBack to the demo's title"};
    const char* keys[] = {"BM_StoreTitleData", "BM_TitleBackToTheDemoTitle"};
    for (size_t i = 0; i < 2; ++i) {
      double t = Time(keys[i]);
      std::printf("%-44s %10.3f %10.1f\n", names[i], t / 1000, t / memcpyUs);
    }
  }
};

}  // namespace

int main(int argc, char** argv) { return RunWithReporter<RatioReporter>(argc, argv); }
