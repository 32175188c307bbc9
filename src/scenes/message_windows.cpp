// The current message windows: their count is the system state's.
#include "scenes/message_windows.h"

#include <algorithm>
#include <vector>

#include "graphics/layer_set.h"
#include "graphics/msg_box.h"
#include "script/system_state.h"
#include "shell/window.h"

TMsgBox* MsgBoxAt(int32_t index) {
  // A restored count never reaches past the windows that exist.
  int64_t count = std::min<int64_t>(gSystemState.msgBoxCount, static_cast<int64_t>(gMsgBoxes.size()));
  if (index < 0 || index >= count) return nullptr;
  return &gMsgBoxes[static_cast<size_t>(index)];
}

void ReleaseMsgBoxes() {
  gMsgBoxes.clear();
  gMsgBoxes.shrink_to_fit();
  gSystemState.msgBoxCount = 0;
}

void MakeMsgBoxes(int32_t n) {
  ReleaseMsgBoxes();
  if (n > 0) {
    gMsgBoxes = std::vector<TMsgBox>(static_cast<size_t>(n));
    for (TMsgBox& box : gMsgBoxes) {
      box.target = gScreen;
      box.mainWindow = gMainWindow;
    }
    gSystemState.msgBoxCount = n;
  }
}
