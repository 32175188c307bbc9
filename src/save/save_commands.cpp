/*
 * Each handler pops its operands from the script machine, stores them there or in the system
 * settings, and ends with FinishCommand() even when a value is refused.
 */
#include "save/save_commands.h"

#include <cstring>

#include "base/message_box.h"
#include "script/command_table.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "script/text_expansion.h"
#include "shell/window.h"

namespace {

constexpr size_t kMaxSaveTitle = 48;

}  // namespace

int32_t SetQSBTitle() {
  char title[128] = "";
  ExpandStringOperand(gScript->Pop(), title, sizeof title);
  size_t length = std::strlen(title);
  // The buffer is larger than the limit, so a 49-byte title is seen as too long and the earlier
  // title stays.
  if (length == 0 || length > kMaxSaveTitle) {
    ShowBox(MainWindowHandle(),
            SJ(u8"QSBタイトル文字列の長さが不正です。正しくは１～４８byteの範囲です。"), "error");
  } else {
    gScript->saveTitle.Assign(title);
  }
  return FinishCommand();
}

int32_t SetThumbnailSize() {
  // Operands pop in reverse order: the height was pushed last.
  gSystemState.settings.thumbnailHeight = gScript->Pop().value;
  gSystemState.settings.thumbnailWidth = gScript->Pop().value;
  return FinishCommand();
}

int32_t SetSaveThumbnailName() {
  char name[sizeof gSystemState.settings.thumbnailName] = "";
  ExpandStringOperand(gScript->Pop(), name, sizeof name);
  // A cut text may leave bytes behind its terminator; the saved field is zero there.
  size_t length = strnlen(name, sizeof name - 1);
  // The length is at most size - 1, so the last byte is always cleared.
  std::memset(name + length, 0, sizeof name - length);
  std::memcpy(gSystemState.settings.thumbnailName, name, sizeof name);
  return FinishCommand();
}
