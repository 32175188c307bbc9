// Drawing one message window onto the screen image, and rebuilding the windows after a restore.
#include "scenes/message_redraw.h"

#include "graphics/layer_set.h"
#include "graphics/msg_box.h"
#include "scenes/message_windows.h"
#include "scenes/screen_redraw.h"
#include "scenes/choice_menu.h"
#include "script/system_state.h"

namespace {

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
      if (scratch.target) scratch.target->CopySameRectFrom(*gWorkSurface, scratch.layerRect);
    }
  }
  if (window.maskImage && scratch.maskImage) window.maskImage->CopyFrom(*scratch.maskImage);
}

}  // namespace

void DrawMessageLayer(int32_t i) {
  if (TMsgBox* box = MsgBoxAt(i)) box->Present(gSystemState.screenWidth, gSystemState.screenHeight);
}

void RebuildMessageLayers() {
  if (!gScene || !gScreen || !gWorkSurface || !gCleanSurface) return;
  TMsgBox scratch;
  gScene->DrawShownToWork();
  gCleanSurface->CopyFrom(*gWorkSurface);
  gScreenParts.drawSystemButtons(*gWorkSurface);
  gScreenParts.drawClickableMap(*gWorkSurface);
  gScreen->CopyFrom(*gWorkSurface);
  bool menuUp = ChoiceMenuIsUp();
  for (int32_t i = 0; i < static_cast<int32_t>(gMsgBoxes.size()); ++i) {
    TMsgBox* box = MsgBoxAt(i);
    if (!box) break;
    if (menuUp && i == ChoiceMenuMsgBox()) {
      gScreenParts.drawChoiceMenu();
    } else if (!box->pageText.IsEmpty()) {
      RelayoutPage(*box, scratch);
    }
  }
  PresentScreen();
  FreeShownImages(*gScene);
}
