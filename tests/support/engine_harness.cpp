/*
 * Drives the engine inside the test process: scripts and script information are assembled in
 * memory and written to a temporary game folder, then the engine is started on it and stepped one
 * main loop pass at a time. Three flags carry the state between calls: a start was attempted, it
 * succeeded, and a pass has reported the end. Input helpers change the headless platform first and
 * then run passes, so they have an effect only between a successful start and the end.
 */
#include "engine_harness.h"

#include <gtest/gtest.h>

#include "platform/encoding.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "save/common_data.h"
#include "app/startup.h"
#include "shell/window.h"

EngineHarness::EngineHarness() {
  platform.boxes.SetEcho(false);
  folder_.UseAsProgramFolder("corvane");
}

// Runs before the members are destroyed, so the engine is released while the platform and the
// folder still exist. The failing surface index is set outside this object, so -1 keeps it from
// reaching the next harness.
EngineHarness::~EngineHarness() {
  Shutdown();
  SetFailingScreenSurface(-1);
}

void EngineHarness::FailScreenSurface(int index) { SetFailingScreenSurface(index); }

void EngineHarness::Qsi(const qsb::QsiSpec& spec) {
  std::vector<uint8_t> image = qsb::BuildQsi(spec);
  folder_.Write("VOLAMEM.QSI", std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
}

void EngineHarness::Script(const std::string& name, const qsb::Assembler& script) {
  std::vector<uint8_t> image = script.Image();
  folder_.Write(name + ".QSB", std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
}

bool EngineHarness::Start() {
  plat::ForgetDirectoryListings();
  platform.windows.ForgetClasses();
  // Set before start-up is tried, because Shutdown returns early without it and a half-finished
  // start would not be released.
  started_ = true;
  ended_ = false;
  if (!InitSystem() || !StartScript()) {
    Shutdown();
    return false;
  }
  running_ = true;
  // As the program's main loop does before its first pass; the activation arrives as an event.
  plat::windows().SetForeground(MainWindowHandle());
  return true;
}

int EngineHarness::RunPasses(int maxPasses) {
  int passes = 0;
  while (!ended_ && passes < maxPasses) {
    ++passes;
    if (RunMainLoopPass()) ended_ = true;
  }
  return passes;
}

int EngineHarness::RunUntilQuit(int maxPasses) {
  int passes = RunPasses(maxPasses);
  EXPECT_TRUE(ended_) << "the program did not end within " << maxPasses << " passes";
  return passes;
}

int EngineHarness::RunUntil(const std::function<bool()>& done, int maxPasses) {
  int passes = 0;
  // The condition is tested before each pass, so one that already holds returns 0 passes.
  while (!ended_ && passes < maxPasses && !done()) {
    ++passes;
    if (RunMainLoopPass()) ended_ = true;
  }
  EXPECT_TRUE(done()) << "the condition did not hold within " << maxPasses << " passes";
  return passes;
}

// Press and release get a pass each; if the first pass ends the program, the second call runs
// none.
void EngineHarness::TapKey(uint8_t key) {
  platform.input.Press(key);
  RunPasses(1);
  platform.input.Release(key);
  RunPasses(1);
}

void EngineHarness::TapButton(int button) {
  platform.input.SetButton(button, true);
  RunPasses(1);
  platform.input.SetButton(button, false);
  RunPasses(1);
}

void EngineHarness::MoveMouse(int32_t x, int32_t y) {
  platform.windows.PushEvent(plat::Event{plat::EventType::kMouseMove, MainWindowHandle(), false, x, y, 0});
  RunPasses(1);
}

void EngineHarness::Shutdown() {
  if (!started_) return;
  started_ = false;
  // As the program does after its main loop; a start that failed writes nothing.
  if (running_) SaveCommonDataOrShowBox();
  running_ = false;
  ReleaseSystem();
}

std::vector<std::string> EngineHarness::BoxTexts() const {
  std::vector<std::string> texts;
  for (const auto& box : platform.boxes.Boxes()) texts.push_back(plat::SjisToUtf8(box.text));
  return texts;
}

std::string EngineHarness::Title() const {
  const plat::headless::HeadlessWindow* w = platform.windows.Find(MainWindowHandle());
  return w ? plat::SjisToUtf8(w->title) : std::string();
}
