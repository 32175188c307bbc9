// The demo's name entry: after a click, the player types a family and a given name, and a message
// greets them by it.
#pragma once
#include <cstdint>

#include "qsb_assembler.h"

// Waits up to `waitMs` for a click into int variable `clicked`; the names go into string
// variables `family` and `given`; the two pages are marked read with persistent flags `readMark`
// and `readMark` + 1.
void AskNameAfterClick(qsb::Assembler& a, int32_t waitMs, int32_t clicked, int32_t family, int32_t given,
                       int32_t readMark);
