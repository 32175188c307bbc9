// The script's message box (command 77) through assembled scripts on a whole engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../graphics/fake_glyph_source.h"
#include "base/message_box.h"
#include "engine_harness.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"

namespace {

using plat::BoxAnswer;
using plat::BoxButtons;
using qsb::Assembler;
using qsb::Int;
using qsb::IntVar;
using qsb::Text;

struct ShowMessageBoxTest : testing::Test {
  EngineHarness h;
  void SetUp() override {
    h.Qsi({.intVars = 8});
    h.platform.boxes.SetEcho(false);
  }
  // Reads the script's variables straight from the global engine state, so it is meaningful only
  // after Start has succeeded and the script has run.
  int32_t Var(int32_t i) { return gScript->intVars[static_cast<size_t>(i)]; }
  // Every variable starts at 7, so that each store shows; skip and auto go on before each box.
  static void Box(Assembler& a, int32_t kind, int32_t variable, std::string_view text = "t") {
    // A box stores 0 or 1, so a 7 left in the variable means that the command never wrote its
    // result.
    a.PushRef(kKindIntVar, variable).Push(Int(7)).Assign().Pop();
    a.Call(76, {}).Pop().Call(121, {}).Pop();
    // The operands go in as text, caption, kind and result variable; the last Pop drops the
    // command's own return value.
    a.Call(77, {Text(text), Text("cap"), Int(kind), IntVar(variable)}).Pop();
  }
};

// The two queued answers go to the two kind 1 boxes in order, so variable 0 gets 1 for yes and
// variable 1 gets 0 for no. Kinds 0, 2 and -1 have no queued answer and store 1.
TEST_F(ShowMessageBoxTest, KindOneAsksYesOrNoAndEveryOtherKindShowsOk) {
  Assembler a;
  Box(a, 1, 0);
  Box(a, 1, 1);
  Box(a, 0, 2);
  Box(a, 2, 3);
  Box(a, -1, 4);
  a.End();
  h.Script("INIT", a);
  h.platform.boxes.QueueAnswer(BoxAnswer::kYes);
  h.platform.boxes.QueueAnswer(BoxAnswer::kNo);
  ASSERT_TRUE(h.Start());
  h.RunUntilQuit(1000);
  EXPECT_EQ((std::vector<int32_t>{Var(0), Var(1), Var(2), Var(3), Var(4)}),
            (std::vector<int32_t>{1, 0, 1, 1, 1}));
  const auto& boxes = h.platform.boxes.Boxes();
  ASSERT_EQ(boxes.size(), 5u);
  const BoxButtons expected[] = {BoxButtons::kYesNo, BoxButtons::kYesNo, BoxButtons::kOk,
                                 BoxButtons::kOk, BoxButtons::kOk};
  for (size_t i = 0; i < boxes.size(); ++i) {
    EXPECT_EQ(boxes[i].buttons, expected[i]) << i;
    EXPECT_EQ(boxes[i].text, "t");
    EXPECT_EQ(boxes[i].caption, "cap");
    EXPECT_NE(boxes[i].owner, plat::kNoWindow);  // the main window
  }
  // Both modes were switched on again just before the last box, so zeros here show that the box
  // command itself switches them off.
  EXPECT_EQ(gSystemState.settings.skipMode, 0);
  EXPECT_EQ(gSystemState.settings.autoMode, 0);
}

// The text holds zero bytes, so it is built with an explicit length of 7; as a plain C string it
// would end after the 5.
TEST_F(ShowMessageBoxTest, TextsAreExpandedIntoTheirBuffers) {
  Assembler a;
  a.PushRef(kKindIntVar, 5).Push(Int(42)).Assign().Pop();
  // "n=" and int variable 5, inserted by the expansion.
  a.Call(77, {Text(std::string("n=\x04\x05\x00\x00\x00", 7)), Text(std::string(200, 'c')), Int(0),
              IntVar(0)})
      .Pop();
  a.End();
  h.Script("INIT", a);
  ASSERT_TRUE(h.Start());
  h.RunUntilQuit(1000);
  ASSERT_EQ(h.platform.boxes.Boxes().size(), 1u);
  EXPECT_EQ(h.platform.boxes.Boxes()[0].text, "n=42");
  // A caption over its 128-byte buffer keeps what fitted.
  EXPECT_EQ(h.platform.boxes.Boxes()[0].caption, std::string(127, 'c'));
}

TEST_F(ShowMessageBoxTest, InTheWindowKeysAnswerAndTheScriptGoesOn) {
  FakeGlyphSource glyphs;
  Assembler a;
  Box(a, 1, 0);
  Box(a, 1, 1);
  Box(a, 2, 2);
  a.End();
  h.Script("INIT", a);
  ASSERT_TRUE(h.Start());
  // With the modal pump on, the boxes run inside the engine's window and take the queued key
  // events, which is why the platform's own box list must stay empty below.
  h.platform.UseModalPump(true);
  for (uint8_t key : {uint8_t{0x31}, uint8_t{0x15}, plat::key::kEscape}) {  // N, Y, Escape
    plat::ModalEvent e;
    e.type = plat::ModalEventType::kKey;
    e.key = key;
    e.down = true;
    h.platform.windows.QueueModalEvent(e);
  }
  h.RunUntilQuit(1000);
  // N answers the first box with 0 and Y the second with 1. Escape closes the OK box, which stores
  // 1 as on any OK.
  EXPECT_EQ((std::vector<int32_t>{Var(0), Var(1), Var(2)}), (std::vector<int32_t>{0, 1, 1}));
  EXPECT_TRUE(h.platform.boxes.Boxes().empty());
  // One key per box: a box that swallowed two events would leave a later one without an answer,
  // and one that took none would leave an event here.
  EXPECT_EQ(h.platform.windows.PendingModalEvents(), 0u);
}

}  // namespace
