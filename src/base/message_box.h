// Engine texts and the modal boxes that report to the user.
//
// Engine texts are Shift-JIS at run time. Sources keep them in UTF-8 and convert once through SJ,
// which returns a stable pointer to the converted bytes.
#pragma once
#include <optional>
#include <string_view>

#include "platform/dialogs.h"
#include "platform/types.h"

// The Shift-JIS form of a UTF-8 literal; the pointer stays valid for the whole run. Plain
// literals are UTF-8 in this project's sources; u8 literals work too.
const char* SJ(const char* utf8);
inline const char* SJ(const char8_t* utf8) { return SJ(reinterpret_cast<const char*>(utf8)); }

// A modal box; caption and text are Shift-JIS. Returns the answer.
plat::BoxAnswer ShowBox(plat::WindowHandle owner, std::string_view textSjis,
                        std::string_view captionSjis,
                        plat::BoxButtons buttons = plat::BoxButtons::kOk);

// Shows a box in the game window, or gives no answer when it cannot (no window yet, no face for
// the text); ShowBox then falls back to the platform's box. Installed by the shell at start-up.
using InWindowBoxFunction = std::optional<plat::BoxAnswer> (*)(std::string_view textSjis,
                                                               std::string_view captionSjis,
                                                               plat::BoxButtons buttons);
void SetInWindowBoxes(InWindowBoxFunction show);
