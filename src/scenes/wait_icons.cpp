// The three animated wait icons: 0 at a page wait, 1 the choice menu's cursor, 2 at a page wait in
// auto mode.
#include "scenes/wait_icons.h"

#include "graphics/layer_set.h"
#include "shell/window.h"

namespace {

// Resets the icons when the process starts and again when it ends.
struct TWaitIconsLifetime {
  TWaitIconsLifetime() { InitWaitIcons(); }
  ~TWaitIconsLifetime() { InitWaitIcons(); }
};

// Source and destination positions are equal because the screen image and the window share
// coordinates.
void ShowRect(const TWaitIcon& icon) {
  if (gScreen) gScreen->BltToDC(MainWindowHandle(), icon.x, icon.y, icon.width, icon.height, icon.x, icon.y);
}

}  // namespace

TWaitIcon gWaitIcons[kWaitIconCount];
// Defined after gWaitIcons so that it is constructed later and destroyed earlier; both resets
// therefore find live icons.
static TWaitIconsLifetime gWaitIconsLifetime;

void InitWaitIcons() {
  for (TWaitIcon& icon : gWaitIcons) {
    icon.layer = -1;
    icon.x = icon.y = icon.sourceX = icon.sourceY = icon.width = icon.height = 0;
    icon.frameCount = icon.frame = 0;
    icon.timer.Reset();
    icon.enabled = 0;
  }
}

TWaitIcon* WaitIconAt(int32_t i) {
  if (i < 0 || i >= kWaitIconCount) return nullptr;
  return &gWaitIcons[i];
}

void ResetWaitIconFrame(int32_t i) {
  if (TWaitIcon* icon = WaitIconAt(i)) icon->frame = 0;
}

void NextWaitIconFrame(int32_t i) {
  TWaitIcon* icon = WaitIconAt(i);
  if (!icon) return;
  // With 4 frames, frame 3 gives 4 and returns to 0. The 64-bit sum keeps the largest frame number
  // from overflowing before the comparison.
  int64_t next = int64_t{icon->frame} + 1;
  icon->frame = (next >= icon->frameCount || next < 0) ? 0 : static_cast<int32_t>(next);
}

void DrawWaitIconFrame(int32_t i, int32_t x, int32_t y) {
  TWaitIcon* icon = WaitIconAt(i);
  if (!icon || !gScreen || !gNormalScene) return;
  // The frames come from the normal scene even when gScene points to the other one. Layer and chip
  // indices are checked at each draw because the icon stores only a layer number.
  TLayerSet& scene = *gNormalScene;
  if (icon->layer < 0 || icon->layer >= scene.layerCount) return;
  const TLayer& layer = scene.currentLayers[icon->layer];
  if (layer.chip < 0 || layer.chip >= scene.chipCount) return;
  const TDIBSurface* image = layer.image.get();
  const TDIBSurface* mask = scene.currentChips[layer.chip].image.get();
  if (!image || !mask || image->Empty() || mask->Empty()) return;
  // The blend clips to the screen, the frame strip and the mask alike.
  int32_t sx = Clamp32(int64_t{icon->sourceX} + int64_t{icon->frame} * icon->width);
  // For sourceX 16, width 24 and frame 3 the strip is read from x 88.
  gScreen->MaskBlend(*image, x, y, icon->width, icon->height, sx, icon->sourceY, *mask);
}

void AnimateWaitIcon(int32_t i) {
  TWaitIcon* icon = WaitIconAt(i);
  // The timer is asked last, so a disabled icon or a missing surface does not use up a tick.
  if (!icon || !icon->enabled || !gScreen || !gWorkSurface || !icon->timer.Tick()) return;
  // Frames are drawn on the screen image only, so the work image still holds what lies beneath and
  // can erase the previous frame.
  gScreen->CopyRectFrom(*gWorkSurface, icon->x, icon->y, icon->width, icon->height, icon->x, icon->y);
  DrawWaitIconFrame(i, icon->x, icon->y);
  // Advancing after the draw lets a reset icon show frame 0 first.
  NextWaitIconFrame(i);
  ShowRect(*icon);
}

void RestoreWaitIcon(int32_t i) {
  TWaitIcon* icon = WaitIconAt(i);
  if (!icon || !gScreen || !gWorkSurface) return;
  // Leaves the frame number and timer alone, so a later animation continues from the same frame
  // unless it is reset.
  gScreen->CopyRectFrom(*gWorkSurface, icon->x, icon->y, icon->width, icon->height, icon->x, icon->y);
  ShowRect(*icon);
}
