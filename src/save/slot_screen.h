// The save/load slot screen: its clickable map of slots.
#pragma once

class TDIBSurface;

// Draws the slot map onto the target; there are no slots until the slot screen exists.
void DrawSaveLoadMap(TDIBSurface& target);
