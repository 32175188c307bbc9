// The demo game played on the headless engine as a player plays it: its system buttons, its
// right-click menu and the slot screens behind it, with the mouse and the keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "engine_harness.h"
#include "platform/input.h"
#include "scenes/message_flow.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "shell/window.h"

// Builds without the demo game (the thread-sanitizer one) leave these cases out.
#ifdef DEMO_GAME
namespace {

using Bgr = std::array<uint8_t, 3>;

// Where the demo puts its controls, in client coordinates.
constexpr int32_t kButtonY = 24;
constexpr int32_t kLogX = 448, kSkipX = 548, kAutoX = 648, kMenuX = 748;
constexpr int32_t kMenuItemX = 400;
constexpr int32_t kBackY = 134, kMenuSkipY = 186, kMenuAutoY = 238, kSaveY = 290, kLoadY = 342, kTitleY = 394;
constexpr int32_t kSlotX = 60, kSlotY = 70, kSlotW = 520, kSlotH = 140, kSlotStep = 160;
constexpr int32_t kCloseX = 700, kCloseY = 496;
constexpr uint8_t kKeyL = 0x26;

struct DemoPlay : testing::Test {
  EngineHarness h;

  void SetUp() override {
    std::filesystem::copy(DEMO_GAME, h.Folder().Path(), std::filesystem::copy_options::recursive);
    ASSERT_TRUE(h.Start()) << (h.BoxTexts().empty() ? "" : h.BoxTexts()[0]);
  }

  void Move(int32_t x, int32_t y) {
    h.platform.windows.PushEvent(plat::Event{plat::EventType::kMouseMove, MainWindowHandle(), false, x, y, 0});
    h.RunPasses(2);
  }
  // A press held for two passes, as a hand holds it: holding leaves auto mode first.
  void Click(int button) {
    h.platform.input.SetButton(button, true);
    h.RunPasses(2);
    h.platform.input.SetButton(button, false);
    h.RunPasses(2);
  }
  void ClickAt(int32_t x, int32_t y) {
    Move(x, y);
    Click(0);
  }
  void WaitFor(const std::function<bool()>& done, int maxPasses = 20000) { h.RunUntil(done, maxPasses); }
  static bool In(const char* script) { return gScript->scriptName == TString(script); }
  static bool At(int32_t command, int32_t step) { return gCommand.commandNumber == command && gCommand.step == step; }
  static bool AtPageWait() { return In("INIT") && At(44, kMessageFlowWaitClick); }
  static bool InMenu() { return In("RCLICK") && At(70, 1); }
  static bool InSlotScreen() { return At(99, 1); }

  Bgr Pixel(int32_t x, int32_t y) const { return h.platform.windows.Pixel(MainWindowHandle(), x, y); }
};

// The load screen opened from the menu on the first page, before the game has saved anything:
// each slot shows its label ("No:01" and the empty date), drawn by the label window.
TEST_F(DemoPlay, TheLoadScreenOpenedOnTheFirstPageShowsItsLabels) {
  WaitFor(AtPageWait);
  ASSERT_EQ(gSystemState.settings.rclickEnabled, 0) << "not one of the first pages";
  ClickAt(kMenuX, kButtonY);
  WaitFor(InMenu, 2000);
  ClickAt(kMenuItemX, kLoadY);
  WaitFor(InSlotScreen, 2000);
  const Bgr panel = h.platform.windows.Pixel(MainWindowHandle(), kSlotX + kSlotW - 2, kSlotY + kSlotH - 2);
  for (int32_t slot = 0; slot < 3; ++slot) {
    SCOPED_TRACE(slot);
    int32_t lettered = 0;
    for (int32_t y = kSlotY + slot * kSlotStep; y < kSlotY + slot * kSlotStep + kSlotH; ++y) {
      for (int32_t x = kSlotX; x < kSlotX + kSlotW; ++x) lettered += Pixel(x, y) != panel ? 1 : 0;
    }
    EXPECT_GT(lettered, 100);
  }
  EXPECT_TRUE(h.BoxTexts().empty()) << h.BoxTexts()[0];
}

}  // namespace
#endif
