// Builds compiled-script and script-information images from a readable C++ description, and
// disassembles script images for failure messages.
//
//   qsb::Assembler a;
//   a.Label("top").PushRef(kKindIntVar, 0).Push(qsb::Int(5)).Assign().Pop()
//    .Call(12, {qsb::Text("\x82\xa0"), qsb::IntVar(0)})
//    .Jump("top");
//   std::vector<uint8_t> image = a.Image();
//
// Texts are Shift-JIS bytes. Labels may be used before they are placed; Image() throws
// std::logic_error for a label that never is.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "script/qsb_machine.h"

namespace qsb {

// An operand of a host call or of Push().
struct Operand {
  enum class Form { kLiteral, kText, kValue, kRef };
  Form form = Form::kLiteral;
  int32_t a = 0;  // literal type, or table index
  int32_t b = 0;  // literal value, or push kind
  std::string text;
};
Operand Int(int32_t value);
Operand Bool(bool value);
Operand Text(std::string_view sjis);  // a literal in the data segment
Operand Value(int32_t kind, int32_t index);
Operand Ref(int32_t kind, int32_t index);
// References, as host commands take their variable operands.
inline Operand IntVar(int32_t index) { return Ref(kKindIntVar, index); }
inline Operand FlagVar(int32_t index) { return Ref(kKindFlag, index); }
inline Operand StrVar(int32_t index) { return Ref(kKindStringVar, index); }
inline Operand StrConst(int32_t index) { return Ref(kKindStringConst, index); }
inline Operand PersistentInt(int32_t index) { return Ref(kKindPersistentInt, index); }

class Assembler {
 public:
  Assembler& Emit(int32_t opcode, int32_t a = 0, int32_t b = 0);
  Assembler& End() { return Emit(OpEnd); }
  Assembler& Add() { return Emit(OpAdd); }
  Assembler& Sub() { return Emit(OpSub); }
  Assembler& Mul() { return Emit(OpMul); }
  Assembler& Div() { return Emit(OpDiv); }
  Assembler& Mod() { return Emit(OpMod); }
  Assembler& Neg() { return Emit(OpNeg); }
  Assembler& Compare(int32_t op) { return Emit(OpCompare, op); }
  Assembler& Jump(const std::string& label) { return EmitJump(OpJump, 0, label); }
  Assembler& JumpIfTrue(const std::string& label, bool keep = false) {
    return EmitJump(OpJumpIfTrue, keep ? 1 : 0, label);
  }
  Assembler& JumpIfFalse(const std::string& label, bool keep = false) {
    return EmitJump(OpJumpIfFalse, keep ? 1 : 0, label);
  }
  Assembler& Assign() { return Emit(OpAssign); }
  Assembler& Pop() { return Emit(OpPop); }
  Assembler& HostCommand(int32_t command) { return Emit(OpHostCommand, command); }
  Assembler& Stop() { return Emit(OpStop); }
  Assembler& PushValue(int32_t kind, int32_t index) { return Emit(OpPushValue, index, kind); }
  Assembler& PushRef(int32_t kind, int32_t index) { return Emit(OpPushRef, index, kind); }
  Assembler& PushLiteral(int32_t type, int32_t value) { return Emit(OpPushLiteral, type, value); }
  Assembler& Increment() { return Emit(OpIncrement); }
  Assembler& Decrement() { return Emit(OpDecrement); }
  Assembler& Nop() { return Emit(OpNop); }
  Assembler& LineMarker(int32_t line) { return Emit(OpLineMarker, line); }
  // Pushes one operand (a text becomes a literal in the data segment).
  Assembler& Push(const Operand& operand);
  // Pushes the operands in the order given, then calls the host command.
  Assembler& Call(int32_t command, std::initializer_list<Operand> operands);

  // Places a label at the next instruction.
  Assembler& Label(const std::string& name);
  int32_t Here() const { return static_cast<int32_t>(code_.size()); }

  // Appends {length, bytes} to the data segment and returns its offset.
  int32_t AddLiteral(std::string_view bytes);
  // Writes {length, bytes} at `offset`, growing the segment with zeros as needed.
  int32_t PutLiteral(int32_t offset, std::string_view bytes);
  // Appends raw bytes (padding, or deliberately broken records).
  Assembler& RawData(std::string_view bytes);
  int32_t DataSize() const { return static_cast<int32_t>(data_.size()); }

  std::vector<uint8_t> Image() const;
  void WriteFile(const std::string& path) const;

 private:
  Assembler& EmitJump(int32_t opcode, int32_t a, const std::string& label);

  std::vector<TQSBInstruction> code_;
  std::vector<uint8_t> data_;
  std::map<std::string, int32_t> labels_;
  std::vector<std::pair<size_t, std::string>> fixups_;  // instruction, label for its b
};

// Script information from its counts and constants.
struct QsiSpec {
  int32_t intVars = 0;
  int32_t flags = 0;
  int32_t stringVars = 0;
  std::vector<int32_t> intConsts;
  std::vector<uint8_t> byteConsts;
  std::vector<std::string> stringConsts;
  int32_t persistentInts = 0;
  int32_t persistentFlags = 0;
};
std::vector<uint8_t> BuildQsi(const QsiSpec& spec);

// A listing of a script image: header, one line per instruction, and the data segment in hex.
// Tolerates broken images (what is missing is said so).
std::string Disassemble(const uint8_t* image, size_t size);
inline std::string Disassemble(const std::vector<uint8_t>& image) {
  return Disassemble(image.data(), image.size());
}
// A one-line form of the machine: pc, the instruction there and the operand stack.
std::string DescribeMachine(const TQSBMachine& machine);
const char* OpcodeName(int32_t opcode);

void AppendLE32(std::vector<uint8_t>& out, int32_t value);
void PutLE32(std::vector<uint8_t>& out, size_t offset, int32_t value);

}  // namespace qsb
