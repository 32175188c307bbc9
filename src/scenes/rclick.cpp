#include "scenes/rclick.h"

#include "graphics/screen_redraw.h"
#include "platform/input.h"
#include "platform/platform.h"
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
