// Drawing the message windows onto the screen image, and rebuilding them after a restore.
#pragma once
#include <cstdint>

// Presents window i on the screen image; the caller shows the screen. An index outside the
// current windows draws nothing.
void DrawMessageLayer(int32_t i);
// Every window holding page text, in index order, so that higher indices lie on top.
void DrawMessageLayers();
// After a restored scene and windows: draws the shown scene again, lays out each window's page
// glyph by glyph onto the screen, gives each window back the mask its page describes, shows the
// screen and frees the images of the shown records.
void RebuildMessageLayers();
