// The engine's string: an owned copy of a NUL-terminated Shift-JIS byte text and its length.
//
// Assigning a null or empty text changes nothing; only Clear empties a string. An empty string
// equals only a null pointer. Character-aware operations treat a lead byte followed by a trail
// byte as one character. Positions are 1-based byte positions.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

// True when p starts a Shift-JIS double-byte character. Reads p[0] and p[1]; p[1] may be the
// terminator.
bool IsSJISPair(const char* p);
bool IsSJISLeadByte(uint8_t byte);
bool IsSJISTrailByte(uint8_t byte);
// The byte length of the longest start of `text` that has at most `maxBytes` bytes and does not
// split a Shift-JIS pair.
size_t SJISPrefixLength(std::string_view text, size_t maxBytes);
// The character that starts at byte `at` of `text` (a pair as lead x 256 + trail, a single byte
// as its value); `width` gets its byte length, 1 or 2.
int32_t SJISCharAt(std::string_view text, size_t at, size_t& width);

class TString {
 public:
  TString() = default;
  explicit TString(const char* text) { Assign(text); }
  explicit TString(std::string_view text);
  TString(const TString& other) { Assign(other.text_); }
  TString(TString&& other) noexcept;
  // A C++ assignment makes an exact copy (including emptiness), unlike Assign.
  TString& operator=(const TString& other);
  TString& operator=(TString&& other) noexcept;
  ~TString() { Clear(); }

  static TString CreateFromText(const char* text) { return TString(text); }
  static TString CreateCopy(const TString& other) { return TString(other); }
  static TString CreateFromInt(int32_t value);

  // Replaces the text by a copy of `text` and returns the new length; a null or empty text
  // returns 0 and keeps the old text. `text` may point into this string.
  int32_t Assign(const char* text);
  int32_t Assign(std::string_view text);
  int32_t AssignString(const TString& other) { return Assign(other.text_); }
  void Clear();

  int32_t CharCount() const;
  // The n bytes from position pos, cut at the end of the text; positions outside the text or
  // n <= 0 give an empty string.
  TString Mid(int32_t pos, int32_t n) const;
  // 1-based byte position of the first occurrence, 0 when none; byte-wise.
  int32_t Find(const char* text) const;
  // 1-based byte position of the last occurrence that starts on a character boundary; 0 when none.
  int32_t ReverseFind(const char* text) const;
  TString ToUpper() const;
  TString ToLower() const;
  // The decimal value of a text of ASCII and full-width digits; 0 for anything else. Wraps
  // modulo 2^32 when the digits do not fit.
  int32_t ToInt() const;
  TString ConcatText(const char* text) const;
  TString Concat(const TString& other) const { return ConcatText(other.text_); }
  TString Insert(int32_t pos, const char* text) const;
  TString Delete(int32_t pos, int32_t n) const;

  bool Equals(const TString& other) const;
  bool EqualsText(const char* text) const;
  bool operator==(const TString& other) const { return Equals(other); }
  bool operator!=(const TString& other) const { return !Equals(other); }
  bool operator==(const char* text) const { return EqualsText(text); }
  bool operator!=(const char* text) const { return !EqualsText(text); }

  // Null when empty.
  const char* Text() const { return text_; }
  // "" when empty, never null.
  const char* CStr() const { return text_ ? text_ : ""; }
  std::string_view View() const { return text_ ? std::string_view(text_, static_cast<size_t>(length_)) : std::string_view(); }
  int32_t Length() const { return length_; }
  bool IsEmpty() const { return empty_ != 0; }

 private:
  char* text_ = nullptr;
  int32_t length_ = 0;
  uint8_t empty_ = 1;
};
