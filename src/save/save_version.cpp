// The 16-byte version field that saved games and the common-data file carry, and that their loads
// compare on all 16 bytes.
#include "save/save_version.h"

#include <algorithm>
#include <string_view>

#include "base/tstring.h"

VersionField MakeVersionField(const TString& versionText) {
  std::string_view text = versionText.IsEmpty() ? std::string_view("DEFAULTVERSION") : versionText.View();
  VersionField field{};
  std::copy_n(text.begin(), std::min(text.size(), kVersionFieldSize - 1), field.begin());
  return field;
}
