// The run loop, case by case: program, starting state, and what Run leaves behind.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "headless/headless.h"
#include "qsb_assembler.h"
#include "script/qsb_machine.h"

namespace {

using qsb::Assembler;
using V = TQSBValue;

// Runs small assembled programs on a script machine and compares the return code, pc, operand
// stack and tables with what is expected. Prepare fills the tables with known values, the table
// test then loads a program, pushes the starting operands and calls Run once per case. The last
// two tests call Run repeatedly on one machine, to show that pc, stack and variables carry over
// from one call to the next. No engine or window is needed, as the test plays the host itself.
constexpr int32_t kVars = 16;

// A machine with every table present and recognisable contents.
void Prepare(TQSBMachine& m) {
  qsb::QsiSpec spec;
  spec.intVars = kVars;
  spec.flags = kVars;
  spec.stringVars = 4;
  // The tables hold separate number ranges, so a read from the wrong one shows in the result:
  // integer constants start at 200, persistent integers at 300 and integer variables at 1000.
  // Constant 15 is 215, for example.
  for (int32_t i = 0; i < kVars; ++i) spec.intConsts.push_back(200 + i);
  // The values run 0, 1, 2, 0 and so on. The 2 matters: pushing byte constant 2 must give Bool(2),
  // which shows that the value is not reduced to 0 or 1.
  for (int32_t i = 0; i < kVars; ++i) spec.byteConsts.push_back(static_cast<uint8_t>(i % 3));
  // The empty second constant is there for the assignment that must leave a string variable
  // without data.
  spec.stringConsts = {"const0", ""};
  // The small tables have 4 entries, so index 3 is the last good one and index 4 the first
  // outside. Cases that use 4 as a bad index depend on this count.
  spec.persistentInts = 4;
  spec.persistentFlags = 4;
  const std::vector<uint8_t> qsi = qsb::BuildQsi(spec);
  ASSERT_TRUE(m.SetQSI(qsi.data(), qsi.size()));
  for (int32_t i = 0; i < kVars; ++i) m.intVars[i] = 1000 + i;
  // Odd flags start at 1 and even ones at 0, so a case can pick a flag whose starting value
  // differs from the one it expects to be stored, or one that must stay as it was.
  for (int32_t i = 0; i < kVars; ++i) m.flags[i] = static_cast<uint8_t>(i % 2);
  for (int32_t i = 0; i < 4; ++i) m.persistentInts[i] = 300 + i;
  // The length 3 takes in the NUL after "s1". Cases that copy this variable compare three bytes,
  // so a copy that stopped at the NUL would fail.
  m.SetStringVar(1, 3, reinterpret_cast<const uint8_t*>("s1"));
}

// Takes the whole view, so a stored NUL would count in the comparison. A match with "hello"
// therefore means exactly five bytes.
std::string Str(const TByteBuffer& b) { return std::string(b.View()); }

// One row of the table. The program is assembled afresh, the stack is pushed bottom first, setup
// makes last changes to the machine, and after one Run the code, pc and stack are compared before
// check looks at the tables. The two callbacks default to null and are then skipped, so a row that
// needs check but no setup has to pass nullptr in the setup place.
struct RunCase {
  const char* name;
  std::function<void(Assembler&)> program;
  std::vector<V> stack;  // initial operand stack, bottom first
  // What Run must return: a stop reason or an error code.
  int32_t code;
  // The instruction index after the run. In the error rows it stays on the instruction that
  // failed; a host command also keeps it, while a line marker moves it on by one.
  int32_t pc;
  // Operands that a failing instruction had already popped stay popped: an add on 7, Bool(1) and 1
  // fails on the types and leaves just the 7. Not compared when the stack ends full.
  std::vector<V> after;  // operand stack after the run
  // Runs after the program is loaded and the stack pushed, so it can override both pc and tables.
  std::function<void(TQSBMachine&)> setup = nullptr;
  std::function<void(TQSBMachine&)> check = nullptr;
};

// Builds a value as it lies on the operand stack. It shares its name with the assembler's operand
// helper, which is why programs in this file spell out qsb::Int.
V Int(int32_t v) { return V{kValInt, v}; }
// The payload is a full integer and not limited to 0 and 1; cases use Bool(2) and Bool(7) to pin
// down how such values are compared, assigned and passed through.
V Bool(int32_t v) { return V{kValBool, v}; }

// Pushes as many values as the stack holds, so the next push must overflow. It needs an empty
// stack to start from, and the top value becomes kOperandStackSize - 1, which the table test looks
// for afterwards.
void FillStack(TQSBMachine& m) {
  for (int32_t i = 0; i < TQSBMachine::kOperandStackSize; ++i) m.Push(kValInt, i);
}

// The rows are built once, on the first call, and live until the program ends, so the returned
// reference stays valid. Expected pc values are instruction indexes counted from 0, which means
// that adding an instruction to a row's program shifts them: Nop followed by Stop ends at 1.
const std::vector<RunCase>& Cases() {
  static const std::vector<RunCase> cases = {
      // Ends, and running off the end.
      {"end", [](Assembler& a) { a.End(); }, {}, kRunEnd, 0, {}},
      {"empty script", [](Assembler&) {}, {}, kErrPastEnd, 0, {}},
      {"past last instruction", [](Assembler& a) { a.Nop().Emit(21); }, {}, kErrPastEnd, 2, {}},
      {"negative pc", [](Assembler& a) { a.End(); }, {}, kErrNegativePc, -1, {},
       [](TQSBMachine& m) { m.pc = -1; }},
      {"stop", [](Assembler& a) { a.Nop().Stop(); }, {}, kRunReturn, 1, {}},
      {"host command keeps pc", [](Assembler& a) { a.Nop().HostCommand(42); }, {Int(9)}, kRunHostCall, 1,
       {Int(9), Int(42)}},
      {"line marker advances pc", [](Assembler& a) { a.LineMarker(77).End(); }, {}, kRunLineMarker, 1,
       {Int(77)}},
      {"unknown opcode 22", [](Assembler& a) { a.Nop().Emit(22); }, {}, kErrOpcode, 1, {}},
      {"unknown opcode 24", [](Assembler& a) { a.Emit(24); }, {}, kErrOpcode, 0, {}},
      {"negative opcode", [](Assembler& a) { a.Emit(-1); }, {}, kErrOpcode, 0, {}},

      // Arithmetic.
      {"add", [](Assembler& a) { a.Add().End(); }, {Int(2), Int(3)}, kRunEnd, 1, {Int(5)}},
      {"add wraps", [](Assembler& a) { a.Add().End(); }, {Int(INT32_MAX), Int(1)}, kRunEnd, 1,
       {Int(INT32_MIN)}},
      {"add type pops both", [](Assembler& a) { a.Add(); }, {Int(7), Bool(1), Int(1)}, kErrAddType, 0,
       {Int(7)}},
      {"sub", [](Assembler& a) { a.Sub().End(); }, {Int(2), Int(3)}, kRunEnd, 1, {Int(-1)}},
      {"sub wraps", [](Assembler& a) { a.Sub().End(); }, {Int(INT32_MIN), Int(1)}, kRunEnd, 1,
       {Int(INT32_MAX)}},
      {"sub type", [](Assembler& a) { a.Sub(); }, {V{kValLiteral, 0}, Int(1)}, kErrSubType, 0, {}},
      {"mul wraps", [](Assembler& a) { a.Mul().End(); }, {Int(0x10000), Int(0x10001)}, kRunEnd, 1,
       {Int(0x10000)}},
      {"mul type", [](Assembler& a) { a.Mul(); }, {Int(1), V{kValIntVarRef, 0}}, kErrMulType, 0, {}},
      {"div truncates", [](Assembler& a) { a.Div().End(); }, {Int(-7), Int(2)}, kRunEnd, 1, {Int(-3)}},
      {"div least by -1", [](Assembler& a) { a.Div().End(); }, {Int(INT32_MIN), Int(-1)}, kRunEnd, 1,
       {Int(INT32_MIN)}},
      {"div type", [](Assembler& a) { a.Div(); }, {Bool(4), Int(2)}, kErrDivType, 0, {}},
      {"div zero", [](Assembler& a) { a.Div(); }, {Int(4), Int(0)}, kErrDivZero, 0, {}},
      {"mod sign of left", [](Assembler& a) { a.Mod().End(); }, {Int(-7), Int(2)}, kRunEnd, 1, {Int(-1)}},
      {"mod positive", [](Assembler& a) { a.Mod().End(); }, {Int(7), Int(-3)}, kRunEnd, 1, {Int(1)}},
      {"mod least by -1", [](Assembler& a) { a.Mod().End(); }, {Int(INT32_MIN), Int(-1)}, kRunEnd, 1,
       {Int(0)}},
      {"mod type", [](Assembler& a) { a.Mod(); }, {Int(4), Bool(2)}, kErrModType, 0, {}},
      {"mod zero", [](Assembler& a) { a.Mod(); }, {Int(4), Int(0)}, kErrModZero, 0, {}},
      {"neg", [](Assembler& a) { a.Neg().End(); }, {Int(5)}, kRunEnd, 1, {Int(-5)}},
      {"neg least", [](Assembler& a) { a.Neg().End(); }, {Int(INT32_MIN)}, kRunEnd, 1, {Int(INT32_MIN)}},
      {"neg type", [](Assembler& a) { a.Neg(); }, {Bool(1)}, kErrNegType, 0, {}},

      // Compare: signed ints, bools as ints, type errors, unknown operator.
      {"compare ==", [](Assembler& a) { a.Compare(0).End(); }, {Int(3), Int(3)}, kRunEnd, 1, {Bool(1)}},
      {"compare !=", [](Assembler& a) { a.Compare(1).End(); }, {Int(3), Int(3)}, kRunEnd, 1, {Bool(0)}},
      {"compare < signed", [](Assembler& a) { a.Compare(2).End(); }, {Int(-1), Int(1)}, kRunEnd, 1,
       {Bool(1)}},
      {"compare <= equal", [](Assembler& a) { a.Compare(3).End(); }, {Int(4), Int(4)}, kRunEnd, 1, {Bool(1)}},
      {"compare >", [](Assembler& a) { a.Compare(4).End(); }, {Int(-1), Int(1)}, kRunEnd, 1, {Bool(0)}},
      {"compare >=", [](Assembler& a) { a.Compare(5).End(); }, {Int(2), Int(1)}, kRunEnd, 1, {Bool(1)}},
      {"compare bools", [](Assembler& a) { a.Compare(4).End(); }, {Bool(2), Bool(1)}, kRunEnd, 1,
       {Bool(1)}},
      {"compare mixed", [](Assembler& a) { a.Compare(0); }, {Int(1), Bool(1)}, kErrCompareMixed, 0, {}},
      {"compare literals", [](Assembler& a) { a.Compare(0); }, {V{kValLiteral, 0}, V{kValLiteral, 0}},
       kErrCompareType, 0, {}},
      {"compare unknown operator", [](Assembler& a) { a.Compare(6).End(); }, {Int(1), Int(1)}, kRunEnd,
       1, {Bool(0)}},

      // Jumps.
      {"jump", [](Assembler& a) { a.Jump("x").Emit(99).Label("x").End(); }, {}, kRunEnd, 2, {}},
      {"jump to end index", [](Assembler& a) { a.Emit(OpJump, 0, 1); }, {}, kErrJumpTarget, 0, {}},
      {"jump negative", [](Assembler& a) { a.Emit(OpJump, 0, -1); }, {}, kErrJumpTarget, 0, {}},
      {"jump-if-true taken keeps", [](Assembler& a) { a.JumpIfTrue("x", true).Emit(99).Label("x").End(); },
       {Int(5)}, kRunEnd, 2, {Bool(1)}},
      {"jump-if-true taken", [](Assembler& a) { a.JumpIfTrue("x").Emit(99).Label("x").End(); },
       {V{kValLiteral, 3}}, kRunEnd, 2, {}},
      {"jump-if-true not taken", [](Assembler& a) { a.JumpIfTrue("x", true).End().Label("x").Emit(99); },
       {Int(0)}, kRunEnd, 1, {}},
      {"jump-if-true own index", [](Assembler& a) { a.Emit(OpJumpIfTrue, 1, 0).End(); }, {Int(1)}, kRunEnd,
       1, {Bool(1)}},
      {"jump-if-true bad target", [](Assembler& a) { a.Emit(OpJumpIfTrue, 1, 5); }, {Int(1)},
       kErrJumpIfTrueTarget, 0, {}},
      {"jump-if-true bad target untaken", [](Assembler& a) { a.Emit(OpJumpIfTrue, 1, 5).End(); }, {Int(0)},
       kRunEnd, 1, {}},
      {"jump-if-false taken keeps", [](Assembler& a) { a.JumpIfFalse("x", true).Emit(99).Label("x").End(); },
       {Bool(0)}, kRunEnd, 2, {Bool(0)}},
      {"jump-if-false not taken", [](Assembler& a) { a.JumpIfFalse("x", true).End().Label("x").Emit(99); },
       {Int(-1)}, kRunEnd, 1, {}},
      {"jump-if-false own index", [](Assembler& a) { a.Emit(OpJumpIfFalse, 1, 0).End(); }, {Int(0)},
       kRunEnd, 1, {Bool(0)}},
      {"jump-if-false bad target", [](Assembler& a) { a.Emit(OpJumpIfFalse, 0, -2); }, {Int(0)},
       kErrJumpIfFalseTarget, 0, {}},
      {"jump-if underflow", [](Assembler& a) { a.JumpIfFalse("x").Label("x").End(); }, {},
       kErrStackUnderflow, 0, {}},

      // Push kinds: even kinds index with a, odd kinds add the popped operand.
      {"push int var", [](Assembler& a) { a.PushValue(0, 3).End(); }, {}, kRunEnd, 1, {Int(1003)}},
      {"push int var indexed", [](Assembler& a) { a.PushValue(1, 10).End(); }, {Int(3)}, kRunEnd, 1,
       {Int(1013)}},
      {"push flag", [](Assembler& a) { a.PushValue(3, 1).PushValue(2, 5).End(); }, {Int(1)}, kRunEnd, 2,
       {Bool(0), Bool(1)}},
      {"push string var", [](Assembler& a) { a.PushValue(5, 0).PushValue(4, 2).End(); }, {Int(3)}, kRunEnd,
       2, {V{kValStringVarRef, 3}, V{kValStringVarRef, 2}}},
      {"push int const", [](Assembler& a) { a.PushValue(7, 1).PushValue(6, 2).End(); }, {Int(14)},
       kRunEnd, 2, {Int(215), Int(202)}},
      {"push byte const", [](Assembler& a) { a.PushValue(9, 1).PushValue(8, 2).End(); }, {Int(0)},
       kRunEnd, 2, {Bool(1), Bool(2)}},
      {"push string const", [](Assembler& a) { a.PushValue(11, 1).PushValue(10, 1).End(); }, {Int(-1)},
       kRunEnd, 2, {V{kValStringConstRef, 0}, V{kValStringConstRef, 1}}},
      {"push persistent int", [](Assembler& a) { a.PushValue(13, 1).PushValue(12, 3).End(); }, {Int(1)},
       kRunEnd, 2, {Int(302), Int(303)}},
      {"push value kind 14", [](Assembler& a) { a.PushValue(14, 0); }, {}, kErrPushValueKind, 0, {}},
      {"push value kind -1", [](Assembler& a) { a.PushValue(-1, 0); }, {}, kErrPushValueKind, 0, {}},
      {"push value index past table", [](Assembler& a) { a.PushValue(0, kVars); }, {}, kErrPushValueIndex,
       0, {}},
      {"push value negative index", [](Assembler& a) { a.PushValue(12, -1); }, {}, kErrPushValueIndex, 0,
       {}},
      {"push value indexed past table pops", [](Assembler& a) { a.PushValue(7, kVars); }, {Int(8), Int(1)},
       kErrPushValueIndex, 0, {Int(8)}},
      // A string by value is its reference, pushed with any index, as the reference push does.
      {"push string by value past table", [](Assembler& a) { a.PushValue(4, 4).PushValue(10, -1).End(); }, {},
       kRunEnd, 2, {V{kValStringVarRef, 4}, V{kValStringConstRef, -1}}},
      {"push string var by value indexed past table", [](Assembler& a) { a.PushValue(5, kVars).End(); },
       {Int(8), Int(1)}, kRunEnd, 1, {Int(8), V{kValStringVarRef, kVars + 1}}},
      {"push string const by value indexed wraps", [](Assembler& a) { a.PushValue(11, INT32_MAX).End(); },
       {Int(1)}, kRunEnd, 1, {V{kValStringConstRef, INT32_MIN}}},
      {"push value indexed wraps", [](Assembler& a) { a.PushValue(1, INT32_MAX); }, {Int(2)},
       kErrPushValueIndex, 0, {}},
      {"push value indexed underflow", [](Assembler& a) { a.PushValue(1, 0); }, {}, kErrStackUnderflow, 0,
       {}},
      {"push value onto full stack", [](Assembler& a) { a.PushValue(0, 0); }, {}, kErrStackOverflow, 0,
       {}, FillStack},
      {"push refs", [](Assembler& a) {
         // The even kinds 0 to 12 give seven references, whose value types run from 3 to 9 in the
         // same order, each with index 1.
         for (int32_t kind = 0; kind < kKindCount; kind += 2) a.PushRef(kind, 1);
         // The odd kind adds the operand on top of the stack, which by now is the reference pushed
         // last, not the starting 2. Its index 1 plus 1 gives V{9, 2}, and it is used up by this,
         // so seven references remain above the untouched 2.
         a.PushRef(13, 1).End();
       },
       {Int(2)}, kRunEnd, 8,
       {Int(2), V{3, 1}, V{4, 1}, V{5, 1}, V{6, 1}, V{7, 1}, V{8, 1}, V{9, 2}}},
      {"push ref kind 14", [](Assembler& a) { a.PushRef(14, 0); }, {}, kErrPushRefKind, 0, {}},
      {"push ref kind -1", [](Assembler& a) { a.PushRef(-1, 0); }, {}, kErrPushRefKind, 0, {}},
      // A reference may carry any index; only its use checks it.
      {"push ref index past table", [](Assembler& a) { a.PushRef(4, 4).PushRef(0, -1).End(); }, {},
       kRunEnd, 2, {V{kValStringVarRef, 4}, V{kValIntVarRef, -1}}},
      {"push ref indexed wraps", [](Assembler& a) { a.PushRef(13, INT32_MAX).End(); }, {Int(1)}, kRunEnd,
       1, {V{kValPersistentIntRef, INT32_MIN}}},
      {"pushed ref past table then assign", [](Assembler& a) {
         // Index 16 is one past the table, yet the push succeeds. The failure comes at the
         // assignment, instruction 2, after both operands have been popped, so the stack ends
         // empty.
         a.PushRef(0, kVars).PushLiteral(0, 5).Assign();
       },
       {}, kErrAssignTargetIndex, 2, {}},
      {"pushed ref past table then increment", [](Assembler& a) { a.PushRef(12, 4).Increment(); }, {},
       kErrIncrementIndex, 1, {}},
      {"pushed ref past table then decrement", [](Assembler& a) { a.PushRef(0, -1).Decrement(); }, {},
       kErrDecrementIndex, 1, {}},
      {"push literals", [](Assembler& a) { a.PushLiteral(0, -4).PushLiteral(1, 7).PushLiteral(2, 12).End(); },
       {}, kRunEnd, 3, {Int(-4), Bool(7), V{kValLiteral, 12}}},
      {"push literal type 3", [](Assembler& a) { a.PushLiteral(3, 0); }, {}, kErrPushLiteralType, 0, {}},
      {"push literal onto full stack", [](Assembler& a) { a.PushLiteral(0, 0); }, {}, kErrStackOverflow, 0,
       {}, FillStack},
      {"host command onto full stack", [](Assembler& a) { a.HostCommand(1); }, {}, kErrStackOverflow, 0,
       {}, FillStack},
      {"line marker onto full stack", [](Assembler& a) { a.LineMarker(1); }, {}, kErrStackOverflow, 0, {},
       FillStack},

      // Assignment.
      {"assign int var", [](Assembler& a) { a.PushRef(0, 2).PushLiteral(0, -9).Assign().End(); }, {},
       kRunEnd, 3, {Int(1)}, nullptr, [](TQSBMachine& m) { EXPECT_EQ(m.intVars[2], -9); }},
      {"assign flag one", [](Assembler& a) { a.Assign().End(); }, {V{kValFlagRef, 0}, Bool(1)}, kRunEnd, 1,
       {Int(1)}, nullptr, [](TQSBMachine& m) { EXPECT_EQ(m.flags[0], 1); }},
      {"assign flag two stores zero", [](Assembler& a) { a.Assign().End(); }, {V{kValFlagRef, 1}, Bool(2)},
       kRunEnd, 1, {Int(1)}, nullptr, [](TQSBMachine& m) { EXPECT_EQ(m.flags[1], 0); }},
      {"assign int to flag", [](Assembler& a) { a.Assign(); }, {V{kValFlagRef, 1}, Int(1)},
       kErrAssignSource, 0, {}, nullptr, [](TQSBMachine& m) { EXPECT_EQ(m.flags[1], 1); }},
      {"assign persistent int", [](Assembler& a) { a.Assign().End(); }, {V{kValPersistentIntRef, 3}, Int(8)},
       kRunEnd, 1, {Int(1)}, nullptr, [](TQSBMachine& m) { EXPECT_EQ(m.persistentInts[3], 8); }},
      {"assign string literal", [](Assembler& a) {
         // Three bytes put in front move the literal that follows off a four-byte boundary, so its
         // length field has to be read without relying on alignment.
         a.RawData("xyz");  // an unaligned literal
         // The target reference goes below the source, as Assign takes the source from the top
         // first. The literal's five characters are stored without a NUL.
         a.PushRef(4, 0).Push(qsb::Text("hello")).Assign().End();
       },
       {}, kRunEnd, 3, {Int(1)}, nullptr,
       [](TQSBMachine& m) { EXPECT_EQ(Str(m.stringVars[0]), "hello"); }},
      {"assign string var", [](Assembler& a) { a.Assign().End(); },
       {V{kValStringVarRef, 2}, V{kValStringVarRef, 1}}, kRunEnd, 1, {Int(1)}, nullptr,
       [](TQSBMachine& m) { EXPECT_EQ(m.stringVars[2].View(), std::string_view("s1", 3)); }},
      {"assign string var to itself", [](Assembler& a) { a.Assign().End(); },
       {V{kValStringVarRef, 1}, V{kValStringVarRef, 1}}, kRunEnd, 1, {Int(1)}, nullptr,
       [](TQSBMachine& m) { EXPECT_EQ(m.stringVars[1].View(), std::string_view("s1", 3)); }},
      {"assign string const", [](Assembler& a) { a.Assign().End(); },
       {V{kValStringVarRef, 1}, V{kValStringConstRef, 0}}, kRunEnd, 1, {Int(1)}, nullptr,
       [](TQSBMachine& m) { EXPECT_EQ(Str(m.stringVars[1]), "const0"); }},
      {"assign empty string const", [](Assembler& a) { a.Assign().End(); },
       {V{kValStringVarRef, 1}, V{kValStringConstRef, 1}}, kRunEnd, 1, {Int(1)}, nullptr,
       [](TQSBMachine& m) {
         // The three bytes stored by Prepare must be gone, not merely hidden.
         EXPECT_EQ(m.stringVars[1].Size(), 0);
         // An emptied string has a null data pointer, so code that reads Data has to look at Size
         // first.
         EXPECT_EQ(m.stringVars[1].Data(), nullptr);
       }},
      {"assign int to string", [](Assembler& a) { a.Assign(); }, {V{kValStringVarRef, 1}, Int(0)},
       kErrAssignSource, 0, {}},
      {"assign to constant", [](Assembler& a) { a.Assign(); }, {V{kValIntConstRef, 0}, Int(0)},
       kErrAssignTarget, 0, {}},
      {"assign to string constant", [](Assembler& a) { a.Assign(); },
       {V{kValStringConstRef, 0}, V{kValLiteral, 0}}, kErrAssignTarget, 0, {}},
      {"assign to int", [](Assembler& a) { a.Assign(); }, {Int(0), Int(0)}, kErrAssignTarget, 0, {}},
      {"assign target index", [](Assembler& a) { a.Assign(); }, {V{kValIntVarRef, kVars}, Int(0)},
       kErrAssignTargetIndex, 0, {}},
      {"assign flag index", [](Assembler& a) { a.Assign(); }, {V{kValFlagRef, -1}, Bool(1)},
       kErrAssignTargetIndex, 0, {}},
      {"assign string source index", [](Assembler& a) { a.Assign(); },
       {V{kValStringVarRef, 0}, V{kValStringConstRef, 2}}, kErrAssignSourceIndex, 0, {}},
      {"assign literal past data", [](Assembler& a) { a.AddLiteral("ab"); a.Assign(); },
       {V{kValStringVarRef, 0}, V{kValLiteral, 3}}, kErrAssignLiteral, 0, {}},
      {"assign literal length past data", [](Assembler& a) { a.RawData(std::string("\x05\0\0\0abcd", 8)); a.Assign(); },
       {V{kValStringVarRef, 0}, V{kValLiteral, 0}}, kErrAssignLiteral, 0, {}},
      {"assign literal negative length", [](Assembler& a) { a.RawData("\xff\xff\xff\xff"); a.Assign(); },
       {V{kValStringVarRef, 0}, V{kValLiteral, 0}}, kErrAssignLiteral, 0, {}},
      {"assign literal negative offset", [](Assembler& a) { a.AddLiteral("ab"); a.Assign(); },
       {V{kValStringVarRef, 0}, V{kValLiteral, -1}}, kErrAssignLiteral, 0, {}},
      {"assign underflow keeps source popped", [](Assembler& a) { a.Assign(); }, {Int(1)},
       kErrStackUnderflow, 0, {}},

      // Pop, increment, decrement, no-ops.
      {"pop", [](Assembler& a) { a.Pop().End(); }, {Int(1), V{kValLiteral, 5}}, kRunEnd, 1, {Int(1)}},
      {"pop empty", [](Assembler& a) { a.Pop(); }, {}, kErrStackUnderflow, 0, {}},
      {"increment int var", [](Assembler& a) { a.PushRef(0, 4).Increment().End(); }, {}, kRunEnd, 2,
       {Int(1005)}, nullptr, [](TQSBMachine& m) { EXPECT_EQ(m.intVars[4], 1005); }},
      {"increment wraps", [](Assembler& a) { a.Increment().End(); }, {V{kValPersistentIntRef, 0}}, kRunEnd,
       1, {Int(INT32_MIN)}, [](TQSBMachine& m) { m.persistentInts[0] = INT32_MAX; }},
      {"increment type", [](Assembler& a) { a.Increment(); }, {V{kValFlagRef, 0}}, kErrIncrementType, 0,
       {}},
      {"increment index", [](Assembler& a) { a.Increment(); }, {V{kValPersistentIntRef, 4}},
       kErrIncrementIndex, 0, {}},
      {"decrement persistent int", [](Assembler& a) { a.Decrement().End(); }, {V{kValPersistentIntRef, 2}},
       kRunEnd, 1, {Int(301)}, nullptr, [](TQSBMachine& m) { EXPECT_EQ(m.persistentInts[2], 301); }},
      {"decrement type", [](Assembler& a) { a.Decrement(); }, {Int(0)}, kErrDecrementType, 0, {}},
      {"decrement index", [](Assembler& a) { a.Decrement(); }, {V{kValIntVarRef, -1}}, kErrDecrementIndex,
       0, {}},
      {"decrement underflow", [](Assembler& a) { a.Decrement(); }, {}, kErrStackUnderflow, 0, {}},
      {"no-ops", [](Assembler& a) { a.Nop().Emit(21).End(); }, {Int(1)}, kRunEnd, 2, {Int(1)}},

      // Without tables every index is outside.
      {"no tables", [](Assembler& a) { a.PushValue(0, 0); }, {}, kErrPushValueIndex, 0, {},
       [](TQSBMachine& m) {
         // The tables were filled by Prepare; setting the counts to 0 is enough to put even index
         // 0 outside, since the bounds check goes by the count.
         for (int32_t t = 0; t < kTableCount; ++t) m.SetTableCount(static_cast<TQSBTable>(t), 0);
       }},

      // A small program: sum 1..10 into int var 0 with a loop.
      {"loop", [](Assembler& a) {
         // Prepare left 1000 in the variable, so the sum has to be cleared first. Assign leaves a
         // 1 as its result, and the Pop takes it off again.
         a.PushRef(0, 0).PushLiteral(0, 0).Assign().Pop();
         // The counter runs down from 10, which lets the loop end on a comparison with 0.
         a.PushRef(0, 1).PushLiteral(0, 10).Assign().Pop();
         // The label is instruction 8, after two groups of four. Six instructions for the sum, two
         // for the decrement and three for the test follow, which puts End at 19, the expected pc.
         a.Label("top");
         // The reference is pushed before the two values, so that after Add it lies right under
         // the sum, where Assign expects its target. The sum goes 0, 10, 19, 27 and on to 55.
         a.PushRef(0, 0).PushValue(0, 0).PushValue(0, 1).Add().Assign().Pop();
         // No Pop here: Decrement leaves the new counter value on the stack, and the comparison
         // uses it as its left operand.
         a.PushRef(0, 1).Decrement();
         // Operator 4 is "greater than", so the jump is taken for 9 down to 1 and falls through at
         // 0, after ten rounds. The jump does not keep its operand, so a round ends with the stack
         // as it began.
         a.PushLiteral(0, 0).Compare(4).JumpIfTrue("top");
         a.End();
       },
       {}, kRunEnd, 19, {}, nullptr, [](TQSBMachine& m) {
         EXPECT_EQ(m.intVars[0], 55);
         // The counter stops at exactly 0; a round too many would leave -1 here.
         EXPECT_EQ(m.intVars[1], 0);
       }},
  };
  return cases;
}

// Every row gets its own assembler and machine, so nothing one case leaves behind can reach the
// next. The platform is shared by all rows, which lets one check at the end cover the message
// boxes of the whole table.
TEST(QSBRun, Table) {
  plat::headless::Platform platform;
  platform.boxes.SetEcho(false);
  for (const RunCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    Assembler a;
    c.program(a);
    const std::vector<uint8_t> image = a.Image();
    TQSBMachine m;
    Prepare(m);
    // A program that is refused ends the whole table, because a failed ASSERT returns from the
    // test. The EXPECT checks further down let the remaining rows run.
    ASSERT_TRUE(m.SetQSB(image.data(), image.size()));
    for (const V& v : c.stack) m.Push(v.type, v.value);
    // Must come after loading, which puts pc back to the start and would undo a row's pc = -1.
    // FillStack also relies on this place, as its rows push no operands of their own.
    if (c.setup) c.setup(m);
    // Run is called once, so a row's program has to finish within a single budget.
    const int32_t code = m.Run();
    // Built after the run, so a failure message shows the machine as the program left it, next to
    // the disassembly. The trace with the case name is set earlier and covers the load as well.
    SCOPED_TRACE(qsb::Disassemble(image) + qsb::DescribeMachine(m));
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(m.pc, c.pc);
    // operandTop is the index of the top entry: -1 means empty and kOperandStackSize - 1 full. For
    // a full stack the top value is compared instead of the list, which shows that the failed push
    // has not overwritten it.
    if (m.operandTop == TQSBMachine::kOperandStackSize - 1) {
      EXPECT_EQ(m.operandStack.back(), Int(TQSBMachine::kOperandStackSize - 1));  // still full
    } else {
      // Copies operandTop + 1 entries, none for -1. Old values above the top are left out, since a
      // pop need not clear them.
      std::vector<V> stack(m.operandStack.begin(), m.operandStack.begin() + (m.operandTop + 1));
      EXPECT_EQ(stack, c.after);
    }
    if (c.check) c.check(m);
  }
  // The error rows count too: Run reports a failure through its return code and shows no message
  // box.
  EXPECT_TRUE(platform.boxes.Boxes().empty());
}

TEST(QSBRun, EndlessLoopYieldsAndResumes) {
  // Counts int var 0 up to 300000 without a host call: five instructions a round, more than one
  // call's budget.
  Assembler a;
  // Operator 2 is "less than", so the loop goes on until the variable reaches 300000. That is
  // 1500000 instructions before End, and the test expects two calls to be enough, so the budget
  // has to lie between about half that number and the whole of it.
  a.Label("top").PushRef(0, 0).Increment().PushLiteral(0, 300000).Compare(2).JumpIfTrue("top").End();
  const std::vector<uint8_t> image = a.Image();
  TQSBMachine m;
  Prepare(m);
  // Replaces the 1000 from Prepare, which would throw off the count of rounds below.
  m.intVars[0] = 0;
  ASSERT_TRUE(m.SetQSB(image.data(), image.size()));
  EXPECT_EQ(m.Run(), kRunYield);
  // Holds if every instruction costs one unit of the budget and pc is left on the next one to run.
  // A budget that is a multiple of 5 stops at 0, the top of a round.
  EXPECT_EQ(m.pc, TQSBMachine::kRunBudget % 5);  // five instructions per round
  // Increment is the second instruction of a round, so this holds while the budget leaves a
  // remainder of 0 or 1 when divided by 5. With 2 or more the last, partial round would already
  // have counted. Keep this in mind when changing kRunBudget.
  EXPECT_EQ(m.intVars[0], TQSBMachine::kRunBudget / 5);
  // Nothing is reset between the two calls; the second picks up from the pc, stack and variables
  // that the first one left.
  EXPECT_EQ(m.Run(), kRunEnd);
  EXPECT_EQ(m.intVars[0], 300000);
  EXPECT_EQ(m.operandTop, -1);

  Assembler spin;
  // A plain jump to its own index is taken, so this never ends. The conditional jumps differ: with
  // their own index as target they go on to the next instruction, as the table's rows show.
  spin.Label("self").Jump("self");
  const std::vector<uint8_t> spinImage = spin.Image();
  // Loads into the machine that has just finished. Its pc stood on End at index 5, past this
  // one-instruction program, so the yield below also shows that loading starts again from 0.
  ASSERT_TRUE(m.SetQSB(spinImage.data(), spinImage.size()));
  EXPECT_EQ(m.Run(), kRunYield);
  // A yield is no error and can repeat: the next call gets a fresh budget and uses it up as well.
  EXPECT_EQ(m.Run(), kRunYield);
  EXPECT_EQ(m.pc, 0);
}

TEST(QSBRun, HostCallProtocol) {
  // A host command pops the command number and its operands, advances pc and pushes its result.
  Assembler a;
  // Call pushes the operands in the order written and the command number last, so the host pops
  // the number first and then the operands from last to first.
  a.Call(12, {qsb::Int(4), qsb::Text("\x82\xa0"), qsb::IntVar(7)}).Pop().End();
  const std::vector<uint8_t> image = a.Image();
  TQSBMachine m;
  Prepare(m);
  ASSERT_TRUE(m.SetQSB(image.data(), image.size()));
  // An ASSERT, because the pops below make sense only if the machine really stopped at the host
  // command.
  ASSERT_EQ(m.Run(), kRunHostCall);
  EXPECT_EQ(m.Pop(), Int(12));
  // The variable arrives as a reference with index 7, not as its value 1007, so a command can
  // write to it.
  EXPECT_EQ(m.Pop(), (V{kValIntVarRef, 7}));
  const V text = m.Pop();
  ASSERT_EQ(text.type, kValLiteral);
  std::string_view literal;
  // The literal's value is its offset in the program's data. The view covers the text without its
  // length field, here the two bytes given above.
  ASSERT_TRUE(m.LiteralAt(text.value, literal));
  EXPECT_EQ(literal, "\x82\xa0");
  EXPECT_EQ(m.Pop(), Int(4));
  // Run stopped with pc still on the host command; without this step the next call would issue the
  // same command again.
  m.pc += 1;
  // The result takes the place of the popped operands. The script's Pop consumes it, and without
  // it that Pop would underflow.
  m.Push(kValInt, 1);
  EXPECT_EQ(m.Run(), kRunEnd);
  // Three operands, the command number and the result have all been taken off, so the call leaves
  // the stack balanced.
  EXPECT_EQ(m.operandTop, -1);
}

}  // namespace
