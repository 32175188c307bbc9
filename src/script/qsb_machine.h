// The byte-code machine that runs compiled scripts, and the loaders of its two file formats.
//
// Compiled script (".QSB"), little-endian:
//   0  int32 N (instructions)   4  int32 D (data bytes)
//   8  N x {int32 opcode, int32 a, int32 b}   8 + 12 N  D bytes of data segment
// A string literal is a byte offset into the data segment, where an int32 length L and L bytes
// stand (any alignment).
//
// Script information ("VOLAMEM.QSI"), little-endian: eight int32 counts (int variables, flags,
// string variables, int constants C1, byte constants C2, string constants C3, persistent ints,
// persistent flags), then C1 int32 constants, C2 byte constants and C3 records {int32 L; L bytes}.
//
// Both images come from files and are untrusted: an image shorter than its header declares,
// negative counts or lengths, or counts above kMaxTableCount are refused and the machine keeps
// what it had.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

#include "base/tstring.h"
#include "script/byte_buffer.h"

// One operand: a type (TQSBValueType) and a value.
struct TQSBValue {
  int32_t type = 0;
  int32_t value = 0;
  bool operator==(const TQSBValue& other) const { return type == other.type && value == other.value; }
};
static_assert(sizeof(TQSBValue) == 8);

enum TQSBValueType : int32_t {
  kValInt = 0,
  kValBool = 1,              // flags and byte constants are pushed with this type
  kValLiteral = 2,           // byte offset of a literal in the data segment
  kValIntVarRef = 3,         // the value of every reference is the index
  kValFlagRef = 4,
  kValStringVarRef = 5,
  kValIntConstRef = 6,
  kValByteConstRef = 7,
  kValStringConstRef = 8,
  kValPersistentIntRef = 9,
};

struct TQSBInstruction {
  int32_t opcode = 0;
  int32_t a = 0;
  int32_t b = 0;
};
static_assert(sizeof(TQSBInstruction) == 12);
constexpr size_t kQSBHeaderSize = 8;
constexpr size_t kQSBInstructionSize = 12;
constexpr size_t kQSIHeaderSize = 32;

enum TQSBOpcode : int32_t {
  OpEnd = 0,
  OpAdd = 1,
  OpSub = 2,
  OpMul = 3,
  OpDiv = 4,
  OpMod = 5,
  OpNeg = 6,
  OpCompare = 7,       // a: 0 ==, 1 !=, 2 <, 3 <=, 4 >, 5 >= (signed)
  OpJump = 8,          // b: target
  OpJumpIfTrue = 9,    // a: push {1, 1} back when jumping, b: target
  OpJumpIfFalse = 10,  // a: push {1, 0} back when jumping, b: target
  OpAssign = 11,
  OpPop = 12,
  OpHostCommand = 13,  // a: command number
  OpStop = 14,
  OpPushValue = 15,    // a: index, b: kind
  OpPushRef = 16,      // a: index, b: kind
  OpPushLiteral = 17,  // a: type 0..2, b: value
  OpIncrement = 18,
  OpDecrement = 19,
  OpNop = 20,          // 21 is a no-op too
  OpLineMarker = 23,   // a: line number
};

// Push kinds of OpPushValue and OpPushRef. Odd kinds pop an operand and add its value to the index.
enum TQSBPushKind : int32_t {
  kKindIntVar = 0,
  kKindFlag = 2,
  kKindStringVar = 4,
  kKindIntConst = 6,
  kKindByteConst = 8,
  kKindStringConst = 10,
  kKindPersistentInt = 12,
  kKindCount = 14,
};

// The eight tables, in the order of their counts in the script information.
enum TQSBTable : int32_t {
  kTableIntVars = 0,
  kTableFlags,
  kTableStringVars,
  kTableIntConsts,
  kTableByteConsts,
  kTableStringConsts,
  kTablePersistentInts,
  kTablePersistentFlags,
  kTableCount,
};

// What TQSBMachine::Run returns.
enum TQSBRunCode : int32_t {
  kRunEnd = 1,         // OpEnd; pc stays on it
  kRunHostCall = 2,    // the command number was pushed as {0, a}; pc stays on the instruction
  kRunLineMarker = 3,  // pc is past the marker; the line number was pushed as {0, a}
  kRunReturn = 4,      // OpStop; pc stays on it
  // runBudget instructions ran without any of the above: pc is on the next instruction to run.
  // Nothing is pushed; the caller simply runs the machine again on its next pass, so a script
  // loop without host calls cannot freeze the window.
  kRunYield = 5,

  kErrPastEnd = -1,          // pc at or past the end (also an empty script)
  kErrAddType = -2,
  kErrSubType = -3,
  kErrMulType = -4,
  kErrDivType = -5,
  kErrDivZero = -6,
  kErrModType = -7,
  kErrModZero = -8,
  kErrNegType = -9,
  kErrCompareMixed = -10,    // operands of different types
  kErrCompareType = -11,     // operands neither int nor bool
  kErrJumpTarget = -12,
  kErrJumpIfTrueTarget = -13,
  kErrJumpIfFalseTarget = -14,
  kErrAssignTarget = -15,    // target not a reference to an int, flag, string or persistent int
  kErrAssignSource = -16,    // source type does not fit the target
  kErrPushValueKind = -18,
  kErrPushRefKind = -19,
  kErrPushLiteralType = -20,
  kErrIncrementType = -21,
  kErrDecrementType = -22,
  kErrOpcode = -23,
  // Bounds errors: the script reached outside the machine's memory. Each ends the run with the
  // failing instruction's popped operands popped and pc on it, like the errors above.
  kErrStackUnderflow = -24,     // an instruction pops more operands than are stacked
  kErrStackOverflow = -25,      // an instruction pushes onto a full operand stack
  kErrPushValueIndex = -26,     // push value: index outside its table
  // -27 is reserved and never returned: a pushed reference may carry any index, and the
  // instructions and checked accessors that use it check it.
  kErrPushRefIndexReserved = -27,
  kErrAssignTargetIndex = -28,  // assign: the target's index outside its table
  kErrAssignSourceIndex = -29,  // assign: the source string variable or constant outside its table
  kErrAssignLiteral = -30,      // assign: literal offset or length outside the data segment
  kErrIncrementIndex = -31,     // increment: index outside its table
  kErrDecrementIndex = -32,     // decrement: index outside its table
  kErrNegativePc = -33,         // pc below 0
  kErrCallStackOverflow = -34,  // a call frame pushed onto a full call stack
  kErrCallStackUnderflow = -35, // a call frame popped from an empty call stack
};

struct TQSBCallFrame {
  char name[128] = {};  // the calling script's name, NUL-terminated
  int32_t returnIndex = 0;
  uint8_t restore = 0;
};

class TQSBMachine {
 public:
  static constexpr int32_t kOperandStackSize = 2048;
  static constexpr int32_t kCallStackSize = 8;
  // Instructions one Run call executes at most before it returns kRunYield (runBudget; tools
  // that run untrusted scripts may lower it).
  static constexpr int32_t kRunBudget = 1000000;
  // Largest table a script information may declare (far above what games use; bounds memory).
  static constexpr int32_t kMaxTableCount = 1 << 20;

  TQSBMachine() { Reset(); }
  ~TQSBMachine() { FreeMemory(); }
  TQSBMachine(const TQSBMachine&) = delete;
  TQSBMachine& operator=(const TQSBMachine&) = delete;

  // Loaders. The stream is positioned at the start of the file and `size` is its size; the read
  // operations only read. A short read, or an image that is refused, returns false and leaves the
  // machine as it was. A script load replaces code and data and sets pc to 0; the stacks and all
  // variables keep their contents.
  bool ReadQSB(std::FILE* stream, int32_t size);
  bool SetQSB(const uint8_t* image, size_t size);
  // The script information sets the eight counts, sizes the tables to them (keeping what fits of
  // existing ones), copies the constants and zeroes the ints, flags, persistent ints and persistent
  // flags. String variables keep their contents.
  bool ReadQSI(std::FILE* stream, int32_t size);
  bool SetQSI(const uint8_t* image, size_t size);

  // The common-data file of the save folder (save/common_data.h). Load: true when the file is
  // missing (nothing changes) or was applied; false for a short file, another version (after its
  // box) or a failed read. A file that exists but cannot be opened is kept: true, and this run
  // never writes it. Save: false when the file could not be written (the old one stays).
  bool SaveCommonData(const TString& versionText);
  bool LoadCommonData(const TString& versionText);

  // Empties the script folder and name, frees code, data and tables, empties both stacks and sets
  // pc and every count to 0. The save folder and title stay.
  void Reset();
  // Frees the eight tables, the instructions and the data, and sets their counts to 0.
  void FreeMemory();

  // Runs from pc until the script yields; returns a TQSBRunCode.
  int32_t Run();

  // The host's side of the operand stack. Push onto a full stack drops the value and Pop from an
  // empty one returns {0, 0}; both show a "QSBError" box.
  void Push(int32_t type, int32_t value);
  TQSBValue Pop();

  TString GetScriptName() const { return scriptName; }
  // A call frame for the current script and pc; false when the stack is full or the name does
  // not fit a frame.
  bool PushCallFrame(bool restore);
  // The top frame; false when the stack is empty.
  bool PopCallFrame(TString& name, int32_t& returnIndex, bool& restore);

  // Checked accessors: an index outside the table shows the access-violation box with the
  // accessor's letter; a refused read gives 0 (or an empty buffer) and a refused write is dropped.
  void SetIntVar(int32_t index, int32_t value);       // b
  int32_t GetIntVar(int32_t index);                   // c
  void SetFlag(int32_t index, uint8_t value);         // d
  uint8_t GetFlag(int32_t index);                     // e
  TByteBuffer& StringVarAt(int32_t index);            // f
  const TByteBuffer& StringConstAt(int32_t index);    // i
  int32_t GetPersistentInt(int32_t index);            // k
  void SetPersistentFlag(int32_t index, uint8_t value);  // l
  uint8_t GetPersistentFlag(int32_t index);           // m
  // Stores `size` bytes into a string variable (none for a size of 0); the index is checked as
  // StringVarAt's.
  void SetStringVar(int32_t index, int32_t size, const uint8_t* bytes);
  // The access-violation box ("err"), for every host code that checks a script's index.
  static void ShowAccessViolation(char letter);

  // The literal at `offset` in the data segment; false when its length word or its bytes lie
  // outside the segment.
  bool LiteralAt(int32_t offset, std::string_view& text) const;

  // Gives a table `count` elements (0 frees it), keeping the elements that fit; new elements are
  // zero or empty. The counts are the table sizes: change them only through this.
  void SetTableCount(TQSBTable table, int32_t count);

  TString scriptFolder;
  TString scriptName;
  TString saveFolder;
  TString saveTitle;

  std::array<TQSBValue, kOperandStackSize> operandStack{};
  int32_t operandTop = -1;
  std::array<TQSBCallFrame, kCallStackSize> callStack{};
  int32_t callTop = -1;

  int32_t instructionCount = 0;  // N
  int32_t dataSize = 0;          // D
  std::unique_ptr<TQSBInstruction[]> instructions;
  std::unique_ptr<uint8_t[]> data;
  int32_t pc = 0;
  int32_t runBudget = kRunBudget;

  // Indexed by TQSBTable; each is the size of its table (0: the table is absent).
  std::array<int32_t, kTableCount> counts{};
  std::unique_ptr<int32_t[]> intVars;
  std::unique_ptr<uint8_t[]> flags;
  std::unique_ptr<TByteBuffer[]> stringVars;
  std::unique_ptr<int32_t[]> intConsts;
  std::unique_ptr<uint8_t[]> byteConsts;
  std::unique_ptr<TByteBuffer[]> stringConsts;
  std::unique_ptr<int32_t[]> persistentInts;
  std::unique_ptr<uint8_t[]> persistentFlags;

 private:
  bool InTable(TQSBTable table, int32_t index) const {
    return index >= 0 && index < counts[static_cast<size_t>(table)];
  }
  int32_t Assign(TQSBValue target, TQSBValue source);

  // Handed out for a refused string access, emptied each time.
  TByteBuffer refused_;
};

// The one machine of the engine; created at start-up.
extern TQSBMachine* gScript;
