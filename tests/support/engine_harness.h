// Runs the engine headless on a game folder made by a test: the virtual clock, scripted input and
// window events, the box log, and a pass limit that fails a test instead of hanging.
//
//   EngineHarness h;
//   h.Qsi({.intVars = 4});
//   h.Script("INIT", qsb::Assembler().Call(13, {}).End());
//   ASSERT_TRUE(h.Start());
//   h.RunUntilQuit();
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "file_fixture.h"
#include "headless/headless.h"
#include "qsb_assembler.h"

class EngineHarness {
 public:
  EngineHarness();
  ~EngineHarness();
  EngineHarness(const EngineHarness&) = delete;
  EngineHarness& operator=(const EngineHarness&) = delete;

  // Files of the game folder: the script information, compiled scripts (NAME.QSB), any file.
  void Qsi(const qsb::QsiSpec& spec);
  void Script(const std::string& name, const qsb::Assembler& script);
  void Write(const std::string& relative, std::string_view bytes) { folder_.Write(relative, bytes); }
  const TempFolder& Folder() const { return folder_; }

  // Starts the engine on the folder as the program does; false when start-up failed (the
  // engine is then released). After Shutdown it starts again on the same folder, as a second run
  // of the program would.
  bool Start();
  // Runs passes of the main loop until the program quits or `maxPasses` passes have run; returns
  // the number of passes run.
  int RunPasses(int maxPasses);
  // Runs until the quit; fails the current test when it has not come after `maxPasses`.
  int RunUntilQuit(int maxPasses = 100000);
  // Runs until `done` holds after a pass; fails the test after `maxPasses`.
  int RunUntil(const std::function<bool()>& done, int maxPasses = 100000);
  bool Ended() const { return ended_; }

  // Scripted input on the headless window, each step followed by a pass: a key pressed and
  // released, a mouse button pressed and released, the mouse moved in the main window.
  void TapKey(uint8_t key);
  void TapButton(int button);
  void MoveMouse(int32_t x, int32_t y);
  // Ends the engine as the program does after its main loop (the common data is written when the
  // start succeeded), then releases it; the destructor calls it when needed.
  void Shutdown();

  // Makes start-up fail to create screen image `index` (0 to 3) from the next start on, until the
  // harness ends.
  void FailScreenSurface(int index);

  // Texts of the boxes shown so far, in UTF-8.
  std::vector<std::string> BoxTexts() const;
  // The main window's title in UTF-8; empty without a window.
  std::string Title() const;

  plat::headless::Platform platform;

 private:
  TempFolder folder_;
  bool started_ = false;
  bool ended_ = false;
  bool running_ = false;
};
