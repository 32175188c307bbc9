// Putting the whole picture together on the screen image and showing it in the window.
#include "scenes/screen_redraw.h"

#include <memory>

#include "base/resource.h"
#include "graphics/layer_set.h"
#include "scenes/message_redraw.h"
#include "graphics/msg_box.h"
#include "script/system_state.h"

namespace {

// Gives every shown record whose name differs from its current record's the image of that name.
void LoadShownRecords(const TLayer* current, TLayer* shown, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (current[i].name == shown[i].name) continue;
    shown[i].image = std::make_unique<TDIBSurface>();
    // A record that never had a name has no image to look up.
    if (!shown[i].name.IsEmpty()) LoadImageFile(shown[i].name, shown[i].image.get());
  }
}

}  // namespace

void DrawButtonsAndMaps(TDIBSurface& target) {
  gScreenParts.drawSystemButtons(target);
  gScreenParts.drawClickableMap(target);
  gScreenParts.drawSaveLoadMap(target);
}

bool ChoiceMenuIsUp() { return gScreenParts.choiceMenuItemCount() != 0; }

void DrawChoiceMenuIfUp() {
  if (ChoiceMenuIsUp()) gScreenParts.drawChoiceMenu();
}

bool AnyMessageWindowHasText() {
  for (const TMsgBox& box : gMsgBoxes) {
    if (!box.pageText.IsEmpty()) return true;
  }
  return false;
}

void PresentMessageWindowsWithText() {
  for (size_t i = 0; i < gMsgBoxes.size(); ++i) {
    if (!gMsgBoxes[i].pageText.IsEmpty()) gScreenParts.presentMessageWindow(static_cast<int32_t>(i));
  }
}

void RedrawScreen() {
  if (!gScene || !gScreen || !gWorkSurface) return;
  gScene->ComposeCurrent();
  // Hover changes restore their rectangles from the clean copy: it must show this scene.
  if (gCleanSurface) gCleanSurface->CopyFrom(*gWorkSurface);
  DrawButtonsAndMaps(*gWorkSurface);
  gScreen->CopyFrom(*gWorkSurface);
  DrawChoiceMenuIfUp();
  PresentMessageWindowsWithText();
  PresentScreen();
}

void HideMessageLayers() {
  if (!gScene || !gScreen) return;
  TLayerSet& scene = *gScene;
  LoadShownImages(scene);
  scene.DrawShownToScreen();
  if (gScreenParts.clickableMapHasEntries()) gScreenParts.drawClickableMap(*gScreen);
  PresentScreen();
  FreeShownImages(scene);
}

void LoadShownImages(TLayerSet& scene) {
  LoadShownRecords(scene.currentLayers.get(), scene.shownLayers.get(), scene.layerCount);
  LoadShownRecords(scene.currentChips.get(), scene.shownChips.get(), scene.chipCount);
}

void FreeShownImages(TLayerSet& scene) {
  for (int32_t i = 0; i < scene.layerCount; ++i) scene.shownLayers[i].image.reset();
  for (int32_t i = 0; i < scene.chipCount; ++i) scene.shownChips[i].image.reset();
}
