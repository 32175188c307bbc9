/*
 * Drives the display mode switch on a headless window and checks the mode flag, window style,
 * stacking order and geometry after each step. The fixture starts an engine whose script ends at
 * once, so the tests change modes by direct calls, first with an explicit flag and then through a
 * script variable.
 */
#include "shell/display_mode.h"
#include "commands/display_commands.h"

#include <gtest/gtest.h>

#include "engine_harness.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "shell/window.h"

namespace {

struct DisplayModeTest : testing::Test {
  EngineHarness h;
  void SetUp() override {
    // Two persistent ints make index 1, which the bound-variable test uses, the last valid one.
    h.Qsi({.intVars = 1, .persistentInts = 2});
    h.Script("INIT", qsb::Assembler().End());
    h.platform.windows.SetScreenSize(1920, 1080);
    ASSERT_TRUE(h.Start());
  }
  const plat::headless::HeadlessWindow& Window() { return *h.platform.windows.Find(MainWindowHandle()); }
};

TEST_F(DisplayModeTest, FullScreenAndBack) {
  // Copied, since Window() returns a reference whose fields change with the mode.
  const plat::headless::HeadlessWindow before = Window();
  SetScreenMode(true);
  EXPECT_EQ(gDisplayMode->fullScreen, 1);
  EXPECT_EQ(Window().style, kFullScreenStyle);
  EXPECT_EQ(Window().zOrder, plat::ZOrder::kTop);
  EXPECT_EQ(Window().clientWidth, 800);
  SetScreenMode(true);  // the same mode only shows the window
  EXPECT_EQ(gDisplayMode->fullScreen, 1);
  SetScreenMode(false);
  EXPECT_EQ(gDisplayMode->fullScreen, 0);
  EXPECT_EQ(Window().style, kWindowedStyle);
  EXPECT_EQ(Window().zOrder, plat::ZOrder::kNotTopmost);
  EXPECT_EQ(Window().x, (1920 - 800) / 2);  // centred by the client size
  // With a 1920x1080 screen and an 800x600 client area this gives x = 560, y = 240.
  EXPECT_EQ(Window().y, (1080 - 600) / 2);
  EXPECT_EQ(Window().clientWidth, before.clientWidth);
  EXPECT_EQ(Window().clientHeight, before.clientHeight);
}

TEST_F(DisplayModeTest, RefusedChangeStaysInTheWindow) {
  // Must be armed before the switch it is to refuse.
  h.platform.windows.FailNextDisplayChange();
  SetScreenMode(true);
  EXPECT_EQ(gDisplayMode->fullScreen, 0);
  EXPECT_NE(gDisplayMode->lastResult, 0);
  EXPECT_EQ(Window().style, kWindowedStyle);
  EXPECT_EQ(Window().clientWidth, 800);
  EXPECT_EQ(Window().clientHeight, 600);
}

TEST_F(DisplayModeTest, ApplyScreenModeFollowsTheBoundVariable) {
  // Holds an index into persistentInts, not the mode itself.
  gSystemState.settings.fullScreenVar = 1;
  // Any nonzero value should count as on: 5 still gives fullScreen == 1.
  gScript->persistentInts[1] = 5;
  gScript->Push(kValInt, 0);  // stands for the host call's pushes
  gScript->operandTop = -1;
  ApplyScreenMode();
  EXPECT_EQ(gDisplayMode->fullScreen, 1);
  // Repeating the call with the variable unchanged must not toggle the mode.
  ApplyScreenMode();
  EXPECT_EQ(gDisplayMode->fullScreen, 1);
  gScript->persistentInts[1] = 0;
  ApplyScreenMode();
  EXPECT_EQ(gDisplayMode->fullScreen, 0);
}

}  // namespace
