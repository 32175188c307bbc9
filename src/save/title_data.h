// The title data: one game state kept in memory, normally that of the title screen, which the
// title-back command returns to as often as it is asked. Nothing is held until the first store.
#pragma once
#include <cstdint>

#include "save/save_body.h"

class TString;

extern TSaveHeader gTitleSaveHeader;
extern TSaveRecord gTitleSaveRecord;
extern TSaveBufferSet gTitleSaveBuffers;

// Writes a resident chip's name into both saved chip arrays of the title data, when title data is
// held and has that chip.
void SetTitleDataChipName(int32_t chip, const TString& name);
