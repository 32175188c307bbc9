// The menu snapshot: the script machine and the system buttons as they were when the system menu (a
// button's script or the right-click script) opened, and the save thumbnail of that moment.
#include "save/rcmenu_snapshot.h"

#include <algorithm>
#include <cstring>

#include "base/message_box.h"
#include "base/resource.h"
#include "graphics/layer_set.h"
#include "save/game_state.h"
#include "scenes/system_buttons.h"
#include "script/system_state.h"
#include "shell/window.h"

// Copies the running script machine and the system-button list into two globals and puts a picture
// of the screen, or a named image, in the shared thumbnail surface. SaveGameStateBeforeRCMenu does
// all three; it must run before the menu's script changes the machine or the screen. The copies
// own their data, so the live tables may change afterwards. gScript is used without a null check
// and must exist by then.
TRCMenuSnapshot gRCMenuSnapshot;
TRCMenuButtonSnapshot gRCMenuButtonSnapshot;

namespace {

constexpr const char* kAutomaticThumbnail = "SAVETHUMBNAIL_AUTOGENERATE";

void TakeThumbnail() {
  const TSettingSlots& settings = gSystemState.settings;
  const int32_t w = settings.thumbnailWidth;
  const int32_t h = settings.thumbnailHeight;
  if (w <= 0 || h <= 0 || !gThumbnailSurface) return;
  // A named image may have left the surface at another size, so it is made again, at 24 bits, only
  // when width or height differs from the settings.
  if (gThumbnailSurface->Width() != w || gThumbnailSurface->Height() != h) {
    gThumbnailSurface->Release();
    gThumbnailSurface->Create(w, h, 24);
  }
  // The field may lack a closing zero; strnlen then ends the text at the field's size.
  const TString name(std::string_view(settings.thumbnailName, strnlen(settings.thumbnailName, sizeof settings.thumbnailName)));
  if (name == kAutomaticThumbnail) {
    if (gScreen && !gThumbnailSurface->Empty()) {
      gThumbnailSurface->StretchFrom(*gScreen, 0, 0, w, h, 0, 0, gScreen->Width(), gScreen->Height());
    }
    return;
  }
  if (!LoadImageFile(name, gThumbnailSurface)) {
    ShowBox(MainWindowHandle(), SJ(u8"セーブサムネイル画像読み込みに失敗 in SaveGameStateBeforeRCMenu()"),
            "error");
  }
}

}  // namespace

void SaveQSBStateBeforeRCMenu() {
  TRCMenuSnapshot& s = gRCMenuSnapshot;
  const TQSBMachine& m = *gScript;
  s.scriptName = m.GetScriptName();
  std::copy(m.operandStack.begin(), m.operandStack.end(), s.operandStack);
  s.operandTop = m.operandTop;
  std::copy(m.callStack.begin(), m.callStack.end(), s.callFrames);
  s.callTop = m.callTop;
  s.pc = m.pc;
  std::copy(m.counts.begin(), m.counts.end(), s.counts);
  const auto ints = static_cast<size_t>(std::max(m.counts[kTableIntVars], 0));
  const auto flags = static_cast<size_t>(std::max(m.counts[kTableFlags], 0));
  const auto strings = static_cast<size_t>(std::max(m.counts[kTableStringVars], 0));
  // An absent table gives an empty vector whatever its count says; a negative count was raised to
  // 0 above.
  s.intVars.assign(m.intVars.get(), m.intVars.get() + (m.intVars ? ints : 0));
  s.flags.assign(m.flags.get(), m.flags.get() + (m.flags ? flags : 0));
  s.stringVars.resize(m.stringVars ? strings : 0);
  for (size_t i = 0; i < s.stringVars.size(); ++i) s.stringVars[i] = m.stringVars[i];
  s.rclickEnabled = gSystemState.settings.rclickEnabled;
}

void SaveSystemButtonStateBeforeRCMenu() {
  const TSystemButtonList& list = gSystemButtons;
  TRCMenuButtonSnapshot& snap = gRCMenuButtonSnapshot;
  snap.count = list.count;
  snap.sourceLayer = list.sourceLayer;
  snap.spaceButton = list.spaceButton;
  snap.wheelButton = list.wheelButton;
  snap.buttons.clear();
  // Buttons are converted to their saved form now, not when a save is made.
  for (int32_t i = 0; i < list.count && list.buttons; ++i) snap.buttons.push_back(SavedSystemButton(list.buttons[i]));
}

void SaveGameStateBeforeRCMenu() {
  SaveQSBStateBeforeRCMenu();
  SaveSystemButtonStateBeforeRCMenu();
  TakeThumbnail();
}
