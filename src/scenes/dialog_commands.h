// Commands that reach outside the game screen: the script's message box.
#pragma once
#include <cstdint>

int32_t ShowMessageBox();  // 77: text, caption, kind, int variable
