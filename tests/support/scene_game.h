// A game for scene tests: images made by code in its folder, and an INIT that runs in stages the
// test steps through on the headless window. After stage n the script sets int variable 0 to n and
// waits until the test sets int variable 1 to n; after the last stage it waits for ever.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine_harness.h"
#include "graphics/dib_surface.h"
#include "graphics/layer_set.h"
#include "platform/platform.h"
#include "script/qsb_machine.h"
#include "shell/window.h"

namespace scene_game {

using Stage = std::function<void(qsb::Assembler&)>;
using Bgr = std::array<uint8_t, 3>;

struct SceneGameTest : testing::Test {
  EngineHarness h;

  void SetUp() override {
    h.Qsi({.intVars = 8, .flags = 4, .stringVars = 2, .persistentInts = 8});
  }

  // NAME.PNG in the game folder, w x h, filled with (r, g, b); `paint` may draw more into it.
  void Png(const std::string& name, int32_t w, int32_t hgt, uint8_t r, uint8_t g, uint8_t b,
           const std::function<void(TDIBSurface&)>& paint = {}) {
    TDIBSurface s;
    ASSERT_TRUE(s.Create(w, hgt, 24));
    s.FillRect(0, 0, w, hgt, r, g, b);
    if (paint) paint(s);
    std::FILE* f = std::fopen(h.Folder().Native(name + ".PNG").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(s.SavePNG(f));
    std::fclose(f);
  }

  void Start(const std::vector<Stage>& stages) {
    qsb::Assembler a;
    for (size_t i = 0; i < stages.size(); ++i) {
      int32_t n = static_cast<int32_t>(i) + 1;
      stages[i](a);
      a.PushRef(kKindIntVar, 0).Push(qsb::Int(n)).Assign().Pop();
      std::string wait = "wait" + std::to_string(n);
      a.Label(wait).Call(12, {}).Pop().PushValue(kKindIntVar, 1).Push(qsb::Int(n)).Compare(0).JumpIfFalse(wait);
    }
    a.Label("idle").Call(12, {}).Pop().Jump("idle");
    h.Script("INIT", a);
    ASSERT_TRUE(h.Start()) << (h.BoxTexts().empty() ? "" : h.BoxTexts()[0]);
  }
  // Lets the script run to the end of stage n.
  void Reach(int32_t n, int maxPasses = 5000) {
    gScript->intVars[1] = n - 1;
    h.RunUntil([n] { return gScript->intVars[0] == n; }, maxPasses);
  }

  // Input on the headless window, each step followed by a pass of the engine.
  void Pass(int n = 1) { h.RunPasses(n); }
  void Tap(uint8_t key) {
    h.platform.input.Press(key);
    Pass();
    h.platform.input.Release(key);
    Pass();
  }
  void TapButton(int button) {
    h.platform.input.SetButton(button, true);
    Pass();
    h.platform.input.SetButton(button, false);
    Pass();
  }
  void Move(int32_t x, int32_t y) {
    h.platform.windows.PushEvent(plat::Event{plat::EventType::kMouseMove, MainWindowHandle(), false, x, y, 0});
    Pass();
  }

  Bgr Pixel(int32_t x, int32_t y) const { return h.platform.windows.Pixel(MainWindowHandle(), x, y); }
  static Bgr Rgb(uint8_t r, uint8_t g, uint8_t b) { return Bgr{b, g, r}; }
  int32_t& Persistent(int i) { return gScript->persistentInts[static_cast<size_t>(i)]; }
  TLayer& Layer(int i) { return gScene->currentLayers[i]; }
  TLayer& Chip(int i) { return gScene->currentChips[i]; }
};

// Shows the composed scene at once: a negative kind, count 1.
inline void ShowAtOnce(qsb::Assembler& a) { a.Call(26, {qsb::Int(-1), qsb::Int(1)}).Pop(); }

}  // namespace scene_game
