// DirectInput-style keyboard and mouse devices: immediate states polled by the engine.
//
// The keyboard state is 256 bytes indexed by the engine's key codes (the classic scan-code set),
// with the high bit set while a key is down. A mouse read gives the relative movement since the
// previous read (x, y and the wheel) and four button bytes with the high bit set while held.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/types.h"

namespace plat {

// Result codes of device operations; 0 is success, positive values are other successes.
namespace input_result {
constexpr int32_t kOk = 0;
constexpr int32_t kFalse = 1;  // a success that changed nothing (acquiring an acquired device)
constexpr int32_t kInputLost = -2147024866;   // 0x8007001E
constexpr int32_t kNotAcquired = -2147024884;  // 0x8007000C
constexpr int32_t kFailed = -2147467259;       // 0x80004005
}  // namespace input_result

enum class DeviceKind { kKeyboard, kMouse };
enum class DataFormat { kKeyboard, kMouse };
enum class DeviceProperty { kAxisMode, kBufferSize };
constexpr uint32_t kAxisModeRelative = 0;
constexpr uint32_t kCooperativeNonExclusive = 0x02;
constexpr uint32_t kCooperativeForeground = 0x04;

struct MouseState {
  int32_t x = 0;
  int32_t y = 0;
  int32_t z = 0;  // wheel; negative when turned towards the user
  uint8_t buttons[4] = {};
};

class InputDevice {
 public:
  virtual ~InputDevice() = default;
  virtual int32_t SetDataFormat(DataFormat format) = 0;
  virtual int32_t SetCooperativeLevel(WindowHandle window, uint32_t flags) = 0;
  virtual int32_t SetProperty(DeviceProperty property, uint32_t value) = 0;
  virtual int32_t Acquire() = 0;
  virtual int32_t Unacquire() = 0;
  // Keyboard: 256 bytes. Mouse: a MouseState.
  virtual int32_t GetState(void* state, uint32_t size) = 0;
};

class InputSystem {
 public:
  virtual ~InputSystem() = default;
  // The session that devices are made from; kOk or a failure.
  virtual int32_t Open() = 0;
  virtual int32_t CreateDevice(DeviceKind kind, std::unique_ptr<InputDevice>& device) = 0;
};

// Key codes the engine tests by name.
namespace key {
constexpr uint8_t kEscape = 0x01;
constexpr uint8_t kBackspace = 0x0E;
constexpr uint8_t kTab = 0x0F;
constexpr uint8_t kReturn = 0x1C;
constexpr uint8_t kLeftControl = 0x1D;
constexpr uint8_t kLeftShift = 0x2A;
constexpr uint8_t kV = 0x2F;
constexpr uint8_t kRightShift = 0x36;
constexpr uint8_t kSpace = 0x39;
constexpr uint8_t kNumpadEnter = 0x9C;
constexpr uint8_t kRightControl = 0x9D;
constexpr uint8_t kHome = 0xC7;
constexpr uint8_t kUp = 0xC8;
constexpr uint8_t kLeft = 0xCB;
constexpr uint8_t kRight = 0xCD;
constexpr uint8_t kEnd = 0xCF;
constexpr uint8_t kDown = 0xD0;
constexpr uint8_t kInsert = 0xD2;
constexpr uint8_t kDelete = 0xD3;
}  // namespace key

}  // namespace plat
