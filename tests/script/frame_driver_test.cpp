/*
 * Calls RunFrame one pass at a time with doubles in gFrameServices, and checks which subsystems a
 * pass steps, in what order, and what it leaves in gCommand, gSystemState and the machine. A test
 * assembles a small script, loads it and counts passes: a host call is fetched in one pass and
 * carried out in a later one. The doubles append their names to the fixture's trace and take the
 * transition timer's answers from two flags. SetUp points the engine's globals at fixture members,
 * and TearDown unhooks them before those members are destroyed.
 */
#include "script/frame_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless/headless.h"
#include "platform/encoding.h"
#include "qsb_assembler.h"
#include "script/command_table.h"
#include "script/system_state.h"
#include "shell/input_manager.h"
#include "shell/window.h"

namespace {

// The doubles capture nothing, so they reach the running test's vector through this pointer. It is
// set in SetUp and null again after TearDown, so Trace may run only between the two.
std::vector<std::string>* gTrace = nullptr;
// With gEffectDone, the answer a test gives the driver between passes. Both start false: no timer
// tick, and an effect that is not yet finished.
bool gTicked = false;
bool gEffectDone = false;

void Trace(const char* what) { gTrace->push_back(what); }

// A driver with doubles for the subsystems it steps, a main window and a loaded script.
struct DriverTest : testing::Test {
  // Members are destroyed in reverse order, so the platform outlives the window and the input
  // manager created on it.
  plat::headless::Platform platform;
  TQSBMachine machine;
  TMainWindow window;
  TDirectInputManager input;
  std::vector<std::string> trace;

  void SetUp() override {
    platform.boxes.SetEcho(false);
    ResetSystemState();
    ResetFrameDriver();
    gTrace = &trace;
    gTicked = gEffectDone = false;
    gFrameServices = TFrameServices{};
    gFrameServices.stepSoundFades = [] { Trace("fades"); };
    gFrameServices.animateLayers = [] { Trace("animate"); };
    gFrameServices.transitionTimerTicked = [] { Trace("tick?"); return gTicked; };
    gFrameServices.stepTransition = [] { Trace("step"); return gEffectDone; };
    gFrameServices.showTransitionFinalImage = [] { Trace("final"); };
    gFrameServices.drawMessageWindows = [] { Trace("windows"); };
    gFrameServices.presentScreen = [] { Trace("present"); };
    ASSERT_TRUE(RegisterBaseWindowClass("CRVN", nullptr, 0, "MAINICON", plat::Cursor::kArrow, 0));
    ASSERT_TRUE(window.Create("CRVN", "Corvane ver1.0", 0, 0, 0, 800, 600));
    // The driver reads no input while the window is inactive, so the Ctrl, skip and auto tests
    // depend on this.
    window.active = 1;
    gMainWindow = &window;
    qsb::QsiSpec spec;
    spec.intVars = 2;
    std::vector<uint8_t> qsi = qsb::BuildQsi(spec);
    ASSERT_TRUE(machine.SetQSI(qsi.data(), qsi.size()));
    gScript = &machine;
  }
  void TearDown() override {
    gScript = nullptr;
    gMainWindow = nullptr;
    // gInput points at a fixture member here, so it is only cleared and must not be deleted.
    gInput = nullptr;
    gFrameServices = TFrameServices{};
    gTrace = nullptr;
  }
  // Relies on the variable tables that SetUp has already loaded. A failed ASSERT leaves only this
  // helper; the calling test goes on.
  void Load(const qsb::Assembler& a) {
    std::vector<uint8_t> image = a.Image();
    ASSERT_TRUE(machine.SetQSB(image.data(), image.size()));
  }
  void CreateInput() {
    ASSERT_EQ(input.Create(window.handle), 0);
    gInput = &input;
  }
};

TEST_F(DriverTest, OneFrameCommandPushesItsResultAndClearsTheCommand) {
  qsb::Assembler a;
  a.HostCommand(12).HostCommand(12).End();
  Load(a);
  gCommand.overEffect = 1;
  RunFrame();  // the script runs to the host call
  EXPECT_EQ(gCommand.commandNumber, 12);
  EXPECT_EQ(machine.pc, 0);
  // Values a finished command must not leave behind; without them the zero checks below would pass
  // even if nothing were cleared.
  gCommand.step = 5;
  gCommand.data[15] = 9;
  RunFrame();  // the command finishes
  EXPECT_EQ(gCommand.commandNumber, 0);
  EXPECT_EQ(gCommand.step, 0);
  EXPECT_EQ(gCommand.data[15], 0);
  EXPECT_EQ(gCommand.overEffect, 1);  // survives the end of the command
  EXPECT_EQ(machine.pc, 1);
  // operandTop is the index of the top value, so 0 means exactly one value on the stack: the
  // command's result.
  ASSERT_EQ(machine.operandTop, 0);
  EXPECT_EQ(machine.operandStack[0], (TQSBValue{kValInt, 0}));
  EXPECT_EQ(trace, (std::vector<std::string>{"fades", "animate", "fades", "animate"}));
}

TEST_F(DriverTest, TransitionWithoutScriptSleepsAndSkipsTheCommand) {
  qsb::Assembler a;
  a.HostCommand(12).End();
  Load(a);
  gSystemState.transitionRunning = 1;
  uint64_t sleeps = platform.clock.SleepCalls();
  RunFrame();  // timer did not tick: sleep, no command
  EXPECT_EQ(gCommand.commandNumber, 0);
  EXPECT_EQ(machine.pc, 0);
  EXPECT_EQ(platform.clock.SleepCalls(), sleeps + 1);
  gTicked = true;
  gEffectDone = true;
  gCommand.overEffect = 1;
  // Drops the first pass's entries, so the trace below is that of the finishing pass alone.
  trace.clear();
  RunFrame();  // the last step: the pass still ends without calling the command
  EXPECT_EQ(trace, (std::vector<std::string>{"fades", "animate", "tick?", "step", "windows", "present"}));
  EXPECT_EQ(gSystemState.transitionRunning, 0);
  EXPECT_EQ(gCommand.commandNumber, 0);
  EXPECT_EQ(machine.pc, 0);
  RunFrame();
  EXPECT_EQ(gCommand.commandNumber, 12);
}

TEST_F(DriverTest, TransitionWithScriptRunningCallsTheCommand) {
  qsb::Assembler a;
  a.HostCommand(12).End();
  Load(a);
  gSystemState.transitionRunning = 1;
  // The timer double still answers false, so the transition stays running while the script moves
  // on to its host call.
  gSystemState.scriptRunsDuringTransition = 1;
  RunFrame();
  EXPECT_EQ(gCommand.commandNumber, 12);
  EXPECT_EQ(gSystemState.transitionRunning, 1);
}

TEST_F(DriverTest, CtrlOrSkipFinishesTheTransitionAndRunsTheCommandInTheSamePass) {
  for (bool bySkip : {false, true}) {
    qsb::Assembler a;
    a.HostCommand(12).End();
    Load(a);
    CreateInput();
    ResetSystemState();
    if (bySkip) {
      gSystemState.settings.skipMode = 1;
    } else {
      platform.input.Press(plat::key::kLeftControl);
    }
    gSystemState.transitionRunning = 1;
    trace.clear();
    RunFrame();
    EXPECT_EQ(gSystemState.transitionRunning, 0) << bySkip;
    EXPECT_EQ(gCommand.commandNumber, 12) << bySkip;
    // Neither "tick?" nor "step" appears: the final image is shown without asking the timer, which
    // would have answered false.
    EXPECT_EQ(trace, (std::vector<std::string>{"fades", "animate", "final", "present"})) << bySkip;
    platform.input.Release(plat::key::kLeftControl);
  }
}

// One input and the modes it ends. Button 0 is the left button, so "none" has to be -1 there,
// while a key or wheel of 0 means unused.
struct CancelCase {
  const char* name;
  uint8_t key;  // 0: none
  int button;   // -1: none
  int wheel;
  bool cancelsSkip;
  bool cancelsAuto;
};

TEST_F(DriverTest, HeldInputsCancelSkipAndAutoModes) {
  CreateInput();
  const CancelCase cases[] = {
      {"left button", 0, 0, 0, true, true},
      {"right button", 0, 1, 0, true, true},
      {"return", plat::key::kReturn, -1, 0, true, true},
      {"keypad enter", plat::key::kNumpadEnter, -1, 0, true, true},
      {"left shift", plat::key::kLeftShift, -1, 0, true, true},
      {"right shift", plat::key::kRightShift, -1, 0, true, true},
      {"escape", plat::key::kEscape, -1, 0, true, true},
      {"left ctrl", plat::key::kLeftControl, -1, 0, false, true},
      {"right ctrl", plat::key::kRightControl, -1, 0, false, true},
      {"wheel down", 0, -1, -120, false, true},
      {"wheel up", 0, -1, 120, false, false},
      {"space", plat::key::kSpace, -1, 0, false, false},
  };
  qsb::Assembler a;
  // The script never reaches a host call or its end, so a mode that changes was changed by the
  // input check.
  a.Label("loop").Jump("loop");
  Load(a);
  // Each mode alone: with both on, the skip test's read would shift this frame's wheel away.
  for (bool skip : {true, false}) {
    for (const CancelCase& c : cases) {
      // Both modes are set afresh for each case, because the case before may have cleared the one
      // under test.
      gSystemState.settings.skipMode = skip ? 1 : 0;
      gSystemState.settings.autoMode = skip ? 0 : 1;
      if (c.key) platform.input.Press(c.key);
      if (c.button >= 0) platform.input.SetButton(c.button, true);
      if (c.wheel) platform.input.TurnWheel(c.wheel);
      RunFrame();
      if (skip) {
        EXPECT_EQ(gSystemState.settings.skipMode, c.cancelsSkip ? 0 : 1) << c.name;
      } else {
        EXPECT_EQ(gSystemState.settings.autoMode, c.cancelsAuto ? 0 : 1) << c.name;
      }
      if (c.key) platform.input.Release(c.key);
      if (c.button >= 0) platform.input.SetButton(c.button, false);
      // A pass with everything released, so that a key or button held in this case is not still
      // seen as down in the next.
      RunFrame();
    }
  }
}

TEST_F(DriverTest, NoInputBeforeTheInputManagerOrWhileInactive) {
  qsb::Assembler a;
  a.Label("loop").Jump("loop");
  Load(a);
  gSystemState.settings.skipMode = 1;
  RunFrame();
  EXPECT_EQ(gSystemState.settings.skipMode, 1);
  CreateInput();
  window.active = 0;
  platform.input.Press(plat::key::kEscape);
  RunFrame();
  EXPECT_EQ(gSystemState.settings.skipMode, 1);
  window.active = 1;
  // Escape is still down from the inactive pass, so the same press cancels skip mode once the
  // window is active.
  RunFrame();
  EXPECT_EQ(gSystemState.settings.skipMode, 0);
}

TEST_F(DriverTest, LineMarkerSetsTheTitle) {
  qsb::Assembler a;
  a.LineMarker(42).HostCommand(12).End();
  Load(a);
  machine.scriptName.Assign("INIT");
  std::strcpy(gSystemState.windowTitle, "Corvane ver1.0");
  std::strcpy(gSystemState.titleSuffix, "-x-");
  RunFrame();
  // The title is windowTitle, titleSuffix, the script name and the marker's number joined:
  // "Corvane ver1.0" + "-x-" + "INIT" + ".QSB=Line : " + 42.
  EXPECT_EQ(platform.windows.Find(window.handle)->title, "Corvane ver1.0-x-INIT.QSB=Line : 42");
  EXPECT_EQ(gCommand.commandNumber, 0);  // the script goes on next pass
  RunFrame();
  EXPECT_EQ(gCommand.commandNumber, 12);
}

TEST_F(DriverTest, ScriptErrorIsReportedOnceAndEndsTheRun) {
  qsb::Assembler a;
  // Divides 1 by 0, which the machine reports as error -6.
  a.PushLiteral(0, 1).PushLiteral(0, 0).Div().End();
  Load(a);
  // More passes than the error needs, so that a second report would show up as a second box.
  for (int i = 0; i < 5; ++i) RunFrame();
  ASSERT_EQ(platform.boxes.Boxes().size(), 1u);
  EXPECT_EQ(platform.boxes.Boxes()[0].text, "Error code is -6");
  EXPECT_EQ(platform.boxes.Boxes()[0].caption, "QSBError");
  EXPECT_EQ(platform.boxes.Boxes()[0].owner, plat::kNoWindow);
  EXPECT_FALSE(plat::windows().IsWindow(window.handle));
  EXPECT_TRUE(QuitRequested());
  plat::Event e;
  // Stays true once the quit event is seen, since other events may follow it in the queue.
  bool quit = false;
  while (platform.windows.PollEvent(e)) quit = quit || e.type == plat::EventType::kQuit;
  EXPECT_TRUE(quit);
}

TEST_F(DriverTest, BadCommandNumbersAndStepsAreScriptErrors) {
  qsb::Assembler a;
  a.HostCommand(500).End();
  Load(a);
  // This pass only fetches number 500; the next one finds no such command, reports -101 and leaves
  // command 1 in its place.
  RunFrame();
  RunFrame();
  ASSERT_GE(platform.boxes.Boxes().size(), 1u);
  EXPECT_EQ(platform.boxes.Boxes()[0].text, "Error code is -101");
  EXPECT_EQ(gCommand.commandNumber, 1);

  static const TCommandHandler steps[] = {[] { return int32_t{1}; }};
  // The table has one entry, so step 0 is its only valid step and 3 falls outside.
  gCommand.step = 3;
  platform.boxes.Clear();
  EXPECT_EQ(RunCommandSteps(steps), 0);
  EXPECT_EQ(platform.boxes.Boxes()[0].text, "Error code is -102");
}

TEST_F(DriverTest, DummyReportsOnceAndFinishes) {
  qsb::Assembler a;
  a.HostCommand(3).End();
  Load(a);
  RunFrame();
  RunFrame();
  ASSERT_EQ(platform.boxes.Boxes().size(), 1u);
  // The box text is stored as Shift-JIS, so it is converted before it is compared with the UTF-8
  // literal.
  EXPECT_EQ(plat::SjisToUtf8(platform.boxes.Boxes()[0].text), "なんでダミーに飛ぶねん");
  EXPECT_EQ(machine.pc, 1);
  EXPECT_EQ(machine.operandTop, 0);
}

TEST(CommandTable, EveryNumberIsBoundAndDummiesShareOneHandler) {
  for (int32_t i = 0; i < kCommandCount; ++i) EXPECT_NE(gCommandTable[i], nullptr) << i;
  // Command 3 is the one whose box the test above checks; sharing its handler extends that result
  // to 4 through 9.
  for (int32_t i = 4; i <= 9; ++i) EXPECT_EQ(gCommandTable[i], gCommandTable[3]);
}

}  // namespace
