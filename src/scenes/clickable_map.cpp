#include "scenes/clickable_map.h"

void DrawClickableMap(TDIBSurface&) {}

bool ClickableMapHasEntries() { return false; }
