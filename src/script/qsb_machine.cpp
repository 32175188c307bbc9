// The byte-code machine that runs compiled scripts, and the loaders of its two file formats.
#include "script/qsb_machine.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/little_endian.h"
#include "base/message_box.h"

// Loads script code and script information into a machine and interprets the code one instruction
// at a time. The loaders check an image's declared sizes against its real size before they touch
// the machine, so a refused image changes nothing. Run works on the operand stack and the variable
// tables until a host call, a marker, an end, a spent budget or an error stops it, then stores pc
// and the stack top for the host. Between runs the host uses Push, Pop and the checked accessors
// on that same state. Every index check relies on counts, which SetTableCount changes together
// with the storage.
TQSBMachine* gScript = nullptr;

namespace {

// Reads exactly `size` bytes; false for a null stream, a negative size or a short read.
bool ReadWhole(std::FILE* stream, int32_t size, std::vector<uint8_t>& out) {
  if (stream == nullptr || size < 0) return false;
  out.resize(static_cast<size_t>(size));
  // A size of 0 counts as read here; the header size checks of SetQSB and SetQSI then refuse the
  // empty image.
  if (size == 0) return true;
  return std::fread(out.data(), 1, out.size(), stream) == out.size();
}

// Sizes one table to `count` elements, moving over the ones that fit; new ones are value-initialised.
template <typename T>
void ResizeTable(std::unique_ptr<T[]>& table, int32_t oldCount, int32_t count) {
  // Equal counts are enough to skip the work only when the pointer agrees with them: null for 0,
  // allocated for anything else.
  if (count == oldCount && (count == 0) == (table == nullptr)) return;
  if (count <= 0) {
    table.reset();
    return;
  }
  auto fresh = std::make_unique<T[]>(static_cast<size_t>(count));
  if (table) {
    // Going from 10 elements to 4 keeps 0..3 and drops the rest with the old array; going from 4
    // to 10 keeps 0..3 and leaves 4..9 zero or empty.
    const int32_t keep = std::min(oldCount, count);
    for (int32_t i = 0; i < keep; ++i) fresh[static_cast<size_t>(i)] = std::move(table[static_cast<size_t>(i)]);
  }
  table = std::move(fresh);
}

void ShowQSBError(const char* text) { ShowBox(plat::kNoWindow, text, "QSBError"); }

// Script arithmetic wraps in 32 bits. Signed overflow is undefined in C++, so the sum is formed
// unsigned: 2147483647 + 1 gives -2147483648.
int32_t WrapAdd(int32_t l, int32_t r) {
  return static_cast<int32_t>(static_cast<uint32_t>(l) + static_cast<uint32_t>(r));
}
int32_t WrapSub(int32_t l, int32_t r) {
  return static_cast<int32_t>(static_cast<uint32_t>(l) - static_cast<uint32_t>(r));
}
int32_t WrapMul(int32_t l, int32_t r) {
  return static_cast<int32_t>(static_cast<uint32_t>(l) * static_cast<uint32_t>(r));
}

// True when `index` is not in 0..count-1.
bool Outside(int32_t index, int32_t count) {
  // A negative index turns into a value of at least 2^31 when cast, so one comparison rejects both
  // ends. This holds only while count itself is not negative.
  return static_cast<uint32_t>(index) >= static_cast<uint32_t>(count);
}

}  // namespace

// ---- loaders ----

bool TQSBMachine::ReadQSB(std::FILE* stream, int32_t size) {
  std::vector<uint8_t> image;
  if (!ReadWhole(stream, size, image)) return false;
  return SetQSB(image.data(), image.size());
}

bool TQSBMachine::SetQSB(const uint8_t* image, size_t size) {
  if (image == nullptr || size < kQSBHeaderSize) return false;
  const int32_t n = LoadLE32(image);
  const int32_t d = LoadLE32(image + 4);
  if (n < 0 || d < 0) return false;
  // The size is computed in 64 bits because n comes from the file: 400000000 instructions need
  // 4800000000 bytes, which 32 bits would wrap to 505032704. The check also precedes the
  // allocations, so a short file cannot ask for a huge table.
  const uint64_t codeBytes = uint64_t{kQSBInstructionSize} * static_cast<uint64_t>(n);
  if (kQSBHeaderSize + codeBytes + static_cast<uint64_t>(d) > size) return false;

  // The new code and data are built in locals and moved in only when complete, so an allocation
  // that throws leaves the loaded script intact. Bytes after the data segment are ignored.
  std::unique_ptr<TQSBInstruction[]> code;
  if (n > 0) code = std::make_unique<TQSBInstruction[]>(static_cast<size_t>(n));
  const uint8_t* p = image + kQSBHeaderSize;
  for (int32_t i = 0; i < n; ++i, p += kQSBInstructionSize) {
    code[static_cast<size_t>(i)] = TQSBInstruction{LoadLE32(p), LoadLE32(p + 4), LoadLE32(p + 8)};
  }
  std::unique_ptr<uint8_t[]> segment;
  if (d > 0) {
    segment = std::make_unique<uint8_t[]>(static_cast<size_t>(d));
    std::memcpy(segment.get(), p, static_cast<size_t>(d));
  }
  instructions = std::move(code);
  data = std::move(segment);
  instructionCount = n;
  dataSize = d;
  pc = 0;
  return true;
}

bool TQSBMachine::ReadQSI(std::FILE* stream, int32_t size) {
  std::vector<uint8_t> image;
  if (!ReadWhole(stream, size, image)) return false;
  return SetQSI(image.data(), image.size());
}

bool TQSBMachine::SetQSI(const uint8_t* image, size_t size) {
  if (image == nullptr || size < kQSIHeaderSize) return false;
  std::array<int32_t, kTableCount> declared{};
  for (size_t t = 0; t < kTableCount; ++t) {
    declared[t] = LoadLE32(image + 4 * t);
    if (declared[t] < 0 || declared[t] > kMaxTableCount) return false;
  }
  // With 2 int constants and 3 byte constants the string records start at 32 + 8 + 3 = 43.
  const uint64_t intConstBytes = 4 * static_cast<uint64_t>(declared[kTableIntConsts]);
  const uint64_t stringsStart =
      kQSIHeaderSize + intConstBytes + static_cast<uint64_t>(declared[kTableByteConsts]);
  if (stringsStart > size) return false;
  uint64_t pos = stringsStart;
  for (int32_t i = 0; i < declared[kTableStringConsts]; ++i) {
    // pos never exceeds size, so size - pos cannot wrap. Comparing the remaining bytes with what
    // is needed keeps a large length from overflowing a sum.
    if (size - pos < 4) return false;
    const int32_t length = LoadLE32(image + pos);
    pos += 4;
    if (length < 0 || size - pos < static_cast<uint64_t>(length)) return false;
    pos += static_cast<uint64_t>(length);
  }

  // Every count and string length has been checked by now, so the copying below walks the same
  // layout without further bounds checks. A new section in the format needs its check above this
  // line.
  for (size_t t = 0; t < kTableCount; ++t) SetTableCount(static_cast<TQSBTable>(t), declared[t]);
  const uint8_t* p = image + kQSIHeaderSize;
  for (int32_t i = 0; i < counts[kTableIntConsts]; ++i, p += 4) intConsts[static_cast<size_t>(i)] = LoadLE32(p);
  if (counts[kTableByteConsts] > 0) {
    std::memcpy(byteConsts.get(), p, static_cast<size_t>(counts[kTableByteConsts]));
    p += counts[kTableByteConsts];
  }
  for (int32_t i = 0; i < counts[kTableStringConsts]; ++i) {
    const int32_t length = LoadLE32(p);
    stringConsts[static_cast<size_t>(i)].Assign(p + 4, length);
    // A record takes its length word plus its bytes: a length of 5 advances p by 9.
    p += 4 + static_cast<size_t>(length);
  }
  // Resizing carries old elements over, so values left from earlier information must be cleared
  // explicitly. For an absent table the count is 0 and fill_n writes nothing through the null
  // pointer.
  std::fill_n(intVars.get(), counts[kTableIntVars], 0);
  std::fill_n(flags.get(), counts[kTableFlags], uint8_t{0});
  std::fill_n(persistentInts.get(), counts[kTablePersistentInts], 0);
  std::fill_n(persistentFlags.get(), counts[kTablePersistentFlags], uint8_t{0});
  return true;
}

void TQSBMachine::SetTableCount(TQSBTable table, int32_t count) {
  count = std::max(count, 0);
  // This is a reference into counts: ResizeTable still needs the old size to know how many
  // elements to carry over.
  int32_t& current = counts[static_cast<size_t>(table)];
  switch (table) {
    case kTableIntVars: ResizeTable(intVars, current, count); break;
    case kTableFlags: ResizeTable(flags, current, count); break;
    case kTableStringVars: ResizeTable(stringVars, current, count); break;
    case kTableIntConsts: ResizeTable(intConsts, current, count); break;
    case kTableByteConsts: ResizeTable(byteConsts, current, count); break;
    case kTableStringConsts: ResizeTable(stringConsts, current, count); break;
    case kTablePersistentInts: ResizeTable(persistentInts, current, count); break;
    case kTablePersistentFlags: ResizeTable(persistentFlags, current, count); break;
    case kTableCount: return;
  }
  // The count is stored after the storage has changed, so if an allocation throws, the old table
  // and its old count still match.
  current = count;
}

// ---- lifecycle ----

void TQSBMachine::Reset() {
  FreeMemory();
  scriptFolder.Clear();
  scriptName.Clear();
  operandTop = -1;
  callTop = -1;
  pc = 0;
}

void TQSBMachine::FreeMemory() {
  // Going through SetTableCount drops each count to 0 along with its table, so a later access
  // fails its index check instead of following a null pointer.
  for (size_t t = 0; t < kTableCount; ++t) SetTableCount(static_cast<TQSBTable>(t), 0);
  instructions.reset();
  data.reset();
  instructionCount = 0;
  dataSize = 0;
}

// ---- operand stack and variables ----

void TQSBMachine::Push(int32_t type, int32_t value) {
  // operandTop is the index of the top operand, -1 when empty, so 2047 means all 2048 slots are
  // taken.
  if (operandTop >= kOperandStackSize - 1) {
    ShowQSBError("operand stack is full in Push()");
    return;
  }
  operandStack[static_cast<size_t>(++operandTop)] = TQSBValue{type, value};
}

TQSBValue TQSBMachine::Pop() {
  if (operandTop < 0) {
    ShowQSBError("operand stack is empty in Pop()");
    // Type 0 is kValInt, so a caller that looks only at the operand sees an int of 0.
    return TQSBValue{0, 0};
  }
  return operandStack[static_cast<size_t>(operandTop--)];
}

void TQSBMachine::ShowAccessViolation(char letter) {
  std::string text = SJ("アクセスバイオレーションしてます");
  text += ' ';
  text += letter;
  ShowBox(plat::kNoWindow, text, "err");
}

void TQSBMachine::SetIntVar(int32_t index, int32_t value) {
  if (!InTable(kTableIntVars, index)) return ShowAccessViolation('b');
  intVars[static_cast<size_t>(index)] = value;
}

int32_t TQSBMachine::GetIntVar(int32_t index) {
  if (!InTable(kTableIntVars, index)) {
    ShowAccessViolation('c');
    return 0;
  }
  return intVars[static_cast<size_t>(index)];
}

void TQSBMachine::SetFlag(int32_t index, uint8_t value) {
  if (!InTable(kTableFlags, index)) return ShowAccessViolation('d');
  flags[static_cast<size_t>(index)] = value;
}

uint8_t TQSBMachine::GetFlag(int32_t index) {
  if (!InTable(kTableFlags, index)) {
    ShowAccessViolation('e');
    return 0;
  }
  return flags[static_cast<size_t>(index)];
}

TByteBuffer& TQSBMachine::StringVarAt(int32_t index) {
  if (!InTable(kTableStringVars, index)) {
    ShowAccessViolation('f');
    // The buffer is shared by all refused accesses and callers may write to it, so it is emptied
    // before each use; otherwise one refused write would show up in the next refused read.
    refused_.Clear();
    return refused_;
  }
  return stringVars[static_cast<size_t>(index)];
}

const TByteBuffer& TQSBMachine::StringConstAt(int32_t index) {
  if (!InTable(kTableStringConsts, index)) {
    ShowAccessViolation('i');
    refused_.Clear();
    return refused_;
  }
  return stringConsts[static_cast<size_t>(index)];
}

int32_t TQSBMachine::GetPersistentInt(int32_t index) {
  if (!InTable(kTablePersistentInts, index)) {
    ShowAccessViolation('k');
    return 0;
  }
  return persistentInts[static_cast<size_t>(index)];
}

void TQSBMachine::SetPersistentFlag(int32_t index, uint8_t value) {
  if (!InTable(kTablePersistentFlags, index)) return ShowAccessViolation('l');
  persistentFlags[static_cast<size_t>(index)] = value;
}

uint8_t TQSBMachine::GetPersistentFlag(int32_t index) {
  if (!InTable(kTablePersistentFlags, index)) {
    ShowAccessViolation('m');
    return 0;
  }
  return persistentFlags[static_cast<size_t>(index)];
}

void TQSBMachine::SetStringVar(int32_t index, int32_t size, const uint8_t* bytes) {
  TByteBuffer& target = StringVarAt(index);
  // The address tells a refused index apart from a real variable without checking the index twice;
  // the box has been shown already.
  if (&target == &refused_) return;
  target.Assign(bytes, size);
}

bool TQSBMachine::LiteralAt(int32_t offset, std::string_view& text) const {
  // In a segment of 20 bytes, offset 16 still has room for the length word but only for a length
  // of 0, while offset 10 allows up to 6 bytes. Testing dataSize first keeps dataSize - 4 from
  // going negative.
  if (offset < 0 || dataSize < 4 || offset > dataSize - 4) return false;
  const uint8_t* p = data.get() + offset;
  const int32_t length = LoadLE32(p);
  if (length < 0 || length > dataSize - 4 - offset) return false;
  // The view points into the data segment, so it is valid only until the next script load or
  // FreeMemory. Whoever needs the text longer must copy it, as Assign does.
  text = std::string_view(reinterpret_cast<const char*>(p + 4), static_cast<size_t>(length));
  return true;
}

// ---- the run loop ----

int32_t TQSBMachine::Assign(TQSBValue target, TQSBValue source) {
  // Computed before any check, so a negative index gives a huge number here; it may be used only
  // after InTable has accepted target.value.
  const auto at = static_cast<size_t>(target.value);
  switch (target.type) {
    case kValIntVarRef:
      if (source.type != kValInt) return kErrAssignSource;
      if (!InTable(kTableIntVars, target.value)) return kErrAssignTargetIndex;
      intVars[at] = source.value;
      return 0;
    case kValFlagRef:
      if (source.type != kValBool) return kErrAssignSource;
      if (!InTable(kTableFlags, target.value)) return kErrAssignTargetIndex;
      // Only a bool of exactly 1 sets the flag; any other value stores 0, so a flag assigned here
      // is 0 or 1.
      flags[at] = source.value == 1 ? 1 : 0;
      return 0;
    case kValPersistentIntRef:
      if (source.type != kValInt) return kErrAssignSource;
      if (!InTable(kTablePersistentInts, target.value)) return kErrAssignTargetIndex;
      persistentInts[at] = source.value;
      return 0;
    case kValStringVarRef: {
      if (source.type != kValLiteral && source.type != kValStringVarRef &&
          source.type != kValStringConstRef) {
        return kErrAssignSource;
      }
      if (!InTable(kTableStringVars, target.value)) return kErrAssignTargetIndex;
      TByteBuffer& out = stringVars[at];
      if (source.type == kValLiteral) {
        std::string_view text;
        if (!LiteralAt(source.value, text)) return kErrAssignLiteral;
        out.Assign(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
      } else {
        const TQSBTable from = source.type == kValStringVarRef ? kTableStringVars : kTableStringConsts;
        if (!InTable(from, source.value)) return kErrAssignSourceIndex;
        const TByteBuffer& in = from == kTableStringVars ? stringVars[static_cast<size_t>(source.value)]
                                                        : stringConsts[static_cast<size_t>(source.value)];
        out = in;  // a self-assignment keeps the bytes
      }
      return 0;
    }
    default:
      return kErrAssignTarget;
  }
}

// Stack accesses inside Run; a failure leaves what was popped popped and pc on the instruction.
#define QSB_FAIL(code_) \
  do {                  \
    result = (code_);   \
    goto done;          \
  } while (0)
// The macros rely on Run's locals stack, top and result and on its label done. They leave by goto
// because a break would only end the macro's own loop.
#define QSB_POP(v_)                                 \
  do {                                              \
    if (top < 0) QSB_FAIL(kErrStackUnderflow);      \
    (v_) = stack[top--];                            \
  } while (0)
#define QSB_PUSH(type_, value_)                                     \
  do {                                                              \
    if (top >= kOperandStackSize - 1) QSB_FAIL(kErrStackOverflow);  \
    stack[++top] = TQSBValue{(type_), (value_)};                    \
  } while (0)

// Except for a line marker, an exit leaves pc on the instruction that caused it. After a host call
// the host must therefore move pc on before the next run, as FinishCommand does, or the same call
// repeats. While the loop runs, operandTop and pc are stale, so nothing called from it may use
// Push or Pop; Assign touches only the tables.
int32_t TQSBMachine::Run() {
  // The hot state lives in locals and is written back on every exit.
  const TQSBInstruction* const code = instructions.get();
  const int32_t n = instructionCount;
  TQSBValue* const stack = operandStack.data();
  int32_t top = operandTop;
  int32_t at = pc;
  int32_t budget = runBudget;
  int32_t result = 0;
  // C++ forbids a goto past an initialised variable in the same scope, so any new local of the
  // function must be declared above this first jump to done.
  if (at < 0) QSB_FAIL(kErrNegativePc);

  for (;;) {
    if (at >= n) QSB_FAIL(kErrPastEnd);
    // Tested before the instruction is fetched: a budget of 1 runs one instruction, then yields
    // with pc on the second. The end check stands first, so a script that runs off its end reports
    // that even when its budget is spent too.
    if (budget-- == 0) QSB_FAIL(kRunYield);
    const TQSBInstruction ins = code[at];
    int32_t next = at + 1;
    TQSBValue l, r;
    switch (ins.opcode) {
      case OpEnd:
        // QSB_FAIL serves the normal exits as well; positive codes are not errors.
        QSB_FAIL(kRunEnd);
      case OpAdd:
        // The right operand was pushed last and comes off first: for 7 - 3 the script pushes 7,
        // then 3. Results are stored without a full-stack test because the pops have just made
        // room.
        QSB_POP(r);
        QSB_POP(l);
        if (l.type != kValInt || r.type != kValInt) QSB_FAIL(kErrAddType);
        stack[++top] = TQSBValue{kValInt, WrapAdd(l.value, r.value)};
        break;
      case OpSub:
        QSB_POP(r);
        QSB_POP(l);
        if (l.type != kValInt || r.type != kValInt) QSB_FAIL(kErrSubType);
        stack[++top] = TQSBValue{kValInt, WrapSub(l.value, r.value)};
        break;
      case OpMul:
        QSB_POP(r);
        QSB_POP(l);
        if (l.type != kValInt || r.type != kValInt) QSB_FAIL(kErrMulType);
        stack[++top] = TQSBValue{kValInt, WrapMul(l.value, r.value)};
        break;
      case OpDiv:
        QSB_POP(r);
        QSB_POP(l);
        if (l.type != kValInt || r.type != kValInt) QSB_FAIL(kErrDivType);
        if (r.value == 0) QSB_FAIL(kErrDivZero);
        // The one overflowing quotient wraps to itself.
        stack[++top] = TQSBValue{kValInt, r.value == -1 ? WrapSub(0, l.value) : l.value / r.value};
        break;
      case OpMod:
        QSB_POP(r);
        QSB_POP(l);
        if (l.type != kValInt || r.type != kValInt) QSB_FAIL(kErrModType);
        if (r.value == 0) QSB_FAIL(kErrModZero);
        // The remainder by -1 is 0 for any number, and computing it for -2147483648 would be
        // undefined. Otherwise C++ truncates toward zero: -7 / 2 is -3 and -7 % 2 is -1.
        stack[++top] = TQSBValue{kValInt, r.value == -1 ? 0 : l.value % r.value};
        break;
      case OpNeg:
        QSB_POP(r);
        if (r.type != kValInt) QSB_FAIL(kErrNegType);
        stack[++top] = TQSBValue{kValInt, WrapSub(0, r.value)};
        break;
      case OpCompare: {
        QSB_POP(r);
        QSB_POP(l);
        if (l.type != r.type) QSB_FAIL(kErrCompareMixed);
        if (l.type != kValInt && l.type != kValBool) QSB_FAIL(kErrCompareType);
        bool truth = false;  // an unknown operator yields false, keeping the stack balanced
        switch (ins.a) {
          case 0: truth = l.value == r.value; break;
          case 1: truth = l.value != r.value; break;
          case 2: truth = l.value < r.value; break;
          case 3: truth = l.value <= r.value; break;
          case 4: truth = l.value > r.value; break;
          case 5: truth = l.value >= r.value; break;
          default: break;
        }
        stack[++top] = TQSBValue{kValBool, truth ? 1 : 0};
        break;
      }
      case OpJump:
        if (Outside(ins.b, n)) QSB_FAIL(kErrJumpTarget);
        next = ins.b;
        break;
      case OpJumpIfTrue:
        QSB_POP(r);
        if (r.value != 0) {
          if (Outside(ins.b, n)) QSB_FAIL(kErrJumpIfTrueTarget);
          // Putting the tested value back lets a chain of conditions end early with its result on
          // the stack; when the jump is not taken, the operand is simply consumed. Any nonzero
          // operand comes back as a bool of 1.
          if (ins.a != 0) stack[++top] = TQSBValue{kValBool, 1};
          // A conditional jump aimed at itself goes on to the following instruction. An
          // unconditional one loops until the budget is spent.
          if (ins.b != at) next = ins.b;
        }
        break;
      case OpJumpIfFalse:
        QSB_POP(r);
        if (r.value == 0) {
          if (Outside(ins.b, n)) QSB_FAIL(kErrJumpIfFalseTarget);
          if (ins.a != 0) stack[++top] = TQSBValue{kValBool, 0};
          if (ins.b != at) next = ins.b;
        }
        break;
      case OpAssign: {
        QSB_POP(r);  // source
        QSB_POP(l);  // target
        const int32_t failed = Assign(l, r);
        if (failed != 0) QSB_FAIL(failed);
        // An assignment leaves an int 1 behind, whatever was stored; a script that does not use it
        // must pop it, or the stack grows with each assignment.
        stack[++top] = TQSBValue{kValInt, 1};
        break;
      }
      case OpPop:
        QSB_POP(r);
        break;
      case OpHostCommand:
        // The command number lands on top of the command's own operands, and RunQSB takes it off
        // before the command pops them. If the stack is full, the run ends with the overflow error
        // and no call is made.
        QSB_PUSH(kValInt, ins.a);
        QSB_FAIL(kRunHostCall);
      case OpStop:
        QSB_FAIL(kRunReturn);
      case OpPushValue:
      case OpPushRef: {
        const bool value = ins.opcode == OpPushValue;
        const int32_t kind = ins.b;
        if (kind < 0 || kind >= kKindCount) QSB_FAIL(value ? kErrPushValueKind : kErrPushRefKind);
        int32_t index = ins.a;
        // Odd kinds address an array element: kind 1 with a = 10 and a popped 3 means int variable
        // 13. The addition wraps, so the index can be negative until it is checked.
        if (kind & 1) {
          QSB_POP(r);
          index = WrapAdd(index, r.value);
        }
        // kind / 2 is the table's number.
        const auto table = static_cast<TQSBTable>(kind / 2);
        // A reference carries any index: whoever uses it checks it against its table. A string
        // pushed by value is its reference too, since the push reads nothing.
        if (!value || table == kTableStringVars || table == kTableStringConsts) {
          // The reference types follow the order of the tables, starting at 3: kind 12 is table 6
          // and gives type 9, kValPersistentIntRef. Reordering either enum breaks this mapping.
          QSB_PUSH(kValIntVarRef + kind / 2, index);
          break;
        }
        if (Outside(index, counts[static_cast<size_t>(table)])) QSB_FAIL(kErrPushValueIndex);
        const auto i = static_cast<size_t>(index);
        switch (table) {
          case kTableIntVars: QSB_PUSH(kValInt, intVars[i]); break;
          case kTableFlags: QSB_PUSH(kValBool, flags[i]); break;
          case kTableIntConsts: QSB_PUSH(kValInt, intConsts[i]); break;
          case kTableByteConsts: QSB_PUSH(kValBool, byteConsts[i]); break;
          // Only persistent ints remain here: strings were pushed as references above, and kinds
          // stop short of the persistent flags' table.
          default: QSB_PUSH(kValInt, persistentInts[i]); break;
        }
        break;
      }
      case OpPushLiteral:
        // References cannot be pushed this way, only types 0 to 2. A literal's offset is not
        // checked until LiteralAt reads it.
        if (ins.a < kValInt || ins.a > kValLiteral) QSB_FAIL(kErrPushLiteralType);
        QSB_PUSH(ins.a, ins.b);
        break;
      case OpIncrement:
      case OpDecrement: {
        const bool up = ins.opcode == OpIncrement;
        QSB_POP(r);
        int32_t* slot = nullptr;
        if (r.type == kValIntVarRef && !Outside(r.value, counts[kTableIntVars])) {
          slot = &intVars[static_cast<size_t>(r.value)];
        } else if (r.type == kValPersistentIntRef && !Outside(r.value, counts[kTablePersistentInts])) {
          // A reference of the right type that fails its bounds test falls through to the next
          // branch, so a bad index and a wrong type give different codes.
          slot = &persistentInts[static_cast<size_t>(r.value)];
        } else if (r.type == kValIntVarRef || r.type == kValPersistentIntRef) {
          QSB_FAIL(up ? kErrIncrementIndex : kErrDecrementIndex);
        } else {
          QSB_FAIL(up ? kErrIncrementType : kErrDecrementType);
        }
        *slot = up ? WrapAdd(*slot, 1) : WrapSub(*slot, 1);
        // The value pushed is the one after the change: a variable holding 5 leaves 6 on an
        // increment.
        stack[++top] = TQSBValue{kValInt, *slot};
        break;
      }
      case OpNop:
      case OpNop + 1:
        break;
      case OpLineMarker:
        QSB_PUSH(kValInt, ins.a);
        // pc moves on before the exit, or every run would stop at the same marker. If the push
        // fails, pc is still on the marker.
        at = next;
        QSB_FAIL(kRunLineMarker);
      default:
        QSB_FAIL(kErrOpcode);
    }
    // Reached only when the instruction succeeded, which is why an error leaves pc on the
    // instruction that failed.
    at = next;
  }

done:
  pc = at;
  operandTop = top;
  return result;
}

#undef QSB_PUSH
#undef QSB_POP
#undef QSB_FAIL
