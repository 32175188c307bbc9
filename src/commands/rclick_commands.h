// The right-click menu commands: the end of the menu's script and the call of the menu.
#pragma once
#include <cstdint>

// 85: no operands.
int32_t EndRClickProcess();
// 102: the snapshot flag. Resumes at its second step after the menu returns, and only then
// finishes.
int32_t JumpRClickProcess();
int32_t JumpRClickProcessReady();
int32_t JumpRClickProcessEnd();
