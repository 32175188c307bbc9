// The save commands: the title, thumbnail size and thumbnail name that shape a save, the slot
// saves (from a menu, or of the current moment) and the load that resumes a saved game.
#pragma once
#include <cstdint>

int32_t SetQSBTitle();           // 93
int32_t SetThumbnailSize();      // 94
int32_t SetSaveThumbnailName();  // 136
