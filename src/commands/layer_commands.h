// The host commands that build the scene: layer and chip tables, images, positions, blends, the
// view, the brightness shift, cell animations, image variants and the transition that shows the
// new scene. Each pops its operands (listed in push order), pushes 0 and finishes in one frame.
//
// A layer, chip or resident index outside its table, or a name that cannot be expanded, leaves
// everything as it was: the command pops its operands and finishes.
#pragma once
#include <cstdint>

#include "base/tstring.h"
#include "scenes/resident_chips.h"

int32_t CreateLayers();             // 16: n
int32_t CreateChipLayers();         // 17: n
int32_t LoadLayer();                // 18: layer, name
int32_t LoadChipLayer();            // 19: chip, name
int32_t SetLayerVisible();          // 20: layer, flag
int32_t SetLayerPosition();         // 21: layer, x, y
int32_t SetLayerSource();           // 22: layer, sx, sy, w, h (negative: the image's size)
int32_t SetLayerChip();             // 23: layer, chip
int32_t SetLayerBlend();            // 24: layer, mode, parameter
int32_t SetViewRect();              // 25: x, y, w, h
int32_t StartupGraphicEffect();     // 26: kind, parameters (last first), run-during flag, count;
                                    //     or a negative kind, 1
int32_t SetEffectInterval();        // 27: ms
int32_t SetSceneBrightness();       // 28: mode, delta
int32_t SetLayerHideWithWindows();  // 61: layer, flag
int32_t UnloadLayer();              // 106: layer
int32_t UnloadChipLayer();          // 111: chip
int32_t GetLayerSize();             // 127: layer, width variable, height variable
int32_t LoadResidentChipLayer();    // 135: chip, name
int32_t SetLayerAnimation();        // 142: layer, on, mode, ms, frames, x0, y0, ..., count; or layer, any, 2
int32_t ApplyLayerDiff();           // 144: layer
int32_t ApplyLayerVisible();        // 146: record
