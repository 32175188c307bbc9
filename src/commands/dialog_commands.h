// Commands that reach outside the game screen: the script's message box, name entry and the
// shell's open.
#pragma once
#include <cstdint>

int32_t ShowMessageBox();   // 77: text, caption, kind, int variable
int32_t NameEntryDialog();  // 78: default family name, default given name, family and given variables
int32_t ShellOpen();        // 113: name, absolute flag
