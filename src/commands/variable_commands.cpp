// What the instruction set lacks: random numbers, string comparison, cutting, joining, measuring
// and formatting, the local date and time, clearing the variables, and creating the input.
#include "commands/variable_commands.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/message_box.h"
#include "base/random.h"
#include "base/tstring.h"
#include "platform/platform.h"
#include "script/command_table.h"
#include "script/qsb_machine.h"
#include "script/text_expansion.h"
#include "shell/input_manager.h"
#include "shell/window.h"

namespace {

// Longest text a string command stores, without its NUL.
constexpr size_t kMaxStringResult = 255;
constexpr int kInputAttempts = 30;
constexpr uint32_t kInputRetryMs = 100;

TQSBValue Pop() { return gScript->Pop(); }

// The operand's text up to its first NUL. A text that does not fit keeps the part that did.
std::string Expand(TQSBValue operand, size_t capacity) {
  std::vector<char> buffer(capacity, '\0');
  ExpandStringOperand(operand, buffer.data(), capacity);
  return std::string(buffer.data());
}

// Stores the text with its NUL, cut to the longest result on a character boundary.
void StoreString(int32_t index, std::string_view text) {
  size_t n = SJISPrefixLength(text, kMaxStringResult);
  std::vector<uint8_t> bytes(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
  bytes.push_back(0);
  gScript->SetStringVar(index, static_cast<int32_t>(bytes.size()), bytes.data());
}

size_t CharWidthAt(std::string_view text, size_t i) {
  return i + 1 < text.size() && IsSJISPair(text.data() + i) ? 2 : 1;
}

// Steps over up to `count` characters from byte i, never past the end; returns the new position.
size_t SkipChars(std::string_view text, size_t i, int32_t count) {
  for (int32_t k = 0; k < count && i < text.size(); ++k) i += CharWidthAt(text, i);
  return i;
}

}  // namespace

int32_t GetRandomNumber() {
  int32_t variable = Pop().value;
  int32_t range = Pop().value;
  gScript->SetIntVar(variable, range >= 1 ? DrawRandom() % range : 0);
  return FinishCommand();
}

int32_t CompareStrings() {
  int32_t flag = Pop().value;
  std::string b = Expand(Pop(), 1024);
  std::string a = Expand(Pop(), 1024);
  gScript->SetFlag(flag, a == b ? 1 : 0);
  return FinishCommand();
}

int32_t ClearVariables() {
  TQSBMachine& m = *gScript;
  std::fill_n(m.intVars.get(), m.counts[kTableIntVars], 0);
  std::fill_n(m.flags.get(), m.counts[kTableFlags], uint8_t{0});
  const int32_t strings = m.counts[kTableStringVars];
  if (strings > 0) {
    m.SetTableCount(kTableStringVars, 0);
    m.SetTableCount(kTableStringVars, strings);
  }
  return FinishCommand();
}

int32_t GetSubString() {
  int32_t destination = Pop().value;
  std::string text = Expand(Pop(), 256);
  int32_t length = Pop().value;
  int32_t start = Pop().value;
  int32_t unit = Pop().value;
  const int64_t size = static_cast<int64_t>(text.size());
  size_t offset = 0;
  size_t count = 0;
  if (unit != 0) {
    // Start and length are clamped to the text, so no request reads outside it.
    int64_t from = std::clamp<int64_t>(int64_t{start} - 1, 0, size);
    offset = static_cast<size_t>(from);
    count = static_cast<size_t>(std::clamp<int64_t>(length, 0, size - from));
  } else {
    offset = SkipChars(text, 0, start > 1 ? start - 1 : 0);
    count = SkipChars(text, offset, length) - offset;
  }
  StoreString(destination, std::string_view(text).substr(offset, count));
  return FinishCommand();
}

int32_t ConcatStrings() {
  int32_t destination = Pop().value;
  std::string b = Expand(Pop(), 256);
  std::string a = Expand(Pop(), 256);
  StoreString(destination, a + b);
  return FinishCommand();
}

int32_t GetLocalDateTime() {
  int32_t variables[6];
  for (int i = 5; i >= 0; --i) variables[i] = Pop().value;
  const plat::LocalTime now = plat::clock().Now();
  const int32_t values[6] = {now.month, now.day, now.dayOfWeek, now.hour, now.minute, now.second};
  for (int i = 0; i < 6; ++i) {
    if (variables[i] >= 0) gScript->SetIntVar(variables[i], values[i]);
  }
  return FinishCommand();
}

int32_t IntToString() {
  char padding[3] = {};
  ExpandStringOperand(Pop(), padding, sizeof padding);
  int32_t width = Pop().value;
  bool fullWidth = Pop().value != 0;
  int32_t destination = Pop().value;
  int32_t number = Pop().value;

  std::string digits(TString::CreateFromInt(number).View());
  std::string text;
  if (fullWidth) {
    for (char c : digits) {
      if (c == '-') {
        text += SJ("－");
      } else {
        text += '\x82';
        text += static_cast<char>(c + 31);  // '0'..'9' to the full-width digits
      }
    }
  } else {
    text = digits;
  }
  // Pads are counted in characters; the pad is the padding's first whole character.
  std::string_view pad(padding, std::strlen(padding));
  if (!pad.empty()) pad = pad.substr(0, CharWidthAt(pad, 0));
  int64_t pads = int64_t{width} - static_cast<int64_t>(digits.size());
  std::string result;
  if (!pad.empty() && pads >= 1) {
    // More pads than a result can hold would only be cut away.
    pads = std::min<int64_t>(pads, kMaxStringResult + 1);
    for (int64_t i = 0; i < pads; ++i) result += pad;
  }
  result += text;
  StoreString(destination, result);
  return FinishCommand();
}

int32_t CreateDirectInputManager() {
  // A second call finds the manager made and simply goes on.
  if (!gInput) {
    auto manager = std::make_unique<TDirectInputManager>();
    // Acquiring fails while the window is in the background, so keep trying for a while.
    bool created = false;
    for (int attempt = 0; attempt < kInputAttempts && !created; ++attempt) {
      if (attempt > 0) plat::Sleep(kInputRetryMs);
      created = manager->Create(MainWindowHandle()) == 0;
    }
    if (!created) {
      ShowBox(plat::kNoWindow, SJ("DirectInputマネージャ生成に失敗"), "error");
      return FailCommand();
    }
    gInput = manager.release();
    if (gMainWindow) gMainWindow->inputManager = gInput;
  }
  return FinishCommand();
}

int32_t GetStringLength() {
  int32_t variable = Pop().value;
  int32_t unit = Pop().value;
  std::string text = Expand(Pop(), 512);
  int32_t length = unit != 0 ? static_cast<int32_t>(text.size()) : TString(text).CharCount();
  gScript->SetIntVar(variable, length);
  return FinishCommand();
}
