#include "scenes/system_buttons.h"

void DrawSystemButtons(TDIBSurface&) {}
