// The message commands: a message shown in a window (its steps are the message flow's, in
// scenes/message_flow.h) and the windows hidden until a click.
#pragma once
#include <cstdint>

int32_t MessageFlow();  // 44: message number, n, text, [voice, [volume variable]], window

// 60: no operands.
int32_t HideMsgBoxes();
int32_t HideMsgBoxesReady();
int32_t HideMsgBoxesWait();
int32_t HideMsgBoxesEnd();
