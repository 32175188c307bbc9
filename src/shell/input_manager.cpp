// Keyboard and mouse as polled device states, with the previous state kept for release edges.
#include "shell/input_manager.h"

#include <cstring>

#include "platform/platform.h"

// Polls the keyboard and mouse into a current and a previous snapshot, and reads a release as down
// in the previous one and up in the current one. Create must succeed before the devices deliver
// anything; each update then shifts the snapshots and reads anew. Losing the devices on purpose
// clears both snapshots, so no release is seen across the gap.
TDirectInputManager* gInput = nullptr;

namespace {

constexpr uint32_t kCooperativeFlags = plat::kCooperativeNonExclusive | plat::kCooperativeForeground;

bool Lost(int32_t result) {
  return result == plat::input_result::kInputLost || result == plat::input_result::kNotAcquired;
}

}  // namespace

// Stops at the first failing step and leaves the devices made so far in place; Release, or the
// next Create through it, drops them.
int32_t TDirectInputManager::Create(plat::WindowHandle window) {
  Release();
  if (plat::input().Open() != 0) return 1;
  interfaceOpen = true;
  if (plat::input().CreateDevice(plat::DeviceKind::kKeyboard, keyboard) != 0) return 2;
  if (keyboard->SetDataFormat(plat::DataFormat::kKeyboard) != 0) return 3;
  if (keyboard->SetCooperativeLevel(window, kCooperativeFlags) != 0) return 4;
  if (keyboard->Acquire() != 0) return 5;  // a positive success code counts as failure too
  if (plat::input().CreateDevice(plat::DeviceKind::kMouse, mouse) != 0) return 6;
  if (mouse->SetDataFormat(plat::DataFormat::kMouse) != 0) return 7;
  if (mouse->SetCooperativeLevel(window, kCooperativeFlags) != 0) return 8;
  // Relative axes make the wheel value a movement since the last read, not a position, which is
  // why a failed read can count as 0.
  if (mouse->SetProperty(plat::DeviceProperty::kAxisMode, plat::kAxisModeRelative) < 0) return 9;
  if (mouse->SetProperty(plat::DeviceProperty::kBufferSize, 32) < 0) return 10;
  if (mouse->Acquire() != 0) return 11;
  return 0;
}

void TDirectInputManager::Release() {
  if (keyboard) keyboard->Unacquire();
  keyboard.reset();
  if (mouse) mouse->Unacquire();
  mouse.reset();
  interfaceOpen = false;
  ClearState();
}

void TDirectInputManager::ClearState() {
  std::memset(previousKeys, 0, sizeof previousKeys);
  std::memset(currentKeys, 0, sizeof currentKeys);
  previousWheel = currentWheel = 0;
  std::memset(previousButtons, 0, sizeof previousButtons);
  std::memset(currentButtons, 0, sizeof currentButtons);
}

// With keepPrevious false, releases are still measured against the older snapshot. With it true an
// edge lasts one update: 0x80 then 0x00 is a release, and the next update copies 0x00 over the
// 0x80 and ends it.
void TDirectInputManager::UpdateKeyboard(bool keepPrevious) {
  if (keepPrevious) std::memcpy(previousKeys, currentKeys, sizeof currentKeys);
  if (!keyboard) return;
  uint8_t keys[256];
  int32_t result = keyboard->GetState(keys, sizeof keys);
  // One retry after a lost device; the local buffer keeps a failed read away from currentKeys.
  if (Lost(result) && keyboard->Acquire() >= 0) result = keyboard->GetState(keys, sizeof keys);
  // A read that fails keeps the last known keys, so no release appears that did not happen.
  if (result == 0) std::memcpy(currentKeys, keys, sizeof keys);
}

void TDirectInputManager::UpdateMouse(bool reacquire) {
  plat::MouseState state;
  // A missing mouse takes the same path as a failed read.
  int32_t result = mouse ? mouse->GetState(&state, sizeof state) : plat::input_result::kFailed;
  if (mouse && reacquire && Lost(result)) {
    mouse->Acquire();
    result = mouse->GetState(&state, sizeof state);
  }
  previousWheel = currentWheel;
  // The shift comes before the result is checked, so after a failed read both snapshots are equal
  // and an old release is not reported twice.
  std::memcpy(previousButtons, currentButtons, sizeof currentButtons);
  if (result != 0) {
    // No state: buttons stay as they were and the wheel did not move.
    currentWheel = 0;
    return;
  }
  currentWheel = state.z;
  for (int i = 0; i < 4; ++i) currentButtons[i] = (state.buttons[i] & 0x80) ? 1 : 0;
}

void TDirectInputManager::AcquireDevices() {
  if (mouse) mouse->Acquire();
  if (keyboard) keyboard->Acquire();
}

void TDirectInputManager::UnacquireDevices() {
  if (mouse) mouse->Unacquire();
  if (keyboard) keyboard->Unacquire();
  // Without this, a button held while the devices are given up could show as a release after they
  // return.
  ClearState();
}

// Needs gInput to be set. It tests releases, not presses, so holding a key down does not trigger
// it.
bool IsDecideReleased() {
  const TDirectInputManager& in = *gInput;
  return in.IsKeyReleased(plat::key::kReturn) || in.IsKeyReleased(plat::key::kNumpadEnter) ||
         in.IsKeyReleased(plat::key::kLeftShift) || in.IsKeyReleased(plat::key::kRightShift) ||
         in.IsButtonReleased(0);
}

bool IsSkipHeld() {
  return gInput->IsKeyDown(plat::key::kLeftControl) || gInput->IsKeyDown(plat::key::kRightControl);
}
