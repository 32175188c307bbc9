// The demo's name entry: after a click, the player types a family and a given name, and a message
// greets them by it.
#pragma once
#include <cstdint>

#include "qsb_assembler.h"

// Waits up to `waitMs` for a click into int variable `clicked`; the names go into string
// variables `family` and `given`; the greeting page is marked read with persistent flag `readMark`.
void AskNameAfterClick(qsb::Assembler& a, int32_t waitMs, int32_t clicked, int32_t family, int32_t given,
                       int32_t readMark);
