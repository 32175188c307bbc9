// The save commands: the title, thumbnail size and thumbnail name that shape a save, the slot saves
// (from a menu, or of the current moment) and the load that resumes a saved game.
#include "commands/save_commands.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/message_box.h"
#include "base/resource.h"
#include "script/script_files.h"
#include "base/startup_config.h"
#include "graphics/layer_set.h"
#include "scenes/message_redraw.h"
#include "graphics/msg_box.h"
#include "save/common_data.h"
#include "save/game_state.h"
#include "save/load_check.h"
#include "save/rcmenu_snapshot.h"
#include "save/save_body.h"
#include "save/save_slot.h"
#include "save/save_version.h"
#include "save/state_reload.h"
#include "scenes/choice_menu.h"
#include "scenes/clickable_map.h"
#include "scenes/message_flow.h"
#include "script/command_table.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "script/text_expansion.h"
#include "shell/window.h"
#include "script/sound_channels.h"
#include "sound/sound_manager.h"

std::unique_ptr<TSaveHeader> gSaveHeader;
std::unique_ptr<TSaveRecord> gSaveRecord;
std::unique_ptr<TSaveBufferSet> gSaveBuffers;

void FreeSaveHeader() { gSaveHeader.reset(); }
void FreeSaveRecord() { gSaveRecord.reset(); }
void FreeSaveBuffers() {
  if (gSaveBuffers) gSaveBuffers->FreeAll();
  gSaveBuffers.reset();
}

namespace {

constexpr size_t kMaxSaveTitle = 48;
constexpr size_t kVersionOffset = 4;  // in the header, after the size word
// Step data words of the choice commands and of the message command (scenes/choice_menu.h,
// scenes/message_flow.h).
constexpr int32_t kChoiceWindowWord = 2, kChoiceAutoWord = 3;
constexpr int32_t kMessageCommand = 44;
constexpr int32_t kMessageNumberWord = 2, kReadBeforeWord = 3;

void ErrorBox(const char8_t* textUtf8) { ShowBox(MainWindowHandle(), SJ(textUtf8), "error"); }

void MakeWorkingObjects() {
  gSaveHeader = std::make_unique<TSaveHeader>();
  gSaveRecord = std::make_unique<TSaveRecord>();
  gSaveBuffers = std::make_unique<TSaveBufferSet>();
}

void FreeWorkingObjects() {
  FreeSaveHeader();
  FreeSaveRecord();
  FreeSaveBuffers();
}

// The common data, then the slot: the capture joined into one body behind the thumbnail. Every
// failure keeps the old slot file as it was.
int32_t SaveSlot() {
  int32_t slot = gScript->Pop().value;
  SaveCommonDataOrShowBox();
  MakeWorkingObjects();
  if (SaveGameState(*gSaveHeader, *gSaveRecord, *gSaveBuffers) == 0) {
    // A state that could not be loaded again (a script name too long for its field).
    ErrorBox(u8"SaveFileの書き込みに失敗 in Save()");
  } else {
    std::vector<uint8_t> body = JoinBody(*gSaveHeader, *gSaveRecord, *gSaveBuffers);
    switch (WriteSlotFile(SlotFilePath(slot), gThumbnailSurface, body)) {
      case SlotWrite::kWritten: break;
      case SlotWrite::kOpenFailed: ErrorBox(u8"SaveFileのOpenに失敗 in Save()"); break;
      case SlotWrite::kThumbnailFailed: ErrorBox(u8"SaveFileサムネイル書き込みに失敗 in Save()"); break;
      case SlotWrite::kWriteFailed: ErrorBox(u8"SaveFileの書き込みに失敗 in Save()"); break;
    }
  }
  FreeWorkingObjects();
  return FinishCommand();
}

// The load's reset, once the file has been found sound: nothing of the old presentation
// survives into the restored game.
void ResetPresentationForLoad() {
  ResetScenesForRestore();
  for (int32_t i = 0; i < gSystemState.channelCount; ++i) ReleaseChannelSound(i, true);
}

// A choice menu comes back in the window of the resumed choice command, with auto mode off.
void ResumeChoiceMenu() {
  if (ChoiceMenuItemCount() < 1) return;
  int32_t window = gCommand.data[kChoiceWindowWord];
  gChoiceMenu.window = window >= 0 && static_cast<size_t>(window) < gMsgBoxes.size() ? window : -1;
  gCommand.data[kChoiceAutoWord] = 0;
  gSystemState.settings.autoMode = 0;
}

// A sound that does not load leaves the channel empty; its levels are still set.
void LoadChannelSound(int32_t channel, const TString& file) {
  if (!LoadSoundFile(file, channel)) ErrorBox(u8"Soundファイルロードに失敗 in LoadDataSet()");
}

void ApplyChannelLevels(int32_t channel) {
  ApplyChannelVolume(channel, true);
  ApplyChannelPan(channel, true);
}

// Only what played looping comes back, from the start of its file: voices and effects stay silent.
void RestartLoopingChannels() {
  int32_t count = std::min(gSaveRecord->system.channelCount, gSoundChannels.Count());
  for (int32_t i = 0; i < count; ++i) {
    const TSoundChannelInfo* info = gSoundChannels.Info(i);
    if (!gSaveBuffers->channels || gSaveBuffers->channels[i].looping != 1 || info->file[0] == '\0') continue;
    LoadChannelSound(i, TString(info->file));
    ApplyChannelLevels(i);
    TDSBuffer* buffer = gSound ? gSound->Channel(i) : nullptr;
    if (!buffer) continue;
    if (info->streaming) {
      buffer->PlayStream(false, true);
    } else {
      buffer->Play(true);
    }
  }
}

// The map's sounds are loaded for its next hover and click, not played.
void ReloadMapSounds() {
  if (!ClickableMapHasEntries()) return;
  for (auto [channel, file] : {std::pair{gClickableMap->hoverChannel, &gClickableMap->hoverFile},
                               std::pair{gClickableMap->clickChannel, &gClickableMap->clickFile}}) {
    if (channel < 0 || channel >= gSoundChannels.Count()) continue;
    LoadChannelSound(channel, *file);
    ApplyChannelLevels(channel);
  }
}

}  // namespace

int32_t SetQSBTitle() {
  char title[128] = "";
  ExpandStringOperand(gScript->Pop(), title, sizeof title);
  size_t length = std::strlen(title);
  if (length == 0 || length > kMaxSaveTitle) {
    ErrorBox(u8"QSBタイトル文字列の長さが不正です。正しくは１～４８byteの範囲です。");
  } else {
    gScript->saveTitle.Assign(title);
  }
  return FinishCommand();
}

int32_t SetThumbnailSize() {
  gSystemState.settings.thumbnailHeight = gScript->Pop().value;
  gSystemState.settings.thumbnailWidth = gScript->Pop().value;
  return FinishCommand();
}

int32_t SetSaveThumbnailName() {
  char name[sizeof gSystemState.settings.thumbnailName] = "";
  ExpandStringOperand(gScript->Pop(), name, sizeof name);
  // A cut text may leave bytes behind its terminator; the saved field is zero there.
  size_t length = strnlen(name, sizeof name - 1);
  std::memset(name + length, 0, sizeof name - length);
  std::memcpy(gSystemState.settings.thumbnailName, name, sizeof name);
  return FinishCommand();
}

// Outside any menu there is no snapshot of this moment: the save takes one before its slot number
// is popped, so that a load runs this save again on the same slot instead of resuming whatever
// the last menu left.
int32_t Save() {
  if (gSystemState.commandStackTop < 0) SaveGameStateBeforeRCMenu();
  return SaveSlot();
}

// The snapshot holds the slot number on its operand stack: a load writes the slot once more and
// the script goes on after this call.
int32_t SaveCurrent() {
  SaveGameStateBeforeRCMenu();
  return SaveSlot();
}

int32_t LoadSaveData() {
  static constexpr TCommandHandler kSteps[] = {Load, LoadDataSet};
  return RunCommandSteps(kSteps);
}

// Reads and checks the whole file before anything of the game changes: a file that cannot be
// used leaves the game as it was and the command ends for the menu script.
int32_t Load() {
  int32_t slot = gScript->Pop().value;
  std::vector<uint8_t> file;
  size_t bodyOffset = 0;
  switch (ReadSlotFile(SlotFilePath(slot), file, bodyOffset)) {
    case SlotRead::kRead: break;
    case SlotRead::kMissing:
    case SlotRead::kOpenFailed: ErrorBox(u8"SaveFileのOpenに失敗 in Load()"); return FinishCommand();
    case SlotRead::kReadFailed: ErrorBox(u8"SaveFileのLoadに失敗 in Load()"); return FinishCommand();
    case SlotRead::kBadThumbnail: ErrorBox(u8"SaveFileサムネイル読み込みに失敗 in Load()"); return FinishCommand();
  }
  uint8_t* body = file.data() + bodyOffset;
  size_t size = file.size() - bodyOffset;
  ScrambleSlotBody(body, size);
  if (size < kSaveFixedSize) {
    ErrorBox(u8"SaveFileのLoadに失敗 in Load()");
    return FinishCommand();
  }
  VersionField expected = MakeVersionField(gConfig->saveDataVerStr);
  if (!std::equal(expected.begin(), expected.end(), body + kVersionOffset)) {
    ShowBox(plat::kNoWindow, SJ(u8"バージョンの異なるセーブデータを読み込もうとしました。\n強制終了します。"), "error");
    return FailCommand();
  }
  MakeWorkingObjects();
  // The engine writes exactly the body behind the thumbnail: bytes after its last array mean its
  // counts were damaged.
  size_t consumed = 0;
  if (SplitBody(body, size, *gSaveHeader, *gSaveRecord, *gSaveBuffers, &consumed) != SaveBodyError::kNone ||
      consumed != size || !SavedGameFits(*gSaveRecord, *gSaveBuffers, LiveLoadLimits())) {
    FreeWorkingObjects();
    ErrorBox(u8"SaveFileのLoadに失敗 in Load()");
    return FinishCommand();
  }
  ResetPresentationForLoad();
  gCommand.step = 1;
  return 0;
}

int32_t LoadDataSet() {
  // Only a restored command state can reach this step without a body in hand.
  if (!gSaveHeader || !gSaveRecord || !gSaveBuffers) return FinishCommand();
  if (!LoadQSBFile(TString(gSaveRecord->machine.scriptName))) {
    ErrorBox(u8"QSBファイルロードに失敗 in LoadDataSet()");
    return FailCommand();
  }
  std::vector<uint32_t> speeds = NoteTextSpeeds();
  LoadGameState(*gSaveHeader, *gSaveRecord, *gSaveBuffers);
  KeepTextSpeeds(speeds);
  ResumeInterruptedCommand();
  ReloadSceneImages(SJ(u8"画像読み込みに失敗 in LoadDataSet()"), true);
  // The buttons and the map look their image layers up by index at each draw.
  ResumeChoiceMenu();
  RebuildMessageLayers();
  RestartLoopingChannels();
  ReloadMapSounds();
  // Read marks live in the common data: the resumed message is judged by the present ones.
  if (gCommand.commandNumber == kMessageCommand) {
    gCommand.data[kReadBeforeWord] = gScript->GetPersistentFlag(gCommand.data[kMessageNumberWord]) ? 1 : 0;
  }
  FreeWorkingObjects();
  // The restored command runs from its saved step on the next pass.
  return 0;
}
