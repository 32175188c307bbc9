/*
 * Runs small assembled scripts through the engine and checks how control passes between them by
 * call, jump, return and end. Each test registers its scripts by name, starts the engine, which
 * begins with INIT, and runs a bounded number of passes. The outcome is read from the script
 * variables, the call and operand stacks, the global command state and the message boxes.
 */
#include <gtest/gtest.h>

#include "base/resource.h"
#include "script/script_files.h"
#include "engine_harness.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"

namespace {

using qsb::Assembler;
using qsb::Int;
using qsb::IntVar;
using qsb::Text;

// v[i] = value
Assembler& Set(Assembler& a, int32_t var, int32_t value) {
  // Assign leaves a value on the operand stack, so the Pop keeps the stack level from one Set to
  // the next.
  return a.PushRef(kKindIntVar, var).Push(Int(value)).Assign().Pop();
}

struct FlowTest : testing::Test {
  EngineHarness h;
  void SetUp() override { h.Qsi({.intVars = 8, .persistentInts = 1}); }
  int32_t Var(int32_t i) { return gScript->intVars[static_cast<size_t>(i)]; }
};

TEST_F(FlowTest, CallReturnAndJumpAcrossThreeScripts) {
  Assembler init;
  Set(init, 0, 1);
  init.Call(11, {Text("SUB")}).Pop();  // drop the call's result
  Set(init, 2, 3);
  init.Call(10, {Text("LAST")});  // jump: the call stack stays as it is
  h.Script("INIT", init);

  Assembler sub;
  Set(sub, 3, 40);
  sub.Stop();
  h.Script("SUB", sub);

  Assembler last;
  Set(last, 4, 5);
  last.End();
  h.Script("LAST", last);

  ASSERT_TRUE(h.Start());
  h.RunUntilQuit(1000);
  EXPECT_EQ(Var(0), 1);
  EXPECT_EQ(Var(2), 3);
  EXPECT_EQ(Var(3), 40);
  EXPECT_EQ(Var(4), 5);
  // SUB's return took off the only frame and the jump to LAST added none, so the stack is empty
  // again.
  EXPECT_EQ(gScript->callTop, -1);
  EXPECT_TRUE(h.BoxTexts().empty()) << h.BoxTexts()[0];
}

TEST_F(FlowTest, CallLeavesZeroForTheCallerAndReturnContinuesAfterTheCall) {
  Assembler init;
  init.Call(11, {Text("SUB")});
  init.Push(Int(0)).Compare(0).JumpIfFalse("bad");  // the call's result is 0
  Set(init, 5, 9);
  init.End();
  init.Label("bad");
  Set(init, 5, 1);
  init.End();
  h.Script("INIT", init);
  Assembler sub;
  Set(sub, 6, 2);
  sub.Stop();
  h.Script("SUB", sub);
  ASSERT_TRUE(h.Start());
  h.RunUntilQuit(1000);
  // 9 means the comparison held and control fell through; the branch at bad would leave 1.
  EXPECT_EQ(Var(5), 9);
  EXPECT_EQ(Var(6), 2);
  EXPECT_EQ(gScript->operandTop, -1);
}

TEST_F(FlowTest, NestedCallsToTheDepthLimitThenAScriptError) {
  // REC calls itself, counting in v0; the ninth frame does not fit.
  Assembler rec;
  rec.PushRef(kKindIntVar, 0).Increment().Pop();
  rec.Call(11, {Text("REC")});
  rec.Stop();
  h.Script("INIT", rec);
  h.Script("REC", rec);
  ASSERT_TRUE(h.Start());
  h.RunUntilQuit(1000);
  // INIT raises v0 to 1 without a frame, eight nested REC runs bring it to 9, and the next call
  // fails before its script can count.
  EXPECT_EQ(Var(0), 9);
  ASSERT_FALSE(h.BoxTexts().empty());
  EXPECT_EQ(h.BoxTexts().back(), "Error code is -34");
}

TEST_F(FlowTest, ReturnWithRestoreFlagPopsTheSavedCommand) {
  Assembler init;
  init.HostCommand(12).End();
  h.Script("INIT", init);
  Assembler button;
  button.Stop();
  h.Script("BUTTON", button);
  ASSERT_TRUE(h.Start());
  // As a system button does: a restoring frame, the button's script, the command saved.
  gCommand.commandNumber = 44;
  gCommand.step = 2;
  gCommand.data[0] = 77;
  // The frame is pushed while INIT is still the loaded script, and the command is saved before
  // gCommand is cleared, or 44, 2 and 77 would be lost.
  ASSERT_TRUE(gScript->PushCallFrame(true));
  ASSERT_TRUE(PushCommandState());
  gCommand = TCommandState{};
  ASSERT_TRUE(LoadQSBFile(TString("BUTTON")));
  h.RunPasses(2);  // the script returns; ReturnQSB reloads INIT and pops the saved state
  EXPECT_EQ(gCommand.commandNumber, 44);
  EXPECT_EQ(gCommand.step, 2);
  EXPECT_EQ(gCommand.data[0], 77);
  EXPECT_EQ(gSystemState.commandStackTop, -1);
  EXPECT_EQ(gScript->scriptName.View(), "INIT");
}

TEST_F(FlowTest, StackCommandsAndDepthBox) {
  Assembler init;
  init.HostCommand(139);
  init.Call(11, {Text("SUB")});
  init.End();
  h.Script("INIT", init);
  Assembler sub;
  // The first 139 shows depth 0, 138 drops the frame and the second 139 shows -1. The last 137 and
  // 138 meet an empty stack and add no box. SUB finishes with End because no frame is left for a
  // Stop.
  sub.HostCommand(139).HostCommand(138).HostCommand(139).HostCommand(137).HostCommand(138).End();
  h.Script("SUB", sub);
  ASSERT_TRUE(h.Start());
  h.RunUntilQuit(1000);
  const auto& boxes = h.platform.boxes.Boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(h.BoxTexts()[0], "スタック深度：-1");
  EXPECT_EQ(h.BoxTexts()[1], "スタック深度：0");
  EXPECT_EQ(h.BoxTexts()[2], "スタック深度：-1");
}

TEST_F(FlowTest, MissingScriptsEndTheProgramWithTheirBoxes) {
  struct Case {
    int32_t command;
    const char* box;
  };
  const Case cases[] = {{10, "QSBファイルロードに失敗 in LoadQSB()"},
                        {11, "QSBファイルロードに失敗 in CallQSB()"}};
  for (const Case& c : cases) {
    EngineHarness run;
    run.Qsi({.intVars = 1});
    Assembler init;
    init.Call(c.command, {Text("NOPE")}).End();
    run.Script("INIT", init);
    ASSERT_TRUE(run.Start());
    run.RunUntilQuit(100);
    ASSERT_FALSE(run.BoxTexts().empty());
    EXPECT_EQ(run.BoxTexts().back(), c.box);
  }
}

TEST_F(FlowTest, TooLongScriptNameIsAScriptError) {
  Assembler init;
  init.Call(10, {Text(std::string(130, 'A'))}).End();
  h.Script("INIT", init);
  ASSERT_TRUE(h.Start());
  h.RunUntilQuit(100);
  ASSERT_FALSE(h.BoxTexts().empty());
  // The name is refused for its length, so the last box holds an error code and not the load
  // failure text of a missing script.
  EXPECT_EQ(h.BoxTexts().back(), "Error code is -105");
}

// INIT is started, not called, so its Stop finds no frame to return through.
TEST_F(FlowTest, ReturnWithoutCallIsAScriptError) {
  Assembler init;
  init.Stop();
  h.Script("INIT", init);
  ASSERT_TRUE(h.Start());
  h.RunUntilQuit(100);
  ASSERT_EQ(h.BoxTexts().size(), 1u);
  EXPECT_EQ(h.BoxTexts()[0], "Error code is -35");
}

}  // namespace
