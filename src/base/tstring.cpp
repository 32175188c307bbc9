// The engine's string: an owned copy of a NUL-terminated Shift-JIS byte text and its length.
#include "base/tstring.h"

#include <cstring>
#include <utility>
#include <vector>

// Bytes are classed as single characters or Shift-JIS pairs, and the scans of TString step by that
// width so that a trail byte is not taken for a letter, digit or separator. Buffers are allocated
// in Assign and released in Clear or when Assign replaces them; the moves only hand them over. The
// text, length and empty flag change together: an empty string has a null pointer and length 0.
// Methods that derive a text build it in a temporary and return a new string, leaving this one
// unchanged.
bool IsSJISLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

bool IsSJISTrailByte(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

bool IsSJISPair(const char* p) {
  return IsSJISLeadByte(static_cast<uint8_t>(p[0])) && IsSJISTrailByte(static_cast<uint8_t>(p[1]));
}

int32_t SJISCharAt(std::string_view text, size_t at, size_t& width) {
  const auto lead = static_cast<uint8_t>(text[at]);
  // The bound is tested first because a view need not end in NUL. A lead byte at the very end
  // counts as a single byte; the bytes 0x82 0x4F give 0x824F with width 2.
  if (at + 1 < text.size() && IsSJISPair(text.data() + at)) {
    width = 2;
    return lead * 256 + static_cast<uint8_t>(text[at + 1]);
  }
  width = 1;
  return lead;
}

size_t SJISPrefixLength(std::string_view text, size_t maxBytes) {
  size_t n = 0;
  while (n < text.size()) {
    size_t width = n + 1 < text.size() && IsSJISPair(text.data() + n) ? 2 : 1;
    // A pair that would cross the limit is left out whole: 'A' 0x82 0x4F with maxBytes 2 gives 1.
    if (n + width > maxBytes) break;
    n += width;
  }
  return n;
}

namespace {

// Byte width of the character at p: 2 for a pair, else 1.
int32_t CharWidth(const char* p) { return IsSJISPair(p) ? 2 : 1; }

// Maps single bytes through `map` and copies pairs unchanged.
template <typename Map>
TString MapSingleBytes(const char* text, int32_t length, Map map) {
  if (!text) return TString();
  // The terminator is copied too, so the pair test on the last byte reads a NUL, which is no trail
  // byte, and the scan cannot run past the text.
  std::vector<char> buffer(text, text + length + 1);
  for (int32_t i = 0; i < length;) {
    // A trail byte can have the value of a letter: in 0x83 0x61 the second byte equals 'a', and
    // mapping it would turn the pair into another character.
    if (IsSJISPair(&buffer[static_cast<size_t>(i)])) {
      i += 2;
      continue;
    }
    buffer[static_cast<size_t>(i)] = map(buffer[static_cast<size_t>(i)]);
    ++i;
  }
  return TString(buffer.data());
}

}  // namespace

TString::TString(std::string_view text) { Assign(text); }

// The source is left empty, so its destructor does not free the buffer that moved here.
TString::TString(TString&& other) noexcept
    : text_(std::exchange(other.text_, nullptr)),
      length_(std::exchange(other.length_, 0)),
      empty_(std::exchange(other.empty_, uint8_t{1})) {}

TString& TString::operator=(const TString& other) {
  if (this != &other) {
    // Assign ignores an empty text, so an empty source has to go through Clear or the old text
    // would stay.
    if (other.IsEmpty()) {
      Clear();
    } else {
      Assign(other.text_);
    }
  }
  return *this;
}

TString& TString::operator=(TString&& other) noexcept {
  if (this != &other) {
    Clear();
    text_ = std::exchange(other.text_, nullptr);
    length_ = std::exchange(other.length_, 0);
    empty_ = std::exchange(other.empty_, uint8_t{1});
  }
  return *this;
}

TString TString::CreateFromInt(int32_t value) {
  // Built from the unsigned magnitude so that the least int32 has no overflow.
  char digits[16];
  int pos = static_cast<int>(sizeof digits) - 1;
  digits[pos] = '\0';
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  // The digits are written from the end backwards; testing after the first round makes 0 come out
  // as "0".
  do {
    digits[--pos] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[--pos] = '-';
  return TString(&digits[pos]);
}

int32_t TString::Assign(const char* text) {
  if (!text || text[0] == '\0') return 0;
  return Assign(std::string_view(text, std::strlen(text)));
}

int32_t TString::Assign(std::string_view text) {
  // Only the bytes before a NUL count, as for a C text.
  size_t length = text.find('\0');
  if (length == std::string_view::npos) length = text.size();
  if (length == 0) return 0;
  // The copy is made before the old text goes, since `text` may point into it.
  char* copy = new char[length + 1];
  std::memcpy(copy, text.data(), length);
  copy[length] = '\0';
  delete[] text_;
  text_ = copy;
  length_ = static_cast<int32_t>(length);
  empty_ = 0;
  return length_;
}

void TString::Clear() {
  delete[] text_;
  text_ = nullptr;
  length_ = 0;
  empty_ = 1;
}

int32_t TString::CharCount() const {
  int32_t count = 0;
  for (int32_t i = 0; i < length_; i += CharWidth(text_ + i)) ++count;
  return count;
}

TString TString::Mid(int32_t pos, int32_t n) const {
  if (!text_ || pos < 1 || pos > length_ || n <= 0) return TString();
  // Counting what is left avoids the overflow of pos + n: with length 5, pos 4 and n 10, 2 bytes
  // are returned.
  int32_t available = length_ - (pos - 1);
  return TString(std::string_view(text_ + pos - 1, static_cast<size_t>(n < available ? n : available)));
}

int32_t TString::Find(const char* text) const {
  if (!text_ || !text) return 0;
  // This can also hit the trail byte of a pair; ReverseFind does not.
  const char* hit = std::strstr(text_, text);
  return hit ? static_cast<int32_t>(hit - text_) + 1 : 0;
}

int32_t TString::ReverseFind(const char* text) const {
  if (!text_ || !text) return 0;
  int32_t m = static_cast<int32_t>(std::strlen(text));
  if (m > length_) return 0;
  // Candidates are the character starts, found by scanning from the beginning; a byte that
  // merely looks like a trail byte after a lead-like byte is still found when it starts a
  // character of its own.
  int32_t found = 0;
  // Scanning forward is needed because a byte seen from the end may be a trail byte. In 0x83 0x5C
  // 0x5C a search for a backslash gives 3, the one that stands alone.
  for (int32_t n = 0; n + m <= length_; n += CharWidth(text_ + n)) {
    if (text_[n] == text[0] && std::memcmp(text_ + n, text, static_cast<size_t>(m)) == 0) found = n + 1;
  }
  return found;
}

TString TString::ToUpper() const {
  return MapSingleBytes(text_, length_, [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; });
}

TString TString::ToLower() const {
  return MapSingleBytes(text_, length_, [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; });
}

int32_t TString::ToInt() const {
  if (!text_) return 0;
  constexpr unsigned kFullWidthZero = 0x824F;
  uint32_t value = 0;
  for (int32_t i = 0; i < length_;) {
    uint32_t digit;
    if (IsSJISPair(text_ + i)) {
      unsigned code = static_cast<unsigned>(static_cast<uint8_t>(text_[i])) * 256u +
                      static_cast<uint8_t>(text_[i + 1]);
      // Full-width digits run from 0x824F to 0x8258, so '1' followed by 0x82 0x51 gives 12. Any
      // other character, a minus sign included, makes the whole result 0.
      if (code < kFullWidthZero || code > kFullWidthZero + 9) return 0;
      digit = code - kFullWidthZero;
      i += 2;
    } else {
      char c = text_[i];
      if (c < '0' || c > '9') return 0;
      digit = static_cast<uint32_t>(c - '0');
      i += 1;
    }
    value = value * 10u + digit;  // unsigned: wraps modulo 2^32
  }
  return static_cast<int32_t>(value);
}

TString TString::ConcatText(const char* text) const {
  size_t first = static_cast<size_t>(length_);
  size_t second = text ? std::strlen(text) : 0;
  // The zero fill supplies the terminator, and a null text simply yields a copy of this string.
  std::vector<char> buffer(first + second + 1, '\0');
  if (text_) std::memcpy(buffer.data(), text_, first);
  if (second) std::memcpy(buffer.data() + first, text, second);
  return TString(buffer.data());
}

TString TString::Insert(int32_t pos, const char* text) const {
  // With "abcd", pos 3 and "XY", the head is "ab" and the tail "cd", giving "abXYcd"; a position
  // past the end appends.
  TString head = Mid(1, pos - 1);
  TString tail = Mid(pos, length_);
  TString result(*this);
  result.AssignString(head.ConcatText(text).Concat(tail));
  return result;
}

TString TString::Delete(int32_t pos, int32_t n) const {
  TString result(*this);
  // With "abcdef", pos 2 and n 3, "a" and "ef" are joined to "aef".
  result.AssignString(Mid(1, pos - 1).Concat(Mid(pos + n, length_)));
  return result;
}

bool TString::Equals(const TString& other) const {
  // Empty strings are settled here because their null pointers must not reach memcmp.
  if (IsEmpty() || other.IsEmpty()) return IsEmpty() && other.IsEmpty();
  return length_ == other.length_ && std::memcmp(text_, other.text_, static_cast<size_t>(length_)) == 0;
}

bool TString::EqualsText(const char* text) const {
  // An empty string does not equal "", only a null pointer.
  if (IsEmpty()) return text == nullptr;
  if (!text) return false;
  return std::strcmp(text_, text) == 0;
}
