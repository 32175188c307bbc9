// Pausing the script: a timed wait from a mark the script set, the same with an optional skip,
// and a wait for a click or key with an optional time-out.
#pragma once
#include <cstdint>

int32_t StartWaitTimer();         // 13
int32_t WaitTimer();              // 14: milliseconds
int32_t WaitClick();              // 15: time-out in milliseconds, 0 none
int32_t WaitTimerWithSkipFlag();  // 134: milliseconds, skippable flag
