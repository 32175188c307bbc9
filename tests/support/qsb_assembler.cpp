/*
 * Collects instructions and a data segment separately and joins them into one little-endian image:
 * two counts, the instructions, then the data. Text operands go into the data segment as they are
 * pushed, and the instruction carries their offset. Jumps are recorded with an empty target that
 * Image fills in once the labels are known. Disassemble walks the same layout back into text, and
 * DescribeMachine prints a live machine with the same opcode names.
 */
#include "qsb_assembler.h"

#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <stdexcept>

#include "base/little_endian.h"

namespace qsb {

Operand Int(int32_t value) { return Operand{Operand::Form::kLiteral, kValInt, value, {}}; }
Operand Bool(bool value) { return Operand{Operand::Form::kLiteral, kValBool, value ? 1 : 0, {}}; }
Operand Text(std::string_view sjis) { return Operand{Operand::Form::kText, 0, 0, std::string(sjis)}; }
Operand Value(int32_t kind, int32_t index) { return Operand{Operand::Form::kValue, index, kind, {}}; }
Operand Ref(int32_t kind, int32_t index) { return Operand{Operand::Form::kRef, index, kind, {}}; }

void PutLE32(std::vector<uint8_t>& out, size_t offset, int32_t value) {
  // Writing past the end grows the buffer, and a gap is filled with zeros: offset 6 in an empty
  // buffer gives 10 bytes, the first six zero. Bytes already there are overwritten.
  if (out.size() < offset + 4) out.resize(offset + 4);
  StoreLE32(out.data() + offset, static_cast<uint32_t>(value));
}

void AppendLE32(std::vector<uint8_t>& out, int32_t value) { PutLE32(out, out.size(), value); }

Assembler& Assembler::Emit(int32_t opcode, int32_t a, int32_t b) {
  code_.push_back(TQSBInstruction{opcode, a, b});
  return *this;
}

Assembler& Assembler::EmitJump(int32_t opcode, int32_t a, const std::string& label) {
  // The size before Emit is the index the jump is about to get, so the fixup has to be recorded
  // first.
  fixups_.emplace_back(code_.size(), label);
  return Emit(opcode, a, 0);
}

Assembler& Assembler::Push(const Operand& operand) {
  switch (operand.form) {
    case Operand::Form::kLiteral: return PushLiteral(operand.a, operand.b);
    // The literal is stored before the push is emitted, since the push needs its offset. Equal
    // texts are not shared; each push stores its own copy.
    case Operand::Form::kText: return PushLiteral(kValLiteral, AddLiteral(operand.text));
    // For values and references the operand holds the index in a and the kind in b, while
    // PushValue and PushRef take the kind first.
    case Operand::Form::kValue: return PushValue(operand.b, operand.a);
    case Operand::Form::kRef: return PushRef(operand.b, operand.a);
  }
  return *this;
}

Assembler& Assembler::Call(int32_t command, std::initializer_list<Operand> operands) {
  for (const Operand& operand : operands) Push(operand);
  return HostCommand(command);
}

Assembler& Assembler::Label(const std::string& name) {
  // A label stands for an instruction index, not a byte offset. One placed after the last
  // instruction equals the instruction count.
  if (!labels_.emplace(name, Here()).second) throw std::logic_error("label placed twice: " + name);
  return *this;
}

int32_t Assembler::AddLiteral(std::string_view bytes) { return PutLiteral(DataSize(), bytes); }

// The length takes 4 bytes and no terminator or padding follows: "abc" at offset 0 fills bytes 0
// to 6, so the next AddLiteral returns 7. An offset inside existing data overwrites it, which lets
// a test make records overlap.
int32_t Assembler::PutLiteral(int32_t offset, std::string_view bytes) {
  const auto at = static_cast<size_t>(offset);
  PutLE32(data_, at, static_cast<int32_t>(bytes.size()));
  if (data_.size() < at + 4 + bytes.size()) data_.resize(at + 4 + bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) data_[at + 4 + i] = static_cast<uint8_t>(bytes[i]);
  return offset;
}

Assembler& Assembler::RawData(std::string_view bytes) {
  data_.insert(data_.end(), bytes.begin(), bytes.end());
  return *this;
}

std::vector<uint8_t> Assembler::Image() const {
  // Jump targets are filled in on a copy, so the assembler stays unchanged and can be extended and
  // turned into an image again.
  std::vector<TQSBInstruction> code = code_;
  for (const auto& [at, label] : fixups_) {
    auto found = labels_.find(label);
    if (found == labels_.end()) throw std::logic_error("label never placed: " + label);
    // Only b is replaced; a keeps the flag that JumpIfTrue and JumpIfFalse put there.
    code[at].b = found->second;
  }
  std::vector<uint8_t> out;
  out.reserve(kQSBHeaderSize + kQSBInstructionSize * code.size() + data_.size());
  AppendLE32(out, static_cast<int32_t>(code.size()));
  AppendLE32(out, static_cast<int32_t>(data_.size()));
  for (const TQSBInstruction& ins : code) {
    AppendLE32(out, ins.opcode);
    AppendLE32(out, ins.a);
    AppendLE32(out, ins.b);
  }
  out.insert(out.end(), data_.begin(), data_.end());
  return out;
}

void Assembler::WriteFile(const std::string& path) const {
  const std::vector<uint8_t> image = Image();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) throw std::runtime_error("cannot write " + path);
  const size_t written = std::fwrite(image.data(), 1, image.size(), f);
  // The file is closed before either result is tested, so a short write doesn't leak the handle.
  // fclose also flushes, so its failure counts as a failed write.
  const bool closed = std::fclose(f) == 0;
  if (written != image.size() || !closed) throw std::runtime_error("cannot write " + path);
}

// Eight 4-byte counts come first, then the integer constants, the raw bytes, and each string
// behind its length. Nothing is aligned: with no integers and three byte constants, the first
// string's length starts at offset 35.
std::vector<uint8_t> BuildQsi(const QsiSpec& spec) {
  std::vector<uint8_t> out;
  AppendLE32(out, spec.intVars);
  AppendLE32(out, spec.flags);
  AppendLE32(out, spec.stringVars);
  AppendLE32(out, static_cast<int32_t>(spec.intConsts.size()));
  AppendLE32(out, static_cast<int32_t>(spec.byteConsts.size()));
  AppendLE32(out, static_cast<int32_t>(spec.stringConsts.size()));
  AppendLE32(out, spec.persistentInts);
  AppendLE32(out, spec.persistentFlags);
  for (int32_t v : spec.intConsts) AppendLE32(out, v);
  out.insert(out.end(), spec.byteConsts.begin(), spec.byteConsts.end());
  for (const std::string& s : spec.stringConsts) {
    AppendLE32(out, static_cast<int32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
  }
  return out;
}

const char* OpcodeName(int32_t opcode) {
  static const char* const kNames[] = {
      "End",    "Add",        "Sub",         "Mul",         "Div",        "Mod",
      "Neg",    "Compare",    "Jump",        "JumpIfTrue",  "JumpIfFalse", "Assign",
      "Pop",    "HostCommand", "Stop",       "PushValue",   "PushRef",    "PushLiteral",
      "Increment", "Decrement", "Nop",       "Nop",         "(22)",       "LineMarker"};
  if (opcode < 0 || opcode >= static_cast<int32_t>(std::size(kNames))) return "(unknown)";
  return kNames[opcode];
}

namespace {

std::string Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Line(const char* format, ...) {
  char buffer[256];
  // Longer results are cut to 255 characters, so callers build long listings from several short
  // pieces.
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

}  // namespace

std::string Disassemble(const uint8_t* image, size_t size) {
  if (size < kQSBHeaderSize) return Line("(image of %zu bytes: no header)\n", size);
  const int32_t n = LoadLE32(image);
  const int32_t d = LoadLE32(image + 4);
  std::string out = Line("N=%d D=%d (%zu bytes)\n", n, d, size);
  size_t pos = kQSBHeaderSize;
  // A negative count from a broken image runs the loop zero times, and the data listing then
  // starts right after the header.
  for (int32_t i = 0; i < n; ++i, pos += kQSBInstructionSize) {
    // The subtraction can't wrap: the header was checked above, and pos moves on only after a
    // whole instruction was found to fit.
    if (size - pos < kQSBInstructionSize) return out + Line("(image ends before instruction %d)\n", i);
    const int32_t op = LoadLE32(image + pos);
    out += Line("%5d  %-12s a=%d b=%d\n", i, OpcodeName(op), LoadLE32(image + pos + 4),
                LoadLE32(image + pos + 8));
  }
  for (int32_t i = 0; i < d; ++i, ++pos) {
    if (pos >= size) return out + "\n(image ends inside the data segment)\n";
    // Each row holds 16 bytes, and every row but the first begins by ending the one before: at i =
    // 16 this writes a newline and "data 0010:".
    if (i % 16 == 0) out += Line("%sdata %04x:", i == 0 ? "" : "\n", static_cast<unsigned>(i));
    out += Line(" %02x", image[pos]);
  }
  if (d > 0) out += "\n";
  return out;
}

std::string DescribeMachine(const TQSBMachine& m) {
  std::string out = Line("pc=%d/%d", m.pc, m.instructionCount);
  // A pc outside the code is still printed above, but no instruction is read for it.
  if (m.pc >= 0 && m.pc < m.instructionCount) {
    const TQSBInstruction& ins = m.instructions[static_cast<size_t>(m.pc)];
    out += Line(" (%s a=%d b=%d)", OpcodeName(ins.opcode), ins.a, ins.b);
  }
  out += " stack=[";
  // operandTop is the index of the top entry, so -1 prints an empty stack. The second bound keeps
  // a corrupt top from reading past the array.
  for (int32_t i = 0; i <= m.operandTop && i < TQSBMachine::kOperandStackSize; ++i) {
    out += Line("%s{%d,%d}", i == 0 ? "" : " ", m.operandStack[static_cast<size_t>(i)].type,
                m.operandStack[static_cast<size_t>(i)].value);
  }
  return out + "]";
}

}  // namespace qsb
