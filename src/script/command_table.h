// The host commands that scripts call by number, and the step tables of multi-frame commands.
#pragma once
#include <cstdint>

using TCommandHandler = int32_t (*)();

constexpr int32_t kCommandCount = 147;
extern const TCommandHandler gCommandTable[kCommandCount];

// The length of a command's step table: 1 for a command that runs in one step, 0 for a number
// outside the table. A saved command state is checked against it before it runs again.
int32_t CommandStepCount(int32_t command);

// Calls the step of gCommand in a multi-frame command's step table. A step outside the table is
// reported as a script error and ends the program.
int32_t RunCommandStep(const TCommandHandler* steps, int32_t count);

template <int32_t N>
int32_t RunCommandSteps(const TCommandHandler (&steps)[N]) {
  return RunCommandStep(steps, N);
}

// The end of an ordinary command: past the host call, the result pushed, finished.
int32_t FinishCommand(int32_t result = 0);
// Ends the program from a command: the next pass runs the quit command.
int32_t FailCommand();
