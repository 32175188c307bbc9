// The general commands in a whole engine started on a game folder.
#include <gtest/gtest.h>

#include "engine_harness.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "shell/input_manager.h"
#include "shell/window.h"

namespace {

using qsb::Assembler;
using qsb::Int;
using qsb::IntVar;
using qsb::StrVar;
using qsb::Text;

// Starts a whole engine on assembled scripts and checks what the general commands leave in the
// settings, the variables and on the virtual clock. SetUp declares the variable tables first,
// because the operands of the INIT script that a test adds before Start index into them. The tests
// then run passes and read the results back through gScript.
struct GeneralEngineTest : testing::Test {
  EngineHarness h;
  void SetUp() override { h.Qsi({.intVars = 8, .stringVars = 2, .persistentInts = 4}); }
  int32_t Var(int32_t i) { return gScript->intVars[static_cast<size_t>(i)]; }
};

TEST_F(GeneralEngineTest, AStartScriptBindsItsSettingsAndFormatsTheDate) {
  // The six fields read back all differ, so a swapped pair would show: 4 and 13 stand in this
  // order here and come back as 13 and 4 in variables 1 and 2.
  h.platform.clock.SetLocalTime({2025, 3, 4, 13, 9, 5, 30, 0});
  Assembler init;
  init.Call(126, {}).Pop();
  init.Call(62, {qsb::PersistentInt(1)}).Pop().Call(119, {qsb::PersistentInt(2)}).Pop();
  init.Call(121, {}).Pop().Call(86, {Int(1)}).Pop();
  init.Call(118, {IntVar(0), IntVar(1), IntVar(2), IntVar(3), IntVar(4), IntVar(5)}).Pop();
  // Variable 4 goes in by value: 5, padded with "0" to width 2, gives "05", and the join below
  // makes it "05 min".
  init.Call(123, {qsb::Value(kKindIntVar, 4), StrVar(0), Int(0), Int(2), Text("0")}).Pop();
  init.Call(116, {StrVar(0), Text(" min"), StrVar(1)}).Pop();
  init.Call(130, {StrVar(1), Int(1), IntVar(6)}).Pop();
  init.End();
  h.Script("INIT", init);
  ASSERT_TRUE(h.Start());
  h.RunUntilQuit(1000);
  EXPECT_TRUE(h.BoxTexts().empty());
  EXPECT_NE(gInput, nullptr);
  EXPECT_EQ(gMainWindow->inputManager, gInput);
  EXPECT_EQ(gSystemState.settings.fullScreenVar, 1);
  EXPECT_EQ(gSystemState.settings.autoWaitVar, 2);
  EXPECT_EQ(gSystemState.settings.autoMode, 1);
  EXPECT_EQ(gCommand.overEffect, 1);
  EXPECT_EQ((std::vector<int32_t>{Var(0), Var(1), Var(2), Var(3), Var(4), Var(5)}),
            (std::vector<int32_t>{3, 13, 4, 9, 5, 30}));
  // The stored string carries its NUL, hence the explicit length of 7, while command 130 reports
  // 6.
  EXPECT_EQ(std::string(gScript->StringVarAt(1).View()), std::string("05 min\0", 7));
  EXPECT_EQ(Var(6), 6);
}

// A click wait ended by a left click in the middle of a timed wait's script.
TEST_F(GeneralEngineTest, ClickWaitEndsOnAClickAndTimedWaitOnTheClock) {
  Assembler init;
  init.Call(126, {}).Pop().Call(13, {}).Pop();
  init.PushRef(kKindIntVar, 0).Call(14, {Int(250)}).Assign().Pop();
  init.PushRef(kKindIntVar, 1).Call(15, {Int(0)}).Assign().Pop();
  init.End();
  h.Script("INIT", init);
  ASSERT_TRUE(h.Start());
  h.platform.windows.PushEvent({.type = plat::EventType::kActivateApp,
                                .window = MainWindowHandle(), .active = true});
  uint32_t start = plat::TickCount();
  h.RunUntil([] { return gCommand.commandNumber == 15 && gCommand.step == 1; }, 5000);
  EXPECT_GE(plat::TickCount() - start, 250u);
  EXPECT_LE(plat::TickCount() - start, 260u);
  h.RunPasses(100);
  EXPECT_FALSE(h.Ended());  // no input: the click wait goes on
  // The click below needs the activation queued earlier to have arrived.
  ASSERT_TRUE(gMainWindow->active);
  h.platform.input.SetButton(0, true);
  h.RunPasses(1);
  h.platform.input.SetButton(0, false);
  h.RunUntilQuit(100);
  // The timed wait that ran out yields 0, the clicked wait 1.
  EXPECT_EQ(Var(0), 0);
  EXPECT_EQ(Var(1), 1);
  EXPECT_TRUE(h.BoxTexts().empty());
}

}  // namespace
