// The right-click menu script, called from the waits that a right click may interrupt, and the
// inputs those waits share.
#include "scenes/rclick.h"

#include "base/tstring.h"
#include "graphics/dib_surface.h"
#include "graphics/layer_set.h"
#include "scenes/screen_redraw.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "scenes/interrupt.h"
#include "script/frame_driver.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "shell/input_manager.h"

bool IsCancelReleased() {
  return gInput && (gInput->IsButtonReleased(1) || gInput->IsKeyReleased(plat::key::kEscape));
}

bool IsUnhideReleased() {
  if (!gInput) return false;
  const TDirectInputManager& in = *gInput;
  return in.IsButtonReleased(0) || in.IsButtonReleased(1) || in.IsKeyReleased(plat::key::kReturn) ||
         in.IsKeyReleased(plat::key::kNumpadEnter) || in.IsKeyReleased(plat::key::kSpace) ||
         in.IsKeyReleased(plat::key::kLeftShift) || in.IsKeyReleased(plat::key::kRightShift) ||
         in.IsKeyReleased(plat::key::kEscape);
}

// rclickHideVar is the index of a persistent variable, not the setting itself, so its value is
// looked up at each call.
bool CancelOpensRClickMenu() {
  return gSystemState.settings.rclickEnabled != 0 &&
         gScript->GetPersistentInt(gSystemState.settings.rclickHideVar) == 0;
}

int32_t WaitForUnhide(int32_t resumeStep) {
  ReadInputIfActive();
  if (IsUnhideReleased()) {
    RedrawScreen();
    gCommand.step = resumeStep;
    return 0;
  }
  RedrawAnimatedLayers(true);
  plat::Sleep(1);
  return 0;
}

// The room test comes first because CallInterruptScript takes the snapshot and pushes a frame
// before it loads the script. The scene and map switch only after a successful load, so a false
// return leaves the current ones as they were.
bool ReadyToJumpRClickProcess(bool takeSnapshot) {
  if (!InterruptionFits("ReadyToJumpRClickProcess")) return false;
  if (!CallInterruptScript(TString("RCLICK"), takeSnapshot, "ReadyToJumpRClickProcess")) return false;
  SwitchObjectsRC(1);
  return true;
}

void ReturnFromRClickProcess() {
  SwitchObjectsRC(0);
  if (gRClickScene) gRClickScene->FreeAll();
  // The switch back and the freeing are already done here, so a missing surface skips just the
  // redraw.
  if (!gNormalScene || !gScreen || !gWorkSurface || !gCleanSurface) return;
  TLayerSet& scene = *gNormalScene;
  // The layers whose image the menu's script changed show what was on screen.
  LoadShownImages(scene);
  scene.DrawShownToWork();
  // The clean surface is copied before the buttons and the map go onto the work surface, so it
  // holds the scene alone; the choice menu and the message windows come last, over the finished
  // screen image.
  gCleanSurface->CopyFrom(*gWorkSurface);
  gScreenParts.drawSystemButtons(*gWorkSurface);
  gScreenParts.drawClickableMap(*gWorkSurface);
  gScreen->CopyFrom(*gWorkSurface);
  DrawChoiceMenuIfUp();
  PresentMessageWindowsWithText();
  PresentScreen();
  FreeShownImages(scene);
}
