// The two scenes, the screen images, and the frame driver's layer and transition services.
#include "graphics/layer_set.h"
#include "scenes/screen_redraw.h"
#include "scenes/clickable_map.h"
#include "script/frame_driver.h"
#include "shell/window.h"

// Gives the frame driver its scene work: InstallSceneServices puts functions from here into
// gFrameServices, and they act on the scene gScene points to. Animation only marks layers as
// changed; the later redraw composes the scene into the work image, saves that to the clean copy,
// brings the picture to the screen image and shows it. The pointers start null, so the redraw does
// nothing until a scene and its surfaces exist.
TLayerSet* gNormalScene = nullptr;
TLayerSet* gRClickScene = nullptr;
TLayerSet* gScene = nullptr;

TDIBSurface* gScreen = nullptr;
TDIBSurface* gWorkSurface = nullptr;
TDIBSurface* gOldScreen = nullptr;
TDIBSurface* gCleanSurface = nullptr;
TDIBSurface* gThumbnailSurface = nullptr;

// Returns the address of the global pointer, not the scene, so a holder follows a later
// replacement. The null test keeps two null pointers from matching.
TLayerSet* const* CurrentSceneSlot() { return gRClickScene && gScene == gRClickScene ? &gRClickScene : &gNormalScene; }

void AnimateSceneLayers() {
  if (!gScene) return;
  for (int32_t i = 0; i < gScene->layerCount; ++i) {
    TLayer& layer = gScene->currentLayers[i];
    // The order matters: a layer that is not animating leaves its timer alone, and a frame
    // advances only on a tick.
    if (layer.animating && layer.animationTimer.Tick() && gScene->NextAnimationFrame(i)) {
      layer.frameChanged = 1;
    }
  }
}

bool SceneTransitionTimerTicked() { return gScene && gScene->effectTimer.Tick(); }

bool StepSceneTransition() { return !gScene || gScene->StepTransition(); }

void ShowTransitionFinalImage() {
  if (gScreen && gWorkSurface) gScreen->CopyFrom(*gWorkSurface);
}

void PresentScreen() {
  // Showing the screen is what the paint handler does.
  if (gMainWindow) gMainWindow->OnPaint();
}

void RedrawAnimatedSceneLayers(bool windowsHidden) {
  if (!gScene || !gScreen || !gWorkSurface || !gCleanSurface) return;
  bool changed = false;
  for (int32_t i = 0; i < gScene->layerCount; ++i) changed = changed || gScene->currentLayers[i].frameChanged;
  if (!changed) return;
  gScene->ComposeCurrent();
  // Must come before the buttons are drawn, because hover changes restore button rectangles from
  // this copy.
  gCleanSurface->CopyFrom(*gWorkSurface);
  gScreenParts.drawSystemButtons(*gWorkSurface);
  if (!windowsHidden) {
    gScreen->CopyFrom(*gWorkSurface);
    if (gFrameServices.drawMessageWindows) gFrameServices.drawMessageWindows();
  } else {
    gScene->DrawShownToScreen();
  }
  PresentScreen();
  // Cleared only after showing; the early return for missing surfaces keeps the marks for a later
  // call.
  for (int32_t i = 0; i < gScene->layerCount; ++i) gScene->currentLayers[i].frameChanged = 0;
}

void SelectScene(int32_t mode) {
  // Mode 1 without its scene, like an unknown mode, leaves both scene and clickable map as they
  // were.
  if (mode == 0) {
    gScene = gNormalScene;
    SelectClickableMap(0);
  } else if (mode == 1 && gRClickScene) {
    gScene = gRClickScene;
    gScene->Attach(gScreen, gWorkSurface, gOldScreen);
    SelectClickableMap(1);
  }
}

void InstallSceneServices() {
  gFrameServices.animateLayers = AnimateSceneLayers;
  gFrameServices.transitionTimerTicked = SceneTransitionTimerTicked;
  gFrameServices.stepTransition = StepSceneTransition;
  gFrameServices.showTransitionFinalImage = ShowTransitionFinalImage;
  gFrameServices.drawMessageWindows = PresentMessageWindowsWithText;
  gFrameServices.presentScreen = PresentScreen;
  gFrameServices.redrawAnimatedLayers = RedrawAnimatedSceneLayers;
  gFrameServices.selectScene = SelectScene;
}
