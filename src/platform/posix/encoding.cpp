// Conversion between the engine's Shift-JIS (code page 932) text and UTF-8 at the platform edge.
#include "platform/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <mutex>

namespace plat {
namespace {

// iconv descriptors are stateful and not thread-safe; one per direction, guarded.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Without `replacement`, false at the first byte that does not convert.
  bool Convert(std::string_view in, const std::string_view* replacement, size_t maxBadRun, std::string& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    out.clear();
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      out = in;
      return true;
    }
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char buffer[1024];
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    while (srcLeft > 0) {
      char* dst = buffer;
      size_t dstLeft = sizeof buffer;
      size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      out.append(buffer, static_cast<size_t>(dst - buffer));
      if (r == static_cast<size_t>(-1)) {
        if (errno == E2BIG) continue;
        if (!replacement) return false;
        // Invalid or incomplete sequence: replace one byte (or a lead/trail pair) and go on.
        size_t skip = srcLeft >= maxBadRun ? 1 : srcLeft;
        out.append(*replacement);
        src += skip;
        srcLeft -= skip;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    return true;
  }

 private:
  iconv_t cd_;
  std::mutex mutex_;
};

// The converters are never destroyed, so that texts convert until the very end of the process.
Converter& FromSjis() {
  static Converter& converter = *new Converter("UTF-8", "CP932");
  return converter;
}

Converter& ToSjis() {
  static Converter& converter = *new Converter("CP932", "UTF-8");
  return converter;
}

}  // namespace

std::string SjisToUtf8(std::string_view sjis) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  FromSjis().Convert(sjis, &kReplacement, 1, out);
  return out;
}

std::string Utf8ToSjis(std::string_view utf8) {
  constexpr std::string_view kReplacement = "?";
  std::string out;
  ToSjis().Convert(utf8, &kReplacement, 1, out);
  return out;
}

bool SjisToUtf8Exactly(std::string_view sjis, std::string& utf8) {
  return FromSjis().Convert(sjis, nullptr, 1, utf8);
}

bool IsUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<uint8_t>(text[i]);
    size_t length = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    // The second byte's range rules out overlong forms, surrogates and code points past U+10FFFF.
    auto second = static_cast<uint8_t>(length > 1 ? text[i + 1] : 0x80);
    uint8_t low = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
    uint8_t high = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
    if (second < low || second > high) return false;
    for (size_t k = 2; k < length; ++k) {
      if ((static_cast<uint8_t>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace plat
