// The save/load slot screen: a list of slots laid out by a script, each a save slot that shows
// its slot file's thumbnail, title and date, or a plain button drawn from an image. The player
// points at one with the mouse or Up and Down and chooses it; the script then saves or loads.
//
// The list keeps no pointer to objects that scripts free: the label window, the scene and its
// image layer are kept as indices and looked up at each draw, so that a list outliving the
// right-click scene, a reloaded layer or a load draws only what still exists.
#pragma once
#include <cstdint>
#include <memory>

#include "base/tstring.h"
#include "graphics/dib_surface.h"

class TLayerSet;
class TMsgBox;

// The date of a slot without a readable file.
inline constexpr const char* kNoSlotDate = "--/-- --:--";

struct TSaveSlot {
  int32_t x = 0, y = 0;
  int32_t sourceX = 0, sourceY = 0;  // a plain button's first image column; 0 for a save slot
  int32_t width = 0, height = 0;
  std::unique_ptr<TDIBSurface> thumbnail;  // none when the file is missing or has none
  TString comment;
  TString date;
  int32_t saveNumber = -1;  // the slot file's number; -1 marks a plain button
  uint8_t selectable = 0;

  bool IsButton() const { return saveNumber == -1; }
};

// Drawing states of a slot; a plain button uses them as its image column.
constexpr int32_t kSlotUnselectable = 0;
constexpr int32_t kSlotAtRest = 1;
constexpr int32_t kSlotPointed = 2;

class TSaveLoadClickableMap {
 public:
  // No slots, no label window, no image layer, no sounds, nothing pointed; the thumbnail
  // position and size stay (the build sets them again).
  void Clear();
  // n new slots (none for n of 0 or less).
  void SetCount(int32_t n);
  // Slot i from its slot file: thumbnail (when the list's thumbnail size is set and the file
  // holds one), title and date. A missing file, and a damaged one after its box, leave no
  // thumbnail, an empty title, the no-file date and the empty-selectable value. Nothing for a
  // plain button or an index outside the list.
  void SetSaveInfoOne(int32_t i);
  // Every slot for -1, else slot i.
  void SetSaveInfo(int32_t i);

  // Every slot at rest, labels included, onto the image; thumbnails only with placement 1.
  void DrawAll(TDIBSurface& image) const;
  void DrawSlotState(TDIBSurface& image, int32_t i, int32_t state, bool withThumbnail) const;
  void DrawSlot(TDIBSurface& image, int32_t i, int32_t state, bool withThumbnail) const;
  void DrawSlotButton(TDIBSurface& image, int32_t i, int32_t column) const;
  void DrawSlotLabel(TDIBSurface& image, int32_t i) const;

  // Null for an index outside the list.
  TSaveSlot* Slot(int32_t i);
  const TSaveSlot* Slot(int32_t i) const;
  // The first selectable slot whose rectangle holds the point, far edges included; -1 none.
  int32_t HitTest(int32_t x, int32_t y) const;
  // From `from` (-1 for none) one step back (-1) or forward (+1), wrapping, to the next
  // selectable slot; `from` itself when none is selectable.
  int32_t NextSelectable(int32_t from, int32_t direction) const;
  bool ThumbnailsSized() const { return thumbnailWidth > 0 && thumbnailHeight > 0; }

  int32_t labelWindow = -1;  // index into the message windows; -1 none
  int32_t count = 0;
  std::unique_ptr<TSaveSlot[]> slots;
  int32_t thumbnailPlacement = 0;  // 0: the pointed slot's at one spot; 1: each at its slot
  int32_t labelFormat = 0;         // 0: one line; 1: number and date, then the title
  int32_t thumbnailX = 0, thumbnailY = 0;
  int32_t thumbnailWidth = 0, thumbnailHeight = 0;  // the thumbnail settings at the build
  int32_t imageLayer = -1;
  // The scene whose layers hold the buttons' image: &gNormalScene or &gRClickScene.
  TLayerSet* const* scene = nullptr;
  int32_t hoverChannel = -1;
  int32_t clickChannel = -1;
  TString hoverFile;
  TString clickFile;
  uint8_t emptySelectable = 0;
  int32_t pointed = -1;

 private:
  void DrawLabel(TMsgBox& scratch, int32_t i) const;
};

extern TSaveLoadClickableMap gSaveLoadMap;

// The list over the scene, for the screen redraw: nothing while it has no slots.
void DrawSaveLoadMap(TDIBSurface& target);

// Moves the pointer of the list on screen from its pointed slot to slot `to` (-1: none): only the
// two slots (and the thumbnail spot) change on the screen, which is then shown; a newly pointed
// slot plays the hover sound.
void MoveSaveLoadMapPointer(TSaveLoadClickableMap& map, int32_t to, bool thumbnailsOn);
