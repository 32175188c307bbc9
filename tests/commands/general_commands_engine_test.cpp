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

struct GeneralEngineTest : testing::Test {
  EngineHarness h;
  // Tests in this fixture may use int variables 0 to 7, string variables 0 and 1 and persistent
  // ints 0 to 3.
  void SetUp() override { h.Qsi({.intVars = 8, .stringVars = 2, .persistentInts = 4}); }
  int32_t Var(int32_t i) { return gScript->intVars[static_cast<size_t>(i)]; }
};

TEST_F(GeneralEngineTest, AStartScriptBindsItsSettingsAndFormatsTheDate) {
  // The fields run year, month, weekday, day, hour, minute, second, millisecond: Thursday (4), 13
  // March 2025, 09:05:30.
  h.platform.clock.SetLocalTime({2025, 3, 4, 13, 9, 5, 30, 0});
  Assembler init;
  init.Call(126, {}).Pop();
  // These two commands bind a setting to a persistent int. The setting keeps the index, 1 and 2
  // here, and not the value stored there.
  init.Call(62, {qsb::PersistentInt(1)}).Pop().Call(119, {qsb::PersistentInt(2)}).Pop();
  init.Call(121, {}).Pop().Call(86, {Int(1)}).Pop();
  // Stores month, day, weekday, hour, minute and second in that order, so day and weekday swap
  // places against the clock's fields and the year is left out.
  init.Call(118, {IntVar(0), IntVar(1), IntVar(2), IntVar(3), IntVar(4), IntVar(5)}).Pop();
  // Formats variable 4, the minute 5, to width 2 with "0" as the fill, giving "05". It has to
  // follow command 118, which fills that variable. The next calls append " min" and measure the
  // result.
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
  // The stored string counts its closing zero byte, so the view is 7 bytes long, while command 130
  // reports 6 for the same text.
  EXPECT_EQ(std::string(gScript->StringVarAt(1).View()), std::string("05 min\0", 7));
  EXPECT_EQ(Var(6), 6);
}

// A click wait ended by a left click in the middle of a timed wait's script.
TEST_F(GeneralEngineTest, ClickWaitEndsOnAClickAndTimedWaitOnTheClock) {
  Assembler init;
  init.Call(126, {}).Pop().Call(13, {}).Pop();
  // The reference is pushed before the call so that it lies under the command's result when Assign
  // stores that result into it.
  init.PushRef(kKindIntVar, 0).Call(14, {Int(250)}).Assign().Pop();
  init.PushRef(kKindIntVar, 1).Call(15, {Int(0)}).Assign().Pop();
  init.End();
  h.Script("INIT", init);
  ASSERT_TRUE(h.Start());
  // The main window has to be active before the click is given; the assertion on its active flag
  // further down checks that this event arrived.
  h.platform.windows.PushEvent({.type = plat::EventType::kActivateApp,
                                .window = MainWindowHandle(), .active = true});
  uint32_t start = plat::TickCount();
  // Command 15 at step 1 means that the timed wait is over and the click wait has begun, so the
  // elapsed time belongs to the 250 ms wait, with 10 ms of slack for the passes.
  h.RunUntil([] { return gCommand.commandNumber == 15 && gCommand.step == 1; }, 5000);
  EXPECT_GE(plat::TickCount() - start, 250u);
  EXPECT_LE(plat::TickCount() - start, 260u);
  h.RunPasses(100);
  EXPECT_FALSE(h.Ended());  // no input: the click wait goes on
  ASSERT_TRUE(gMainWindow->active);
  // The button is down for exactly one pass and then released, which makes one click.
  h.platform.input.SetButton(0, true);
  h.RunPasses(1);
  h.platform.input.SetButton(0, false);
  h.RunUntilQuit(100);
  // The two waits report how they ended: 0 when the clock ran out, 1 for the click.
  EXPECT_EQ(Var(0), 0);
  EXPECT_EQ(Var(1), 1);
  EXPECT_TRUE(h.BoxTexts().empty());
}

// One row of the table: a command, its operands with one bad reference among them, and the boxes
// that reference must cause.
struct StrayReference {
  const char* what;
  std::vector<qsb::Operand> operands;  // in push order
  int32_t command;
  std::string letters;  // the access-violation boxes, in order
  int32_t index;        // the stray index
};

// A host command handed a variable outside its table shows the box of the accessor it reached,
// once, and the script goes on to write a valid variable.
TEST(StrayReferenceTest, EachAccessorShowsItsLetterAndTheScriptGoesOn) {
  using qsb::FlagVar;
  using qsb::PersistentInt;
  using qsb::StrConst;
  constexpr int32_t kCount = 4;  // every table's size
  std::vector<StrayReference> rows;
  // The two nearest indices outside a table of four: 4 is one past the end, -1 one before the
  // start.
  for (int32_t bad : {kCount, -1}) {
    rows.push_back({"random into int", {Int(5), IntVar(bad)}, 104, "b", bad});
    // The last operand of command 26 is the number of operands before it. The read of the bad
    // variable must still yield a usable effect kind, as an invalid one would add a box of its
    // own.
    rows.push_back({"int as effect kind", {IntVar(bad), Int(0), qsb::Bool(false), Int(3)}, 26, "c", bad});
    rows.push_back({"compare into flag", {Text("a"), Text("a"), FlagVar(bad)}, 105, "d", bad});
    rows.push_back({"flag as effect switch", {Int(2), FlagVar(bad), Int(2)}, 26, "e", bad});
    rows.push_back({"concat into string", {Text("a"), Text("b"), StrVar(bad)}, 116, "f", bad});
    rows.push_back({"string constant read", {StrConst(bad), Text(""), StrVar(0)}, 116, "i", bad});
    // Strings pushed by value arrive as the same references, plain and indexed.
    using qsb::Value;
    rows.push_back({"concat into string by value", {Text("a"), Text("b"), Value(kKindStringVar, bad)}, 116, "f", bad});
    // An indexed value adds the pushed index to its own number: for 4 that is 3 + 1, for -1 it is
    // -2 + 1. The string constant row below does the same with an offset of -1, 5 - 1 and 0 - 1.
    rows.push_back({"concat into string by value indexed", {Text("a"), Text("b"), Int(bad - 1), Value(kKindStringVar + 1, 1)},
                    116, "f", bad});
    rows.push_back({"string constant read by value", {Value(kKindStringConst, bad), Text(""), StrVar(0)}, 116, "i", bad});
    rows.push_back({"string constant read by value indexed",
                    {Int(bad + 1), Value(kKindStringConst + 1, -1), Text(""), StrVar(0)}, 116, "i", bad});
    rows.push_back({"persistent int as effect pace", {Int(0), PersistentInt(bad), qsb::Bool(false), Int(3)},
                    26, "k", bad});
    // A message without its window reads its read mark, then sets it.
    rows.push_back({"message read mark", {Int(9), Text("x"), Int(2), Int(bad)}, 44, "ml", bad});
  }
  for (const StrayReference& row : rows) {
    SCOPED_TRACE(std::string(row.what) + " at " + std::to_string(row.index));
    // Each row gets a fresh engine, so boxes and variables of one row cannot reach the next.
    EngineHarness h;
    h.Qsi({.intVars = kCount, .flags = kCount, .stringVars = kCount, .stringConsts = {"c"},
           .persistentInts = kCount, .persistentFlags = kCount});
    Assembler init;
    for (const qsb::Operand& o : row.operands) init.Push(o);
    init.HostCommand(row.command).Pop();
    // Writes the length of "abc" to variable 3, the last valid index. This shows both that the
    // script survived the bad access and that the range check does not refuse the table's end.
    init.Call(130, {Text("abc"), Int(1), IntVar(kCount - 1)}).Pop();
    init.End();
    h.Script("INIT", init);
    ASSERT_TRUE(h.Start());
    h.RunUntilQuit(1000);
    std::vector<std::string> expected;
    // A row with two letters expects two boxes, so "ml" means the m box and then the l box.
    for (char letter : row.letters) expected.push_back(std::string("アクセスバイオレーションしてます ") + letter);
    // The whole list is compared, so a second box for the same access, or a box from another
    // accessor, fails the row.
    EXPECT_EQ(h.BoxTexts(), expected);
    EXPECT_EQ(gScript->intVars[kCount - 1], 3);
  }
}

}  // namespace
