// Commands that reach outside the game screen: the script's message box, name entry and the shell's
// open.
#include "commands/dialog_commands.h"

#include <cstring>

#include <string>

#include "base/message_box.h"
#include "forms/name_entry_dialog.h"
#include "forms/name_entry_form.h"
#include "platform/encoding.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "script/command_table.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "script/text_expansion.h"
#include "shell/window.h"

namespace {

constexpr size_t kBoxTextBytes = 128;
constexpr int32_t kYesNoKind = 1;
constexpr size_t kShellNameBytes = 64;

void StoreName(int32_t variable, const char* name) {
  gScript->SetStringVar(variable, static_cast<int32_t>(std::strlen(name)) + 1, reinterpret_cast<const uint8_t*>(name));
}

// What the shell gets for a script's name: with the flag 0 a file or folder inside the program
// folder, found in any letter case; otherwise only an address with a scheme. Empty when refused.
std::string ShellTarget(const char* name, bool absolute) {
  if (absolute) return plat::IsAddressWithScheme(name) ? plat::SjisToUtf8(name) : std::string();
  const std::string enginePath = plat::ProgramFolder() + name;
  std::string native;
  if (plat::ResolvePath(enginePath, plat::PathUse::kReadFile, native) ||
      plat::ResolvePath(enginePath, plat::PathUse::kFolder, native)) {
    return native;
  }
  return {};
}

}  // namespace

int32_t ShowMessageBox() {
  // The player answers the box; nothing may run past it.
  gSystemState.settings.skipMode = 0;
  gSystemState.settings.autoMode = 0;
  const int32_t variable = gScript->Pop().value;
  const int32_t kind = gScript->Pop().value;
  char caption[kBoxTextBytes] = {};
  char text[kBoxTextBytes] = {};
  ExpandStringOperand(gScript->Pop(), caption, sizeof caption);
  ExpandStringOperand(gScript->Pop(), text, sizeof text);
  const bool yesNo = kind == kYesNoKind;
  plat::BoxAnswer answer = ShowBox(MainWindowHandle(), text, caption,
                                   yesNo ? plat::BoxButtons::kYesNo : plat::BoxButtons::kOk);
  gScript->SetIntVar(variable, !yesNo || answer == plat::BoxAnswer::kYes ? 1 : 0);
  return FinishCommand();
}

int32_t NameEntryDialog() {
  gEnteredFamilyName[0] = '\0';
  gEnteredGivenName[0] = '\0';
  gSystemState.settings.skipMode = 0;
  gSystemState.settings.autoMode = 0;
  const int32_t givenVariable = gScript->Pop().value;
  const int32_t familyVariable = gScript->Pop().value;
  ExpandStringOperand(gScript->Pop(), gDefaultGivenName, kNameBufferBytes);
  ExpandStringOperand(gScript->Pop(), gDefaultFamilyName, kNameBufferBytes);
  const std::optional<int32_t> result = ShowNameEntryForm();
  if (!result) {
    // The variables keep their names.
    ShowBox(MainWindowHandle(), SJ("Dialog表示失敗 in NameEntryDialog()"), "error");
  } else if (*result == 1) {
    StoreName(familyVariable, gEnteredFamilyName);
    StoreName(givenVariable, gEnteredGivenName);
  }
  return FinishCommand();
}

int32_t ShellOpen() {
  const bool absolute = gScript->Pop().value != 0;
  char name[kShellNameBytes] = {};
  ExpandStringOperand(gScript->Pop(), name, sizeof name);
  // The target goes to the desktop's opener as one argument; nothing is run as a program.
  const std::string target = ShellTarget(name, absolute);
  if (!target.empty() && plat::Current().shell) plat::shell().Open(target);
  return FinishCommand();
}
