// Turning a text operand into plain Shift-JIS text, with the values of variables inserted.
//
// Inside a text, byte 4, 5 or 6 followed by a little-endian int32 index inserts the int variable,
// the (itself expanded) string variable or the persistent int of that index.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "script/qsb_machine.h"

// Expands a string literal (type 2), string variable (5) or string constant (8) into `out`, a
// buffer of `capacity` bytes. False for any other type (the buffer untouched) or when the text
// does not fit; then the buffer holds the part that fitted, cut on a character boundary.
bool ExpandStringOperand(TQSBValue operand, char* out, size_t capacity);
bool ExpandText(const TByteBuffer& source, char* out, size_t capacity);

// The same on raw bytes; `depth` counts nested string-variable escapes.
bool ExpandBytes(std::string_view source, char* out, size_t capacity, int depth = 0);
