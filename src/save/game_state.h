// Capture and restore of the whole game state: between the live objects and the three objects of
// a save body (save/save_body.h).
//
// The capture takes the script machine, the system buttons and the right-click flag from the menu
// snapshot (save/rcmenu_snapshot.h) and everything else live. The restore rebuilds the objects but
// loads no image, plays no sound and draws nothing; its callers load the record's script before
// it, and the images, sounds and text speeds after it.
#pragma once
#include <cstdint>

#include "save/save_body.h"

struct TSystemButton;

// Fills the three objects (the set's old arrays are freed) and returns the body size, also
// stored in the header. Returns 0, filling nothing usable, when the state cannot be saved: the
// current script's name is longer than a saved game can hold, so it could never load again.
int32_t SaveGameState(TSaveHeader& header, TSaveRecord& record, TSaveBufferSet& set);

// Applies a body that SplitBody accepted, or that SaveGameState made. Counts that differ from the
// running game's (sound channels and packs, the script's tables) keep the live sizes: the overlap
// is restored, the rest left zero or new.
void LoadGameState(const TSaveHeader& header, const TSaveRecord& record, const TSaveBufferSet& set);

// One system button in its saved form, as the button snapshot keeps it.
TSavedSystemButton SavedSystemButton(const TSystemButton& button);

// The header's date text "MM/DD hh:mm" of a local time.
void FormatSaveDate(int month, int day, int hour, int minute, char (&date)[kSaveDateSize]);
