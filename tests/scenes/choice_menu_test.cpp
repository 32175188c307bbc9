// The choice menus (79 and 141) through scripts on the headless engine: the select steps under
// scripted input, the tint, the cursor and the gauge on the virtual clock, hiding by right click
// and the bad operand forms.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "../graphics/fake_glyph_source.h"
#include "engine_harness.h"
#include "graphics/layer_set.h"
#include "scenes/message_redraw.h"
#include "graphics/msg_box.h"
#include "scenes/message_windows.h"
#include "scenes/screen_redraw.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "scene_game.h"
#include "scenes/choice_menu.h"
#include "scenes/wait_icons.h"
#include "script/command_table.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "shell/window.h"

namespace {

using qsb::Assembler;
using qsb::Int;
using qsb::Operand;
using qsb::Text;
using Bgr = std::array<uint8_t, 3>;

constexpr int32_t kResultVar = 1;  // int variable the menus store into
constexpr int32_t kRClickHideVar = 4;
constexpr int32_t kCursorLayer = 1;
constexpr int32_t kGaugeLayer = 2;
constexpr TSurfaceRect kLayer{10, 300, 400, 200};
constexpr TSurfaceRect kArea{20, 320, 300, 160};
// Items of one line each: x 37, width 283, 17 high, one below the other with a line gap of 4.
constexpr int32_t kItemX = 37;
constexpr int32_t kItemW = 283;
constexpr int32_t kItemY[] = {320, 341, 362};
constexpr int32_t kItemH = 17;
// The gauge: 4 frames of 10 x 6 at (600, 50), frame f red 50 (f + 1).
constexpr int32_t kGaugeX = 600, kGaugeY = 50;
uint8_t GaugeRed(int32_t f) { return static_cast<uint8_t>(50 * (f + 1)); }
// The cursor: 4 frames of 8 x 8, frame f grey 40 (f + 1).
uint8_t CursorGrey(int32_t f) { return static_cast<uint8_t>(40 * (f + 1)); }

std::vector<Operand> Menu(std::vector<std::string> choices = {"A", "B", "C"}) {
  std::vector<Operand> ops = {Int(0), qsb::IntVar(kResultVar)};
  for (const std::string& c : choices) ops.push_back(Text(c));
  ops.push_back(Int(static_cast<int32_t>(choices.size()) + 2));
  return ops;
}

std::vector<Operand> TimedMenu(int32_t limit, int32_t step, std::vector<std::string> choices = {"A", "B"}) {
  std::vector<Operand> ops = {Int(0), qsb::IntVar(kResultVar), Int(kGaugeLayer), Int(limit), Int(step)};
  for (const std::string& c : choices) ops.push_back(Text(c));
  ops.push_back(Int(static_cast<int32_t>(choices.size()) + 5));
  return ops;
}

// A game whose INIT shows a background, runs one menu (79 or 141) and then sets int variable 0
// to 1 and idles; one message window on the screen image holding the question "Q?".
struct ChoiceGame {
  EngineHarness h;
  FakeGlyphSource glyphs;
  ChoiceGame() { h.Qsi({.intVars = 4, .stringVars = 2, .persistentInts = 8, .persistentFlags = 8}); }
  ~ChoiceGame() { ReleaseMsgBoxes(); }
  ChoiceGame(const ChoiceGame&) = delete;
  ChoiceGame& operator=(const ChoiceGame&) = delete;

  void Start(const std::vector<Operand>& menu, int32_t command = 79) {
    scene_game::WritePng(h.Folder(), "BG", 800, 600, 0, 0, 0, [](TDIBSurface& picture) {
      for (int32_t y = 0; y < 600; y += 8) picture.FillRect(0, y, 800, 8, 200, static_cast<uint8_t>(y / 3), 40);
    });
    Assembler a;
    a.Call(126, {}).Pop();
    a.Call(18, {Int(0), Text("BG")}).Pop().Call(20, {Int(0), Int(1)}).Pop();
    a.Call(22, {Int(0), Int(0), Int(0), Int(-1), Int(-1)}).Pop();
    a.Call(26, {Int(-1), Int(1)}).Pop();
    for (const Operand& o : menu) a.Push(o);
    a.HostCommand(command).Pop();
    a.PushRef(kKindIntVar, 0).Push(Int(1)).Assign().Pop();
    a.Label("idle").Call(12, {}).Pop().Jump("idle");
    h.Script("INIT", a);
    ASSERT_TRUE(h.Start());
    MakeLayers();
    gSystemState.settings.rclickHideVar = kRClickHideVar;
    gMsgBoxes = std::vector<TMsgBox>(1);
    gSystemState.msgBoxCount = 1;
    TMsgBox& box = Box();
    box.layerRect = kLayer;
    box.textArea = kArea;
    box.penX = kArea.x;
    box.penY = kArea.y;
    box.glyph.font.height = 16;
    box.lineGap = 4;
    box.target = gScreen;
    box.CreateSurfaces();
    box.pageText = TString("Q?");
  }

  // Layer 0 the background; layer 1 the cursor strip masked by chip 0 (the chip it names);
  // layer 2 the gauge strip masked by chip 2 (numbered as the layer). All masks are opaque.
  void MakeLayers() {
    TLayerSet& scene = *gNormalScene;
    scene.CreateLayers(3, false);
    scene.CreateLayers(3, true);
    TLayer& cursor = scene.currentLayers[kCursorLayer];
    ASSERT_TRUE(cursor.image->Create(32, 8, 24));
    for (int32_t f = 0; f < 4; ++f) cursor.image->FillRect(f * 8, 0, 8, 8, CursorGrey(f), CursorGrey(f), CursorGrey(f));
    cursor.chip = 0;
    ASSERT_TRUE(scene.currentChips[0].image->Create(32, 8, 24));
    TLayer& gauge = scene.currentLayers[kGaugeLayer];
    ASSERT_TRUE(gauge.image->Create(40, 6, 24));
    for (int32_t f = 0; f < 4; ++f) gauge.image->FillRect(f * 10, 0, 10, 6, GaugeRed(f), 0, 0);
    gauge.x = kGaugeX;
    gauge.y = kGaugeY;
    ASSERT_TRUE(scene.currentChips[kGaugeLayer].image->Create(40, 6, 24));
  }

  TMsgBox& Box() { return gMsgBoxes[0]; }
  std::string Page() { return Box().pageText.CStr(); }
  int32_t Result() { return gScript->intVars[kResultVar]; }
  bool Done() { return gScript->intVars[0] == 1; }
  int32_t Step() { return gCommand.commandNumber == 79 || gCommand.commandNumber == 141 ? gCommand.step : -1; }
  Bgr Client(int32_t x, int32_t y) { return h.platform.windows.Pixel(MainWindowHandle(), x, y); }

  void Pass(int n = 1) { h.RunPasses(n); }
  void RunToSelect() { h.RunUntil([&] { return Step() == kChoiceMenuSelect; }, 1000); }
  void Tap(uint8_t key) { h.TapKey(key); }
  void TapButton(int button) { h.TapButton(button); }
  void Move(int32_t x, int32_t y) { h.MoveMouse(x, y); }
  void Wheel(int32_t delta) {
    h.platform.input.TurnWheel(delta);
    Pass(2);
  }
  // The window's rectangle as the main window shows it.
  uint64_t Shot() {
    uint64_t hash = 1469598103934665603ull;
    for (int32_t y = kLayer.y; y < kLayer.y + kLayer.h; ++y)
      for (int32_t x = kLayer.x; x < kLayer.x + kLayer.w; ++x)
        for (uint8_t c : Client(x, y)) hash = (hash ^ c) * 1099511628211ull;
    return hash;
  }
};

// ---- selecting ----

struct Input {
  enum Kind { kKey, kButton, kMove, kWheel, kIdle } kind;
  int32_t a = 0, b = 0;
};
Input Key(uint8_t k) { return {Input::kKey, k}; }
Input Button(int b) { return {Input::kButton, b}; }
Input MoveTo(int32_t x, int32_t y) { return {Input::kMove, x, y}; }
Input Wheel(int32_t d) { return {Input::kWheel, d}; }
Input Idle(int32_t passes) { return {Input::kIdle, passes}; }
const Input kUp = Key(plat::key::kUp);
const Input kDown = Key(plat::key::kDown);
const Input kReturn = Key(plat::key::kReturn);

TEST(ChoiceMenu, InputsDecideTheChoice) {
  struct Case {
    const char* name;
    std::vector<Input> inputs;
    int32_t decided;
  };
  const Case cases[] = {
      {"Up from nothing gives the last item", {kUp, kReturn}, 2},
      {"Down from nothing gives the first", {kDown, kReturn}, 0},
      {"Up on the first wraps to the last", {kDown, kUp, kReturn}, 2},
      {"Down on the last wraps to the first", {kUp, kDown, kReturn}, 0},
      {"the mouse hovers", {MoveTo(100, kItemY[1] + 5), kReturn}, 1},
      {"a resting mouse keeps a keyboard choice",
       {MoveTo(100, kItemY[0] + 5), kDown, Idle(50), kReturn},
       1},
      {"moving onto no item unhighlights",
       {kDown, MoveTo(5, 5), kReturn, MoveTo(kItemX + kItemW, kItemY[2] + kItemH), kReturn},
       2},
      {"far edges are inclusive", {MoveTo(kItemX + kItemW, kItemY[1] + kItemH), Button(0)}, 1},
      {"near edges are inclusive", {MoveTo(kItemX, kItemY[2]), Button(0)}, 2},
      {"a click decides with the mouse elsewhere", {MoveTo(5, 5), kDown, kDown, Button(0)}, 1},
      {"keypad Enter decides", {kDown, Key(plat::key::kNumpadEnter)}, 0},
      {"left Shift decides", {kDown, Key(plat::key::kLeftShift)}, 0},
      {"right Shift decides", {kDown, Key(plat::key::kRightShift)}, 0},
      {"nothing decides without a choice", {kReturn, Button(0), Wheel(-120), kUp, kReturn}, 2},
      {"the wheel moves nothing", {kDown, Wheel(-120), Wheel(120), kReturn}, 0},
  };
  for (const Case& c : cases) {
    ChoiceGame g;
    g.Start(Menu());
    gScript->intVars[kResultVar] = 77;
    g.RunToSelect();
    for (const Input& in : c.inputs) {
      switch (in.kind) {
        case Input::kKey: g.Tap(static_cast<uint8_t>(in.a)); break;
        case Input::kButton: g.TapButton(in.a); break;
        case Input::kMove: g.Move(in.a, in.b); break;
        case Input::kWheel: g.Wheel(in.a); break;
        case Input::kIdle: g.Pass(in.a); break;
      }
    }
    g.h.RunUntil([&] { return g.Done(); }, 10);
    EXPECT_EQ(g.Result(), c.decided) << c.name;
    EXPECT_EQ(gScript->operandTop, -1) << c.name;  // the 0 pushed by the decide was popped
    EXPECT_EQ(g.Page(), "Q?A\x01" "B\x01" "C\x01") << c.name;
    EXPECT_EQ(ChoiceMenuItemCount(), 0) << c.name;
  }
}

TEST(ChoiceMenu, SkipAndAutoGoOffAndOnlyAutoComesBack) {
  ChoiceGame g;
  g.Start(Menu());
  gSystemState.settings.autoMode = 1;
  gSystemState.settings.skipMode = 1;
  g.RunToSelect();
  EXPECT_EQ(gSystemState.settings.autoMode, 0);
  EXPECT_EQ(gSystemState.settings.skipMode, 0);
  EXPECT_EQ(gCommand.data[3], 1);
  g.Tap(plat::key::kDown);
  g.Tap(plat::key::kReturn);
  g.h.RunUntil([&] { return g.Done(); }, 10);
  EXPECT_EQ(gSystemState.settings.autoMode, 1);
  EXPECT_EQ(gSystemState.settings.skipMode, 0);
}

TEST(ChoiceMenu, NoChoicesDecideMinusOneAtOnce) {
  ChoiceGame g;
  g.Start(Menu({}));
  gSystemState.settings.autoMode = 1;
  g.h.RunUntil([&] { return g.Done(); }, 100);
  EXPECT_EQ(g.Result(), -1);
  EXPECT_EQ(g.Page(), "Q?");
  EXPECT_EQ(gSystemState.settings.autoMode, 1);
  EXPECT_TRUE(g.h.BoxTexts().empty());
}

TEST(ChoiceMenu, ALongQuestionIsCutOnACharacterForTheWindow) {
  ChoiceGame g;
  g.Start(Menu({"A"}));
  // 1022 bytes, then a pair that would end at byte 1024.
  std::string question = std::string(1022, 'x') + "\x82\xa0";
  g.Box().pageText = TString(question.c_str());
  g.RunToSelect();
  g.Tap(plat::key::kDown);
  g.Tap(plat::key::kReturn);
  g.h.RunUntil([&] { return g.Done(); }, 10);
  EXPECT_EQ(g.Page(), question + "A\x01");  // the page keeps all of it
  EXPECT_EQ(g.Box().textLength, 1022);     // the window's text is the head that fits
}

// ---- drawing ----

TEST(ChoiceMenu, TheTintAddsToBlueAndUnhighlightingRestoresTheScene) {
  ChoiceGame g;
  g.Start(Menu());
  g.Box().shadowOn = 0;  // the text then blends back over the tint unchanged
  g.RunToSelect();
  // Stripes of blue under item 0, away from its text; green 0x22, red 0x33.
  const uint8_t blues[] = {0x10, 0x7F, 0x80, 0xFF};
  const uint8_t tinted[] = {0x90, 0xFF, 0xFF, 0xFF};
  for (int i = 0; i < 4; ++i) gWorkSurface->FillRect(100 + 50 * i, kItemY[0] + 3, 50, kItemH, 0x33, 0x22, blues[i]);
  g.Tap(plat::key::kDown);  // item 0
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(g.Client(120 + 50 * i, kItemY[0] + 10), (Bgr{tinted[i], 0x22, 0x33})) << i;
    EXPECT_EQ(g.Client(120 + 50 * i, kItemY[0] + 3 + kItemH - 1)[0], tinted[i]) << "last row " << i;
  }
  EXPECT_EQ(g.Client(120, kItemY[0] + 3 + kItemH)[0], gWorkSurface->PixelAt(120, kItemY[0] + 3 + kItemH)[0]);
  // The text stays over the tint: A's glyph at (38..43, pen y + 6..17), white.
  EXPECT_EQ(g.Client(40, kItemY[0] + 10), (Bgr{255, 255, 255}));
  g.Tap(plat::key::kDown);  // item 1: item 0 comes back from the composed scene
  for (int i = 0; i < 4; ++i) EXPECT_EQ(g.Client(120 + 50 * i, kItemY[0] + 10), (Bgr{blues[i], 0x22, 0x33})) << i;
  EXPECT_EQ(g.Client(40, kItemY[0] + 10), (Bgr{255, 255, 255}));
}

TEST(ChoiceMenu, TheCursorFollowsTheChoiceAndAnimatesOnItsTimer) {
  ChoiceGame g;
  g.Start(Menu());
  // Icon 1: the cursor strip of layer 1, 4 frames of 8 x 8 every 50 ms.
  TWaitIcon& icon = gWaitIcons[kChoiceCursorIcon];
  icon.layer = kCursorLayer;
  icon.width = icon.height = 8;
  icon.frameCount = 4;
  icon.timer.SetInterval(50);
  icon.enabled = 1;
  g.RunToSelect();
  // The cursor of item k at (37 - 8, item y + 3 + (16 - 8) / 2).
  auto cursorAt = [&](int k) { return g.Client(32, kItemY[k] + 10); };
  Bgr background = cursorAt(0);
  Bgr background1 = cursorAt(1);
  g.Tap(plat::key::kDown);
  EXPECT_EQ(cursorAt(0), (Bgr{CursorGrey(0), CursorGrey(0), CursorGrey(0)}));
  std::vector<uint8_t> seen;
  for (int i = 0; i < 5; ++i) {
    g.h.platform.clock.Advance(50);
    g.Pass();
    seen.push_back(cursorAt(0)[0]);
  }
  // Each tick draws the current frame and then moves on.
  EXPECT_EQ(seen, (std::vector<uint8_t>{CursorGrey(0), CursorGrey(1), CursorGrey(2), CursorGrey(3), CursorGrey(0)}));
  g.Tap(plat::key::kDown);  // to item 1: the old place is restored, the new one starts at frame 0
  EXPECT_EQ(cursorAt(0), background);
  EXPECT_EQ(cursorAt(1), (Bgr{CursorGrey(0), CursorGrey(0), CursorGrey(0)}));
  g.Move(5, 5);  // onto nothing: the cursor goes
  EXPECT_EQ(cursorAt(1), background1);
}

TEST(ChoiceMenu, RedrawsOfTheScreenDrawTheMenu) {
  ChoiceGame g;
  g.Start(Menu());
  g.RunToSelect();
  const Bgr white{255, 255, 255};
  // The glyphs of Q (question) and of A and C (items), and the scene between them.
  auto expectDrawn = [&](const char* by) {
    EXPECT_EQ(g.Client(23, kArea.y + 10), white) << by;
    EXPECT_EQ(g.Client(40, kItemY[0] + 10), white) << by;
    EXPECT_EQ(g.Client(40, kItemY[2] + 10), white) << by;
    EXPECT_NE(g.Client(200, kItemY[1] + 10), (Bgr{0, 0, 0})) << by;
    EXPECT_EQ(g.Page(), "Q?ABC") << by;
  };
  // The question was laid out by its message before the menu came up.
  g.Box().SetText("Q?");
  g.Box().penY = kArea.y;
  gScreen->FillRect(0, 0, 800, 600, 0, 0, 0);
  RedrawScreen();
  expectDrawn("RedrawScreen");
  gScreen->FillRect(0, 0, 800, 600, 0, 0, 0);
  RebuildMessageLayers();
  expectDrawn("RebuildMessageLayers");
  // 26 showing the scene at once with the windows drawn over it, run as a called script would.
  gScreen->FillRect(0, 0, 800, 600, 0, 0, 0);
  TCommandState menu = gCommand;
  gCommand.overEffect = 1;
  int32_t pc = gScript->pc;
  gScript->Push(kValInt, -1);
  gScript->Push(kValInt, 1);
  gCommandTable[26]();
  gScript->Pop();
  gScript->pc = pc;
  gCommand = menu;
  expectDrawn("26");
  // The menu still works after them.
  g.Tap(plat::key::kUp);
  g.Tap(plat::key::kReturn);
  g.h.RunUntil([&] { return g.Done(); }, 10);
  EXPECT_EQ(g.Result(), 2);
}

// ---- the timed menu ----

TEST(ChoiceMenuWithTimer, RunsOutToMinusOneWhileHoveredAndShowsTheGaugeFrames) {
  ChoiceGame g;
  g.Start(TimedMenu(400, 100), 141);
  g.RunToSelect();
  uint32_t start = plat::TickCount();
  auto gaugeRed = [&](int32_t x) { return g.Client(kGaugeX + x, kGaugeY + 2)[2]; };
  Bgr clean = g.Client(kGaugeX + 15, kGaugeY + 2);
  // A right click neither hides the windows nor starts anything here.
  g.TapButton(1);
  EXPECT_EQ(g.Step(), kChoiceMenuSelect);
  g.Move(100, kItemY[0] + 5);
  EXPECT_EQ(gChoiceMenu.hovered, 0);
  const std::pair<uint32_t, int32_t> times[] = {{150, 1}, {250, 2}, {399, 3}};
  for (auto [at, frame] : times) {
    g.h.platform.clock.Advance(at - (plat::TickCount() - start));
    g.Pass();
    EXPECT_EQ(gaugeRed(5), GaugeRed(frame)) << at;
    EXPECT_EQ(g.Client(kGaugeX + 15, kGaugeY + 2), clean) << "one frame wide " << at;
  }
  g.h.platform.clock.Advance(400 - (plat::TickCount() - start));
  g.h.RunUntil([&] { return g.Done(); }, 10);
  EXPECT_EQ(g.Result(), -1);
  EXPECT_EQ(g.Page(), "Q?A\x01" "B\x01");
  EXPECT_EQ(g.Client(kGaugeX + 5, kGaugeY + 2), clean);  // erased
}

TEST(ChoiceMenuWithTimer, GaugeEdgeCases) {
  struct Case {
    const char* name;
    int32_t limit, step;
    uint32_t at;
    int32_t x;        // a pixel of the gauge's row, from its left edge
    int32_t sourceX;  // the column of the strip shown there, -1 for the scene
  };
  const Case cases[] = {
      {"frame 0 at the start", 400, 100, 0, 5, 5},
      {"a limit not a multiple of the step: 3 frames of 13", 350, 100, 120, 9, 13 + 9},
      {"the last frame is kept past the frames", 350, 100, 320, 5, 26 + 5},
      {"step 0 draws no gauge", 400, 0, 150, 5, -1},
      {"a limit below one step draws no gauge", 50, 100, 10, 5, -1},
  };
  for (const Case& c : cases) {
    ChoiceGame g;
    g.Start(TimedMenu(c.limit, c.step), 141);
    g.RunToSelect();
    g.h.platform.clock.Advance(c.at);
    g.Pass();
    ASSERT_EQ(g.Step(), kChoiceMenuSelect) << c.name;
    uint8_t scene = gCleanSurface->PixelAt(kGaugeX + c.x, kGaugeY + 2)[2];
    EXPECT_EQ(g.Client(kGaugeX + c.x, kGaugeY + 2)[2], c.sourceX < 0 ? scene : GaugeRed(c.sourceX / 10))
        << c.name;
  }
}

TEST(ChoiceMenuWithTimer, TheLimitHoldsAcrossTheClockWrapping) {
  ChoiceGame g;
  g.Start(TimedMenu(400, 100), 141);
  // The menu starts 100 ms before the millisecond clock wraps.
  g.h.platform.clock.Advance(UINT32_MAX - plat::TickCount() - 100);
  g.RunToSelect();
  g.h.platform.clock.Advance(300);
  g.Pass();
  EXPECT_EQ(g.Step(), kChoiceMenuSelect);
  EXPECT_LT(plat::TickCount(), 1000u);  // wrapped
  EXPECT_EQ(g.Client(kGaugeX + 5, kGaugeY + 2)[2], GaugeRed(3));
  g.h.platform.clock.Advance(100);
  g.h.RunUntil([&] { return g.Done(); }, 10);
  EXPECT_EQ(g.Result(), -1);
}

TEST(ChoiceMenuWithTimer, ALimitOfZeroEndsAtTheFirstPass) {
  for (int32_t limit : {0, -5}) {
    ChoiceGame g;
    g.Start(TimedMenu(limit, 100), 141);
    g.h.RunUntil([&] { return g.Done(); }, 100);
    EXPECT_EQ(g.Result(), -1) << limit;
  }
}

TEST(ChoiceMenuWithTimer, AChoiceBeforeTheLimit) {
  ChoiceGame g;
  g.Start(TimedMenu(1000, 100), 141);
  g.RunToSelect();
  g.Tap(plat::key::kUp);
  g.Tap(plat::key::kReturn);
  g.h.RunUntil([&] { return g.Done(); }, 10);
  EXPECT_EQ(g.Result(), 1);
}

// ---- hiding and operands ----

TEST(ChoiceMenu, ARightClickHidesTheWindowsUnlessTheMenuIsOn) {
  struct Case {
    const char* name;
    uint8_t rclickOn;
    int32_t hideVar;
    bool hides;
  };
  const Case cases[] = {
      {"right-click menu off", 0, 0, true},
      {"menu on, set to hide", 1, 1, true},
      {"menu on: nothing starts yet", 1, 0, false},
  };
  for (const Case& c : cases) {
    ChoiceGame g;
    g.Start(Menu());
    g.RunToSelect();
    gSystemState.settings.rclickEnabled = c.rclickOn;
    gScript->persistentInts[kRClickHideVar] = c.hideVar;
    g.Tap(plat::key::kDown);
    Bgr text = g.Client(40, kItemY[0] + 10);
    g.TapButton(1);
    EXPECT_EQ(g.Step(), c.hides ? kChoiceMenuHidden : kChoiceMenuSelect) << c.name;
    EXPECT_EQ(g.Client(40, kItemY[0] + 10) != text, c.hides) << c.name;
    if (c.hides) {
      g.Tap(plat::key::kDown);  // not an unhide input
      EXPECT_EQ(g.Step(), kChoiceMenuHidden) << c.name;
      g.TapButton(0);
      EXPECT_EQ(g.Step(), kChoiceMenuSelect) << c.name;
      EXPECT_EQ(g.Client(40, kItemY[0] + 12), (Bgr{255, 255, 255})) << c.name;  // redrawn
    }
    g.Tap(plat::key::kReturn);
    g.h.RunUntil([&] { return g.Done(); }, 10);
    EXPECT_EQ(g.Result(), 0) << c.name;
  }
}

TEST(ChoiceMenu, BadOperandsShowTheBoxAndEndTheProgram) {
  const std::string plain = "引数が不正です in ChoiceMenuReady()";
  const std::string timed = "引数が不正です in ChoiceMenuReadyWithTimer()";
  struct Case {
    const char* name;
    std::vector<Operand> operands;
    int32_t command;
    std::string box;  // empty: the menu comes up
  };
  std::vector<Case> cases = {
      {"a literal result variable", {Int(0), Int(1), Text("A"), Int(3)}, 79, plain},
      {"a persistent result variable", {Int(0), qsb::PersistentInt(1), Text("A"), Int(3)}, 79, plain},
      {"a text window", {Text("W"), qsb::IntVar(1), Text("A"), Int(3)}, 79, plain},
      {"a window outside the windows", {Int(1), qsb::IntVar(1), Text("A"), Int(3)}, 79, plain},
      {"n below 2", {Int(0), qsb::IntVar(1), Int(1)}, 79, plain},
      {"n beyond the stack", {Int(0), qsb::IntVar(1), Int(9)}, 79, plain},
      {"a window variable", {qsb::IntVar(2), qsb::IntVar(1), Text("A"), Int(3)}, 79, ""},
      {"a persistent window variable", {qsb::PersistentInt(3), qsb::IntVar(1), Text("A"), Int(3)}, 79, ""},
      {"timed: n below 5", {Int(0), qsb::IntVar(1), Int(2), Int(100), Int(4)}, 141, timed},
      {"timed: a literal result variable",
       {Int(0), Int(1), Int(2), Int(100), Int(10), Text("A"), Int(6)}, 141, timed},
      {"timed: a window outside the windows",
       {Int(4), qsb::IntVar(1), Int(2), Int(100), Int(10), Text("A"), Int(6)}, 141, timed},
  };
  for (const Case& c : cases) {
    ChoiceGame g;
    g.Start(c.operands, c.command);
    if (c.box.empty()) {
      g.RunToSelect();
      EXPECT_TRUE(g.h.BoxTexts().empty()) << c.name;
      EXPECT_EQ(ChoiceMenuItemCount(), 1) << c.name;
      continue;
    }
    g.h.RunUntilQuit(1000);
    ASSERT_FALSE(g.h.BoxTexts().empty()) << c.name;
    EXPECT_EQ(g.h.BoxTexts()[0], c.box) << c.name;
    EXPECT_FALSE(g.Done()) << c.name;
  }
}

}  // namespace
