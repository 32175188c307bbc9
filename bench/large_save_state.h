// A large game state for the save benchmarks (2,000 ints, 500 strings, 30 layers and 30 chips, 8
// windows with a page each, an automatic 160 x 120 thumbnail), installed as the engine's globals,
// and its body as the capture makes it.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "screen_images.h"
#include "graphics/layer_set.h"
#include "graphics/msg_box.h"
#include "save/game_state.h"
#include "save/rcmenu_snapshot.h"
#include "save/save_body.h"
#include "commands/msgbox_commands.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"

// Fills the engine's globals with fixed, repeatable data, then captures them once, so a benchmark
// can time saving or loading without paying for the setup. The constructor does all the work in
// order: script tables, scene, message windows, thumbnail settings, and the capture last, since it
// reads what the earlier steps stored. gScript and gThumbnailSurface point at members here, so the
// object must outlive every use of them.
struct LargeSaveState : ScreenImages {
  TQSBMachine machine;
  TDIBSurface thumbnail;
  TSaveHeader header;
  std::unique_ptr<TSaveRecord> record = std::make_unique<TSaveRecord>();
  TSaveBufferSet set;
  std::vector<uint8_t> body;

  LargeSaveState() {
    gScript = &machine;
    gThumbnailSurface = &thumbnail;
    machine.scriptName.Assign("INIT");
    machine.SetTableCount(kTableIntVars, 2000);
    machine.SetTableCount(kTableFlags, 1000);
    machine.SetTableCount(kTableStringVars, 500);
    for (int32_t i = 0; i < 2000; ++i) machine.intVars[i] = i * 7;
    const std::string text(40, 'x');
    for (int32_t i = 0; i < 500; ++i) {
      // The length counts the terminating zero: 40 characters are passed as 41 bytes.
      machine.SetStringVar(i, static_cast<int32_t>(text.size()) + 1, reinterpret_cast<const uint8_t*>(text.c_str()));
    }
    scene.CreateLayers(30, false);
    scene.CreateLayers(30, true);
    for (int32_t i = 0; i < 30; ++i) {
      scene.currentLayers[i].name.Assign(("LAYER" + std::to_string(i)).c_str());
      scene.currentLayers[i].frameCount = 8;
      scene.currentChips[i].name.Assign(("CHIP" + std::to_string(i)).c_str());
    }
    MakeMsgBoxes(8);
    for (TMsgBox& box : gMsgBoxes) {
      box.layerRect = {0, 400, 800, 200};
      box.SetText(std::string(1000, 'm').c_str());
      box.pageText.Assign(std::string(500, 'p').c_str());
    }
    // The copy is unchecked and needs 27 bytes, 26 characters and the terminator.
    std::strcpy(gSystemState.settings.thumbnailName, "SAVETHUMBNAIL_AUTOGENERATE");
    gSystemState.settings.thumbnailWidth = 160;
    gSystemState.settings.thumbnailHeight = 120;
    SaveQSBStateBeforeRCMenu();
    // Zero or less means failure; aborting keeps a benchmark from timing an incomplete body.
    if (SaveGameState(header, *record, set) <= 0) std::abort();
    body = JoinBody(header, *record, set);
  }
};

// The reference of the save figures: memcpy of the same bytes.
inline void MemcpyBytes(benchmark::State& state, const std::vector<uint8_t>& bytes) {
  // Filling both vectors here touches their memory before timing starts.
  std::vector<uint8_t> from(bytes), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    // With the clobber below, this keeps the compiler from dropping a copy nobody reads.
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
