// Opening a document or address with the desktop's handler, never through a shell command line.
#include "platform/shell.h"

#include <cctype>

namespace plat {

bool IsAddressWithScheme(std::string_view text) {
  const size_t colon = text.find(':');
  // The two-character minimum turns away a drive letter such as "C:".
  if (colon == std::string_view::npos || colon < 2 || !std::isalpha(static_cast<unsigned char>(text[0]))) {
    return false;
  }
  for (size_t i = 1; i < colon; ++i) {
    auto u = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(u) && u != '+' && u != '-' && u != '.') return false;
  }
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace plat
