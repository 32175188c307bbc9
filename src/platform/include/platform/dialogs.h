// Modal message boxes. Texts and captions are Shift-JIS bytes, as the engine keeps all text.
#pragma once
#include <string>
#include <string_view>

#include "platform/types.h"

namespace plat {

enum class BoxButtons { kOk, kYesNo };
enum class BoxAnswer { kOk, kYes, kNo };

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // owner may be kNoWindow. Blocks until answered.
  virtual BoxAnswer MessageBox(WindowHandle owner, std::string_view textSjis,
                               std::string_view captionSjis, BoxButtons buttons) = 0;
};

// Writes "caption: text" in UTF-8 to standard error; every backend calls it when a box appears.
void LogBoxToStderr(std::string_view textSjis, std::string_view captionSjis);

}  // namespace plat
