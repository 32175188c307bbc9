// Clickable maps: rectangular regions drawn from one image that holds three looks of each region,
// of which the player picks one with the mouse or the arrow keys.
#include "scenes/clickable_map.h"

#include <limits>

#include "graphics/layer_set.h"
#include "scenes/screen_redraw.h"
#include "scenes/pointing.h"
#include "shell/window.h"

// Keeps two clickable maps and a pointer to the one in use, and draws their regions as pieces of a
// scene layer's image. Drawing and hit tests read the same region array, whose indexes run from 0
// to count - 1. The hover functions repaint from the clean surface what the old region covered,
// then draw the new one; they read the map's hovered index but leave storing the new one to the
// caller.
TClickableMap gNormalClickableMap;
TClickableMap gRClickClickableMap;
TClickableMap* gClickableMap = &gNormalClickableMap;

// ---- TClickableMap ---------------------------------------------------------------------------------

void TClickableMap::Clear() {
  regions.reset();
  count = 0;
  imageLayer = -1;
  hovered = -1;
  scene = nullptr;
}

// Replaces the whole array, so pointers from Entry no longer hold afterwards. The layer, scene and
// hovered index stay as they were; a negative n gives an empty map.
void TClickableMap::SetCount(int32_t n) {
  regions.reset();
  count = n > 0 ? n : 0;
  // Value-initialised: a plain map leaves the chip fields at zero.
  if (count > 0) regions = std::make_unique<TClickableMapEntry[]>(static_cast<size_t>(count));
}

TClickableMapEntry* TClickableMap::Entry(int32_t index) {
  return index >= 0 && index < count ? &regions[index] : nullptr;
}

const TClickableMapEntry* TClickableMap::Entry(int32_t index) const {
  return index >= 0 && index < count ? &regions[index] : nullptr;
}

void TClickableMap::DrawAll(TDIBSurface& target) const {
  // The first region with a negative sourceX ends the loop, so regions after it are not drawn here
  // even when they have an image.
  for (int32_t i = 0; i < count && regions[i].sourceX >= 0; ++i) {
    DrawEntry(target, i, regions[i].enabled ? kNormalLook : kDisabledLook);
  }
}

void TClickableMap::DrawEntry(TDIBSurface& target, int32_t index, int32_t look) const {
  const TClickableMapEntry* e = Entry(index);
  if (!e || e->sourceX < 0) return;
  // Looks lie side by side, one region width apart: with sourceX 100 and width 40, look 2 starts
  // at 180. The sum is made in 64 bits so that Draw can reject one too large for 32.
  Draw(target, e->x, e->y, e->width, e->height, int64_t{e->sourceX} + int64_t{look} * e->width, e->sourceY);
}

void TClickableMap::DrawChip(TDIBSurface& target, int32_t index) const {
  const TClickableMapEntry* e = Entry(index);
  if (!e || (e->chipWidth == -1 && e->chipHeight == -1)) return;
  Draw(target, e->chipX, e->chipY, e->chipWidth, e->chipHeight, e->chipSourceX, e->chipSourceY);
}

void TClickableMap::Draw(TDIBSurface& target, int32_t x, int32_t y, int32_t w, int32_t h,
                         int64_t sourceX, int32_t sourceY) const {
  if (sourceX > std::numeric_limits<int32_t>::max()) return;
  // The scene is reached through a second pointer, read again at each draw, so a layer set swapped
  // behind it is followed.
  if (const TLayerSet* s = scene ? *scene : nullptr) {
    s->DrawLayerPiece(target, imageLayer, x, y, w, h, static_cast<int32_t>(sourceX), sourceY);
  }
}

int32_t TClickableMap::HitTest(int32_t x, int32_t y) const {
  return FirstPointedAt(count, x, y, [this](int32_t i) {
    const TClickableMapEntry& e = regions[i];
    return TPointable{e.enabled != 0, e.x, e.y, e.hitWidth, e.hitHeight};
  });
}

int32_t TClickableMap::NextEnabled(int32_t from, int32_t direction) const {
  return NextPointable(from, direction, count, [this](int32_t i) { return regions[i].enabled != 0; });
}

void ResetClickableMaps() {
  gNormalClickableMap = TClickableMap();
  gRClickClickableMap = TClickableMap();
  gClickableMap = &gNormalClickableMap;
}

// Any mode other than 1 selects the normal map.
void SelectClickableMap(int32_t mode) {
  gClickableMap = mode == 1 ? &gRClickClickableMap : &gNormalClickableMap;
}

void DrawClickableMap(TDIBSurface& target) { gClickableMap->DrawAll(target); }

bool ClickableMapHasEntries() { return gClickableMap->count > 0; }

// ---- hover ----

namespace {

void RestoreRect(int32_t x, int32_t y, int32_t w, int32_t h) {
  gScreen->CopyRectFrom(*gCleanSurface, x, y, w, h, x, y);
}

void RestoreHitRect(const TClickableMapEntry& e) { RestoreRect(e.x, e.y, e.hitWidth, e.hitHeight); }

void ShowHitRect(const TClickableMapEntry& e) {
  gScreen->BltToDC(MainWindowHandle(), e.x, e.y, e.hitWidth, e.hitHeight, e.x, e.y);
}

}  // namespace

// The plain map: only the two hit rectangles whose look changes are redrawn and shown.
void MoveClickableMapHover(TClickableMap& map, int32_t to) {
  if (const TClickableMapEntry* old = map.Entry(map.hovered)) {
    RestoreHitRect(*old);
    map.DrawEntry(*gScreen, map.hovered, kNormalLook);
    ShowHitRect(*old);
  }
  if (const TClickableMapEntry* now = map.Entry(to)) {
    RestoreHitRect(*now);
    map.DrawEntry(*gScreen, to, kHoverLook);
    ShowHitRect(*now);
  }
}

// The chip map: the old chip's area restored, the new chip drawn, and the whole screen shown.
void MoveChipClickableMapHover(TClickableMap& map, int32_t to) {
  // The old chip goes first: where two chips overlap, restoring it later would erase part of the
  // new one.
  if (const TClickableMapEntry* old = map.Entry(map.hovered)) {
    RestoreRect(old->chipX, old->chipY, old->chipHitWidth, old->chipHitHeight);
    // A negative sourceX marks a region without looks of its own; only its chip changes.
    if (old->sourceX >= 0) {
      RestoreHitRect(*old);
      map.DrawEntry(*gScreen, map.hovered, kNormalLook);
    }
  }
  if (const TClickableMapEntry* now = map.Entry(to)) {
    map.DrawChip(*gScreen, to);
    if (now->sourceX >= 0) {
      RestoreHitRect(*now);
      map.DrawEntry(*gScreen, to, kHoverLook);
    }
  }
  PresentScreen();
}
