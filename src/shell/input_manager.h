// Keyboard and mouse as polled device states, with the previous state kept for release edges.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/input.h"
#include "platform/types.h"

class TDirectInputManager {
 public:
  TDirectInputManager() = default;
  virtual ~TDirectInputManager() { Release(); }
  TDirectInputManager(const TDirectInputManager&) = delete;
  TDirectInputManager& operator=(const TDirectInputManager&) = delete;

  // 0 on success, else the number (1..11) of the step that failed. A repeated call releases what
  // an earlier attempt made and starts again at step 1.
  int32_t Create(plat::WindowHandle window);
  void Release();
  void ClearState();
  void UpdateKeyboard(bool keepPrevious);
  void UpdateMouse(bool reacquire);
  bool IsKeyReleased(uint8_t key) const {
    return (previousKeys[key] & 0x80) != 0 && (currentKeys[key] & 0x80) == 0;
  }
  bool IsKeyDown(uint8_t key) const { return (currentKeys[key] & 0x80) != 0; }
  bool IsButtonReleased(int button) const {
    return previousButtons[button] != 0 && currentButtons[button] == 0;
  }
  void AcquireDevices();
  void UnacquireDevices();

  std::unique_ptr<plat::InputDevice> keyboard;
  std::unique_ptr<plat::InputDevice> mouse;
  bool interfaceOpen = false;
  uint8_t previousKeys[256] = {};
  uint8_t currentKeys[256] = {};
  int32_t previousWheel = 0;
  uint8_t previousButtons[4] = {};
  int32_t currentWheel = 0;
  uint8_t currentButtons[4] = {};
};

// Created by the input command; null until then.
extern TDirectInputManager* gInput;

// The advance input on gInput: a release of Return, keypad Enter, either Shift or the left button.
bool IsDecideReleased();
// Either Ctrl held on gInput.
bool IsSkipHeld();
