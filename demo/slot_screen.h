// The demo's save and load screens, for the right-click menu: three slots with their thumbnails,
// titles and dates, a button that switches between saving and loading, and one that closes.
#pragma once
#include <string>

#include "qsb_assembler.h"

// The screens' panels and their buttons' looks, into the game folder.
bool WriteSlotScreenAssets(const std::string& folder);
// Notes in the common data that slot file `slot` has been written, so that saving over it asks
// first.
void MarkSlotWritten(qsb::Assembler& a, int32_t slot);
// The save title and an automatic thumbnail, taken each time the menu opens.
void SlotScreenSettings(qsb::Assembler& a);
// Steps of the menu script: when int variable `itemVariable` holds `saveItem` the save screen,
// when it holds `loadItem` the load screen, in the menu's scene in place of the menu's own map
// and layers 0 and 1. Saving stays on the screen; loading resumes the saved game; closing (a
// right click or the close button) goes on after the steps, as does any other item.
void SlotScreenSteps(qsb::Assembler& a, int32_t itemVariable, int32_t saveItem, int32_t loadItem);
