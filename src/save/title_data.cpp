// The title data: one game state kept in memory, normally that of the title screen, which the
// title-back command returns to as often as it is asked.
#include "save/title_data.h"

#include <cstring>
#include <string_view>

#include "base/message_box.h"
#include "base/resource.h"
#include "script/script_files.h"
#include "base/tstring.h"
#include "scenes/message_redraw.h"
#include "save/game_state.h"
#include "save/rcmenu_snapshot.h"
#include "save/state_reload.h"
#include "script/command_table.h"
#include "script/system_state.h"
#include "shell/window.h"
#include "sound/sound_manager.h"

TSaveHeader gTitleSaveHeader;
TSaveRecord gTitleSaveRecord;
TSaveBufferSet gTitleSaveBuffers;

namespace {

void WriteName(TSavedLayer& chip, std::string_view name) {
  std::memset(chip.name, 0, sizeof chip.name);
  std::memcpy(chip.name, name.data(), SJISPrefixLength(name, sizeof chip.name - 1));
}

}  // namespace

void SetTitleDataChipName(int32_t chip, const TString& name) {
  TSaveBufferSet& set = gTitleSaveBuffers;
  if (chip < 0 || chip >= gTitleSaveRecord.scene.chipCount || !set.currentChips || !set.shownChips) return;
  WriteName(set.currentChips[chip], name.View());
  WriteName(set.shownChips[chip], name.View());
}

int32_t StoreTitleData() {
  // The snapshot holds the script at this call, before the result below is pushed: the title-back
  // goes on from here.
  SaveGameStateBeforeRCMenu();
  gTitleSaveBuffers.FreeAll();
  SaveGameState(gTitleSaveHeader, gTitleSaveRecord, gTitleSaveBuffers);
  return FinishCommand();
}

int32_t TitleBackReady() {
  ResetScenesForRestore();
  // The channels keep their sounds: the restored records name what they hold.
  for (int32_t i = 0; i < gSystemState.channelCount; ++i) {
    if (TDSBuffer* channel = gSound ? gSound->Channel(i) : nullptr) channel->Stop();
  }
  gCommand.step = 1;
  return 0;
}

int32_t TitleBackSetTitleData() {
  const char (&script)[kSavedNameSize] = gTitleSaveRecord.machine.scriptName;
  if (!LoadQSBFile(TString(std::string_view(script, strnlen(script, sizeof script - 1))))) {
    ShowBox(MainWindowHandle(), SJ(u8"QSBファイルロードに失敗 in CallQSB()"), "error");
    return FailCommand();
  }
  const std::vector<uint32_t> speeds = NoteTextSpeeds();
  LoadGameState(gTitleSaveHeader, gTitleSaveRecord, gTitleSaveBuffers);
  KeepTextSpeeds(speeds);
  ReloadSceneImages(SJ(u8"画像読み込みに失敗 in TitleBackSetTitleData()"), false);
  RebuildMessageLayers();
  // The restored machine stands at the store's call: it goes on after it, with 0 as its result.
  return FinishCommand();
}

int32_t TitleBack() {
  static constexpr TCommandHandler steps[] = {TitleBackReady, TitleBackSetTitleData};
  return RunCommandSteps(steps);
}
