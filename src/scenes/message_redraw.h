// Drawing one message window onto the screen image, and rebuilding the windows after a restore.
#pragma once
#include <cstdint>

// Presents window i on the screen image; the caller shows the screen. An index outside the
// current windows draws nothing.
void DrawMessageLayer(int32_t i);
// After a restored scene and windows: draws the shown scene again, lays out each window's page
// glyph by glyph onto the screen, gives each window back the mask its page describes, shows the
// screen and frees the images of the shown records.
void RebuildMessageLayers();
