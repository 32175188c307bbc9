// Commands 54 to 59, 87 and 88: the system buttons' count, layer, flags, places, sounds and the
// buttons that the space key and the wheel press.
#include "commands/system_button_commands.h"

#include "base/tstring.h"
#include "graphics/layer_set.h"
#include "scenes/system_buttons.h"
#include "script/command_table.h"
#include "script/qsb_machine.h"
#include "script/sound_channels.h"
#include "script/text_expansion.h"

namespace {

constexpr size_t kNameSize = 64;

int32_t PopRaw() { return gScript->Pop().value; }

TString PopName() {
  char name[kNameSize] = {};
  ExpandStringOperand(gScript->Pop(), name, sizeof name);
  return TString(name);
}

// Sets a byte flag of the button that the next operand names.
int32_t SetButtonFlag(uint8_t TSystemButton::*flag) {
  bool on = PopRaw() != 0;
  if (TSystemButton* b = gSystemButtons.Button(PopRaw())) b->*flag = on ? 1 : 0;
  return FinishCommand();
}

// A button sound into its channel; a channel of 0 or below loads nothing.
bool LoadButtonSound(int32_t channel, const TString& file) {
  return channel <= 0 || LoadControlSound(channel, file, "SetSystemButtonSound", false);
}

}  // namespace

int32_t CreateSystemButtons() {
  int32_t n = PopRaw();
  if (n > 0) gSystemButtons.SetCount(n);
  return FinishCommand();
}

int32_t SetSystemButtonLayer() {
  int32_t layer = PopRaw();
  if (gScene && layer >= 0 && layer < gScene->layerCount) {
    gScene->currentLayers[layer].visible = 0;
    gSystemButtons.sourceLayer = layer;
    gSystemButtons.scene = CurrentSceneSlot();
  }
  return FinishCommand();
}

int32_t SetSystemButtonEnabled() { return SetButtonFlag(&TSystemButton::enabled); }

int32_t SetSystemButtonVisible() { return SetButtonFlag(&TSystemButton::visible); }

int32_t SetSystemButton() {
  int32_t hotkey = PopRaw();
  TString script = PopName();
  int32_t numbers[6];  // height, width, source y, source x, y, x
  for (int32_t& n : numbers) n = PopRaw();
  if (TSystemButton* b = gSystemButtons.Button(PopRaw())) {
    b->x = b->hitX = numbers[5];
    b->y = b->hitY = numbers[4];
    b->sourceX = numbers[3];
    b->sourceY = numbers[2];
    b->width = b->hitWidth = numbers[1];
    b->height = b->hitHeight = numbers[0];
    b->script = script;
    b->hotkey = static_cast<uint8_t>(hotkey & 0xFF);
  }
  return FinishCommand();
}

int32_t SetSystemButtonSound() {
  TString clickFile = PopName();
  int32_t clickChannel = PopRaw();
  TString hoverFile = PopName();
  int32_t hoverChannel = PopRaw();
  TSystemButton* b = gSystemButtons.Button(PopRaw());
  if (!b || !LoadButtonSound(hoverChannel, hoverFile) || !LoadButtonSound(clickChannel, clickFile)) {
    return FinishCommand();
  }
  b->hoverChannel = hoverChannel;
  if (hoverChannel > 0) b->hoverFile = hoverFile;
  b->clickChannel = clickChannel;
  if (clickChannel > 0) b->clickFile = clickFile;
  return FinishCommand();
}

int32_t SetSpaceSystemButton() {
  gSystemButtons.spaceButton = PopRaw();
  return FinishCommand();
}

int32_t SetWheelSystemButton() {
  gSystemButtons.wheelButton = PopRaw();
  return FinishCommand();
}
