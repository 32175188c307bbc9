// The step counts that the command table exports, against the step tables of the commands.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "../script/command_fixture.h"
#include "script/command_table.h"

namespace {

using CommandStepsTest = CommandTest;

// A multi-step command run at the step just past its count reports the step as outside its
// table, so the count is never shorter than the table.
TEST_F(CommandStepsTest, EachCountEndsItsStepTable) {
  for (int32_t n = 0; n < kCommandCount; ++n) {
    const int32_t steps = CommandStepCount(n);
    ASSERT_GE(steps, 1) << n;
    if (steps == 1) continue;
    SCOPED_TRACE("command " + std::to_string(n));
    platform.boxes.Clear();
    gCommand = TCommandState{};
    gCommand.commandNumber = n;
    gCommand.step = steps;
    EXPECT_EQ(gCommandTable[n](), 0);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], "Error code is -102");
    EXPECT_EQ(gCommand.commandNumber, 1);
  }
  EXPECT_EQ(CommandStepCount(-1), 0);
  EXPECT_EQ(CommandStepCount(kCommandCount), 0);
}

// A finished command moves past its host call; at the largest pc there is no next instruction,
// so the pc stays and the machine's next run reports the end of the script.
TEST_F(CommandStepsTest, FinishingAtTheLargestPcDoesNotOverflow) {
  for (int32_t pc : {0, INT32_MAX - 1, INT32_MAX}) {
    machine.pc = pc;
    EXPECT_EQ(FinishCommand(7), 1);
    EXPECT_EQ(machine.pc, pc == INT32_MAX ? pc : pc + 1);
    EXPECT_EQ(machine.Pop().value, 7);
  }
  EXPECT_EQ(machine.Run(), kErrPastEnd);
}

}  // namespace
