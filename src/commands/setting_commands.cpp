// Binding the user's settings to persistent ints, and switching the engine's mode flags.
#include "commands/setting_commands.h"

#include "scenes/choice_menu.h"
#include "script/command_table.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "script/sound_channels.h"

namespace {

TSettingSlots& Slots() { return gSystemState.settings; }

// A slot keeps the persistent int's index; the value is read whenever the setting is needed.
int32_t BindSlot(int32_t TSettingSlots::*slot) {
  Slots().*slot = gScript->Pop().value;
  return FinishCommand();
}

uint8_t PopOnOff() { return gScript->Pop().value != 0 ? 1 : 0; }

}  // namespace

int32_t BindScreenModeVariable() { return BindSlot(&TSettingSlots::fullScreenVar); }
int32_t BindEffectVariable() { return BindSlot(&TSettingSlots::effectVar); }
int32_t BindInstantTextVariable() { return BindSlot(&TSettingSlots::instantTextVar); }
int32_t BindSkipUnreadVariable() { return BindSlot(&TSettingSlots::skipUnreadVar); }
int32_t BindRClickHideVariable() { return BindSlot(&TSettingSlots::rclickHideVar); }
int32_t BindAutoWaitVariable() { return BindSlot(&TSettingSlots::autoWaitVar); }
int32_t BindReservedVariable() { return BindSlot(&TSettingSlots::reservedVar); }
int32_t BindVoiceStopVariable() { return BindSlot(&TSettingSlots::voiceStopVar); }
int32_t BindLayerDiffVariable() { return BindSlot(&TSettingSlots::layerDiffVar); }
int32_t BindLayerVisibleVariable() { return BindSlot(&TSettingSlots::layerVisibleVar); }

int32_t BindDSBVolumeVariable() {
  int32_t variable = gScript->Pop().value;
  int32_t channel = gScript->Pop().value;
  // A channel the script never created has no entry to write.
  if (int32_t* slot = gSoundChannels.VolumeVariable(channel)) *slot = variable;
  return FinishCommand();
}

int32_t EnableRClickProcess() {
  Slots().rclickEnabled = PopOnOff();
  return FinishCommand();
}

// Neither mode starts while a choice menu shows its items.
int32_t SkipModeOn() {
  if (ChoiceMenuItemCount() < 1) Slots().skipMode = 1;
  return FinishCommand();
}

int32_t AutoModeOn() {
  if (ChoiceMenuItemCount() < 1) Slots().autoMode = 1;
  return FinishCommand();
}

int32_t AutoModeOff() {
  Slots().autoMode = 0;
  return FinishCommand();
}

// The driver leaves this byte alone when a command ends, so the setting lasts.
int32_t SetMsgBoxOverEffect() {
  gCommand.overEffect = PopOnOff();
  return FinishCommand();
}
