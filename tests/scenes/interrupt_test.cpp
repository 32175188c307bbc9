// Interrupting waits with scripts on the headless engine: a system button, the right-click menu
// and command 102 call their script from each waiting command and resume it afterwards; nesting,
// full stacks and scripts that cannot be loaded; the right-click scene and its way back.
#include "scenes/rclick.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../graphics/fake_glyph_source.h"
#include "graphics/msg_box.h"
#include "scenes/message_windows.h"
#include "scenes/screen_redraw.h"
#include "platform/input.h"
#include "save/rcmenu_snapshot.h"
#include "scene_game.h"
#include "scenes/backlog.h"
#include "scenes/clickable_map.h"
#include "scenes/system_buttons.h"
#include "script/frame_driver.h"
#include "script/system_state.h"

namespace {

using qsb::Assembler;
using qsb::Bool;
using qsb::Int;
using qsb::IntVar;
using qsb::Text;
using scene_game::Bgr;
using scene_game::SceneGameTest;
using scene_game::ShowAtOnce;
using scene_game::Stage;

constexpr uint8_t kKeyA = 0x1E;
constexpr int32_t kHideVar = 4;
constexpr int32_t kCalls = 3;  // int variable the called scripts count their runs in

// The map of one region at (100, 100) on layer 0, and its choice (70) into v2 without cancel.
void MapAndChoice(Assembler& a) {
  std::vector<qsb::Operand> o = {Int(0), Int(-1), Text(""), Int(-1), Text("")};
  for (int32_t v : {100, 100, 0, 0, 96, 32}) o.push_back(Int(v));
  o.push_back(Bool(true));
  for (const qsb::Operand& op : o) a.Push(op);
  a.Push(Int(static_cast<int32_t>(o.size()))).HostCommand(68).Pop();
  a.Call(70, {IntVar(2), Int(0)}).Pop();
}

// A choice menu (79) of two items in window 0, into v2.
void Choice(Assembler& a) {
  a.Push(Int(0)).Push(IntVar(2)).Push(Text("A")).Push(Text("B")).Push(Int(4)).HostCommand(79).Pop();
}

// A message with one page wait in window 0.
void PageWait(Assembler& a, const char* text = "A\x02" "B") {
  a.Push(Int(0)).Push(Text(text)).Push(Int(2)).Push(Int(1)).HostCommand(44).Pop();
}

// A called script: counts its run in v3, leaves the right-click scene when asked, returns.
Assembler Callee(bool endsRClick) {
  Assembler a;
  a.Call(12, {}).Pop();
  a.PushRef(kKindIntVar, kCalls).PushValue(kKindIntVar, kCalls).Push(Int(1)).Add().Assign().Pop();
  if (endsRClick) a.Call(85, {}).Pop();
  return a.Stop();
}

struct InterruptTest : SceneGameTest {
  FakeGlyphSource glyphs;
  ~InterruptTest() override { ReleaseMsgBoxes(); }
  void TestBody() override {}

  void SetUp() override {
    SceneGameTest::SetUp();
    h.Qsi({.intVars = 8, .flags = 4, .stringVars = 2, .persistentInts = 8, .persistentFlags = 8});
    Png("BG", 800, 600, 10, 20, 30);
    Png("LOOKS", 3 * 96, 32, 0, 0, 200);
    h.Script("MENU", Callee(false));
    h.Script("RCLICK", Callee(true));
  }

  // Input, a background, the looks layer, one instant window, and button 0 (hotkey A) calling
  // `script`.
  static Stage Scene(const std::string& script = "MENU") {
    return [script](Assembler& a) {
      a.Call(126, {}).Pop();
      a.Call(16, {Int(2)}).Pop();
      a.Call(18, {Int(0), Text("LOOKS")}).Pop();
      a.Call(18, {Int(1), Text("BG")}).Pop().Call(20, {Int(1), Int(1)}).Pop();
      a.Call(22, {Int(1), Int(0), Int(0), Int(-1), Int(-1)}).Pop();
      a.Call(29, {Int(1)}).Pop();
      a.Call(38, {Int(0), Int(0), Int(400), Int(800), Int(200), Int(10), Int(410), Int(780), Int(180)}).Pop();
      a.Call(53, {Int(0), Int(1)}).Pop();
      a.Call(54, {Int(1)}).Pop().Call(55, {Int(0)}).Pop();
      a.Call(58, {Int(0), Int(700), Int(0), Int(0), Int(0), Int(96), Int(32), Text(script), Int(kKeyA)}).Pop();
      a.Call(56, {Int(0), Int(1)}).Pop().Call(57, {Int(0), Int(1)}).Pop();
      a.Call(73, {Int(1)}).Pop().Call(103, {qsb::PersistentInt(kHideVar)}).Pop();
      ShowAtOnce(a);
    };
  }

  void WaitFor(int32_t command, int32_t step) {
    h.RunUntil([=] { return gCommand.commandNumber == command && gCommand.step == step; }, 3000);
  }
  static std::string ScriptName() { return gScript->scriptName.CStr(); }

  // INIT waiting at a page, under the button whose script NEST waits at a page of its own, where
  // the button can be pressed again.
  void StartAtPageUnderNestingButton() {
    Assembler nest;
    PageWait(nest, "N\x02");
    h.Script("NEST", nest.Stop());
    Start({Scene("NEST"), [](Assembler& a) { PageWait(a); }});
    Reach(1);
    gScript->intVars[1] = 1;
    WaitFor(44, 2);
  }
};

// What interrupts a waiting command, and how it goes on afterwards.
struct Caller {
  const char* name;
  Stage stage;
  int32_t command, waitStep;
  enum { kButton, kRightClick, kItself } trigger;
  const char* callee;
  int32_t savedStep;
  std::function<void(InterruptTest&)> finish;  // ends the resumed command
};

TEST(Interrupt, EachCallerResumesAtItsStep) {
  auto advance = [](InterruptTest& t) { t.Tap(plat::key::kReturn); };
  auto decide = [](InterruptTest& t) {
    t.Tap(plat::key::kDown);
    t.Tap(plat::key::kReturn);
  };
  const std::vector<Caller> callers = {
      {"page wait, button", [](Assembler& a) { PageWait(a); }, 44, 2, Caller::kButton, "MENU", 2, advance},
      {"page wait, right click", [](Assembler& a) { PageWait(a); }, 44, 2, Caller::kRightClick, "RCLICK", 2, advance},
      {"choice, button", Choice, 79, 1, Caller::kButton, "MENU", 1, decide},
      {"choice, right click", Choice, 79, 1, Caller::kRightClick, "RCLICK", 1, decide},
      {"map, right click", MapAndChoice, 70, 1, Caller::kRightClick, "RCLICK", 1,
       [](InterruptTest& t) {
         t.Move(110, 110);
         t.TapButton(0);
       }},
      {"backlog, button", [](Assembler& a) { a.Call(80, {Int(0), Int(1)}).Pop().Call(82, {}).Pop(); }, 82, 1,
       Caller::kButton, "MENU", 1, [](InterruptTest& t) { t.TapButton(1); }},
      {"102 without snapshot", [](Assembler& a) { a.Call(102, {Int(0)}).Pop(); }, 102, 0, Caller::kItself, "RCLICK",
       1, [](InterruptTest&) {}},
      {"102 with snapshot", [](Assembler& a) { a.Call(102, {Int(1)}).Pop(); }, 102, 0, Caller::kItself, "RCLICK", 1,
       [](InterruptTest&) {}},
  };
  for (const Caller& c : callers) {
    SCOPED_TRACE(c.name);
    InterruptTest t;
    t.SetUp();
    t.Start({InterruptTest::Scene(), c.stage});
    t.Reach(1);
    gBackLog.Add(0, TString("page\x03"));
    gScript->intVars[1] = 1;
    t.WaitFor(c.command, c.waitStep);
    int32_t hostPc = gScript->pc;
    int32_t depth = gScript->operandTop;
    TCommandState live = gCommand;
    gRCMenuSnapshot.pc = -1;
    gRCMenuButtonSnapshot.count = 0;

    if (c.trigger == Caller::kButton) t.Tap(kKeyA);
    if (c.trigger == Caller::kRightClick) t.TapButton(1);
    if (c.trigger == Caller::kItself) t.Pass();
    // The snapshot holds the game at the interrupted host call.
    bool snapshot = std::string(c.name) != "102 without snapshot";
    EXPECT_EQ(gRCMenuSnapshot.pc, snapshot ? hostPc : -1);
    EXPECT_EQ(gRCMenuButtonSnapshot.count, snapshot ? 1 : 0);
    // The callee is loaded from its start; the frame and the saved state lead back.
    EXPECT_EQ(InterruptTest::ScriptName(), c.callee);
    EXPECT_EQ(gScript->pc, 0);
    ASSERT_EQ(gScript->callTop, 0);
    const TQSBCallFrame& frame = gScript->callStack[0];
    EXPECT_STREQ(frame.name, "INIT");
    EXPECT_EQ(frame.returnIndex, hostPc);
    EXPECT_EQ(frame.restore, 1);
    ASSERT_EQ(gSystemState.commandStackTop, 0);
    const TCommandState& saved = gCommandStack[0];
    EXPECT_EQ(saved.commandNumber, c.command);
    EXPECT_EQ(saved.step, c.savedStep);
    if (c.command == 44) {
      EXPECT_EQ(std::memcmp(saved.data, live.data, sizeof saved.data), 0);
    }
    EXPECT_EQ(gCommand.commandNumber, 0);
    bool rclick = std::string(c.callee) == "RCLICK";
    EXPECT_EQ(gScene, rclick ? gRClickScene : gNormalScene);

    // Back from the callee: the command is live again at its step, the stacks as before.
    t.h.RunUntil([&] { return gScript->intVars[kCalls] == 1 && InterruptTest::ScriptName() == "INIT"; }, 100);
    EXPECT_EQ(gCommand.commandNumber, c.command);
    EXPECT_EQ(gCommand.step, c.savedStep);
    EXPECT_EQ(gScript->pc, hostPc);
    EXPECT_EQ(gScript->operandTop, c.command == 102 ? depth - 1 : depth);  // 102 popped its flag
    EXPECT_EQ(gScript->callTop, -1);
    EXPECT_EQ(gSystemState.commandStackTop, -1);
    EXPECT_EQ(gScene, gNormalScene);
    EXPECT_EQ(gClickableMap, &gNormalClickableMap);
    if (c.command != 102) {
      t.Pass(3);
      EXPECT_EQ(gCommand.commandNumber, c.command);  // and goes on waiting
      EXPECT_EQ(gCommand.step, c.savedStep);
    }

    c.finish(t);
    t.h.RunUntil([] { return gScript->intVars[0] == 2; }, 500);
    EXPECT_EQ(gScript->operandTop, -1);  // one result, popped by the script
    EXPECT_EQ(gScript->intVars[kCalls], 1);
    EXPECT_TRUE(t.h.BoxTexts().empty()) << t.h.BoxTexts()[0];
  }
}

// A button that fires at a page wait takes the page-wait icon off the screen before its script runs.
TEST(Interrupt, AButtonAtAPageWaitTakesThePageWaitIconDown) {
  InterruptTest t;
  t.SetUp();
  t.Png("CLEAR", 3 * 96, 32, 0, 0, 0);  // a mask of 0: the icon's frame shows whole
  t.Start({InterruptTest::Scene(), [](Assembler& a) {
             a.Call(17, {Int(1)}).Pop().Call(19, {Int(0), Text("CLEAR")}).Pop().Call(23, {Int(0), Int(0)}).Pop();
             a.Call(90, {Int(0), Int(0), Int(300), Int(300), Int(0), Int(0), Int(8), Int(8), Int(1), Int(10)}).Pop();
             a.Call(89, {Int(0), Int(1)}).Pop();
             PageWait(a);
           }});
  t.Reach(1);
  gScript->intVars[1] = 1;
  t.WaitFor(44, 2);  // the page wait
  const Bgr icon = t.Rgb(0, 0, 200), scene = t.Rgb(10, 20, 30);
  t.h.RunUntil([&] { return t.Pixel(303, 303) == icon; }, 100);
  t.h.platform.input.Press(kKeyA);
  t.Pass();
  t.h.platform.input.Release(kKeyA);  // the button fires on the release
  t.h.RunUntil([] { return InterruptTest::ScriptName() == "MENU"; }, 10);
  EXPECT_EQ(t.Pixel(303, 303), scene);
}

TEST(Interrupt, ANestedButtonReturnsInOrderAndFullStacksRefuse) {
  InterruptTest t;
  t.SetUp();
  t.StartAtPageUnderNestingButton();
  t.Tap(kKeyA);
  t.WaitFor(44, 2);
  EXPECT_EQ(InterruptTest::ScriptName(), "NEST");
  t.Tap(kKeyA);  // the button again, at the button script's own page wait
  EXPECT_EQ(InterruptTest::ScriptName(), "NEST");
  EXPECT_EQ(gScript->callTop, 1);
  EXPECT_EQ(gSystemState.commandStackTop, 1);
  t.WaitFor(44, 2);
  t.Tap(plat::key::kReturn);  // the inner page ends; the inner script returns to the outer wait
  t.h.RunUntil([] { return gScript->callTop == 0 && gCommand.commandNumber == 44 && gCommand.step == 2; }, 200);
  EXPECT_EQ(InterruptTest::ScriptName(), "NEST");
  t.Tap(plat::key::kReturn);
  t.h.RunUntil([] { return gScript->callTop == -1 && gCommand.commandNumber == 44 && gCommand.step == 2; }, 200);
  EXPECT_EQ(InterruptTest::ScriptName(), "INIT");
  EXPECT_EQ(gSystemState.commandStackTop, -1);

  // Eight entries on either stack: nothing is loaded or pushed, no box, and the page waits on.
  for (bool callStack : {true, false}) {
    SCOPED_TRACE(callStack ? "call stack full" : "saved-command stack full");
    (callStack ? gScript->callTop : gSystemState.commandStackTop) = 7;
    gSystemState.settings.rclickEnabled = 1;
    t.Tap(kKeyA);
    t.TapButton(1);
    EXPECT_EQ(InterruptTest::ScriptName(), "INIT");
    EXPECT_EQ(gCommand.commandNumber, 44);
    EXPECT_EQ(gCommand.step, 2);
    EXPECT_EQ(gScript->callTop, callStack ? 7 : -1);
    EXPECT_EQ(gSystemState.commandStackTop, callStack ? -1 : 7);
    EXPECT_EQ(gScene, gNormalScene);
    (callStack ? gScript->callTop : gSystemState.commandStackTop) = -1;
  }
  t.Tap(plat::key::kReturn);
  t.h.RunUntil([] { return gScript->intVars[0] == 2; }, 200);
  EXPECT_TRUE(t.h.BoxTexts().empty());
}

// Eight presses of the button, each at the page wait of the script the one before called: the
// ninth press and a right click there find the call stack full and say so on standard error, and
// the pages, ended one by one, unwind both stacks back to the page the first press interrupted.
TEST(Interrupt, EightNestedButtonsRefuseTheNinthAndTheMenuAndUnwindToThePage) {
  InterruptTest t;
  t.SetUp();
  t.StartAtPageUnderNestingButton();
  const int32_t pagePc = gScript->pc;
  for (int32_t depth = 0; depth < TQSBMachine::kCallStackSize; ++depth) {
    t.Tap(kKeyA);
    t.WaitFor(44, 2);
    ASSERT_EQ(InterruptTest::ScriptName(), "NEST");
    ASSERT_EQ(gScript->callTop, depth);
    ASSERT_EQ(gSystemState.commandStackTop, depth);
  }
  testing::internal::CaptureStderr();
  t.Tap(kKeyA);
  t.TapButton(1);
  const std::string refused = testing::internal::GetCapturedStderr();
  for (const char* line : {"ProcessSystemButton: no interruption, the call stack is full",
                           "ReadyToJumpRClickProcess: no interruption, the call stack is full"}) {
    EXPECT_NE(refused.find(line), std::string::npos) << refused;
  }
  EXPECT_EQ(gScript->callTop, TQSBMachine::kCallStackSize - 1);
  EXPECT_EQ(gSystemState.commandStackTop, kCommandStackSize - 1);
  EXPECT_EQ(gScene, gNormalScene);
  for (int32_t depth = TQSBMachine::kCallStackSize - 1; depth >= 0; --depth) {
    SCOPED_TRACE(depth);
    t.Tap(plat::key::kReturn);
    t.h.RunUntil([depth] { return gScript->callTop == depth - 1 && gCommand.commandNumber == 44 && gCommand.step == 2; }, 200);
    ASSERT_EQ(gScript->callTop, depth - 1);
    EXPECT_EQ(gSystemState.commandStackTop, depth - 1);
  }
  EXPECT_EQ(InterruptTest::ScriptName(), "INIT");
  EXPECT_EQ(gScript->pc, pagePc);
  t.Tap(plat::key::kReturn);
  t.h.RunUntil([] { return gScript->intVars[0] == 2; }, 200);
  EXPECT_EQ(gScript->intVars[0], 2);
  EXPECT_TRUE(t.h.BoxTexts().empty()) << t.h.BoxTexts()[0];
}

TEST(Interrupt, AScriptThatCannotBeLoadedIsRolledBack) {
  struct Case {
    const char* name;
    bool button;
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {"button script", true, {"GONE.QSBが見つかりません", "QSBCallに失敗 in ProcessSystemButton()"}},
      {"RCLICK", false, {"RCLICK.QSBが見つかりません", "QSBCallに失敗 in ReadyToJumpRClickProcess()"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InterruptTest t;
    t.SetUp();
    std::remove(t.h.Folder().Native("RCLICK.QSB").c_str());
    t.Start({InterruptTest::Scene("GONE"), [](Assembler& a) { PageWait(a); }, [](Assembler& a) {
               a.Call(102, {Int(0)}).Pop();
             }});
    t.Reach(1);
    gScript->intVars[1] = 1;
    t.WaitFor(44, 2);
    int32_t pc = gScript->pc;
    int32_t depth = gScript->operandTop;
    TLayerSet* scene = gScene;
    if (c.button) {
      t.Tap(kKeyA);
    } else {
      t.TapButton(1);
    }
    EXPECT_EQ(t.h.BoxTexts(), c.boxes);
    EXPECT_EQ(InterruptTest::ScriptName(), "INIT");
    EXPECT_EQ(gScript->pc, pc);
    EXPECT_EQ(gScript->operandTop, depth);
    EXPECT_EQ(gScript->callTop, -1);
    EXPECT_EQ(gSystemState.commandStackTop, -1);
    EXPECT_EQ(gScene, scene);
    EXPECT_EQ(gClickableMap, &gNormalClickableMap);
    EXPECT_EQ(gCommand.commandNumber, 44);
    EXPECT_EQ(gCommand.step, 2);
    t.Tap(plat::key::kReturn);
    t.Reach(2);
    if (!c.button) {
      // 102 whose menu cannot be loaded finishes with 0 after the same boxes.
      t.Reach(3);
      EXPECT_EQ(t.h.BoxTexts().size(), 4u);
      EXPECT_EQ(gScript->operandTop, -1);
    }
  }
}

// The right-click scene is built by the menu and dropped by 85, which shows the game screen as
// it was last shown, even where the game's layers have changed since.
TEST(Interrupt, EndingTheMenuShowsTheSceneAsLastShown) {
  InterruptTest t;
  t.SetUp();
  t.Png("A", 800, 600, 200, 0, 0);
  t.Png("B", 800, 600, 0, 200, 0);
  t.Png("MENUBG", 400, 300, 0, 0, 200);
  Assembler menu;
  menu.Call(16, {Int(2)}).Pop().Call(18, {Int(0), Text("MENUBG")}).Pop().Call(20, {Int(0), Int(1)}).Pop();
  menu.Call(22, {Int(0), Int(0), Int(0), Int(-1), Int(-1)}).Pop();
  ShowAtOnce(menu);
  MapAndChoice(menu);  // a map on the menu's layer, and its choice, answered by the test
  menu.Call(85, {}).Pop().Stop();
  t.h.Script("RCLICK", menu);
  t.Start({InterruptTest::Scene(), [](Assembler& a) {
             a.Call(18, {Int(1), Text("A")}).Pop();
             ShowAtOnce(a);
             a.Call(18, {Int(1), Text("B")}).Pop();  // loaded, not shown
             a.Call(102, {Int(1)}).Pop();
           }});
  t.Reach(1);
  gScript->intVars[1] = 1;
  t.WaitFor(70, 1);
  EXPECT_EQ(gScene, gRClickScene);
  EXPECT_EQ(gClickableMap, &gRClickClickableMap);
  EXPECT_EQ(t.Pixel(50, 50), t.Rgb(0, 0, 200));  // the menu's own screen
  // A choice menu up under the menu is drawn again on the way back.
  static int menuDraws = 0;
  gScreenParts.choiceMenuItemCount = [] { return 1; };
  gScreenParts.drawChoiceMenu = [] { ++menuDraws; };
  t.Move(110, 110);
  t.TapButton(0);
  t.Reach(2);
  gScreenParts = DefaultScreenParts();
  EXPECT_EQ(t.Pixel(50, 50), t.Rgb(200, 0, 0));  // A, as last shown, not B
  EXPECT_EQ(t.Pixel(500, 350), t.Rgb(200, 0, 0));
  EXPECT_EQ(menuDraws, 1);
  EXPECT_EQ(gScene, gNormalScene);
  EXPECT_EQ(gRClickScene->layerCount, 0);
  for (int32_t i = 0; i < gNormalScene->layerCount; ++i) EXPECT_FALSE(gNormalScene->shownLayers[i].image);
  EXPECT_STREQ(gNormalScene->currentLayers[1].name.CStr(), "B");
  // The menu's map outlives its scene and draws nothing.
  EXPECT_EQ(gRClickClickableMap.count, 1);
  TDIBSurface probe;
  ASSERT_TRUE(probe.Create(800, 600, 24));
  probe.FillRect(0, 0, 800, 600, 1, 2, 3);
  gRClickClickableMap.DrawAll(probe);
  EXPECT_EQ(probe.PixelAt(110, 110)[0], 3);
  EXPECT_TRUE(t.h.BoxTexts().empty());
}

// Where a right click opens the menu, hides the windows or does nothing.
TEST(Interrupt, TheRightClickRule) {
  enum Outcome { kMenu, kHide, kNothing };
  struct Case {
    const char* name;
    bool map;
    bool hideLayer;
    uint8_t enabled;
    int32_t hideValue;
    Outcome outcome;
  };
  const Case cases[] = {
      {"page wait, menu on", false, false, 1, 0, kMenu},
      {"page wait, menu off", false, false, 0, 0, kHide},
      {"page wait, menu on but set to hide", false, false, 1, 1, kHide},
      {"map, menu on", true, false, 1, 0, kMenu},
      {"map, menu off", true, false, 0, 0, kNothing},
      {"map, menu off, a layer hides with the windows", true, true, 0, 0, kHide},
      {"map, set to hide, a layer hides with the windows", true, true, 1, 1, kHide},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InterruptTest t;
    t.SetUp();
    bool hideLayer = c.hideLayer;
    t.Start({InterruptTest::Scene(), [&c, hideLayer](Assembler& a) {
               if (hideLayer) a.Call(61, {Int(1), Int(1)}).Pop();
               if (c.map) {
                 MapAndChoice(a);
               } else {
                 PageWait(a);
               }
             }});
    t.Reach(1);
    gScript->intVars[1] = 1;
    int32_t command = c.map ? 70 : 44;
    int32_t waitStep = c.map ? 1 : 2;
    t.WaitFor(command, waitStep);
    gSystemState.settings.rclickEnabled = c.enabled;
    t.Persistent(kHideVar) = c.hideValue;
    t.TapButton(1);
    switch (c.outcome) {
      case kMenu:
        EXPECT_EQ(InterruptTest::ScriptName(), "RCLICK");
        break;
      case kHide:
        EXPECT_EQ(gCommand.commandNumber, command);
        EXPECT_EQ(gCommand.step, c.map ? 2 : 5);
        break;
      case kNothing:
        EXPECT_EQ(gCommand.commandNumber, command);
        EXPECT_EQ(gCommand.step, waitStep);
        break;
    }
  }
}

// With the menu off a right click hides the windows; each unhide input brings them back, other
// keys leave them hidden.
TEST(Interrupt, TheUnhideInputs) {
  InterruptTest t;
  t.SetUp();
  t.Start({InterruptTest::Scene(), [](Assembler& a) { PageWait(a); }});
  t.Reach(1);
  gScript->intVars[1] = 1;
  t.WaitFor(44, 2);
  gSystemState.settings.rclickEnabled = 0;
  struct Input {
    const char* name;
    int button;  // -1: the key
    uint8_t key;
    bool unhides;
  };
  const Input inputs[] = {
      {"A", -1, kKeyA, false},           {"Up", -1, plat::key::kUp, false},
      {"left button", 0, 0, true},       {"right button", 1, 0, true},
      {"Return", -1, plat::key::kReturn, true}, {"keypad Enter", -1, plat::key::kNumpadEnter, true},
      {"Space", -1, plat::key::kSpace, true},   {"left Shift", -1, plat::key::kLeftShift, true},
      {"right Shift", -1, plat::key::kRightShift, true}, {"Escape", -1, plat::key::kEscape, true},
  };
  for (const Input& in : inputs) {
    SCOPED_TRACE(in.name);
    if (gCommand.step != 5) t.TapButton(1);
    ASSERT_EQ(gCommand.step, 5);
    if (in.button >= 0) {
      t.TapButton(in.button);
    } else {
      t.Tap(in.key);
    }
    EXPECT_EQ(gCommand.step, in.unhides ? 2 : 5);
    EXPECT_EQ(gCommand.commandNumber, 44);
  }
}

}  // namespace
