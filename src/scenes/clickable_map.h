// The current clickable map: the normal one, or the right-click menu's.
#pragma once

class TDIBSurface;

// Draws the current map's entries onto the target; no map has entries until their commands exist.
void DrawClickableMap(TDIBSurface& target);
// True when the current map has entries.
bool ClickableMapHasEntries();
