// Moving between script files: jump, call and return, and the stacks a call or an interruption
// leaves behind.
#pragma once
#include <cstdint>

int32_t ReturnQSB();
int32_t DummyCommand();
int32_t LoadQSB();
int32_t CallQSB();
int32_t DiscardCommandState();
int32_t DiscardCallFrame();
int32_t ShowCallStackDepth();
