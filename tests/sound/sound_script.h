// A game for sound tests: sounds made by code in its folder, and an INIT that runs in stages the
// test steps through, on the headless null output.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine_harness.h"
#include "script/qsb_machine.h"
#include "sound/sound_manager.h"
#include "sound_fixtures.h"

namespace sound_script {

using qsb::Assembler;
using qsb::Int;
using qsb::PersistentInt;

// The RMS of the fixtures' full tone (peak 16000).
constexpr double kToneRms = 16000 / 1.41421356;

inline size_t Frames(uint32_t ms) { return static_cast<size_t>(ms) * 441 / 10; }

// A game whose INIT runs in stages: after stage n it sets v0 = n and waits until the test sets
// v1 = n; after the last stage it waits for ever.
struct SoundScriptTest : testing::Test {
  EngineHarness h;
  plat::WaveFormat format = fixtures::PcmFormat(2, 16, 44100);

  void SetUp() override {
    h.Qsi({.intVars = 4, .stringVars = 1, .persistentInts = 8});
  }

  void Tone(const std::string& relative, uint32_t ms, double frequency = 1000) {
    std::vector<uint8_t> wave = fixtures::WaveFile(format, fixtures::Tone(format, static_cast<uint32_t>(Frames(ms)), frequency));
    h.Write(relative, std::string(wave.begin(), wave.end()));
  }

  void Start(const std::vector<std::function<void(Assembler&)>>& stages) {
    Assembler a;
    for (size_t i = 0; i < stages.size(); ++i) {
      int32_t n = static_cast<int32_t>(i) + 1;
      stages[i](a);
      a.PushRef(kKindIntVar, 0).Push(Int(n)).Assign().Pop();
      std::string wait = "wait" + std::to_string(n);
      a.Label(wait).Call(12, {}).Pop().PushValue(kKindIntVar, 1).Push(Int(n)).Compare(0).JumpIfFalse(wait);
    }
    a.Label("idle").Call(12, {}).Pop().Jump("idle");
    h.Script("INIT", a);
    ASSERT_TRUE(h.Start()) << (h.BoxTexts().empty() ? "" : h.BoxTexts()[0]);
  }
  // Lets the script run up to the end of stage n.
  void Reach(int32_t n) {
    gScript->intVars[1] = n - 1;
    h.RunUntil([n] { return gScript->intVars[0] == n; }, 1000);
  }
  void RunPasses(int n) { h.RunPasses(n); }

  int32_t& Persistent(int i) { return gScript->persistentInts[static_cast<size_t>(i)]; }
  TDSBuffer& Channel(int i) { return *gSound->Channel(i); }
  // Plays `ms` of virtual time and returns the captured RMS of the left side over it.
  double Listen(uint32_t ms) {
    h.platform.audio.ClearCapture();
    h.platform.clock.Advance(ms);
    const std::vector<int16_t>& mix = h.platform.audio.Captured();
    return fixtures::Rms(mix, 0, 0, mix.size() / 2);
  }
};

// Binds channel `ch` to persistent ints `volume` and `pan`.
inline void Bind(Assembler& a, int32_t ch, int32_t volume, int32_t pan) {
  a.Call(65, {Int(ch), PersistentInt(volume)}).Pop();
  a.Call(131, {Int(ch), PersistentInt(pan)}).Pop();
}


}  // namespace sound_script
