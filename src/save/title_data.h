// The title data: the game state that the title-back command returns to.
#pragma once
#include <cstdint>

class TString;

// Writes a resident chip's name into both saved chip arrays of the title data, when title data is
// held and has that chip; nothing is held until title data can be stored.
void SetTitleDataChipName(int32_t chip, const TString& name);
