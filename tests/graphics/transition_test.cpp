// The six transitions, stepped by the frame driver on the scene's effect timer (virtual clock).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "graphics/layer_set.h"
#include "headless/headless.h"
#include "picture_helpers.h"
#include "qsb_assembler.h"
#include "script/frame_driver.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "shell/input_manager.h"
#include "shell/window.h"

namespace {

// The rectangle is half open: {5, 3, 50, 40} holds x 5 to 54 and y 3 to 42, so neighbouring views
// share no pixel.
struct View {
  int x, y, w, h;
  bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// The pictures as they should be, written pixel by pixel from what each effect shows.
struct Pictures {
  // The three pictures must differ, or a pixel that came from the wrong one would go unnoticed;
  // screenBefore shows which pixels an effect leaves alone.
  TDIBSurface oldPicture, newPicture, screenBefore;
  // May stay null: kind 1 then counts every rule byte as 0.
  const TDIBSurface* rule = nullptr;
  View view{};

  // The screen after the step that drew `progress`.
  std::vector<uint8_t> Expected(int kind, int progress, int end) const {
    // The result is built row by row, three bytes a pixel, so that it can be compared whole with
    // what Bytes returns for a surface.
    const int w = newPicture.Width(), h = newPicture.Height();
    std::vector<uint8_t> out;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        bool in = view.Contains(x, y);
        bool revealed = false;
        switch (kind) {
          // The lines are counted from x 0 of the picture, not from the view, and the view bounds
          // them at the left but not at the right: with a view of x 5 to 51 on a picture 64 wide,
          // columns 52 to 63 open as well. Kind 3 does the same downwards.
          case 2: revealed = y >= view.y && y < view.y + view.h && x >= view.x && x % 20 <= progress; break;
          case 3: revealed = x >= view.x && x < view.x + view.w && y >= view.y && y % 20 <= progress; break;
          case 4: {
            // Strip k starts at progress k and opens one column per step. At progress 5, strip 1
            // shows min(5 - 1 + 1, 20) = 5 columns, x 20 to 24. A view 47 wide has 47 / 20 = 2
            // strips, and columns from x 40 on wait for the end.
            int k = x / 20, n = view.w / 20;
            revealed = in && k < n && k <= progress && x % 20 < std::min(progress - k + 1, 20);
            revealed = revealed || (in && progress >= end);
            break;
          }
          case 5: {
            int k = y / 20, n = view.h / 20;
            revealed = in && k < n && k <= progress && y % 20 < std::min(progress - k + 1, 20);
            revealed = revealed || (in && progress >= end);
            break;
          }
          default: break;
        }
        for (int c = 0; c < 3; ++c) {
          int o = oldPicture.PixelAt(x, y)[c], n = newPicture.PixelAt(x, y)[c];
          int v;
          if (kind == 0) {
            // Progress runs from 0 to 256 here, so the last step adds the whole difference and
            // gives the new picture exactly. Outside the view the earlier screen stays.
            v = in ? o + Floor256((n - o) * progress) : screenBefore.PixelAt(x, y)[c];
          } else if (kind == 1) {
            int m = rule && x < rule->Width() && y < rule->Height() ? rule->PixelAt(x, y)[c] : 0;
            // Bright rule bytes change first: a byte of 255 gets past 0 at progress 2, a byte of 0
            // only at 257. At 511 every byte, even 0, gives the top value 255.
            int k = std::clamp(m + progress - 256, 0, 255);
            v = in ? o + Floor256((n - o) * k) : screenBefore.PixelAt(x, y)[c];
          } else {
            // Unlike kinds 0 and 1, these kinds show the old picture outside the view, not what
            // the screen held before.
            v = revealed ? n : o;
          }
          out.push_back(static_cast<uint8_t>(v));
        }
      }
    }
    return out;
  }
};

// The step hook installed in SetUp captures nothing, so it reaches the running fixture's vectors
// through these pointers.
std::vector<std::vector<uint8_t>>* gFrames = nullptr;
std::vector<uint32_t>* gStepTimes = nullptr;

// Neither side is a multiple of 20, so the last strip is cut short: 4 columns at the right and 8
// rows at the bottom.
constexpr int kW = 64, kH = 48;

// The engine's screen images on a small view, the scene in use, a main window and a script, with
// the real scene services; every step's screen is recorded.
struct SceneTest : testing::Test {
  // Declared first, so that it is built before the window, input and surfaces and destroyed after
  // them.
  plat::headless::Platform platform;
  TQSBMachine machine;
  TMainWindow window;
  TDirectInputManager input;
  TDIBSurface screen, work, old, clean;
  TLayerSet scene;
  Pictures pictures;
  std::vector<std::vector<uint8_t>> frames;
  std::vector<uint32_t> stepTimes;

  void SetUp() override {
    platform.boxes.SetEcho(false);
    // The script, scene and driver state is global and would otherwise carry over from the test
    // before.
    ResetSystemState();
    ResetFrameDriver();
    gFrameServices = TFrameServices{};
    InstallSceneServices();
    gFrames = &frames;
    gStepTimes = &stepTimes;
    // Replaces the step service, so it has to come after InstallSceneServices. It makes the real
    // step, then keeps a copy of the screen and the tick at which it was drawn, and passes the
    // result on to the driver.
    gFrameServices.stepTransition = [] {
      bool done = StepSceneTransition();
      gFrames->push_back(Bytes(*gScreen));
      gStepTimes->push_back(plat::TickCount());
      return done;
    };
    ASSERT_TRUE(RegisterBaseWindowClass("CRVN", nullptr, 0, "MAINICON", plat::Cursor::kArrow, 0));
    ASSERT_TRUE(window.Create("CRVN", "Corvane ver1.0", 0, 0, 0, 800, 600));
    window.active = 1;
    window.screenSurface = &screen;
    gMainWindow = &window;
    qsb::QsiSpec spec;
    spec.intVars = 2;
    std::vector<uint8_t> qsi = qsb::BuildQsi(spec);
    ASSERT_TRUE(machine.SetQSI(qsi.data(), qsi.size()));
    gScript = &machine;
    qsb::Assembler a;
    // Eight commands of the same number give the script something to run in every test; machine.pc
    // and gCommand show how far it got.
    for (int i = 0; i < 8; ++i) a.HostCommand(12);
    a.End();
    std::vector<uint8_t> image = a.Image();
    ASSERT_TRUE(machine.SetQSB(image.data(), image.size()));

    Fill(pictures.oldPicture, kW, kH, 1);
    Fill(pictures.newPicture, kW, kH, 2);
    Fill(pictures.screenBefore, kW, kH, 3);
    old.Create(kW, kH, 24), work.Create(kW, kH, 24), screen.Create(kW, kH, 24), clean.Create(kW, kH, 24);
    // The work surface holds the picture to be revealed and the old screen the one to be replaced.
    // The screen itself starts with a third picture, so untouched pixels can be told from old
    // ones.
    old.CopyFrom(pictures.oldPicture);
    work.CopyFrom(pictures.newPicture);
    screen.CopyFrom(pictures.screenBefore);
    gScreen = &screen, gWorkSurface = &work, gOldScreen = &old, gCleanSurface = &clean;
    scene.Attach(&screen, &work, &old);
    gScene = &scene;
  }
  // The globals point into this fixture, which is destroyed right after this, so none of them may
  // keep its address.
  void TearDown() override {
    gScene = nullptr;
    gScreen = gWorkSurface = gOldScreen = gCleanSurface = nullptr;
    gScript = nullptr;
    gMainWindow = nullptr;
    gInput = nullptr;
    gFrameServices = TFrameServices{};
    gFrames = nullptr;
    gStepTimes = nullptr;
  }

  // Sets the kind before the pace, because the pace is worked out for the kind: parameters of 0
  // give an end of 256 for kind 0 but 20 for kind 2. The running flag goes last, once the scene is
  // ready.
  void Start(int kind, int p0, int p1, View view) {
    pictures.view = view;
    scene.SetViewRect(view.x, view.y, view.w, view.h);
    scene.SetTransition(kind);
    scene.SetTransitionPace(p0, p1);
    gSystemState.transitionRunning = 1;
  }
  // Runs passes until the transition has ended; returns the passes.
  int RunToEnd(int maxPasses = 20000) {
    // The limit turns a transition that never finishes into a failed expectation instead of a
    // hang.
    int passes = 0;
    while (gSystemState.transitionRunning && passes < maxPasses) RunFrame(), ++passes;
    EXPECT_EQ(gSystemState.transitionRunning, 0) << "the transition did not end";
    return passes;
  }
  void CreateInput() {
    ASSERT_EQ(input.Create(window.handle), 0);
    gInput = &input;
  }
};

// The call count includes the first step at progress 0, so it is 1 plus end / step rounded up: an
// end of 256 with step 85 gives 1 + 4 = 5.
struct KindCase {
  int kind, p0, p1;
  View view;
  size_t calls;
};

TEST_F(SceneTest, EachKindStepsOnTheTimerToItsEndFrameByFrame) {
  TDIBSurface rule;
  Fill(rule, kW, kH, 4);
  const KindCase cases[] = {
      {0, 3, 0, {5, 3, 50, 40}, 5},     // levels 0, 85, 170, 255, 256
      {0, 1, 0, {0, 0, kW, kH}, 2},     // old picture, then the new one
      {1, 0, 10, {5, 3, 50, 40}, 12},   // step 51: 0, 51, ..., 510, 511
      {2, 0, 0, {5, 3, 47, 41}, 21},
      {3, 0, 0, {5, 3, 47, 41}, 21},
      {4, 0, 0, {5, 3, 47, 41}, 61},    // two strips; the columns beyond them at the end
      {5, 0, 0, {5, 3, 47, 41}, 51},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.kind);
    // Each case draws over the screen, so the starting pictures are put back. The work surface is
    // not refilled: a step that wrote to it would spoil the cases after it.
    old.CopyFrom(pictures.oldPicture);
    screen.CopyFrom(pictures.screenBefore);
    frames.clear();
    stepTimes.clear();
    scene.FreeChipLayers();
    // Chip 0 carries the rule picture in every case, but only kind 1 reads it; its p0 of 0 names
    // that chip.
    scene.CreateLayers(1, true);
    ASSERT_TRUE(scene.currentChips[0].image->Create(kW, kH, 24));
    scene.currentChips[0].image->CopyFrom(rule);
    pictures.rule = &rule;
    Start(c.kind, c.p0, c.p1, c.view);
    RunToEnd();
    ASSERT_EQ(frames.size(), c.calls);
    for (size_t i = 0; i < frames.size(); ++i) {
      // The last step is cut to the end: with step 85 the fifth frame would be at 340 and is drawn
      // at 256.
      int progress = std::min(static_cast<int>(i) * scene.step, scene.end);
      ASSERT_EQ(frames[i], pictures.Expected(c.kind, progress, scene.end)) << "frame " << i;
    }
    for (size_t i = 1; i < stepTimes.size(); ++i) {  // one step per 16 ms tick
      EXPECT_GE(stepTimes[i] - stepTimes[i - 1], 16u);
      EXPECT_LE(stepTimes[i] - stepTimes[i - 1], 17u);
    }
    // The last frame is in the window.
    const plat::headless::HeadlessWindow* w = platform.windows.Find(window.handle);
    ASSERT_NE(w, nullptr);
    // The window is 800 pixels wide and the scene only 64, so rows are found with the window's
    // width.
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        for (int ch = 0; ch < 3; ++ch)
          ASSERT_EQ(w->framebuffer[(static_cast<size_t>(y) * 800 + x) * 3 + ch], screen.PixelAt(x, y)[ch]);
  }
}

TEST_F(SceneTest, RuleWipeWithoutRuleBytesStillEndsOnTheNewPicture) {
  // A rule smaller than the view: the rest counts as 0. Then the chip is freed mid-way, as a
  // script running during the wipe may do.
  TDIBSurface small;
  Fill(small, 30, 20, 5);
  scene.CreateLayers(1, true);
  ASSERT_TRUE(scene.currentChips[0].image->Create(30, 20, 24));
  scene.currentChips[0].image->CopyFrom(small);
  pictures.rule = &small;
  // The pace of 40 gives 511 / 40 = 12, hence 1 + 43 = 44 steps in all.
  Start(1, 0, 40, {0, 0, kW, kH});  // step 12
  while (frames.size() < 20) RunFrame();
  for (size_t i = 0; i < frames.size(); ++i) {
    ASSERT_EQ(frames[i], pictures.Expected(1, static_cast<int>(i) * 12, 511)) << "frame " << i;
  }
  // Only the last frame is compared after this. At progress 511 the factor is 255 for any rule
  // byte, so the end is the same with and without a rule.
  scene.FreeChipLayers();
  pictures.rule = nullptr;
  RunToEnd();
  EXPECT_EQ(frames.size(), 44u);
  EXPECT_EQ(frames.back(), pictures.Expected(1, 511, 511));
  // One lower where the new picture is brighter, and never further off.
  std::vector<uint8_t> n = Bytes(pictures.newPicture), o = Bytes(pictures.oldPicture);
  // The factor stops at 255 of 256 and the product is floored: a difference of 100 gives 99, one
  // short, while -100 gives -100, which is exact.
  for (size_t i = 0; i < n.size(); ++i) ASSERT_EQ(frames.back()[i], n[i] > o[i] ? n[i] - 1 : n[i]);
}

TEST_F(SceneTest, CtrlFinishesEveryKindAtOnceWithTheExactNewPicture) {
  CreateInput();
  for (int kind = 0; kind < 6; ++kind) {
    SCOPED_TRACE(kind);
    gSystemState.settings.skipMode = 0;
    old.CopyFrom(pictures.oldPicture);
    screen.CopyFrom(pictures.screenBefore);
    frames.clear();
    gCommand = TCommandState{};
    // Back to the first command, so that each kind finds one to run after its transition.
    machine.pc = 0;
    platform.input.Release(plat::key::kLeftControl);
    scene.CreateLayers(1, true);
    ASSERT_TRUE(scene.currentChips[0].image->Create(kW, kH, 24));
    // These values leave every kind unfinished after two frames; kind 0, the shortest, has a step
    // of 64 and needs five.
    Start(kind, 4, 8, {0, 0, kW, kH});
    while (frames.size() < 2) RunFrame();
    EXPECT_EQ(gCommand.commandNumber, 0);  // the script waits for the effect
    platform.input.Press(plat::key::kLeftControl);
    RunFrame();
    EXPECT_EQ(gSystemState.transitionRunning, 0);
    // No third frame was recorded, so the skip does not go through the step service. That is also
    // why kind 1 ends on the exact picture here and not one lower.
    EXPECT_EQ(frames.size(), 2u);
    EXPECT_EQ(Bytes(screen), Bytes(pictures.newPicture));
    EXPECT_EQ(gCommand.commandNumber, 12);  // the command runs in the same pass
  }
}

TEST_F(SceneTest, ScriptRunsDuringTheEffectWhenAsked) {
  // A step of 256 / 20 = 12 makes 23 steps, so the fade is still running after the first 12
  // passes.
  Start(0, 20, 0, {0, 0, kW, kH});
  gSystemState.scriptRunsDuringTransition = 1;
  for (int i = 0; i < 12; ++i) RunFrame();
  EXPECT_EQ(gSystemState.transitionRunning, 1);
  EXPECT_GE(machine.pc, 5);
  // With the flag cleared in mid-transition the script must stand still again, which the unchanged
  // pc shows.
  gSystemState.scriptRunsDuringTransition = 0;
  int pc = machine.pc;
  for (int i = 0; i < 12; ++i) RunFrame();
  EXPECT_EQ(machine.pc, pc);
}

TEST_F(SceneTest, SceneWithoutAnEffectFinishesAtOnce) {
  // A right-click scene, made current while the normal scene's transition runs, has none.
  TLayerSet other;
  Start(0, 20, 0, {0, 0, kW, kH});
  while (frames.size() < 2) RunFrame();
  gRClickScene = &other;
  gNormalScene = &scene;
  // The other scene was never attached by the test; the switch hands it the surfaces.
  SelectScene(1);
  ASSERT_EQ(gScene, &other);
  EXPECT_EQ(other.workImage, &work);
  std::vector<uint8_t> before = Bytes(screen);
  RunToEnd(40);
  // One more step is made: it reports the end and leaves the screen as it was.
  EXPECT_EQ(frames.size(), 3u);
  EXPECT_EQ(Bytes(screen), before);
  SelectScene(0);
  EXPECT_EQ(gScene, &scene);
  // TearDown leaves these two alone, and the right-click scene dies with this test.
  gRClickScene = gNormalScene = nullptr;
}

TEST(TransitionPace, EndsStepsAndCallCounts) {
  struct Case {
    int kind, p0, p1;
    int32_t end, step;
    int calls;  // 0: not counted
  };
  // For kind 0 the step is 256 / p0, with 0 and below giving 256 and 300 giving 1 instead of 0.
  // For kind 1 it is 511 / p1, held between 1 and 256, so p1 = 1 draws at 0, 256 and 511.
  const Case cases[] = {
      {0, 1, 0, 256, 256, 2},   {0, 3, 0, 256, 85, 5},     {0, 0, 0, 256, 256, 2},
      {0, -5, 0, 256, 256, 2},  {0, 300, 0, 256, 1, 257},  {1, 2, 1, 511, 256, 3},
      {1, 2, 10, 511, 51, 12},  {1, 2, 1000, 511, 1, 512}, {2, 0, 0, 20, 1, 21},
      {3, 0, 0, 20, 1, 21},     {4, 0, 0, 60, 1, 61},      {5, 0, 0, 50, 1, 51},
  };
  TDIBSurface screen, work, old;
  screen.Create(8, 8, 24), work.Create(8, 8, 24), old.Create(8, 8, 24);
  for (const Case& c : cases) {
    TLayerSet set;
    set.Attach(&screen, &work, &old);
    set.SetTransition(c.kind);
    set.SetTransitionPace(c.p0, c.p1);
    EXPECT_EQ(set.end, c.end) << c.kind << " " << c.p0 << " " << c.p1;
    EXPECT_EQ(set.step, c.step) << c.kind << " " << c.p0 << " " << c.p1;
    if (c.kind == 1) {
      EXPECT_EQ(set.ruleChip, c.p0);  // no chip: counts as rule bytes of 0
    }
    // Starts at 1 because the call that returns true ends the loop before it is counted.
    int calls = 1;
    while (!set.StepTransition() && calls < 2000) ++calls;
    EXPECT_EQ(calls, c.calls) << c.kind << " " << c.p0 << " " << c.p1;
  }
  // A kind outside 0-5 keeps the previous operation and finishes at once.
  TLayerSet set;
  set.Attach(&screen, &work, &old);
  EXPECT_TRUE(set.StepTransition());
  set.SetTransition(2);
  set.SetTransition(9);
  EXPECT_EQ(set.stepOperation, &TLayerSet::StepVerticalBlinds);
  EXPECT_TRUE(set.StepTransition());
}

TEST(TransitionFullView, StaggeredStripsOnTheDefaultViewAsDrawn) {
  Pictures p;
  Fill(p.oldPicture, 800, 600, 1);
  Fill(p.newPicture, 800, 600, 2);
  p.view = {0, 0, 800, 600};
  for (int kind : {4, 5}) {
    SCOPED_TRACE(kind);
    TDIBSurface screen, work, old;
    screen.Create(800, 600, 24), work.Create(800, 600, 24), old.Create(800, 600, 24);
    work.CopyFrom(p.newPicture);
    old.CopyFrom(p.oldPicture);
    TLayerSet set;
    set.Attach(&screen, &work, &old);
    set.SetTransition(kind);
    set.SetTransitionPace(0, 0);
    // Strip 39 (29) starts at 39 (29) and is complete after 58 (48); the end comes at 60 (50).
    const int last = kind == 4 ? 60 : 50, lastStrip = kind == 4 ? 39 : 29;
    int calls = 0;
    bool done = false;
    while (!done) {
      // Read before the step, because the call draws this value and then moves on.
      int progress = set.progress;
      done = set.StepTransition();
      ++calls;
      // Checks the last strip with one line open, then complete, then the step just before the
      // end.
      if (progress == lastStrip || progress == last - 2 || progress == last - 1) {
        ASSERT_EQ(Bytes(screen), p.Expected(kind, progress, set.end)) << progress;
      }
    }
    EXPECT_EQ(calls, last + 1);
    EXPECT_EQ(Bytes(screen), Bytes(p.newPicture));
  }
}

}  // namespace

namespace {

TEST_F(SceneTest, AnimatedLayersAdvanceOnTheirTimerAndRedrawWhenChanged) {
  scene.CreateLayers(1, false);
  TLayer& layer = scene.currentLayers[0];
  ASSERT_TRUE(layer.image->Create(kW, kH, 24));
  layer.image->CopyFrom(pictures.newPicture);
  layer.visible = 1;
  // A quarter of the picture, so the three frames are its top left, top right and bottom left
  // tiles.
  layer.width = 32, layer.height = 24;
  // A position that belongs to no frame, so the change to frame 0 on the first tick can be seen.
  layer.sourceX = 5;
  const int32_t framesX[] = {0, 32, 0}, framesY[] = {0, 0, 24};
  for (int j = 0; j < 3; ++j) layer.frameSourceX[j] = framesX[j], layer.frameSourceY[j] = framesY[j];
  layer.frameCount = 3;
  layer.animating = 1;
  layer.animationTimer.SetInterval(50);

  std::vector<int32_t> seen;
  for (int ms = 0; ms < 160; ++ms) {
    AnimateSceneLayers();
    if (layer.frameChanged) {
      // Packs both coordinates into one number: (32, 0) becomes 3200 and (0, 24) becomes 24.
      seen.push_back(layer.sourceX * 100 + layer.sourceY);
      // Cleared by the test, since otherwise one change would be counted again on each following
      // poll.
      layer.frameChanged = 0;
    }
    platform.clock.Advance(1);
  }
  // The first poll ticks and shows frame 0; then one frame per 50 ms.
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 3200, 24, 0}));

  // A redraw composes and shows the scene only when a frame changed.
  std::vector<uint8_t> before = Bytes(screen);
  RedrawAnimatedSceneLayers(false);
  EXPECT_EQ(Bytes(screen), before);
  layer.frameChanged = 1;
  RedrawAnimatedSceneLayers(false);
  EXPECT_EQ(layer.frameChanged, 0);
  EXPECT_EQ(Bytes(screen), Bytes(work));
  // The clean surface must receive the composed scene too, not just the screen.
  EXPECT_EQ(Bytes(clean), Bytes(work));
  EXPECT_EQ(screen.PixelAt(3, 2)[0], pictures.newPicture.PixelAt(3, 2)[0]);
  EXPECT_EQ(platform.windows.Pixel(window.handle, 3, 2)[0], screen.PixelAt(3, 2)[0]);
  // With the windows hidden the shown layers go straight onto the screen.
  screen.CopyFrom(pictures.screenBefore);
  layer.frameChanged = 1;
  // This layer disappears together with the windows, so nothing is left to draw and the screen
  // keeps the picture just put on it.
  layer.hideWithWindows = 1;  // composed into the shown records first
  RedrawAnimatedSceneLayers(true);
  EXPECT_EQ(Bytes(screen), Bytes(pictures.screenBefore));
}

}  // namespace
