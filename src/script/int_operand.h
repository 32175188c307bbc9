// Reading numeric and yes-or-no host-command operands.
#pragma once
#include <cstdint>

// Pops an operand that must be an int or a reference to an int variable or persistent int, and
// gives its value; false for another type.
bool PopIntValue(int32_t& value);
// Pops an operand that must be a bool or a reference to a flag, and gives 1 when its value is
// not 0, else 0; false for another type.
bool PopBoolValue(uint8_t& value);
