// Turning a text operand into plain Shift-JIS text, with the values of variables inserted.
#include "script/text_expansion.h"

#include <cstring>
#include <vector>

#include "base/copy_bytes.h"
#include "base/little_endian.h"
#include "base/tstring.h"

namespace {

constexpr uint8_t kEscapeIntVar = 4;
constexpr uint8_t kEscapeStringVar = 5;
constexpr uint8_t kEscapePersistentInt = 6;
constexpr size_t kNestedCapacity = 1024;
// String variables that insert each other stop here instead of expanding for ever.
constexpr int kMaxNesting = 8;

// Keeps length_ + 1 <= capacity_, so there is room for the NUL and the subtraction in Append
// cannot wrap. This needs a capacity of at least 1, which ExpandBytes checks before it makes an
// Output.
class Output {
 public:
  Output(char* out, size_t capacity) : out_(out), capacity_(capacity) {}

  // False when the bytes and a terminator would not fit; then what fits on a character boundary
  // is kept.
  bool Append(std::string_view bytes) {
    // With capacity 8 and 5 bytes written, 3 more bytes need 9 with the NUL, so at most 8 - 1 - 5
    // = 2 are kept, or 1 when the second byte is the first half of a pair.
    if (length_ + bytes.size() + 1 > capacity_) {
      size_t n = SJISPrefixLength(bytes, capacity_ - 1 - length_);
      CopyBytes(out_ + length_, bytes.data(), n);
      length_ += n;
      Terminate();
      return false;
    }
    CopyBytes(out_ + length_, bytes.data(), bytes.size());
    length_ += bytes.size();
    return true;
  }
  void Terminate() { out_[length_] = '\0'; }

 private:
  char* out_;
  size_t capacity_;
  size_t length_ = 0;
};

}  // namespace

bool ExpandBytes(std::string_view source, char* out, size_t capacity, int depth) {
  if (capacity == 0) return false;
  Output output(out, capacity);
  output.Terminate();
  if (source.empty()) return true;
  size_t i = 0;
  while (i < source.size()) {
    uint8_t byte = static_cast<uint8_t>(source[i]);
    bool escape = byte == kEscapeIntVar || byte == kEscapeStringVar || byte == kEscapePersistentInt;
    if (!escape) {
      // Copy a run of plain bytes at once, keeping Shift-JIS pairs together.
      size_t end = i;
      while (end < source.size()) {
        uint8_t b = static_cast<uint8_t>(source[end]);
        // Testing single bytes is enough, because the second byte of a Shift-JIS pair is 0x40 or
        // higher and cannot look like an escape.
        if (b == kEscapeIntVar || b == kEscapeStringVar || b == kEscapePersistentInt) break;
        ++end;
      }
      if (!output.Append(source.substr(i, end - i))) return false;
      i = end;
      continue;
    }
    // An escape without its four index bytes ends the text.
    if (source.size() - i < 5) break;
    // The bytes 05 2C 01 00 00 insert string variable 300 (0x012C).
    int32_t index = LoadLE32(reinterpret_cast<const uint8_t*>(source.data() + i + 1));
    i += 5;
    bool fits = true;
    if (byte == kEscapeIntVar) {
      fits = output.Append(TString::CreateFromInt(gScript->GetIntVar(index)).View());
    } else if (byte == kEscapePersistentInt) {
      fits = output.Append(TString::CreateFromInt(gScript->GetPersistentInt(index)).View());
    } else {
      // Depth starts at 0, so a variable that inserts itself fails in the ninth walk, at depth 8.
      if (depth >= kMaxNesting) return false;
      // Expanded from a copy, so that the variable cannot change under the walk.
      std::string_view stored = gScript->StringVarAt(index).View();
      std::vector<char> copy(stored.begin(), stored.end());
      char nested[kNestedCapacity];
      // An inner text of more than 1023 bytes fails the whole expansion, even when the outer
      // buffer has room for it.
      if (!ExpandBytes(std::string_view(copy.data(), copy.size()), nested, sizeof nested, depth + 1)) {
        return false;
      }
      // The inner text counts up to its first NUL, so a terminator stored with a variable does not
      // land in the middle of the outer text.
      fits = output.Append(std::string_view(nested, std::strlen(nested)));
    }
    if (!fits) return false;
  }
  output.Terminate();
  return true;
}

bool ExpandText(const TByteBuffer& source, char* out, size_t capacity) {
  return ExpandBytes(source.View(), out, capacity);
}

bool ExpandStringOperand(TQSBValue operand, char* out, size_t capacity) {
  std::vector<char> copy;
  switch (operand.type) {
    case kValStringVarRef: {
      std::string_view v = gScript->StringVarAt(operand.value).View();
      copy.assign(v.begin(), v.end());
      break;
    }
    case kValStringConstRef: {
      std::string_view v = gScript->StringConstAt(operand.value).View();
      copy.assign(v.begin(), v.end());
      break;
    }
    case kValLiteral: {
      std::string_view v;
      if (!gScript->LiteralAt(operand.value, v)) {
        if (capacity > 0) out[0] = '\0';
        return false;
      }
      copy.assign(v.begin(), v.end());
      break;
    }
    default:
      return false;
  }
  return ExpandBytes(std::string_view(copy.data(), copy.size()), out, capacity);
}
