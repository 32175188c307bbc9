// The SDL backend's boxes and its shell open.
#include <cctype>

#include "platform/encoding.h"
#include "platform/sdl/sdl_platform.h"

namespace plat::sdl {
namespace {

constexpr int kOkId = 0;
constexpr int kYesId = 1;
constexpr int kNoId = 2;

}  // namespace

BoxAnswer SdlDialogs::MessageBox(WindowHandle owner, std::string_view textSjis,
                                 std::string_view captionSjis, BoxButtons buttons) {
  LogBoxToStderr(textSjis, captionSjis);
  std::string text = SjisToUtf8(textSjis);
  std::string caption = SjisToUtf8(captionSjis);
  // Return answers OK or Yes; Escape answers No, and closes an OK box.
  const SDL_MessageBoxButtonData ok[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kOkId, "OK"}};
  const SDL_MessageBoxButtonData yesNo[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kYesId, "はい"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kNoId, "いいえ"}};
  SDL_MessageBoxData data{};
  data.flags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  data.window = windows_.Native(owner);
  data.title = caption.c_str();
  data.message = text.c_str();
  if (buttons == BoxButtons::kOk) {
    data.numbuttons = 1;
    data.buttons = ok;
  } else {
    data.numbuttons = 2;
    data.buttons = yesNo;
  }
  int id = -1;
  int shown = show_ ? show_(data, id) : SDL_ShowMessageBox(&data, &id);
  if (buttons == BoxButtons::kOk) return BoxAnswer::kOk;
  // A box that could not be shown, or was closed without a button, did not say yes.
  return shown == 0 && id == kYesId ? BoxAnswer::kYes : BoxAnswer::kNo;
}

std::string SdlShell::AddressFor(std::string_view target) {
  if (target.empty()) return {};
  if (target[0] == '/') {
    // A file: percent-encode everything but the unreserved characters and the separators.
    static const char kHex[] = "0123456789ABCDEF";
    std::string address = "file://";
    for (char c : target) {
      auto u = static_cast<unsigned char>(c);
      if (std::isalnum(u) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
        address.push_back(c);
      } else {
        address.push_back('%');
        address.push_back(kHex[u >> 4]);
        address.push_back(kHex[u & 15]);
      }
    }
    return address;
  }
  // An address needs a scheme; anything else (an option-like "-x", a relative name) is refused.
  if (!IsAddressWithScheme(target)) return {};
  return std::string(target);
}

bool SdlShell::Open(std::string_view targetUtf8) {
  std::string address = AddressFor(targetUtf8);
  // SDL hands the address to the desktop's opener as one argument; no shell parses it.
  return !address.empty() && SDL_OpenURL(address.c_str()) == 0;
}

}  // namespace plat::sdl
