// The system buttons that scripts place on the screen (menu, save, load, auto...): image buttons
// over the scene, each naming a script that a click, its hotkey, Space or the wheel calls from
// the waits that offer them (the page wait, the choice menu, the backlog viewer). The waiting
// command is interrupted and resumes at its step when the button's script returns.
//
// The looks lie side by side in the image of one layer (0 disabled, 1 normal, 2 hovered). Like
// the clickable maps, the list keeps no image pointer: it records the scene and the layer index
// and looks the layer's image and its chip's image up at each draw.
#pragma once
#include <cstdint>
#include <memory>

#include "base/tstring.h"

class TDIBSurface;
class TLayerSet;

struct TSystemButton {
  int32_t x = 0, y = 0;              // on the screen
  int32_t sourceX = 0, sourceY = 0;  // look 0 in the image
  int32_t width = 0, height = 0;
  int32_t hitX = 0, hitY = 0, hitWidth = 0, hitHeight = 0;  // tested, restored and shown
  uint8_t enabled = 0, visible = 0;
  uint8_t hotkey = 0;  // a keyboard scan code; 0 none
  TString script;
  int32_t hoverChannel = -1, clickChannel = -1;  // only a channel above 0 is loaded or played
  TString hoverFile, clickFile;
};

class TSystemButtonList {
 public:
  // Frees the buttons; the count stays.
  void Clear();
  // n reset buttons in place of the old ones (none for n of 0 or less); nothing is hovered.
  void SetCount(int32_t n);
  // The constructed state: no buttons, no layer, no Space or wheel button.
  void Reset();

  // Every visible button in index order: look 0 when disabled, 2 when it is the hovered one,
  // else 1.
  void DrawAll(TDIBSurface& target) const;
  // One button in the given look, whatever its flags.
  void DrawButton(TDIBSurface& target, int32_t index, int32_t look) const;

  // Null for an index outside the list.
  TSystemButton* Button(int32_t index);
  const TSystemButton* Button(int32_t index) const;
  // The button exists, is visible and is enabled.
  bool Usable(int32_t index) const;
  // The first usable button whose hit rectangle holds the point, far edges included; -1 none.
  int32_t HitTest(int32_t x, int32_t y) const;

  int32_t count = 0;
  int32_t sourceLayer = -1;
  int32_t hovered = -1;
  // The scene whose layer holds the looks: &gNormalScene or &gRClickScene; null until set.
  TLayerSet* const* scene = nullptr;
  std::unique_ptr<TSystemButton[]> buttons;
  int32_t spaceButton = -1;
  int32_t wheelButton = -1;
};

extern TSystemButtonList gSystemButtons;

// Runs the buttons' hover and clicks for one frame of a wait (after the input was read); true
// when a button fired and its script now runs in place of the waiting command, which must end
// its step with 1.
bool ProcessSystemButton();

// Draws every visible system button onto the target (the screen redraw's piece).
void DrawSystemButtons(TDIBSurface& target);

// Forgets the hovered button, so the next pass of a wait recomputes it.
void ResetSystemButtonHover();
// Redraws every usable button in its normal look onto the screen image, each over its hit
// rectangle restored from the clean copy.
void RedrawSystemButtonsNormal();
