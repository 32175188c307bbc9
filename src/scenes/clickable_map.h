// Clickable maps: rectangular regions drawn from one image that holds three looks of each region
// side by side (0 disabled, 1 normal, 2 hovered), of which the player picks one with the mouse or
// the arrow keys. The chip variant also shows, while a region is hovered, a second picture of it
// (its chip) elsewhere on the screen.
//
// There are two maps: the game's and the right-click menu's; `gClickableMap` names the current
// one, on which every map command works. A map keeps no image pointer: it records the scene it
// was built in and the index of its image layer, and each draw looks that layer's image and its
// chip's image up again, so that a layer freed or re-created since only makes the map draw nothing.
#pragma once
#include <cstdint>
#include <memory>

#include "base/tstring.h"

class TDIBSurface;
class TLayerSet;

// One region, as the saved game stores it field by field.
struct TClickableMapEntry {
  int32_t x = 0, y = 0;                  // on the screen
  int32_t hitWidth = 0, hitHeight = 0;   // the area tested against the mouse
  int32_t sourceX = 0, sourceY = 0;      // look 0 in the image; a negative x draws nothing
  int32_t width = 0, height = 0;
  int32_t chipX = 0, chipY = 0;          // on the screen
  int32_t chipHitWidth = 0, chipHitHeight = 0;  // the area restored when the hover leaves
  int32_t chipSourceX = 0, chipSourceY = 0;
  int32_t chipWidth = 0, chipHeight = 0;  // both -1: no chip
  uint8_t enabled = 0;
};

constexpr int32_t kDisabledLook = 0;
constexpr int32_t kNormalLook = 1;
constexpr int32_t kHoverLook = 2;

class TClickableMap {
 public:
  // No regions, no image layer, nothing hovered; the sound channels and files stay.
  void Clear();
  // n regions, all fields zero (n of 0 or less makes none).
  void SetCount(int32_t n);

  // Every region in look 1 when enabled and look 0 otherwise, in index order up to the first
  // region without a picture (negative source x).
  void DrawAll(TDIBSurface& target) const;
  void DrawEntry(TDIBSurface& target, int32_t index, int32_t look) const;
  void DrawChip(TDIBSurface& target, int32_t index) const;

  // Null for an index outside the regions.
  TClickableMapEntry* Entry(int32_t index);
  const TClickableMapEntry* Entry(int32_t index) const;
  // The first enabled region whose hit rectangle holds the point, far edges included; -1 none.
  int32_t HitTest(int32_t x, int32_t y) const;
  // From `from` (-1 for none) one step back (-1) or forward (+1), wrapping, on to the next
  // enabled region; `from` itself when no region is enabled.
  int32_t NextEnabled(int32_t from, int32_t direction) const;

  int32_t count = 0;
  std::unique_ptr<TClickableMapEntry[]> regions;
  int32_t imageLayer = -1;
  int32_t hoverChannel = -1;
  TString hoverFile;
  int32_t clickChannel = -1;
  TString clickFile;
  // The scene whose layers hold the image: &gNormalScene or &gRClickScene; null when clear.
  TLayerSet* const* scene = nullptr;
  int32_t hovered = -1;

 private:
  // Copies, or blends through the image layer's chip, the image's rectangle onto the target.
  void Draw(TDIBSurface& target, int32_t x, int32_t y, int32_t w, int32_t h, int64_t sourceX,
            int32_t sourceY) const;
};

extern TClickableMap gNormalClickableMap;
extern TClickableMap gRClickClickableMap;
extern TClickableMap* gClickableMap;  // the normal map or the right-click menu's

// Start-up: both maps empty with no sounds, the normal one current.
void ResetClickableMaps();
// Makes the normal (mode 0) or the right-click menu's (mode 1) map current.
void SelectClickableMap(int32_t mode);

// The current map, for the screen redraw.
void DrawClickableMap(TDIBSurface& target);
bool ClickableMapHasEntries();

// Moves the hover of a map on screen from its hovered region to region `to` (-1: none): the plain
// map redraws and shows only the two hit rectangles; the chip map restores the old chip's area,
// draws the new chip and shows the whole screen.
void MoveClickableMapHover(TClickableMap& map, int32_t to);
void MoveChipClickableMapHover(TClickableMap& map, int32_t to);
