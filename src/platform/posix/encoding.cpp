// Conversion between the engine's Shift-JIS (code page 932) text and UTF-8 at the platform edge.
#include "platform/encoding.h"

#include <iconv.h>

#include <cerrno>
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

  std::string Convert(std::string_view in, std::string_view replacement, size_t maxBadRun) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string out;
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return std::string(in);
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
        // Invalid or incomplete sequence: replace one byte (or a lead/trail pair) and go on.
        size_t skip = srcLeft >= maxBadRun ? 1 : srcLeft;
        out.append(replacement);
        src += skip;
        srcLeft -= skip;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    return out;
  }

 private:
  iconv_t cd_;
  std::mutex mutex_;
};

}  // namespace

// The converters are never destroyed, so that texts convert until the very end of the process.
std::string SjisToUtf8(std::string_view sjis) {
  static Converter& converter = *new Converter("UTF-8", "CP932");
  return converter.Convert(sjis, "\xEF\xBF\xBD", 1);
}

std::string Utf8ToSjis(std::string_view utf8) {
  static Converter& converter = *new Converter("CP932", "UTF-8");
  return converter.Convert(utf8, "?", 1);
}

}  // namespace plat
