// The engine started headless without a script, as the start-up makes it (window, screen images
// and scenes, the main window in front), for the lifetime of the object; the screen images hold
// one colour. `prepare` readies the game folder before the start-up.
#pragma once
#include <cstdio>
#include <functional>

#include "file_fixture.h"
#include "headless/headless.h"
#include "platform/platform.h"
#include "script/system_state.h"
#include "app/startup.h"
#include "shell/window.h"

struct HeadlessEngine {
  plat::headless::Platform platform;
  TempFolder folder;
  explicit HeadlessEngine(const std::function<void(TempFolder&)>& prepare = {}) {
    platform.boxes.SetEcho(false);
    folder.UseAsProgramFolder("corvane");
    if (prepare) prepare(folder);
    if (!InitSystem()) std::fprintf(stderr, "the engine did not start\n");
    plat::windows().SetForeground(MainWindowHandle());
    gWorkSurface->FillRect(0, 0, 800, 600, 40, 60, 80);
    gCleanSurface->CopyFrom(*gWorkSurface);
    gScreen->CopyFrom(*gWorkSurface);
  }
  ~HeadlessEngine() { ReleaseSystem(); }
  HeadlessEngine(const HeadlessEngine&) = delete;
  HeadlessEngine& operator=(const HeadlessEngine&) = delete;
};
