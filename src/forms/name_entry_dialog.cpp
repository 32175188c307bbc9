// The name-entry dialog's procedure and its name checks, apart from how the dialog is drawn.
#include "forms/name_entry_dialog.h"

#include <cstring>

#include "base/message_box.h"
#include "graphics/msg_box.h"

char gDefaultFamilyName[kNameBufferBytes] = {};
char gDefaultGivenName[kNameBufferBytes] = {};
char gEnteredFamilyName[kNameBufferBytes] = {};
char gEnteredGivenName[kNameBufferBytes] = {};
TString gNameConfirmText;

namespace {

constexpr int32_t kFullWidthSpace = 0x8140;

// Whether `test(code, singleByte)` holds for any character of the name.
template <typename Test>
bool AnyChar(std::string_view name, Test test) {
  size_t width = 1;
  for (size_t i = 0; i < name.size(); i += width) {
    const int32_t code = SJISCharAt(name, i, width);
    if (test(code, width == 1)) return true;
  }
  return false;
}

// Shows one of the checks' boxes over the dialog.
void Refuse(const TNameEntryWindow& dialog, const std::string& text) {
  ShowBox(dialog.BoxOwner(), text, SJ("苗字／名前が正しくありません"));
}

void FillDefaults(TNameEntryWindow& dialog) {
  dialog.SetEditText(name_entry::kFamilyEdit, gDefaultFamilyName);
  dialog.SetEditText(name_entry::kGivenEdit, gDefaultGivenName);
}

std::string ReadEdit(const TNameEntryWindow& dialog, int32_t id) {
  std::string text = dialog.EditText(id);
  if (text.size() > name_entry::kEditReadBytes) text.resize(name_entry::kEditReadBytes);
  return text;
}

void OnOk(TNameEntryWindow& dialog) {
  const std::string family = ReadEdit(dialog, name_entry::kFamilyEdit);
  const std::string given = ReadEdit(dialog, name_entry::kGivenEdit);
  auto badLength = [](const std::string& name) { return name.empty() || name.size() >= kNameBufferBytes; };
  if (badLength(family) || badLength(given)) {
    Refuse(dialog, SJ("苗字／名前が空白または全角４文字以上です。\n全角で３文字以下で入力してください。"));
    return;
  }
  if (NameHasForbiddenChar(family) || NameHasForbiddenChar(given)) {
    Refuse(dialog, std::string(1, '"') + SJ("？！、。，?!,.（）〔〕［］｛｝〈〉《》「」『』()[]{}") + '"' +
                       SJ("の文字は使用できません。"));
    return;
  }
  if (NameHasKanaOrSpace(family) || NameHasKanaOrSpace(given)) {
    Refuse(dialog, SJ("半角カナ、スペースは使用できません"));
    return;
  }
  gNameConfirmText = TString(std::string(SJ("苗字：")) + family + SJ("　") + SJ("名前：") + given +
                             SJ("\nでよろしいですか？"));
  if (ShowBox(dialog.BoxOwner(), gNameConfirmText.View(), SJ("確認"), plat::BoxButtons::kYesNo) !=
      plat::BoxAnswer::kYes) {
    return;
  }
  // Both names are shorter than the buffers here.
  std::memcpy(gEnteredFamilyName, family.c_str(), family.size() + 1);
  std::memcpy(gEnteredGivenName, given.c_str(), given.size() + 1);
  dialog.EndDialog(1);
}

}  // namespace

bool NameEntryDialogProc(TNameEntryWindow& dialog, NameEntryMessage message, int32_t commandId) {
  switch (message) {
    case NameEntryMessage::kInitDialog:
      FillDefaults(dialog);
      return true;
    case NameEntryMessage::kCommand:
      if (commandId == name_entry::kDefaults) FillDefaults(dialog);
      if (commandId == name_entry::kOk) OnOk(dialog);
      // Every other command, Cancel and Escape among them, does nothing: only OK and Yes close.
      return true;
    case NameEntryMessage::kOther:
      return false;
  }
  return false;
}

bool NameHasForbiddenChar(std::string_view name) {
  return AnyChar(name, [](int32_t code, bool single) {
    // The tables hold single bytes as byte x 256.
    const int32_t tableCode = single ? code * 256 : code;
    return IsLineHeadForbiddenChar(tableCode, single) || IsOpenBracketChar(tableCode, single) ||
           IsCloseBracketChar(tableCode, single);
  });
}

bool NameHasKanaOrSpace(std::string_view name) {
  // By character, so that a trail byte in the half-width kana range is not taken for one.
  return AnyChar(name, [](int32_t code, bool single) {
    if (!single) return code == kFullWidthSpace;
    return code == 0x20 || (code >= 0xA6 && code <= 0xDF);
  });
}
