// Commands 97 to 100: the slot screen built from the script's operands, cleared, changed one slot
// at a time, and the wait in which the player points at a slot and picks it.
#include "commands/slot_screen_commands.h"

#include <string>

#include "base/message_box.h"
#include "base/tstring.h"
#include "graphics/layer_set.h"
#include "platform/platform.h"
#include "save/slot_screen.h"
#include "scenes/pointing.h"
#include "scenes/rclick.h"
#include "script/command_table.h"
#include "script/frame_driver.h"
#include "script/int_operand.h"
#include "script/qsb_machine.h"
#include "script/sound_channels.h"
#include "script/system_state.h"
#include "script/text_expansion.h"
#include "shell/input_manager.h"
#include "shell/window.h"

namespace {

constexpr size_t kFileNameSize = 64;
// Operands below the slots on the stack, from window to thumbnail y; the count operand on top of
// everything is not among them.
constexpr int32_t kHeadOperands = 11;
constexpr int32_t kSlotOperands = 9;

// Step data of 99.
constexpr int kResultWord = 0;
// These words live in gCommand.data because the wait returns to the driver after each pass, so no
// local survives from one pass to the next.
constexpr int kCancelWord = 1;
constexpr int kMouseXWord = 2;
constexpr int kMouseYWord = 3;

void ErrorBox(const std::string& textSjis) { ShowBox(MainWindowHandle(), textSjis, "error"); }

int32_t BadOperand() {
  ErrorBox(std::string(SJ("引数が不正です")).append(" in ReadyToSaveLoadClickableMap()"));
  return FailCommand();
}

// A string operand expanded into 64 bytes (a longer name is cut); false for another type.
TString PopFileName(bool& ok) {
  // The operand is popped even when its type is wrong; the caller then gets an empty name and ok
  // set to false.
  TQSBValue v = gScript->Pop();
  ok = v.type == kValLiteral || v.type == kValStringVarRef || v.type == kValStringConstRef;
  char name[kFileNameSize] = {};
  if (ok) ExpandStringOperand(v, name, sizeof name);
  return TString(name);
}

// A slot's operands in pop order: selectable, save number, height, width, source y, source x,
// y, x, kind.
struct TSlotOperands {
  uint8_t selectable = 0;
  int32_t saveNumber = 0, height = 0, width = 0, sourceY = 0, sourceX = 0, y = 0, x = 0;
  uint8_t kind = 0;
};

// Kind decides which operands count: 0 keeps the source position and marks the slot with save
// number -1, any other kind keeps the save number and zeroes the source. The operands that do not
// apply are dropped without a check.
void StoreSlot(TSaveSlot& slot, const TSlotOperands& o) {
  slot.x = o.x;
  slot.y = o.y;
  slot.width = o.width;
  slot.height = o.height;
  if (o.kind == 0) {
    slot.sourceX = o.sourceX;
    slot.sourceY = o.sourceY;
    slot.saveNumber = -1;
  } else {
    slot.sourceX = 0;
    slot.sourceY = 0;
    slot.saveNumber = o.saveNumber;
  }
  slot.selectable = o.selectable;
}

// Stops at the first operand of the wrong type and leaves the rest on the stack, so the caller has
// to fail the command.
bool PopSlotOperands(TSlotOperands& o) {
  if (!PopBoolValue(o.selectable)) return false;
  for (int32_t* v : {&o.saveNumber, &o.height, &o.width, &o.sourceY, &o.sourceX, &o.y, &o.x}) {
    if (!PopIntValue(*v)) return false;
  }
  return PopBoolValue(o.kind);
}

// A control sound for a channel that exists; false when its load failed (after the box).
bool LoadSlotScreenSound(int32_t channel, const TString& file) {
  // A missing channel counts as success, so a screen without a hover sound still gets its click
  // sound loaded.
  if (channel < 0 || !gSoundChannels.Info(channel)) return true;
  return LoadControlSound(channel, file, "ReadyToSaveLoadClickableMap2", false);
}

}  // namespace

int32_t ReadyToSaveLoadClickableMap() {
  int32_t c = gScript->Pop().value;
  // The count operand is one less than the operands beneath it: one slot means 11 + 9 = 20
  // operands and a count of 19, the smallest accepted.
  if (c < kHeadOperands + kSlotOperands - 1) {
    ErrorBox(SJ("選択肢０個のSaveLoadClickableMapは不正です"));
    return FailCommand();
  }
  // With a count of 28 this gives (28 - 10) / 9 = 2 slots; 27 gives 1, as the division drops an
  // incomplete slot.
  int32_t n = (c - (kHeadOperands - 1)) / kSlotOperands;
  // Operands that are not there cannot be popped: such a count is refused like a bad operand.
  if (int64_t{kHeadOperands} + int64_t{kSlotOperands} * n > int64_t{gScript->operandTop} + 1) return BadOperand();
  TSaveLoadClickableMap& map = gSaveLoadMap;
  map.Clear();
  map.SetCount(n);
  // The last slot was pushed last and lies on top, so the list fills from its end.
  for (int32_t i = n - 1; i >= 0; --i) {
    TSlotOperands o;
    if (!PopSlotOperands(o)) return BadOperand();
    StoreSlot(map.slots[i], o);
  }
  // The head operands gather in locals and reach the map only after all of them have popped with
  // the right type.
  int32_t thumbnailY = 0, thumbnailX = 0, placement = 0, format = 0, layer = 0, clickChannel = 0, hoverChannel = 0,
          window = 0;
  uint8_t emptySelectable = 0;
  bool clickOk = false, hoverOk = false;
  if (!PopIntValue(thumbnailY) || !PopIntValue(thumbnailX) || !PopIntValue(placement) || !PopIntValue(format) ||
      !PopIntValue(layer))
    return BadOperand();
  TString clickFile = PopFileName(clickOk);
  if (!clickOk || !PopIntValue(clickChannel)) return BadOperand();
  TString hoverFile = PopFileName(hoverOk);
  if (!hoverOk || !PopIntValue(hoverChannel) || !PopBoolValue(emptySelectable) || !PopIntValue(window))
    return BadOperand();
  map.labelWindow = window;
  map.emptySelectable = emptySelectable;
  map.hoverChannel = hoverChannel;
  map.hoverFile = hoverFile;
  map.clickChannel = clickChannel;
  map.clickFile = clickFile;
  map.imageLayer = layer;
  map.scene = CurrentSceneSlot();
  map.labelFormat = format;
  map.thumbnailPlacement = placement;
  map.thumbnailX = thumbnailX;
  map.thumbnailY = thumbnailY;
  // The size is copied when the list is built; a later change of the setting does not alter this
  // copy.
  map.thumbnailWidth = gSystemState.settings.thumbnailWidth;
  map.thumbnailHeight = gSystemState.settings.thumbnailHeight;
  gCommand.step = 1;
  return 0;
}

int32_t ReadyToSaveLoadClickableMap1() {
  // Passes -1 where command 100 passes the index of a single slot.
  gSaveLoadMap.SetSaveInfo(-1);
  gCommand.step = 2;
  return 0;
}

int32_t ReadyToSaveLoadClickableMap2() {
  // Nothing is drawn: the next screen redraw draws the list.
  TSaveLoadClickableMap& map = gSaveLoadMap;
  // A failed hover sound skips the click sound, but the command finishes either way and the script
  // goes on.
  if (LoadSlotScreenSound(map.hoverChannel, map.hoverFile)) LoadSlotScreenSound(map.clickChannel, map.clickFile);
  return FinishCommand();
}

int32_t PrepareSaveLoadClickableMap() {
  // The position in the array is the step number, so each handler sets gCommand.step to the index
  // of the one that follows.
  static constexpr TCommandHandler steps[] = {ReadyToSaveLoadClickableMap, ReadyToSaveLoadClickableMap1,
                                              ReadyToSaveLoadClickableMap2};
  return RunCommandSteps(steps);
}

int32_t ClearSaveLoadClickableMap() {
  gSaveLoadMap.Clear();
  return FinishCommand();
}

int32_t SaveLoadClickableMapChoiceReady() {
  gSystemState.settings.skipMode = 0;
  gSystemState.settings.autoMode = 0;
  int32_t* data = gCommand.data;
  data[kCancelWord] = gScript->Pop().value;
  data[kResultWord] = gScript->Pop().value;
  // No mouse position has been seen yet; the wait compares against these words from its first pass
  // on.
  data[kMouseXWord] = -1;
  data[kMouseYWord] = -1;
  gSaveLoadMap.pointed = -1;
  gCommand.step = 1;
  return 0;
}

// Runs once per pass until the player cancels or picks; leaving gCommand.step alone and returning
// 0 brings it back.
int32_t SaveLoadClickableMapChoice() {
  TSaveLoadClickableMap& map = gSaveLoadMap;
  bool thumbnailsOn = gSystemState.settings.thumbnailWidth != -1;
  ReadInputIfActive();
  int32_t* data = gCommand.data;
  int32_t c = PointingCandidate(
      map.pointed, data[kMouseXWord], data[kMouseYWord], [](int32_t x, int32_t y) { return gSaveLoadMap.HitTest(x, y); },
      [](int32_t from, int32_t direction) { return gSaveLoadMap.NextSelectable(from, direction); });
  // Must come before the assignment below, since the redraw needs the old slot in map.pointed as
  // well as the new one in c. Without a screen or surfaces the pointer still moves, only undrawn.
  if (c != map.pointed && gScreen && gCleanSurface && gWorkSurface) MoveSaveLoadMapPointer(map, c, thumbnailsOn);
  map.pointed = c;

  // Tested before the pick, so cancel wins when both are released in one pass. The result -1
  // cannot be confused with a slot, as indices start at 0.
  if (IsCancelReleased() && data[kCancelWord] != 0) {
    gScript->SetIntVar(data[kResultWord], -1);
    return FinishCommand();
  }
  if (c != -1 && gInput && IsDecideReleased()) {
    if (map.clickChannel >= 0) PlayChannelOnce(map.clickChannel);
    map.pointed = -1;
    gScript->SetIntVar(data[kResultWord], c);
    return FinishCommand();
  }
  // Gives up the processor briefly so that the polling does not spin.
  plat::Sleep(1);
  return 0;
}

int32_t SaveLoadClickableMap() {
  static constexpr TCommandHandler steps[] = {SaveLoadClickableMapChoiceReady, SaveLoadClickableMapChoice};
  return RunCommandSteps(steps);
}

int32_t ResetSaveLoadClickableMapsChoise() {
  // Values are taken raw, without the type checks of command 97.
  TSlotOperands o;
  o.selectable = gScript->Pop().value != 0 ? 1 : 0;
  for (int32_t* v : {&o.saveNumber, &o.height, &o.width, &o.sourceY, &o.sourceX, &o.y, &o.x}) {
    *v = gScript->Pop().value;
  }
  o.kind = gScript->Pop().value != 0 ? 1 : 0;
  // The index was pushed first and so pops last; every operand is off the stack before the slot is
  // looked up, even when there is no such slot.
  int32_t index = gScript->Pop().value;
  if (TSaveSlot* slot = gSaveLoadMap.Slot(index)) {
    StoreSlot(*slot, o);
    // Only a slot that kept its save number needs its information read again.
    if (o.kind != 0) gSaveLoadMap.SetSaveInfo(index);
  }
  return FinishCommand();
}
