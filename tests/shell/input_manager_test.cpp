/*
 * Feeds simulated key, button and wheel input to the input manager and checks what it reports
 * after each update. A release is an edge between two updates, so the tests press, update, release
 * and update again. The free functions IsDecideReleased and IsSkipHeld take no manager, so the
 * fixture points gInput at its own. The last test checks the step number that Create returns on
 * failure.
 */
#include "shell/input_manager.h"

#include <gtest/gtest.h>

#include "headless/headless.h"

namespace {

using plat::headless::Platform;

struct InputFixture : testing::Test {
  Platform p;
  TDirectInputManager manager;
  void SetUp() override {
    ASSERT_EQ(manager.Create(1), 0);
    gInput = &manager;
  }
  // Cleared before the fixture's manager is destroyed, so the global does not outlive what it
  // points to.
  void TearDown() override { gInput = nullptr; }
  void Update() {
    manager.UpdateKeyboard(true);
    manager.UpdateMouse(true);
  }
};

TEST_F(InputFixture, ReleaseEdgesOfTheAdvanceInputs) {
  const uint8_t advance[] = {plat::key::kReturn, plat::key::kNumpadEnter, plat::key::kLeftShift,
                             plat::key::kRightShift};
  for (uint8_t key : advance) {
    p.input.Press(key);
    Update();
    // The second update has the key down both before and after, so a hold must not look like an
    // edge. After the release, the edge is seen for one update and is gone in the next.
    Update();
    EXPECT_FALSE(IsDecideReleased()) << int(key);  // held: no release
    p.input.Release(key);
    Update();
    EXPECT_TRUE(IsDecideReleased()) << int(key);
    Update();
    EXPECT_FALSE(IsDecideReleased()) << int(key);
  }
  const uint8_t others[] = {plat::key::kSpace, plat::key::kEscape};
  for (uint8_t key : others) {
    p.input.Press(key);
    Update();
    p.input.Release(key);
    Update();
    EXPECT_FALSE(IsDecideReleased()) << int(key);
    // The manager does see these releases; they just do not count as a decide.
    EXPECT_TRUE(manager.IsKeyReleased(key));
  }
  p.input.SetButton(0, true);
  Update();
  p.input.SetButton(0, false);
  Update();
  EXPECT_TRUE(IsDecideReleased());
  p.input.SetButton(1, true);
  Update();
  p.input.SetButton(1, false);
  Update();
  EXPECT_FALSE(IsDecideReleased());
  EXPECT_TRUE(manager.IsButtonReleased(1));
}

TEST_F(InputFixture, SkipHeldAndWheel) {
  p.input.Press(plat::key::kRightControl);
  Update();
  EXPECT_TRUE(IsSkipHeld());
  Update();
  EXPECT_TRUE(IsSkipHeld());
  p.input.Release(plat::key::kRightControl);
  Update();
  EXPECT_FALSE(IsSkipHeld());
  p.input.TurnWheel(-120);
  Update();
  EXPECT_LT(manager.currentWheel, 0);
  // The wheel value belongs to one update: with no new turn it falls back to 0 instead of adding
  // up.
  Update();
  EXPECT_EQ(manager.currentWheel, 0);
}

TEST_F(InputFixture, DeactivationClearsHeldKeysAndLostDevicesReacquire) {
  p.input.Press(plat::key::kReturn);
  Update();
  manager.UnacquireDevices();
  // Released while the devices are unacquired. The key held before must be forgotten, or the next
  // update would report a release that advances the text.
  p.input.Release(plat::key::kReturn);
  manager.AcquireDevices();
  Update();
  EXPECT_FALSE(IsDecideReleased());

  // A lost device is acquired again within the same update.
  p.input.Press(plat::key::kReturn);
  Update();
  p.input.Release(plat::key::kReturn);
  p.input.State().lost = true;
  manager.UpdateKeyboard(true);
  EXPECT_TRUE(manager.IsKeyReleased(plat::key::kReturn));
}

TEST_F(InputFixture, FailedReadKeepsStateAndNoPhantomEdges) {
  p.input.Press(plat::key::kReturn);
  p.input.SetButton(0, true);
  Update();
  // The devices stop answering (another window in front): the held state stays.
  manager.keyboard->Unacquire();
  manager.mouse->Unacquire();
  // With the foreground gone the devices cannot be acquired again, so the reads in the next update
  // fail. The key and button let go meanwhile must not show up as releases.
  p.input.State().foreground = false;
  p.input.Release(plat::key::kReturn);
  p.input.SetButton(0, false);
  Update();
  EXPECT_FALSE(IsDecideReleased());
  EXPECT_EQ(manager.currentWheel, 0);
}

TEST(InputCreate, ReportsTheFailingStep) {
  // Create returns the number of the step that failed, from 1 to 11, or 0 on success. A new
  // platform and manager each round keep one failure out of the next.
  for (int step = 1; step <= 11; ++step) {
    Platform p;
    TDirectInputManager manager;
    p.input.FailCall(step);
    EXPECT_EQ(manager.Create(1), step);
  }
  Platform p;
  p.input.State().foreground = false;
  TDirectInputManager manager;
  EXPECT_EQ(manager.Create(1), 5);
  p.input.State().foreground = true;
  // The same manager can be created again after a failed attempt.
  EXPECT_EQ(manager.Create(1), 0);
}

}  // namespace
