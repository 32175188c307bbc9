/*
 * Feeds SDL keyboard, mouse and focus events through the queue and checks what the engine's polled
 * input devices report. Events take effect when Drain() handles them, and a device must be
 * acquired while the window has the focus before it can be read. Reading is not neutral: it uses
 * up short taps, wheel turns and movement, so the number and order of reads in a test are part of
 * what it checks. One test without a window checks the table from SDL scancodes to key codes.
 */
#include <set>

#include "sdl_fixture.h"

namespace {

namespace key = plat::key;
namespace result = plat::input_result;

class SdlInputTest : public SdlTest {
 protected:
  void SetUp() override {
    SdlTest::SetUp();
    window = MakeWindow();
    ASSERT_NE(window, plat::kNoWindow);
    ASSERT_EQ(plat::input().Open(), result::kOk);
    ASSERT_EQ(plat::input().CreateDevice(plat::DeviceKind::kKeyboard, keyboard), result::kOk);
    ASSERT_EQ(plat::input().CreateDevice(plat::DeviceKind::kMouse, mouse), result::kOk);
    for (auto* device : {keyboard.get(), mouse.get()}) {
      // The foreground level ties both devices to the focus of this window, which is why the tests
      // activate it before they acquire anything.
      device->SetCooperativeLevel(window, plat::kCooperativeNonExclusive | plat::kCooperativeForeground);
    }
  }

  // Drains the whole queue, so events pushed earlier are handled first, while the window is still
  // in its old state.
  void Activate(bool active) {
    PushWindowEvent(window, active ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
    Drain();
  }
  void AcquireBoth() {
    ASSERT_EQ(keyboard->Acquire(), result::kOk);
    ASSERT_EQ(mouse->Acquire(), result::kOk);
  }
  // Each call is a real read of the device. Two calls in a row can differ, so store the array when
  // several keys of the same moment are to be compared.
  std::array<uint8_t, 256> Keys() {
    std::array<uint8_t, 256> keys{};
    EXPECT_EQ(keyboard->GetState(keys.data(), 256), result::kOk);
    return keys;
  }
  // Reading also resets the movement and the wheel, so a second call returns just what has come in
  // since.
  plat::MouseState Mouse() {
    plat::MouseState m;
    EXPECT_EQ(mouse->GetState(&m, sizeof m), result::kOk);
    return m;
  }

  plat::WindowHandle window = plat::kNoWindow;
  std::unique_ptr<plat::InputDevice> keyboard, mouse;
};

struct KeyCase {
  SDL_Scancode scancode;
  uint8_t key;
};

TEST_F(SdlInputTest, EveryKeyTheEngineTestsArrivesUnderItsCode) {
  Activate(true);
  AcquireBoth();
  const KeyCase cases[] = {
      {SDL_SCANCODE_RETURN, key::kReturn},     {SDL_SCANCODE_KP_ENTER, key::kNumpadEnter},
      {SDL_SCANCODE_LSHIFT, key::kLeftShift},  {SDL_SCANCODE_RSHIFT, key::kRightShift},
      {SDL_SCANCODE_LCTRL, key::kLeftControl}, {SDL_SCANCODE_RCTRL, key::kRightControl},
      {SDL_SCANCODE_ESCAPE, key::kEscape},     {SDL_SCANCODE_SPACE, key::kSpace},
      {SDL_SCANCODE_UP, key::kUp},             {SDL_SCANCODE_DOWN, key::kDown},
      {SDL_SCANCODE_LEFT, key::kLeft},         {SDL_SCANCODE_RIGHT, key::kRight},
      {SDL_SCANCODE_A, 0x1E},                  {SDL_SCANCODE_1, 0x02},
      {SDL_SCANCODE_F1, 0x3B},                 {SDL_SCANCODE_F12, 0x58},
      {SDL_SCANCODE_PAGEDOWN, 0xD1},           {SDL_SCANCODE_LALT, 0x38},
  };
  for (const KeyCase& c : cases) {
    PushKey(window, c.scancode, true);
    Drain();
    std::array<uint8_t, 256> keys = Keys();
    // Looks at all 256 codes, so a key that also sets a second code fails as well.
    for (size_t i = 0; i < 256; ++i) {
      EXPECT_EQ(keys[i], i == c.key ? 0x80 : 0) << SDL_GetScancodeName(c.scancode) << " code " << i;
    }
    PushKey(window, c.scancode, false);
    Drain();
    EXPECT_EQ(Keys()[c.key], 0) << SDL_GetScancodeName(c.scancode);
  }
}

TEST(SdlKeyTable, CoversTheKeyboardWithoutStrayCodes) {
  std::set<uint8_t> codes;
  for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
    uint8_t code = plat::sdl::DirectInputKey(static_cast<SDL_Scancode>(s));
    if (code != 0) codes.insert(code);
  }
  // Every letter, digit, function key and keypad key of a full keyboard has its own code.
  for (int s = SDL_SCANCODE_A; s <= SDL_SCANCODE_KP_PERIOD; ++s) {
    EXPECT_NE(plat::sdl::DirectInputKey(static_cast<SDL_Scancode>(s)), 0)
        << SDL_GetScancodeName(static_cast<SDL_Scancode>(s));
  }
  // Several scancodes may share a code, so the distinct codes are counted and not the scancodes
  // that have one.
  EXPECT_GE(codes.size(), 120u);
  EXPECT_EQ(codes.count(0x00), 0u);
  EXPECT_EQ(plat::sdl::DirectInputKey(SDL_SCANCODE_UNKNOWN), 0);
  // A value beyond SDL's range must give 0 and not read past the table.
  EXPECT_EQ(plat::sdl::DirectInputKey(static_cast<SDL_Scancode>(SDL_NUM_SCANCODES + 5)), 0);
}

TEST_F(SdlInputTest, TapWithinOnePassIsSeenOnce) {
  Activate(true);
  AcquireBoth();
  PushKey(window, SDL_SCANCODE_RETURN, true);
  PushKey(window, SDL_SCANCODE_RETURN, false);
  PushButton(window, SDL_BUTTON_LEFT, true);
  PushButton(window, SDL_BUTTON_LEFT, false);
  Drain();
  // Press and release were both handled before this read. The press is kept for one read;
  // otherwise a quick tap between two polls would be lost.
  EXPECT_EQ(Keys()[key::kReturn], 0x80);
  EXPECT_EQ(Keys()[key::kReturn], 0);  // the release edge for the next read
  EXPECT_EQ(Mouse().buttons[0], 0x80);
  EXPECT_EQ(Mouse().buttons[0], 0);
  // A held key stays down over reads.
  PushKey(window, SDL_SCANCODE_LCTRL, true);
  Drain();
  EXPECT_EQ(Keys()[key::kLeftControl], 0x80);
  Drain();
  // No new event came in between, so a key that is really held must not be cleared by reading,
  // unlike the tap above.
  EXPECT_EQ(Keys()[key::kLeftControl], 0x80);
}

TEST_F(SdlInputTest, ButtonsWheelAndMovement) {
  Activate(true);
  AcquireBoth();
  PushButton(window, SDL_BUTTON_RIGHT, true);
  PushButton(window, SDL_BUTTON_MIDDLE, true);
  PushButton(window, SDL_BUTTON_X1, true);
  PushWheel(window, -1);
  PushMotion(window, 10, 10, 3, -4);
  PushMotion(window, 12, 10, 2, 0);
  Drain();
  plat::MouseState m = Mouse();
  EXPECT_EQ(m.buttons[0], 0);
  // The order differs from SDL's, which numbers the middle button before the right one: here right
  // is 1, middle is 2 and the first extra button is 3.
  EXPECT_EQ(m.buttons[1], 0x80);
  EXPECT_EQ(m.buttons[2], 0x80);
  EXPECT_EQ(m.buttons[3], 0x80);
  EXPECT_EQ(m.z, -120);  // one notch towards the user
  // The relative movements of both events are added up, 3 + 2 = 5 across and -4 + 0 = -4 down; the
  // positions 10 and 12 play no part.
  EXPECT_EQ(m.x, 5);
  EXPECT_EQ(m.y, -4);
  m = Mouse();
  EXPECT_EQ(m.z, 0);
  EXPECT_EQ(m.x, 0);
  // Movement and wheel start again from zero after a read, while a held button stays down.
  EXPECT_EQ(m.buttons[1], 0x80);
  PushWheel(window, 2);
  PushWheel(window, 1, true);  // "natural" scrolling reports the other way round
  Drain();
  // Two notches up and one flipped notch, which counts as -1, leave one notch of 120.
  EXPECT_EQ(Mouse().z, 120);
}

TEST_F(SdlInputTest, InputOnlyWhileActive) {
  // Foreground devices cannot be acquired before the window has the focus.
  EXPECT_NE(keyboard->Acquire(), result::kOk);
  uint8_t keys[256];
  // A device that was not yet acquired reports something else than one that lost its focus, which
  // gives kInputLost further down.
  EXPECT_EQ(keyboard->GetState(keys, 256), result::kNotAcquired);
  // Queued ahead of the focus event, so Activate() handles this press while the window is still
  // inactive.
  PushKey(window, SDL_SCANCODE_SPACE, true);
  Activate(true);
  AcquireBoth();
  // kFalse tells that the device was already acquired, which is not an error.
  EXPECT_EQ(keyboard->Acquire(), result::kFalse);
  EXPECT_EQ(Keys()[key::kSpace], 0);  // pressed while inactive: not seen

  PushKey(window, SDL_SCANCODE_RETURN, true);
  PushButton(window, SDL_BUTTON_LEFT, true);
  Drain();
  EXPECT_EQ(Keys()[key::kReturn], 0x80);
  // Switching away loses both devices and forgets what was held.
  Activate(false);
  EXPECT_EQ(keyboard->GetState(keys, 256), result::kInputLost);
  plat::MouseState m;
  EXPECT_EQ(mouse->GetState(&m, sizeof m), result::kInputLost);
  EXPECT_NE(keyboard->Acquire(), result::kOk);
  // The release and the wheel turn are handled before the focus returns. Neither may show up
  // afterwards, and Return and the left button must read as up although they were down when the
  // focus went.
  PushKey(window, SDL_SCANCODE_RETURN, false);
  PushWheel(window, -1);
  Activate(true);
  AcquireBoth();
  EXPECT_EQ(Keys()[key::kReturn], 0);
  m = Mouse();
  EXPECT_EQ(m.buttons[0], 0);
  EXPECT_EQ(m.z, 0);
}

}  // namespace
