// Commands 68 to 71 and 107 to 110: clickable maps built from the script's operands, and the
// waits in which the player picks one of their regions.
#include "commands/clickable_map_commands.h"

#include <string>
#include <string_view>

#include "base/message_box.h"
#include "base/tstring.h"
#include "graphics/layer_set.h"
#include "platform/platform.h"
#include "scenes/clickable_map.h"
#include "scenes/pointing.h"
#include "scenes/rclick.h"
#include "scenes/screen_redraw.h"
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

// Builds the shared clickable map from operands popped off the script's stack, then lets the
// player pick a region over several frames. BuildMap fills gClickableMap for both kinds of map,
// with a TBuildForm supplying the differences, and SetChoice rewrites a single region later. The
// wait is a small state machine: ChoiceReady moves its operands into gCommand.data, Choice tracks
// the hover and ends on a decide or an allowed cancel, and ChoiceHidden holds while the windows
// are hidden. The map has to be built before the wait starts.
constexpr size_t kFileNameSize = 64;
constexpr int32_t kTailOperands = 5;  // image layer, two channels, two files

// Step data of 70 and 109.
constexpr int kResultWord = 0;
constexpr int kCancelWord = 1;
constexpr int kMouseXWord = 2;
constexpr int kMouseYWord = 3;

// The values are positions in the step arrays of ClickableMap and ChipClickableMap, so both arrays
// have to keep this order.
enum TChoiceStep : int32_t { kChoiceReady = 0, kChoiceWait = 1, kChoiceHidden = 2 };

// ---- building --------------------------------------------------------------------------------------

// What tells 107 from 68 when a map is built.
struct TBuildForm {
  const char* function;
  const char* zeroChoiceText;  // UTF-8
  // The enabled flag plus the numbers: 7 is 1 + 6, and 13 is 1 + 12 with the chip's six.
  int32_t regionOperands;
  bool chips;
  bool letterFirst;  // where the operand's letter stands in the bad-operand box
  bool clearsFade;   // a loaded map sound switches its channel's fade off
};

constexpr TBuildForm kPlainForm{"ReadyToClickableMap", "選択肢０個のClickableMapは不正です", 7, false, true, true};
constexpr TBuildForm kChipForm{"ReadyToChipClickableMap", "選択肢０個のChip付きClickableMapは不正です", 13,
                               true, false, false};

void ErrorBox(std::string_view textSjis) { ShowBox(MainWindowHandle(), textSjis, "error"); }

int32_t BadOperand(const TBuildForm& form, char letter) {
  std::string text(SJ("引数が不正です"));
  if (form.letterFirst) {
    text.insert(text.begin(), letter);
  } else {
    text.push_back(letter);
  }
  text.append(" in ").append(form.function).append("()");
  ErrorBox(text);
  return FailCommand();
}

// A file operand with its variables expanded; an operand that is not a text gives an empty name.
TString PopFileName() {
  char name[kFileNameSize] = {};
  ExpandStringOperand(gScript->Pop(), name, sizeof name);
  return TString(name);
}

void SetRegion(TClickableMapEntry& e, int32_t x, int32_t y, int32_t sourceX, int32_t sourceY,
               int32_t width, int32_t height) {
  e.x = x;
  e.y = y;
  e.hitWidth = width;
  e.hitHeight = height;
  e.sourceX = sourceX;
  e.sourceY = sourceY;
  e.width = width;
  e.height = height;
}

void SetChip(TClickableMapEntry& e, int32_t x, int32_t y, int32_t sourceX, int32_t sourceY,
             int32_t width, int32_t height) {
  e.chipX = x;
  e.chipY = y;
  e.chipHitWidth = width;
  e.chipHitHeight = height;
  e.chipSourceX = sourceX;
  e.chipSourceY = sourceY;
  e.chipWidth = width;
  e.chipHeight = height;
}

// Region numbers in pop order: [chip height, chip width, chip source y, chip source x, chip y,
// chip x,] height, width, source y, source x, y, x.
void StoreRegion(TClickableMapEntry& e, const int32_t* popped, bool chips) {
  // With chips, popped[0] to popped[5] belong to the chip. Moving the pointer by 6 lets the same
  // indexes read the region, whose x is then popped[11] of the caller's array.
  if (chips) {
    SetChip(e, popped[5], popped[4], popped[3], popped[2], popped[1], popped[0]);
    popped += 6;
  }
  SetRegion(e, popped[5], popped[4], popped[3], popped[2], popped[1], popped[0]);
}

// Loads a map sound into its channel (none for a negative channel). False when the command is
// to end here: the channel has no record, or the load failed (with its box).
bool LoadMapSound(int32_t channel, const TString& file, const TBuildForm& form) {
  // A negative channel counts as success, so a map without a hover sound still gets its click
  // sound.
  return channel < 0 || LoadControlSound(channel, file, form.function, form.clearsFade);
}

int32_t BuildMap(const TBuildForm& form) {
  int32_t n = gScript->Pop().value;
  // A count beyond the operands on the stack is refused like one too small: it cannot be met.
  bool whole = n >= kTailOperands + form.regionOperands && (n - kTailOperands) % form.regionOperands == 0 &&
               n <= gScript->operandTop + 1;
  if (!whole) {
    ErrorBox(SJ(form.zeroChoiceText));
    return FailCommand();
  }
  int32_t regions = (n - kTailOperands) / form.regionOperands;
  TClickableMap& map = *gClickableMap;
  map.Clear();
  map.SetCount(regions);
  int32_t numbers = form.regionOperands - 1;
  // The last region was pushed last and comes off first, so the index runs down and region 0 is
  // the script's first.
  for (int32_t i = regions - 1; i >= 0; --i) {
    TClickableMapEntry& e = map.regions[i];
    if (!PopBoolValue(e.enabled)) {
      if (!form.chips) {
        ErrorBox(TString::CreateFromInt(regions).View());
        ErrorBox(TString::CreateFromInt(i).View());
      }
      return BadOperand(form, 'a');
    }
    int32_t popped[12];
    for (int32_t k = 0; k < numbers; ++k) {
      if (!PopIntValue(popped[k])) return BadOperand(form, static_cast<char>('b' + k));
    }
    StoreRegion(e, popped, form.chips);
  }
  // The letters go on after the region's own, a for the flag and b onwards for the numbers. The
  // plain form gets h for the click channel, i for the hover channel and j for the layer; the chip
  // form gets n, o and p.
  char letter = static_cast<char>('a' + form.regionOperands);
  TString clickFile = PopFileName();
  int32_t clickChannel = 0;
  if (!PopIntValue(clickChannel)) return BadOperand(form, letter);
  TString hoverFile = PopFileName();
  int32_t hoverChannel = 0;
  if (!PopIntValue(hoverChannel)) return BadOperand(form, static_cast<char>(letter + 1));
  int32_t layer = 0;
  if (!PopIntValue(layer)) return BadOperand(form, static_cast<char>(letter + 2));

  map.imageLayer = layer;
  map.scene = CurrentSceneSlot();
  map.hoverChannel = hoverChannel;
  map.hoverFile = hoverFile;
  map.clickChannel = clickChannel;
  map.clickFile = clickFile;
  // The channels and names are already in the map, so they stay when a load fails. A failed hover
  // sound skips the click sound, yet the command finishes either way.
  if (LoadMapSound(map.hoverChannel, map.hoverFile, form)) LoadMapSound(map.clickChannel, map.clickFile, form);
  return FinishCommand();
}

int32_t ClearCurrentMap() {
  gClickableMap->Clear();
  return FinishCommand();
}

int32_t SetChoice(bool chips) {
  uint8_t enabled = gScript->Pop().value != 0 ? 1 : 0;
  int32_t popped[12];
  int32_t numbers = chips ? 12 : 6;
  for (int32_t k = 0; k < numbers; ++k) popped[k] = gScript->Pop().value;
  // The index was pushed first, so it is popped last. All operands are off the stack before the
  // entry is tested, so an index without a region changes nothing and leaves no operands behind.
  TClickableMapEntry* e = gClickableMap->Entry(gScript->Pop().value);
  if (e) {
    StoreRegion(*e, popped, chips);
    e->enabled = enabled;
  }
  return FinishCommand();
}

// ---- choosing --------------------------------------------------------------------------------------

bool SceneHasLayerHiddenWithWindows() {
  if (!gScene) return false;
  for (int32_t i = 0; i < gScene->layerCount; ++i) {
    const TLayer& layer = gScene->currentLayers[i];
    if (layer.visible && layer.hideWithWindows) return true;
  }
  return false;
}

int32_t ChoiceReady() {
  gSystemState.settings.skipMode = 0;
  gSystemState.settings.autoMode = 0;
  int32_t* data = gCommand.data;
  // Popped once and kept in the step data, because the wait step runs again and again without
  // operands of its own.
  data[kCancelWord] = gScript->Pop().value;
  data[kResultWord] = gScript->Pop().value;
  data[kMouseXWord] = -1;
  data[kMouseYWord] = -1;
  gClickableMap->hovered = -1;
  gCommand.step = kChoiceWait;
  return 0;
}

int32_t Choice(bool chips) {
  ReadInputIfActive();
  TClickableMap& map = *gClickableMap;
  int32_t* data = gCommand.data;
  int32_t c = PointingCandidate(
      map.hovered, data[kMouseXWord], data[kMouseYWord], [&map](int32_t x, int32_t y) { return map.HitTest(x, y); },
      [&map](int32_t from, int32_t direction) { return map.NextEnabled(from, direction); });
  // The map still names the old region while the hover moves; hovered takes the new one only
  // afterwards. Without the two surfaces the hover changes with neither drawing nor sound.
  if (c != map.hovered && gScreen && gCleanSurface) {
    if (chips) {
      MoveChipClickableMapHover(map, c);
    } else {
      MoveClickableMapHover(map, c);
    }
    if (c != -1) PlayChannelOnce(map.hoverChannel);
  }
  map.hovered = c;

  // Cancel is tested before decide, so an allowed cancel wins when both are released in one pass.
  // One that is not allowed opens the right-click menu or hides the windows; if neither applies,
  // the pass goes on to the decide test.
  if (IsCancelReleased()) {
    if (data[kCancelWord] != 0) {
      gScript->SetIntVar(data[kResultWord], -1);
      return FinishCommand();
    }
    if (CancelOpensRClickMenu()) {
      if (ReadyToJumpRClickProcess(true)) return 1;
    } else if (SceneHasLayerHiddenWithWindows()) {
      HideMessageLayers();
      gCommand.step = kChoiceHidden;
      return 0;
    }
  }
  // The result is the region's index, from 0 in push order. A decide outside every region has c =
  // -1 and is ignored.
  if (c != -1 && gInput && IsDecideReleased()) {
    PlayChannelOnce(map.clickChannel);
    map.hovered = -1;
    gScript->SetIntVar(data[kResultWord], c);
    return FinishCommand();
  }
  plat::Sleep(1);
  return 0;
}

int32_t ChoiceHidden() {
  ReadInputIfActive();
  if (IsUnhideReleased()) {
    RedrawScreen();
    // Back to the wait step, not to the ready step, which would pop operands a second time.
    gCommand.step = kChoiceWait;
    return 0;
  }
  plat::Sleep(1);
  return 0;
}

}  // namespace

int32_t ReadyToClickableMap() { return BuildMap(kPlainForm); }
int32_t ClearClickableMap() { return ClearCurrentMap(); }
int32_t ClickableMapChoiceReady() { return ChoiceReady(); }
int32_t ClickableMapChoice() { return Choice(false); }
int32_t ClickableMapHidden() { return ChoiceHidden(); }
int32_t SetClickableMapChoice() { return SetChoice(false); }

int32_t ClickableMap() {
  static constexpr TCommandHandler steps[] = {ClickableMapChoiceReady, ClickableMapChoice, ClickableMapHidden};
  return RunCommandSteps(steps);
}

int32_t ReadyToChipClickableMap() { return BuildMap(kChipForm); }
int32_t ClearChipClickableMap() { return ClearCurrentMap(); }
int32_t ChipClickableMapChoiceReady() { return ChoiceReady(); }
int32_t ChipClickableMapChoice() { return Choice(true); }
int32_t ChipClickableMapHidden() { return ChoiceHidden(); }
int32_t SetChipClickableMapChoice() { return SetChoice(true); }

// Runs the same ready and hidden code as ClickableMap; only the middle step differs, moving the
// hover with the chip version.
int32_t ChipClickableMap() {
  static constexpr TCommandHandler steps[] = {ChipClickableMapChoiceReady, ChipClickableMapChoice,
                                              ChipClickableMapHidden};
  return RunCommandSteps(steps);
}
