#include "save/slot_screen.h"

void DrawSaveLoadMap(TDIBSurface&) {}
