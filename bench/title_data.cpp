// The title data on the headless engine: StoreTitleData of a large state (2,000 ints, 500
// strings, 30 layers and 30 chips, 8 windows with a page each, 8 system buttons) with an automatic
// 160 x 120 thumbnail, which must fit in one frame; and the title-back of the demo's title scene,
// which decodes its images again. Both against memcpy of the screen.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine_harness.h"
#include "fastest_reporter.h"
#include "graphics/layer_set.h"
#include "graphics/msg_box.h"
#include "memcpy_screen.h"
#include "save/title_data.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"

namespace {

using qsb::Assembler;
using qsb::Int;
using qsb::Text;

// Runs the harness until `done`, or aborts the benchmark program.
void RunTo(EngineHarness& h, bool (*done)()) {
  for (int i = 0; i < 200000 && !done(); ++i) h.RunPasses(1);
  if (!done()) {
    std::fprintf(stderr, "the game did not reach its state\n");
    std::exit(1);
  }
}

bool Idle() { return gScript->intVars[0] == 1; }

void BM_StoreTitleData(benchmark::State& state) {
  EngineHarness h;
  h.Qsi({.intVars = 2000, .flags = 1000, .stringVars = 500, .persistentInts = 8});
  Assembler a;
  a.Call(16, {Int(30)}).Pop().Call(17, {Int(30)}).Pop();
  a.Call(29, {Int(8)}).Pop();
  a.Call(45, {Int(8)}).Pop();
  a.Call(54, {Int(8)}).Pop();
  for (int32_t i = 0; i < 8; ++i) {
    a.Call(58, {Int(i), Int(10 + 90 * i), Int(10), Int(0), Int(0), Int(80), Int(30), Text("MENU"), Int(0)}).Pop();
  }
  a.Call(94, {Int(160), Int(120)}).Pop();
  a.Call(136, {Text("SAVETHUMBNAIL_AUTOGENERATE")}).Pop();
  a.PushRef(kKindIntVar, 0).Push(Int(1)).Assign().Pop();
  a.Label("idle").Call(12, {}).Pop().Jump("idle");
  h.Script("INIT", a);
  if (!h.Start()) std::exit(1);
  RunTo(h, Idle);
  TQSBMachine& m = *gScript;
  const std::string text(40, 'x');
  for (int32_t i = 0; i < 2000; ++i) m.intVars[i] = i * 7;
  for (int32_t i = 0; i < 500; ++i) {
    m.SetStringVar(i, static_cast<int32_t>(text.size()) + 1, reinterpret_cast<const uint8_t*>(text.c_str()));
  }
  for (int32_t i = 0; i < 30; ++i) {
    gNormalScene->currentLayers[i].name.Assign(("LAYER" + std::to_string(i)).c_str());
    gNormalScene->currentChips[i].name.Assign(("CHIP" + std::to_string(i)).c_str());
  }
  for (TMsgBox& box : gMsgBoxes) box.pageText.Assign(std::string(500, 'p').c_str());
  // The command runs where the script stands; its advance and result are undone each time.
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
