// The wait icons: commands 89 and 90 through assembled scripts, the frame cycle on the virtual
// clock, and drawing that stays inside the frame strip, its mask and the screen.
#include "scenes/wait_icons.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "engine_harness.h"
#include "graphics/layer_set.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "shell/window.h"

namespace {

using qsb::Assembler;
using qsb::Int;

using Bgr = std::array<uint8_t, 3>;

// Frame f of the strip is grey (f + 1) x 40; the strip is 4 frames of 8 x 8.
constexpr int32_t kFrame = 8;
uint8_t FrameGrey(int32_t f) { return static_cast<uint8_t>((f + 1) * 40); }

struct WaitIconTest : testing::Test {
  EngineHarness h;
  void SetUp() override {
    InitWaitIcons();
    h.Qsi({.intVars = 4, .persistentInts = 8, .persistentFlags = 8});
  }
  Bgr Client(int32_t x, int32_t y) { return h.platform.windows.Pixel(MainWindowHandle(), x, y); }
  static Bgr Grey(uint8_t v) { return Bgr{v, v, v}; }

  // Layer 1 holds the strip, masked by chip 0 (all 0: the frame shows whole); the scene under
  // everything is a dark blue.
  void MakeStrip(int32_t maskWidth = 4 * kFrame) {
    gNormalScene->CreateLayers(2, false);
    gNormalScene->CreateLayers(1, true);
    TLayer& layer = gNormalScene->currentLayers[1];
    ASSERT_TRUE(layer.image->Create(4 * kFrame, kFrame, 24));
    for (int32_t f = 0; f < 4; ++f)
      layer.image->FillRect(f * kFrame, 0, kFrame, kFrame, FrameGrey(f), FrameGrey(f), FrameGrey(f));
    layer.chip = 0;
    ASSERT_TRUE(gNormalScene->currentChips[0].image->Create(maskWidth, kFrame, 24));
    gWorkSurface->FillRect(0, 0, 800, 600, 0, 0, 90);
    gScreen->CopyFrom(*gWorkSurface);
  }

  // Script: set icon 0 up at (10, 20) with 4 frames every 50 ms and enable it; a wait of 100 ms
  // (command 14), then `after`, then a click wait (command 15) that holds the engine.
  void Start(const std::function<void(Assembler&)>& after = {}) {
    Assembler a;
    a.Call(90, {Int(0), Int(1), Int(10), Int(20), Int(0), Int(0), Int(kFrame), Int(kFrame), Int(4),
                Int(50)})
        .Pop();
    a.Call(89, {Int(0), Int(1)}).Pop();
    a.PushRef(kKindIntVar, 3).Call(14, {Int(100)}).Assign().Pop();
    if (after) after(a);
    a.PushRef(kKindIntVar, 3).Call(15, {Int(0)}).Assign().Pop().End();
    h.Script("INIT", a);
    ASSERT_TRUE(h.Start());
    MakeStrip();
    h.RunUntil([] { return gCommand.commandNumber == 14; }, 1000);
  }
  void Hold() { h.RunUntil([] { return gCommand.commandNumber == 15; }, 1000); }

  // Polls icon 0 once per step, the clock moving `ms` before each poll (a tick comes once the
  // interval has fully passed); the client's colour of
  // the icon after each poll.
  std::vector<Bgr> Animate(int steps, uint32_t ms) {
    std::vector<Bgr> seen;
    for (int i = 0; i < steps; ++i) {
      h.platform.clock.Advance(ms);
      AnimateWaitIcon(kPageWaitIcon);
      seen.push_back(Client(13, 23));
    }
    return seen;
  }
};

TEST_F(WaitIconTest, FourFramesCycleOneStepPerTick) {
  Start();
  EXPECT_EQ(gWaitIcons[0].layer, 1);
  EXPECT_EQ(gWaitIcons[0].frameCount, 4);
  EXPECT_EQ(gWaitIcons[0].timer.interval, 50u);
  EXPECT_EQ(gWaitIcons[0].enabled, 1);
  EXPECT_EQ(Animate(5, 51), (std::vector<Bgr>{Grey(FrameGrey(0)), Grey(FrameGrey(1)),
                                             Grey(FrameGrey(2)), Grey(FrameGrey(3)),
                                             Grey(FrameGrey(0))}));
  // Between ticks nothing is drawn or advanced.
  EXPECT_EQ(Animate(3, 10), (std::vector<Bgr>(3, Grey(FrameGrey(0)))));
  EXPECT_EQ(gWaitIcons[0].frame, 1);
  // The icon's rectangle only is shown.
  EXPECT_EQ(Client(10 + kFrame, 23), (Bgr{0, 0, 0}));
  RestoreWaitIcon(kPageWaitIcon);
  EXPECT_EQ(Client(13, 23), (Bgr{90, 0, 0}));
}

// 90 again with 2 frames while on frame 3: neither frame nor enabled flag change, and the next
// advance goes back to 0. Icons outside 0..2 are ignored.
TEST_F(WaitIconTest, SettingAnIconAgainKeepsItsFrameAndBadIconsAreIgnored) {
  Start([](Assembler& a) {
    a.Call(90, {Int(0), Int(1), Int(10), Int(20), Int(0), Int(0), Int(kFrame), Int(kFrame), Int(2),
                Int(50)})
        .Pop();
    for (int32_t bad : {-1, 3}) {
      a.Call(89, {Int(bad), Int(0)}).Pop();
      a.Call(90, {Int(bad), Int(0), Int(0), Int(0), Int(0), Int(0), Int(1), Int(1), Int(1), Int(1)})
          .Pop();
    }
  });
  Animate(3, 51);
  ASSERT_EQ(gWaitIcons[0].frame, 3);
  Hold();
  EXPECT_TRUE(h.BoxTexts().empty());
  EXPECT_EQ(gWaitIcons[0].frame, 3);
  EXPECT_EQ(gWaitIcons[0].frameCount, 2);
  EXPECT_EQ(gWaitIcons[0].enabled, 1);
  EXPECT_EQ(Animate(2, 51), (std::vector<Bgr>{Grey(FrameGrey(3)), Grey(FrameGrey(0))}));
  EXPECT_EQ(gWaitIcons[0].frame, 1);
  for (int i : {1, 2}) {
    EXPECT_EQ(gWaitIcons[i].layer, -1);
    EXPECT_EQ(gWaitIcons[i].enabled, 0);
  }
}

TEST_F(WaitIconTest, ADisabledIconIsNotDrawnButItsRectangleIsRestored) {
  Start([](Assembler& a) { a.Call(89, {Int(0), Int(0)}).Pop(); });
  Hold();
  Animate(3, 51);
  EXPECT_EQ(Client(13, 23), (Bgr{0, 0, 0}));  // never shown
  EXPECT_EQ(gWaitIcons[0].frame, 0);
  gScreen->FillRect(10, 20, kFrame, kFrame, 255, 255, 255);
  RestoreWaitIcon(kPageWaitIcon);
  EXPECT_EQ(Client(13, 23), (Bgr{90, 0, 0}));
  EXPECT_EQ(Client(10 + kFrame - 1, 20 + kFrame - 1), (Bgr{90, 0, 0}));
}

// The page wait of a message animates icon 0 and takes it away when the player advances.
TEST_F(WaitIconTest, APageWaitShowsTheIconUntilTheAdvance) {
  Start([](Assembler& a) {
    a.Call(126, {}).Pop();
    a.Call(29, {Int(1)}).Pop();
    a.Call(38, {Int(0), Int(0), Int(400), Int(800), Int(200), Int(20), Int(420), Int(760), Int(160)})
        .Pop();
    a.Call(129, {Int(0)}).Pop();
    a.Push(Int(0)).Push(qsb::Text("ab\x02")).Push(Int(2)).Push(Int(0)).HostCommand(44).Pop();
  });
  h.platform.windows.PushEvent({.type = plat::EventType::kActivateApp,
                                .window = MainWindowHandle(), .active = true});
  gWaitIcons[0].frame = 2;  // a message starts the icon again from frame 0
  h.RunUntil([] { return gCommand.commandNumber == 44 && gCommand.step == 2; }, 2000);
  h.RunPasses(1);
  EXPECT_EQ(Client(13, 23), Grey(FrameGrey(0)));
  std::vector<int32_t> frames;
  for (int i = 0; i < 160; ++i) {
    h.RunPasses(1);
    if (frames.empty() || frames.back() != gWaitIcons[0].frame) frames.push_back(gWaitIcons[0].frame);
  }
  EXPECT_EQ(frames, (std::vector<int32_t>{1, 2, 3, 0}));
  h.platform.input.SetButton(0, true);
  h.RunPasses(1);
  h.platform.input.SetButton(0, false);
  h.RunUntil([] { return gCommand.commandNumber == 15; }, 1000);
  EXPECT_EQ(Client(13, 23), (Bgr{90, 0, 0}));
  EXPECT_TRUE(h.BoxTexts().empty());
}

// A system button that fires at the page wait takes the icon away while its script runs (here it
// switches skip mode on, which the unread page turns off again); when the script returns, the
// page waits on with the icon animated again, and a click still turns the page.
TEST_F(WaitIconTest, APageWaitResumedAfterASystemButtonShowsTheIconAgain) {
  constexpr uint8_t kKeyA = 0x1E;
  h.Script("BTN", Assembler().Call(76, {}).Pop().Stop());
  Start([](Assembler& a) {
    a.Call(126, {}).Pop();
    a.Call(29, {Int(1)}).Pop();
    a.Call(38, {Int(0), Int(0), Int(400), Int(800), Int(200), Int(20), Int(420), Int(760), Int(160)})
        .Pop();
    a.Call(129, {Int(0)}).Pop();
    a.Call(54, {Int(1)}).Pop().Call(55, {Int(0)}).Pop();
    a.Call(58, {Int(0), Int(300), Int(100), Int(0), Int(0), Int(20), Int(20), qsb::Text("BTN"), Int(kKeyA)})
        .Pop();
    a.Call(56, {Int(0), Int(1)}).Pop().Call(57, {Int(0), Int(1)}).Pop();
    a.Push(Int(0)).Push(qsb::Text("ab\x02")).Push(Int(2)).Push(Int(0)).HostCommand(44).Pop();
  });
  h.platform.windows.PushEvent({.type = plat::EventType::kActivateApp,
                                .window = MainWindowHandle(), .active = true});
  auto atPageWait = [] { return gCommand.commandNumber == 44 && gCommand.step == 2; };
  auto iconShown = [&] { return Client(13, 23) != (Bgr{90, 0, 0}); };
  h.RunUntil(atPageWait, 2000);
  h.RunUntil(iconShown, 200);
  h.TapKey(kKeyA);
  EXPECT_STREQ(gScript->scriptName.CStr(), "BTN");
  EXPECT_FALSE(iconShown());
  h.RunUntil(atPageWait, 20);
  EXPECT_STREQ(gScript->scriptName.CStr(), "INIT");
  h.RunUntil(iconShown, 200);
  EXPECT_EQ(gSystemState.settings.skipMode, 0);
  std::vector<int32_t> frames;
  for (int i = 0; i < 160; ++i) {
    h.RunPasses(1);
    if (frames.empty() || frames.back() != gWaitIcons[0].frame) frames.push_back(gWaitIcons[0].frame);
  }
  EXPECT_GE(frames.size(), 3u);  // still animated
  EXPECT_EQ(gCommand.commandNumber, 44);
  h.TapButton(0);
  h.RunUntil([] { return gCommand.commandNumber == 15; }, 1000);
  EXPECT_FALSE(iconShown());
  EXPECT_TRUE(h.BoxTexts().empty());
}

TEST_F(WaitIconTest, FrameCountsOfZeroOrLessStayOnFrameZero) {
  for (int32_t count : {0, -3, 1}) {
    gWaitIcons[2].frameCount = count;
    gWaitIcons[2].frame = 0;
    NextWaitIconFrame(kAutoWaitIcon);
    EXPECT_EQ(gWaitIcons[2].frame, 0) << count;
  }
  gWaitIcons[2].frameCount = 0;
  gWaitIcons[2].frame = 5;
  NextWaitIconFrame(kAutoWaitIcon);
  EXPECT_EQ(gWaitIcons[2].frame, 0);
  NextWaitIconFrame(7);  // no such icon
}

// Frames and masks that end inside, across or beyond the images, or a layer without a chip.
TEST_F(WaitIconTest, DrawingIsClippedToTheStripTheMaskAndTheScreen) {
  Start();
  struct Case {
    int32_t sourceX, frame, maskWidth, chip;
    int32_t x, y;
    int32_t drawnFrom, drawnTo;  // the columns of the icon that show a frame colour, -1 none
    uint8_t grey;
  };
  const Case cases[] = {
      {-4, 0, 32, 0, 100, 100, 4, 7, FrameGrey(0)},       // the strip starts 4 columns in
      {0, 3, 28, 0, 100, 100, 0, 3, FrameGrey(3)},        // the mask ends half-way into frame 3
      {0, 4, 32, 0, 100, 100, -1, -1, 0},                 // frame 4 lies past the strip
      {0, 1 << 28, 32, 0, 100, 100, -1, -1, 0},           // far past it, without overflow
      {0, 2, 32, -1, 100, 100, -1, -1, 0},                // no mask chip
      {0, 2, 32, 5, 100, 100, -1, -1, 0},                 // a chip that does not exist
      {0, 1, 32, 0, 796, 596, 0, 3, FrameGrey(1)},        // across the screen's corner
      {0, 1, 32, 0, -6, -6, -1, -1, 0},                   // wholly off the left and top
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(gNormalScene->currentChips[0].image->Create(c.maskWidth, kFrame, 24));
    gNormalScene->currentLayers[1].chip = c.chip;
    gScreen->CopyFrom(*gWorkSurface);
    gWaitIcons[1].layer = 1;
    gWaitIcons[1].sourceX = c.sourceX;
    gWaitIcons[1].width = gWaitIcons[1].height = kFrame;
    gWaitIcons[1].frame = c.frame;
    DrawWaitIconFrame(kChoiceCursorIcon, c.x, c.y);
    for (int32_t col = 0; col < kFrame; ++col) {
      int32_t px = c.x + col, py = c.y + 2;
      if (px < 0 || px >= 800 || py < 0 || py >= 600) continue;
      const uint8_t* p = gScreen->PixelAt(px, py);
      bool drawn = col >= c.drawnFrom && col <= c.drawnTo;
      EXPECT_EQ((Bgr{p[0], p[1], p[2]}), drawn ? Grey(c.grey) : (Bgr{90, 0, 0}))
          << "source " << c.sourceX << " frame " << c.frame << " column " << col;
    }
  }
}

}  // namespace
