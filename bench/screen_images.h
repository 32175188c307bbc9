// The screen images and the normal scene as the start-up makes them, installed as the engine's
// globals for the lifetime of the object; the work image is filled with one colour.
#pragma once
#include "graphics/layer_set.h"
#include "script/system_state.h"

struct ScreenImages {
  TDIBSurface screen, work, old, clean;
  TLayerSet scene;
  ScreenImages() {
    for (TDIBSurface* s : {&screen, &work, &old, &clean}) s->Create(800, 600, 24);
    work.FillRect(0, 0, 800, 600, 40, 60, 80);
    gScreen = &screen;
    gWorkSurface = &work;
    gOldScreen = &old;
    gCleanSurface = &clean;
    scene.Attach(&screen, &work, &old);
    gNormalScene = gScene = &scene;
    ResetSystemState();
  }
  ~ScreenImages() {
    gScreen = gWorkSurface = gOldScreen = gCleanSurface = nullptr;
    gNormalScene = gScene = nullptr;
  }
  ScreenImages(const ScreenImages&) = delete;
  ScreenImages& operator=(const ScreenImages&) = delete;
};
