/*
 * Exercises window creation, destruction and activation on the headless platform. The fixture
 * registers the CRVN class before each test body, and a failed registration ends that test before
 * it creates a window. Results are read from the window's own fields, from the platform's event
 * queue and from an input manager that the activation test attaches by hand.
 */
#include "shell/window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "headless/headless.h"
#include "shell/input_manager.h"

namespace {

struct WindowTest : testing::Test {
  plat::headless::Platform platform;
  void SetUp() override {
    platform.boxes.SetEcho(false);
    ASSERT_TRUE(RegisterBaseWindowClass("CRVN", nullptr, 0, "MAINICON", plat::Cursor::kArrow, 0));
  }
};

TEST_F(WindowTest, TitleFieldKeepsWholeCharactersWithin255Bytes) {
  TBaseWindow w;
  // 254 ASCII bytes then a double-byte character: 256 bytes, so the pair does not fit.
  std::string title(254, 'a');
  // The title stops at 254 bytes rather than keeping half of the pair, while 300 single bytes are
  // cut at 255.
  title += "\x82\xa0";
  ASSERT_TRUE(w.Create("CRVN", title.c_str(), 0, 0, 0, 100, 100));
  EXPECT_EQ(std::strlen(w.title), 254u);
  TBaseWindow v;
  std::string longer(300, 'b');
  ASSERT_TRUE(v.Create("CRVN", longer.c_str(), 0, 0, 0, 100, 100));
  EXPECT_EQ(std::strlen(v.title), 255u);
}

TEST_F(WindowTest, DestroyPostsTheQuitOnceAndLaterCallsAreNoOps) {
  TMainWindow w;
  ASSERT_TRUE(w.Create("CRVN", "t", 0, 0, 0, 100, 100));
  // Saved before Destroy so that the same window can still be asked about afterwards.
  plat::WindowHandle h = w.handle;
  w.Destroy();
  w.Destroy();
  EXPECT_FALSE(plat::windows().IsWindow(h));
  int quits = 0;
  plat::Event e;
  while (plat::windows().PollEvent(e)) quits += e.type == plat::EventType::kQuit;
  EXPECT_EQ(quits, 1);
}

TEST_F(WindowTest, ActivationAcquiresAndDeactivationClearsTheInput) {
  TMainWindow w;
  ASSERT_TRUE(w.Create("CRVN", "t", 0, 0, 0, 100, 100));
  w.OnActivateApp(true);  // before the input manager exists only the flag changes
  EXPECT_EQ(w.active, 1);
  TDirectInputManager input;
  ASSERT_EQ(input.Create(w.handle), 0);
  w.inputManager = &input;
  platform.input.Press(plat::key::kReturn);
  // Records Return as down, so the deactivation below has a state to clear.
  input.UpdateKeyboard(true);
  w.OnActivateApp(false);
  EXPECT_EQ(w.active, 0);
  EXPECT_FALSE(input.IsKeyDown(plat::key::kReturn));
  w.OnActivateApp(true);
  platform.input.Release(plat::key::kReturn);
  input.UpdateKeyboard(true);
  EXPECT_FALSE(input.IsKeyReleased(plat::key::kReturn));  // the state was cleared while away
  w.OnMouseMove(12, 34);
  EXPECT_EQ(w.mouseX, 12);
  EXPECT_EQ(w.mouseY, 34);
}

}  // namespace
