// Showing a message of the script in a message window: the steps of command 44, which run over
// many frames in gCommand (its step table is in commands/message_flow_commands.cpp).
//
// Step data of 44 (saved with the game): 0 window, 1 voice mode (0 none, 1 voice, 2 voice with
// its own volume variable), 2 message number (the persistent flag of its read mark), 3 read
// before, 4 auto-mode deadline, 5 voice start (0 when none started), 6 volume variable or -1.
#pragma once
#include <cstdint>

enum TMessageFlowStep : int32_t {
  kMessageFlowReady = 0,
  kMessageFlowOutput = 1,
  kMessageFlowWaitClick = 2,
  kMessageFlowWaitChar = 3,
  kMessageFlowSkip = 4,
  kMessageFlowHidden = 5,
};

// 44: message number, n (2, 3 or 4), text, [voice, [volume variable]], window (push order:
// window first).
int32_t MessageFlowReady();
int32_t MessageFlowOutput();
int32_t MessageFlowWaitClick();
int32_t MessageFlowWaitChar();
int32_t MessageFlowSkip();
int32_t MessageFlowHidden();
