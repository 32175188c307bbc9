// The demo's question: after a click, a Yes/No box asks the player, and a second box says which
// answer came back.
#pragma once
#include <cstdint>

#include "qsb_assembler.h"

// Waits up to `waitMs` for a click; int variables `clicked` and `answer` hold the results.
void AskAfterClick(qsb::Assembler& a, int32_t waitMs, int32_t clicked, int32_t answer);
