// Engine texts and the modal boxes that report to the user.
//
// Engine texts are Shift-JIS at run time. Sources keep them in UTF-8 and convert once through SJ,
// which returns a stable pointer to the converted bytes.
#pragma once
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
