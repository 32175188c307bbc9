// Commands 91 and 92: the title data stored from the running game, and the title-back that
// restores it.
#include "commands/title_data_commands.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "base/message_box.h"
#include "base/tstring.h"
#include "save/game_state.h"
#include "save/rcmenu_snapshot.h"
#include "save/state_reload.h"
#include "save/title_data.h"
#include "scenes/message_redraw.h"
#include "script/command_table.h"
#include "script/script_files.h"
#include "script/system_state.h"
#include "shell/window.h"
#include "sound/sound_manager.h"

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
