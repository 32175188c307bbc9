// The demo keeps the moment before its choice in slot 1, and the choice can bring it back.
#pragma once
#include <cstdint>

#include "qsb_assembler.h"

// Names the save, asks for a thumbnail of the screen and saves slot 1 of this very moment: a
// load of the slot saves it once more and goes on after this step.
void SaveBeforeTheChoice(qsb::Assembler& a);
// Loads slot 1 when int variable `var` holds `value`.
void LoadWhenChosen(qsb::Assembler& a, int32_t var, int32_t value);
