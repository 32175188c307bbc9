#include "scenes/rclick.h"

#include "platform/input.h"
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
