// The title data: one game state kept in memory, normally that of the title screen, which the
// title-back command returns to as often as it is asked.
#include "save/title_data.h"

#include <cstring>
#include <string_view>

#include "base/tstring.h"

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
