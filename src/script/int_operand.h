// Reading a numeric host-command operand.
#pragma once
#include <cstdint>

// Pops an operand that must be an int or a reference to an int variable or persistent int, and
// gives its value; false for another type.
bool PopIntValue(int32_t& value);
