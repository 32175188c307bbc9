/*
 * Puts the message windows onto the screen image, by blending the masks they hold or, after a
 * restore, by laying their page text out anew. The rebuild draws the scene to the work surface,
 * keeps a copy of it without buttons and map, and copies the finished surface to the screen. A
 * single scratch window then replays the pages in index order and hands each mask back for later
 * draws.
 */
#include "graphics/message_redraw.h"

#include "graphics/layer_set.h"
#include "graphics/msg_box.h"
#include "scenes/choice_menu.h"
#include "scenes/clickable_map.h"
#include "scenes/system_buttons.h"
#include "script/system_state.h"

namespace {

// Shown records hold images only while a redraw needs the last composition.
void FreeShownImages(TLayerSet& scene) {
  for (int32_t i = 0; i < scene.layerCount; ++i) scene.shownLayers[i].image.reset();
  for (int32_t i = 0; i < scene.chipCount; ++i) scene.shownChips[i].image.reset();
}

// Lays out window's page again in `scratch`, drawing onto the window's target, and hands the
// resulting mask back to the window.
void RelayoutPage(TMsgBox& window, TMsgBox& scratch) {
  scratch.CopySettingsFrom(window);
  for (;;) {
    int32_t code = scratch.OnNextChar();
    if (code == kNextCharEnd) break;
    if (code == kNextCharNewLine) {
      scratch.OnNewLine();
    } else if (code == kNextCharNewPage) {
      scratch.OnNewPage();
      // The turned page's glyphs are already on the target, so the work surface must cover them
      // before the next page is drawn.
      if (scratch.target) scratch.target->CopySameRectFrom(*gWorkSurface, scratch.layerRect);
    }
  }
  if (window.maskImage && scratch.maskImage) window.maskImage->CopyFrom(*scratch.maskImage);
}

}  // namespace

void DrawMessageLayer(int32_t i) {
  if (TMsgBox* box = MsgBoxAt(i)) box->Present(gSystemState.screenWidth, gSystemState.screenHeight);
}

void DrawMessageLayers() {
  for (int32_t i = 0; i < static_cast<int32_t>(gMsgBoxes.size()); ++i) {
    TMsgBox* box = MsgBoxAt(i);
    if (box && !box->pageText.IsEmpty()) DrawMessageLayer(i);
  }
}

void RebuildMessageLayers() {
  if (!gScene || !gScreen || !gWorkSurface || !gCleanSurface) return;
  TMsgBox scratch;
  gScene->DrawShownToWork();
  // Copied before the buttons and the map go on, so this surface holds the scene alone.
  gCleanSurface->CopyFrom(*gWorkSurface);
  DrawSystemButtons(*gWorkSurface);
  DrawClickableMap(*gWorkSurface);
  gScreen->CopyFrom(*gWorkSurface);
  bool menuUp = ChoiceMenuItemCount() != 0;
  for (int32_t i = 0; i < static_cast<int32_t>(gMsgBoxes.size()); ++i) {
    TMsgBox* box = MsgBoxAt(i);
    if (!box) break;
    if (menuUp && i == ChoiceMenuMsgBox()) {
      DrawChoiceMenu();
    } else if (!box->pageText.IsEmpty()) {
      RelayoutPage(*box, scratch);
    }
  }
  PresentScreen();
  FreeShownImages(*gScene);
}
