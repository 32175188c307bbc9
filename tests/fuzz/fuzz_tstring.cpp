// Feeds arbitrary bytes to the string operations that script data reaches.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/tstring.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
  TString s(text);
  // The signed casts give -128 to 127 (0xFF becomes -1), so positions and counts before, inside
  // and past the text all occur.
  int32_t pos = static_cast<int8_t>(data[0]);
  int32_t n = static_cast<int8_t>(data[1]);
  (void)s.CharCount();
  (void)s.ToInt();
  (void)s.ToUpper();
  (void)s.Mid(pos, n);
  (void)s.ReverseFind("\\");
  (void)s.Find("\x82");
  (void)s.Insert(pos, "ab");
  (void)s.Delete(pos, n);
  return 0;
}
