// Bringing a restored game state back to the screen and the speakers: the pieces that the load of a
// slot and the return to the title data share.
#include "save/state_reload.h"

#include <memory>

#include "base/message_box.h"
#include "base/resource.h"
#include "graphics/layer_set.h"
#include "graphics/msg_box.h"
#include "scenes/clickable_map.h"
#include "scenes/resident_chips.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "shell/window.h"
#include "script/sound_channels.h"

namespace {

// A record without a name keeps the image it has. A failed load only shows the box, so the
// callers' loops go on.
void LoadRecordImage(TLayer& record, const char* failBoxSjis) {
  if (record.name.IsEmpty()) return;
  if (!record.image) record.image = std::make_unique<TDIBSurface>();
  if (!LoadImageFile(record.name, record.image.get())) ShowBox(MainWindowHandle(), failBoxSjis, "error");
}

void ReloadChips(TLayer* chips, int32_t count, const char* failBoxSjis, bool residentChipNames) {
  for (int32_t i = 0; i < count; ++i) {
    // The index is checked before the resident name is read; chips past that count, or with an
    // empty resident name, load under their restored name.
    if (residentChipNames && i < kResidentChipCount && !gResidentNames[i].IsEmpty()) {
      chips[i].name = gResidentNames[i];
    }
    LoadRecordImage(chips[i], failBoxSjis);
  }
}

}  // namespace

void ResetScenesForRestore() {
  // The normal scene becomes current before the right-click scene is freed, so gScene is not left
  // on an emptied scene.
  gScene = gNormalScene;
  SelectClickableMap(0);
  if (gRClickScene) gRClickScene->FreeAll();
  for (int32_t i = 0; i < gSoundChannels.Count(); ++i) *gSoundChannels.Fade(i) = TSoundFade{};
}

std::vector<uint32_t> NoteTextSpeeds() {
  std::vector<uint32_t> intervals;
  for (const TMsgBox& box : gMsgBoxes) intervals.push_back(box.textSpeedTimer.interval);
  return intervals;
}

void KeepTextSpeeds(const std::vector<uint32_t>& intervals) {
  // Windows are paired by index; those beyond the noted list keep the interval that the restore
  // gave them.
  for (size_t i = 0; i < intervals.size() && i < gMsgBoxes.size(); ++i) {
    gMsgBoxes[i].textSpeedTimer.SetInterval(intervals[i]);
  }
}

void ReloadSceneImages(const char* failBoxSjis, bool residentChipNames) {
  TLayerSet* scene = gNormalScene;
  if (!scene) return;
  for (int32_t i = 0; i < scene->layerCount; ++i) LoadRecordImage(scene->currentLayers[i], failBoxSjis);
  for (int32_t i = 0; i < scene->layerCount; ++i) LoadRecordImage(scene->shownLayers[i], failBoxSjis);
  ReloadChips(scene->currentChips.get(), scene->chipCount, failBoxSjis, residentChipNames);
  ReloadChips(scene->shownChips.get(), scene->chipCount, failBoxSjis, residentChipNames);
}

void ResumeInterruptedCommand() {
  // k counts the restore frames up to and including callTop; a callTop of -1 gives 0.
  int32_t k = 0;
  for (int32_t i = 0; i <= gScript->callTop; ++i) {
    if (gScript->callStack[static_cast<size_t>(i)].restore) ++k;
  }
  // With k = 1 and a top of 1, entry 1 becomes gCommand and the top drops to 0. With k = 1 and a
  // top of 0, nothing changes. Entries above k are dropped with it.
  if (gSystemState.commandStackTop < k) return;
  gCommand = gCommandStack[k];
  gSystemState.commandStackTop = k - 1;
}
