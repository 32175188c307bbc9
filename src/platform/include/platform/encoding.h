// Conversion between the engine's Shift-JIS (code page 932) text and UTF-8 at the platform edge.
#pragma once
#include <string>
#include <string_view>

namespace plat {

// Invalid or unmappable bytes become U+FFFD (Shift-JIS to UTF-8) or '?' (UTF-8 to Shift-JIS), so
// the conversion never fails.
std::string SjisToUtf8(std::string_view sjis);
std::string Utf8ToSjis(std::string_view utf8);

}  // namespace plat
