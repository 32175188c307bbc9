// The event feed of modal forms (message boxes, dialogs) drawn inside the game window.
//
// While a form is open the main loop does not run: the form waits here for the next event and
// draws through the window's blit and present. Events taken here never reach the game's input
// devices; when the last form closes, the game's input forgets what it held, and a key or button
// still held then counts as up until it is released.
#pragma once
#include <cstdint>
#include <string>

#include "platform/types.h"

namespace plat {

enum class ModalEventType : uint8_t {
  kNone,
  kKey,          // key (engine key code), down, repeat, modifiers
  kText,         // committed text in UTF-8
  kPreedit,      // text being composed, in UTF-8, with the cursor at byte `cursor`
  kMouseMove,    // x, y in client coordinates
  kMouseButton,  // button (0 left, 1 right, 2 middle, 3 fourth), down, x, y, modifiers
  kPaint,        // the window lost its picture and must be shown again
  kClose,        // the user asked to close the window
  kTerminate,    // the system asks the program to end; the main loop hears it too
};

namespace modifier {
constexpr uint16_t kShift = 1;
constexpr uint16_t kControl = 2;
constexpr uint16_t kAlt = 4;
}  // namespace modifier

struct ModalEvent {
  ModalEventType type = ModalEventType::kNone;
  WindowHandle window = kNoWindow;
  uint8_t key = 0;
  bool down = false;
  bool repeat = false;
  uint16_t modifiers = 0;
  int32_t button = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t cursor = 0;
  std::string text;
};

class ModalEvents {
 public:
  virtual ~ModalEvents() = default;
  // The next event, waiting at most `timeoutMs`; false when none came in that time.
  virtual bool WaitEvent(ModalEvent& event, uint32_t timeoutMs) = 0;
  // Turns text input (and an input method's composition) on or off; `area` is the caret's
  // rectangle in client coordinates, where the candidates of an input method show.
  virtual void SetTextInput(WindowHandle window, bool on, const Rect& area) = 0;
  // The clipboard's text in UTF-8; empty when it holds none.
  virtual std::string ClipboardText() = 0;
  // Called when the last form closes: the game's input forgets what it held.
  virtual void ForgetGameInput() = 0;
};

}  // namespace plat
