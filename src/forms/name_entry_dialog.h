// The name-entry dialog's procedure and its name checks, apart from how the dialog is drawn.
//
// The player enters a family name and a given name of up to three full-width characters each.
// The procedure fills the two edits with the default names on opening and on "デフォルトに戻す",
// checks both names on OK, asks for confirmation and, on Yes, copies them into the entered-name
// buffers and ends the dialog. Nothing else closes it. Names are Shift-JIS.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/tstring.h"
#include "platform/types.h"

// A name holds at most 6 bytes and its NUL.
constexpr size_t kNameBufferBytes = 7;
extern char gDefaultFamilyName[kNameBufferBytes];
extern char gDefaultGivenName[kNameBufferBytes];
extern char gEnteredFamilyName[kNameBufferBytes];
extern char gEnteredGivenName[kNameBufferBytes];
// The question the dialog asks before it takes the names.
extern TString gNameConfirmText;

// Control ids of the dialog.
namespace name_entry {
constexpr int32_t kOk = 1;
constexpr int32_t kDefaults = 1000;
constexpr int32_t kFamilyEdit = 1001;
constexpr int32_t kGivenEdit = 1002;
// An edit is read into 9 bytes: at most 8 bytes of text.
constexpr size_t kEditReadBytes = 8;
}  // namespace name_entry

// What the procedure reaches of its dialog.
class TNameEntryWindow {
 public:
  virtual ~TNameEntryWindow() = default;
  virtual std::string EditText(int32_t id) const = 0;
  virtual void SetEditText(int32_t id, std::string_view textSjis) = 0;
  // The window that owns the dialog's boxes.
  virtual plat::WindowHandle BoxOwner() const = 0;
  virtual void EndDialog(int32_t result) = 0;
};

enum class NameEntryMessage { kInitDialog, kCommand, kOther };

// True when the message was handled; `commandId` is the control of a command.
bool NameEntryDialogProc(TNameEntryWindow& dialog, NameEntryMessage message, int32_t commandId = 0);

// True when the name holds a character of the renderer's line-start or bracket tables.
bool NameHasForbiddenChar(std::string_view nameSjis);
// True when the name holds a half-width katakana letter, the full-width space or an ASCII space.
bool NameHasKanaOrSpace(std::string_view nameSjis);
