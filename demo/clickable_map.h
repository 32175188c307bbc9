// The demo's map screens: three places to pick from, as a plain clickable map and as a chip map
// that previews the hovered place.
#pragma once
#include <string>

#include "qsb_assembler.h"

// Writes the places' looks image and the map's hover and click sounds (into "snd/", which
// must exist) into the game folder.
bool WriteClickableMapAssets(const std::string& folder);
// Shows the plain map, then the chip map, each for the player to choose a place on.
void ClickableMapSteps(qsb::Assembler& a);
