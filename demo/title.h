// The demo's title screen and the way back to it: the title is shown and kept as the title data
// before the game begins; the right-click menu's TITLE item returns to it.
#pragma once
#include <cstdint>
#include <string>

#include "qsb_assembler.h"

// TITLE.PNG.
bool WriteTitleAssets(const std::string& folder);
// The scene's `layers` and `chips` made, the title screen in layer 3 (the scene's background
// layer), stored as the title data; it waits for a click (a few seconds in the unattended
// build). A return to the title goes on from here.
void TitleScreen(qsb::Assembler& a, int32_t layers, int32_t chips);
// In the menu's script, after its map has answered in int variable `choiceVar`: the title-back
// when the answer is `item`.
void ReturnToTitleIfChosen(qsb::Assembler& a, int32_t choiceVar, int32_t item);
