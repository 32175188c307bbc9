// Conversion between the engine's Shift-JIS (code page 932) text and UTF-8 at the platform edge.
#pragma once
#include <string>
#include <string_view>

namespace plat {

// Invalid or unmappable bytes become U+FFFD (Shift-JIS to UTF-8) or '?' (UTF-8 to Shift-JIS), so
// the conversion never fails.
std::string SjisToUtf8(std::string_view sjis);
std::string Utf8ToSjis(std::string_view utf8);

// Strict forms for telling the encodings apart: well-formed UTF-8 (no overlong form, surrogate or
// code point above U+10FFFF), and a conversion that fails on any byte that is not code page 932.
bool IsUtf8(std::string_view text);
bool SjisToUtf8Exactly(std::string_view sjis, std::string& utf8);

}  // namespace plat
