// Making the message windows anew.
#include "scenes/message_windows.h"

#include <vector>

#include "graphics/layer_set.h"
#include "graphics/msg_box.h"
#include "script/system_state.h"
#include "shell/window.h"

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
