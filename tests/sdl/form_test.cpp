// Boxes drawn in the game window on the real SDL backend (offscreen driver), answered by the
// events SDL's queue delivers.
#include "forms/message_form.h"

#include <array>

#include "base/message_box.h"
#include "platform/glyphs.h"
#include "sdl_form_fixture.h"
#include "shell/window.h"

namespace {

using plat::BoxAnswer;
using plat::BoxButtons;
namespace key = plat::key;

class SdlFormTest : public SdlFormWindowTest {
 protected:
  void SetUp() override {
    SdlFormWindowTest::SetUp();
    if (IsSkipped()) return;
    PushWindowEvent(main.handle, SDL_WINDOWEVENT_FOCUS_GAINED);
    Drain();
    ASSERT_EQ(plat::input().CreateDevice(plat::DeviceKind::kKeyboard, keyboard), plat::input_result::kOk);
    ASSERT_EQ(keyboard->Acquire(), plat::input_result::kOk);
  }
  BoxAnswer Ask(BoxButtons buttons = BoxButtons::kYesNo) {
    testing::internal::CaptureStderr();
    BoxAnswer answer = ShowBox(main.handle, "q", "c", buttons);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[c] q\n");
    return answer;
  }
  void Tap(SDL_Scancode scancode) {
    PushKey(main.handle, scancode, true);
    PushKey(main.handle, scancode, false);
  }
  void Click(const TSurfaceRect& r) {
    PushMotion(main.handle, r.x + r.w / 2, r.y + r.h / 2);
    PushButtonAt(r.x + r.w / 2, r.y + r.h / 2, true);
    PushButtonAt(r.x + r.w / 2, r.y + r.h / 2, false);
  }
  void PushButtonAt(int32_t x, int32_t y, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = Id(main.handle);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  }
  std::array<uint8_t, 256> Keys() {
    std::array<uint8_t, 256> keys{};
    EXPECT_EQ(keyboard->GetState(keys.data(), 256), plat::input_result::kOk);
    return keys;
  }

  std::unique_ptr<plat::InputDevice> keyboard;
};

TEST_F(SdlFormTest, KeysAndClicksAnswerAndThePictureComesBack) {
  const auto before = platform.windows.Pixel(main.handle, 400, 300);
  const uint64_t presents = platform.windows.Presents(main.handle);
  Tap(SDL_SCANCODE_RETURN);
  EXPECT_EQ(Ask(), BoxAnswer::kYes);
  Tap(SDL_SCANCODE_Y);
  EXPECT_EQ(Ask(), BoxAnswer::kYes);
  Tap(SDL_SCANCODE_N);
  EXPECT_EQ(Ask(), BoxAnswer::kNo);
  Tap(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(Ask(), BoxAnswer::kNo);
  Tap(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(Ask(BoxButtons::kOk), BoxAnswer::kOk);

  TMessageForm layout("q", "c", BoxButtons::kYesNo, 800, 600);
  Click(layout.ButtonRects()[1]);
  EXPECT_EQ(Ask(), BoxAnswer::kNo);
  Click(layout.ButtonRects()[0]);
  EXPECT_EQ(Ask(), BoxAnswer::kYes);

  // Each box was shown and put away again.
  EXPECT_GE(platform.windows.Presents(main.handle), presents + 14);
  EXPECT_EQ(platform.windows.Pixel(main.handle, 400, 300), before);
  // The keys and clicks that answered never reached the game's devices.
  EXPECT_EQ(Keys(), (std::array<uint8_t, 256>{}));
}

TEST_F(SdlFormTest, TheAnsweringKeyLeavesNoEdgeAndHeldKeysStayUpUntilReleased) {
  // Control held since before the box; Return pressed in the box and released after it.
  PushKey(main.handle, SDL_SCANCODE_LCTRL, true);
  Drain();
  EXPECT_EQ(Keys()[key::kLeftControl], 0x80);
  PushKey(main.handle, SDL_SCANCODE_RETURN, true);
  EXPECT_EQ(Ask(), BoxAnswer::kYes);
  PushKey(main.handle, SDL_SCANCODE_RETURN, false);
  Drain();
  std::array<uint8_t, 256> after = Keys();
  EXPECT_EQ(after[key::kReturn], 0);
  EXPECT_EQ(after[key::kLeftControl], 0);  // still held, but counted as up
  PushKey(main.handle, SDL_SCANCODE_LCTRL, false);
  Drain();
  EXPECT_EQ(Keys()[key::kLeftControl], 0);
  // A new press counts again.
  PushKey(main.handle, SDL_SCANCODE_RETURN, true);
  Drain();
  EXPECT_EQ(Keys()[key::kReturn], 0x80);
}

TEST_F(SdlFormTest, ACloseRequestIsIgnoredAndATerminateAnswersTheDefault) {
  PushWindowEvent(main.handle, SDL_WINDOWEVENT_CLOSE);
  Tap(SDL_SCANCODE_Y);
  EXPECT_EQ(Ask(), BoxAnswer::kYes);
  for (const plat::Event& e : Drain()) EXPECT_NE(e.type, plat::EventType::kClose);

  plat::sdl::SdlWindows::RequestTerminate();
  EXPECT_EQ(Ask(), BoxAnswer::kNo);
  bool terminate = false;
  for (const plat::Event& e : Drain()) terminate = terminate || e.type == plat::EventType::kTerminate;
  EXPECT_TRUE(terminate);  // the main loop ends the program next
  // Boxes shown on the way out answer at once.
  EXPECT_EQ(Ask(BoxButtons::kOk), BoxAnswer::kOk);
}

}  // namespace
