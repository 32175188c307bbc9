// Opening a document or address with the desktop's handler, never through a shell command line.
#pragma once
#include <string_view>

namespace plat {

class Shell {
 public:
  virtual ~Shell() = default;
  // target is UTF-8: an address with a scheme ("https://...") or an absolute native path, which
  // is opened as a file address. False when it could not be handed over; what the handler then
  // does is not known.
  virtual bool Open(std::string_view targetUtf8) = 0;
};

// Whether a text is an address with a scheme ("https:", "mailto:", ...) and no control character.
// A single letter before the colon is a drive, not a scheme.
bool IsAddressWithScheme(std::string_view text);

}  // namespace plat
