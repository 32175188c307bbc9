/*
 * Checks how script text is expanded into a caller's buffer, with embedded escapes replaced by the
 * values of variables. ExpandBytes is tested on raw bytes, ExpandStringOperand on the operand
 * types that lead to such bytes. Both work on the machine that gScript points to, so the fixture
 * sets up its tables before any expansion.
 */
#include "script/text_expansion.h"

#include <gtest/gtest.h>

#include <string>

#include "headless/headless.h"
#include "platform/encoding.h"
#include "qsb_assembler.h"

namespace {

// An escape is the kind byte and a four-byte little-endian index: Escape(5, 1) gives 05 01 00 00
// 00. Here 4 selects an int variable, 5 a string variable and 6 a persistent int. The unsigned
// cast turns -1 into four FF bytes.
std::string Escape(uint8_t kind, int32_t index) {
  std::string s(1, static_cast<char>(kind));
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(static_cast<uint32_t>(index) >> (8 * i)));
  return s;
}

void SetString(int32_t index, const std::string& bytes) {
  gScript->SetStringVar(index, static_cast<int32_t>(bytes.size()),
                        reinterpret_cast<const uint8_t*>(bytes.data()));
}

struct ExpansionTest : testing::Test {
  plat::headless::Platform platform;
  TQSBMachine machine;
  void SetUp() override {
    platform.boxes.SetEcho(false);
    qsb::QsiSpec spec;
    spec.intVars = 4;
    spec.stringVars = 4;
    spec.persistentInts = 2;
    // The explicit length 6 is needed because the index bytes are NULs, at which a plain literal
    // would end.
    spec.stringConsts = {std::string("K\x04\0\0\0\0", 6)};
    std::vector<uint8_t> qsi = qsb::BuildQsi(spec);
    ASSERT_TRUE(machine.SetQSI(qsi.data(), qsi.size()));
    gScript = &machine;
  }
  // The machine is a member and dies with the fixture, so the global must not keep pointing to it.
  void TearDown() override { gScript = nullptr; }
};

// The capacity counts the terminating NUL. A false ok means the text did not fit or could not be
// expanded, and boxes is the number of message boxes shown by this case alone.
struct Case {
  const char* name;
  std::string source;
  size_t capacity;
  bool ok;
  std::string expected;
  size_t boxes;
};

TEST_F(ExpansionTest, Table) {
  machine.SetIntVar(0, -12);
  machine.persistentInts[1] = 77;
  SetString(1, std::string("abc\0", 4));
  SetString(2, "<" + Escape(5, 1) + ">");  // nests variable 1
  SetString(3, "loop" + Escape(5, 3));     // refers to itself
  const std::string lead = "\x82\xa0";     // a double-byte character
  // For the truncation case, capacity 5 leaves 4 bytes of text. The "a" and one pair take 3, and
  // the second pair is dropped whole although one byte is still free. The self reference gives an
  // empty result, without even its leading "loop".
  const Case cases[] = {
      {"empty", "", 8, true, "", 0},
      {"seven bytes fit in eight", "1234567", 8, true, "1234567", 0},
      {"eight bytes do not", "12345678", 8, false, "1234567", 0},
      {"int variable", "n=" + Escape(4, 0), 16, true, "n=-12", 0},
      {"persistent int", Escape(6, 1), 16, true, "77", 0},
      {"string variable ends at its NUL", "x" + Escape(5, 1) + "y", 16, true, "xabcy", 0},
      {"nested string variables", Escape(5, 2), 16, true, "<abc>", 0},
      {"self reference stops", Escape(5, 3), 1024, false, "", 0},
      {"truncation keeps pairs whole", "a" + lead + lead, 5, false, "a" + lead, 0},
      {"short escape at the end ends the text", "ab\x04\x01", 16, true, "ab", 0},
      {"bad int index shows the box", "[" + Escape(4, 9) + "]", 16, true, "[0]", 1},
      {"bad string index shows the box", "[" + Escape(5, -1) + "]", 16, true, "[]", 1},
      {"bad persistent index shows the box", Escape(6, 2), 16, true, "0", 1},
  };
  for (const Case& c : cases) {
    platform.boxes.Clear();
    char out[1024];
    // With the buffer full of 'Z', a missing terminator would show up as extra text in the
    // comparison.
    std::memset(out, 'Z', sizeof out);
    bool ok = ExpandBytes(c.source, out, c.capacity);
    EXPECT_EQ(ok, c.ok) << c.name;
    EXPECT_EQ(std::string(out), c.expected) << c.name;
    EXPECT_EQ(platform.boxes.Boxes().size(), c.boxes) << c.name;
  }
  // The box names the accessor.
  char out[16];
  ExpandBytes(Escape(4, 9), out, sizeof out);
  EXPECT_EQ(plat::SjisToUtf8(platform.boxes.Boxes().back().text), "アクセスバイオレーションしてます c");
  EXPECT_EQ(platform.boxes.Boxes().back().caption, "err");
}

TEST_F(ExpansionTest, OperandsOfEachKind) {
  qsb::Assembler a;
  // AddLiteral returns the offset that the operand carries, so the literals must be added before
  // the image is built and loaded.
  int32_t literal = a.AddLiteral("lit" + Escape(4, 0));
  int32_t empty = a.AddLiteral("");
  a.End();
  std::vector<uint8_t> image = a.Image();
  ASSERT_TRUE(machine.SetQSB(image.data(), image.size()));
  machine.SetIntVar(0, 5);
  SetString(0, std::string("var\0", 4));
  char out[64];
  EXPECT_TRUE(ExpandStringOperand({kValLiteral, literal}, out, sizeof out));
  EXPECT_STREQ(out, "lit5");
  EXPECT_TRUE(ExpandStringOperand({kValLiteral, empty}, out, sizeof out));
  EXPECT_STREQ(out, "");
  EXPECT_TRUE(ExpandStringOperand({kValStringVarRef, 0}, out, sizeof out));
  EXPECT_STREQ(out, "var");
  EXPECT_TRUE(ExpandStringOperand({kValStringConstRef, 0}, out, sizeof out));
  EXPECT_STREQ(out, "K5");
  // A literal offset outside the data segment, and other operand types.
  EXPECT_FALSE(ExpandStringOperand({kValLiteral, 1000}, out, sizeof out));
  EXPECT_STREQ(out, "");
  // A wrong operand type leaves the buffer as it was, whereas the bad literal offset above emptied
  // it. Callers must not expect an empty text after every failure.
  std::strcpy(out, "kept");
  EXPECT_FALSE(ExpandStringOperand({kValInt, 0}, out, sizeof out));
  EXPECT_STREQ(out, "kept");
  // Expanding does not change the variable.
  SetString(1, "a" + Escape(4, 0));
  EXPECT_TRUE(ExpandStringOperand({kValStringVarRef, 1}, out, sizeof out));
  // The variable still holds "a" and the five escape bytes, 6 in all, not the expanded "a5".
  EXPECT_EQ(machine.StringVarAt(1).Size(), 6);
}

}  // namespace
