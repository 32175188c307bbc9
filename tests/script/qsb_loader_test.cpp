// Loading compiled scripts and the script information, and the host's side of the machine.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/message_box.h"
#include "headless/headless.h"
#include "qsb_assembler.h"
#include "script/qsb_machine.h"

namespace {

using qsb::Assembler;

// A folder of this test's own, removed afterwards.
class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the X's in place, so the pattern has to be a writable string and not a
    // literal.
    std::string pattern = (std::filesystem::temp_directory_path() / "qsb_test_XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempDir() {
    // The error_code overload keeps remove_all from throwing, since an exception leaving a
    // destructor would end the whole test run. A cleanup that fails is therefore silent.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const char* name) const { return path_ + "/" + name; }

 private:
  // Empty when mkdtemp failed, which tells the destructor that there is no folder to remove.
  std::string path_;
};

// Gives nine instructions: the line marker at 0, the string assignment with its pop at 1 to 4, the
// two operand pushes at 5 and 6, the host command at 7 and End at 8. ExpectSampleLoaded checks
// these positions, so the two functions have to change together.
Assembler SampleAssembler() {
  Assembler a;
  a.RawData("?");  // the literal starts unaligned
  a.LineMarker(3).PushRef(kKindStringVar, 0).Push(qsb::Text("\x82\xb1\x82\xf1")).Assign().Pop();
  a.Call(20, {qsb::Int(-5), qsb::Bool(true)}).End();
  return a;
}

std::vector<uint8_t> SampleScript() { return SampleAssembler().Image(); }

// Eight 4-byte counts fill bytes 0 to 31. Two ints, three bytes and three length-prefixed strings
// (4+3, 4+0 and 4+3 bytes) follow, 61 bytes in all. The malformed-info cases patch fixed offsets
// in this layout, so a new constant here shifts them.
std::vector<uint8_t> SampleInfo() {
  qsb::QsiSpec spec;
  spec.intVars = 3;
  spec.flags = 2;
  spec.stringVars = 2;
  spec.intConsts = {-1, 0x12345678};
  spec.byteConsts = {0, 1, 255};
  // The empty string and the one with a zero byte inside show that the stored length, and not a
  // terminator, decides where a string ends.
  spec.stringConsts = {"abc", "", std::string("x\0y", 3)};
  spec.persistentInts = 1;
  spec.persistentFlags = 5;
  return qsb::BuildQsi(spec);
}

// Needs pc at 0 and a table with at least one string variable, because the sample assigns to
// string variable 0 before its host command. It really runs the script, so pc and that variable
// have changed afterwards. A failed ASSERT leaves just this function, and the calling test goes
// on.
void ExpectSampleLoaded(TQSBMachine& m) {
  ASSERT_EQ(m.instructionCount, 9);
  // One raw byte, a 4-byte length and four bytes of text; no terminator is stored.
  EXPECT_EQ(m.dataSize, 1 + 4 + 4);
  EXPECT_EQ(m.instructions[0].opcode, OpLineMarker);
  EXPECT_EQ(m.instructions[0].a, 3);
  EXPECT_EQ(m.instructions[2].opcode, OpPushLiteral);
  // Operand b of a string literal is its byte offset in the data, here 1 because of the raw byte
  // in front.
  EXPECT_EQ(m.instructions[2].b, 1);
  EXPECT_EQ(m.pc, 0);
  ASSERT_EQ(m.Run(), kRunLineMarker);
  // The line marker leaves its line number, 3, on the operand stack. The host takes it off before
  // resuming, or it would stay beneath the operands of the next host call.
  m.Pop();
  ASSERT_EQ(m.Run(), kRunHostCall);
  EXPECT_EQ(std::string(m.stringVars[0].View()), "\x82\xb1\x82\xf1");
  // The command number lies on top, and the operands follow in reverse order of their pushing.
  EXPECT_EQ(m.Pop(), (TQSBValue{kValInt, 20}));
  EXPECT_EQ(m.Pop(), (TQSBValue{kValBool, 1}));
  EXPECT_EQ(m.Pop(), (TQSBValue{kValInt, -5}));
}

void ExpectSampleInfo(TQSBMachine& m) {
  EXPECT_EQ(m.counts, (std::array<int32_t, kTableCount>{3, 2, 2, 2, 3, 3, 1, 5}));
  EXPECT_EQ(m.intConsts[1], 0x12345678);
  EXPECT_EQ(m.intConsts[0], -1);
  EXPECT_EQ(m.byteConsts[2], 255);
  EXPECT_EQ(std::string(m.stringConsts[0].View()), "abc");
  EXPECT_EQ(m.stringConsts[1].Size(), 0);
  EXPECT_EQ(m.stringConsts[2].View(), std::string_view("x\0y", 3));
  // Variables are expected to be zero, so a test that has changed one must put it back before
  // calling this helper.
  EXPECT_EQ(m.intVars[2], 0);
  EXPECT_EQ(m.persistentFlags[4], 0);
}

std::FILE* Open(const std::string& path) { return std::fopen(path.c_str(), "rb"); }

TEST(QSBLoader, RoundTripThroughLooseFiles) {
  TempDir dir;
  const std::vector<uint8_t> info = SampleInfo();
  {
    std::FILE* f = std::fopen(dir.File("VOLAMEM.QSI").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(info.data(), 1, info.size(), f);
    std::fclose(f);
  }
  SampleAssembler().WriteFile(dir.File("INIT.QSB"));

  TQSBMachine m;
  std::FILE* qsi = Open(dir.File("VOLAMEM.QSI"));
  ASSERT_NE(qsi, nullptr);
  EXPECT_TRUE(m.ReadQSI(qsi, static_cast<int32_t>(info.size())));
  std::fclose(qsi);
  ExpectSampleInfo(m);

  std::FILE* qsb = Open(dir.File("INIT.QSB"));
  ASSERT_NE(qsb, nullptr);
  EXPECT_TRUE(m.ReadQSB(qsb, static_cast<int32_t>(std::filesystem::file_size(dir.File("INIT.QSB")))));
  std::fclose(qsb);
  ExpectSampleLoaded(m);
}

TEST(QSBLoader, RoundTripInMemory) {
  TQSBMachine m;
  const std::vector<uint8_t> info = SampleInfo();
  const std::vector<uint8_t> script = SampleScript();
  ASSERT_TRUE(m.SetQSI(info.data(), info.size()));
  ExpectSampleInfo(m);
  // Bytes after what the header declares are ignored.
  std::vector<uint8_t> padded = script;
  padded.push_back(0xEE);
  ASSERT_TRUE(m.SetQSB(padded.data(), padded.size()));
  ExpectSampleLoaded(m);
  EXPECT_NE(qsb::Disassemble(script).find("LineMarker"), std::string::npos);
}

TEST(QSBLoader, TruncatedStreamKeepsOldScript) {
  TempDir dir;
  Assembler a;
  a.Nop().End();
  a.WriteFile(dir.File("A.QSB"));
  TQSBMachine m;
  const std::vector<uint8_t> script = SampleScript();
  ASSERT_TRUE(m.SetQSB(script.data(), script.size()));
  // A successful load sets pc to 0, so a pc that is still 5 at the end shows that none of the
  // refused reads touched the machine.
  m.pc = 5;
  std::FILE* f = Open(dir.File("A.QSB"));
  ASSERT_NE(f, nullptr);
  // The file holds an 8-byte header and two 12-byte instructions, 32 bytes; the call asks for 33.
  EXPECT_FALSE(m.ReadQSB(f, 8 + 24 + 1));  // one byte more than the file holds
  std::fclose(f);
  f = Open(dir.File("A.QSB"));
  EXPECT_FALSE(m.ReadQSI(f, 64));
  EXPECT_FALSE(m.ReadQSB(f, -1));
  std::fclose(f);
  EXPECT_FALSE(m.ReadQSB(nullptr, 0));
  EXPECT_EQ(m.instructionCount, 9);
  EXPECT_EQ(m.pc, 5);
  // This machine was never given script information, so a zero count shows that the refused
  // ReadQSI sized no table.
  EXPECT_EQ(m.counts[kTableIntVars], 0);
}

TEST(QSBLoader, MalformedScriptsAreRefusedAndTheOldOneKept) {
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> spoil;
  };
  // The intact image has N = 3, D = 4 and 40 bytes after its header. N = 4 would need 48 bytes for
  // instructions alone, and D = 5 would need 41 in all. INT32_MAX instructions of 12 bytes exceed
  // 32 bits, so a size computed in 32 bits could wrap and let that case through.
  const Case cases[] = {
      {"empty", [](std::vector<uint8_t>& v) { v.clear(); }},
      {"header cut", [](std::vector<uint8_t>& v) { v.resize(7); }},
      {"negative N", [](std::vector<uint8_t>& v) { qsb::PutLE32(v, 0, -1); }},
      {"negative D", [](std::vector<uint8_t>& v) { qsb::PutLE32(v, 4, -1); }},
      {"N past end", [](std::vector<uint8_t>& v) { qsb::PutLE32(v, 0, 4); }},
      {"huge N", [](std::vector<uint8_t>& v) { qsb::PutLE32(v, 0, INT32_MAX); }},
      {"D one past end", [](std::vector<uint8_t>& v) { qsb::PutLE32(v, 4, 5); }},
      {"data cut", [](std::vector<uint8_t>& v) { v.pop_back(); }},
  };
  Assembler a;
  a.Nop().Push(qsb::Text("")).End();  // three instructions and a 4-byte literal
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> image = a.Image();
    ASSERT_EQ(image.size(), 8u + 36u + 4u);
    c.spoil(image);
    TQSBMachine m;
    const std::vector<uint8_t> info = SampleInfo();
    const std::vector<uint8_t> good = SampleScript();
    ASSERT_TRUE(m.SetQSI(info.data(), info.size()));
    ASSERT_TRUE(m.SetQSB(good.data(), good.size()));
    // A value other than 0, to tell a refused load from one that restarted the script.
    m.pc = 2;
    EXPECT_FALSE(m.SetQSB(image.data(), image.size()));
    EXPECT_EQ(m.pc, 2);
    // ExpectSampleLoaded runs from the first instruction, so the marker value has to go.
    m.pc = 0;
    ExpectSampleLoaded(m);
  }
  TQSBMachine m;
  EXPECT_FALSE(m.SetQSB(nullptr, 8));
  // N = 0 and D = 0 is a valid, empty script.
  const std::vector<uint8_t> empty = Assembler().Image();
  EXPECT_TRUE(m.SetQSB(empty.data(), empty.size()));
  // With no instructions, pc 0 already lies past the end.
  EXPECT_EQ(m.Run(), kErrPastEnd);
}

TEST(QSBLoader, MalformedInfoIsRefusedAndTheTablesKept) {
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> spoil;
  };
  // The sample: 2 int constants at 32, 3 byte constants at 40, strings from 43.
  const Case cases[] = {
      {"header cut", [](std::vector<uint8_t>& v) { v.resize(31); }},
      {"negative int vars", [](std::vector<uint8_t>& v) { qsb::PutLE32(v, 0, -1); }},
      {"negative persistent flags", [](std::vector<uint8_t>& v) { qsb::PutLE32(v, 28, -5); }},
      {"too many flags", [](std::vector<uint8_t>& v) { qsb::PutLE32(v, 4, TQSBMachine::kMaxTableCount + 1); }},
      {"int constants past end", [](std::vector<uint8_t>& v) { qsb::PutLE32(v, 12, 100); }},
      {"byte constants past end", [](std::vector<uint8_t>& v) { qsb::PutLE32(v, 16, 1000); }},
      {"string count past end", [](std::vector<uint8_t>& v) { qsb::PutLE32(v, 20, 4); }},
      {"string length past end", [](std::vector<uint8_t>& v) { qsb::PutLE32(v, 43, 4); }},
      {"negative string length", [](std::vector<uint8_t>& v) { qsb::PutLE32(v, 43, -1); }},
      {"last string cut", [](std::vector<uint8_t>& v) { v.pop_back(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> image = SampleInfo();
    c.spoil(image);
    TQSBMachine m;
    const std::vector<uint8_t> good = SampleInfo();
    ASSERT_TRUE(m.SetQSI(good.data(), good.size()));
    // A successful SetQSI zeroes the int variables, so the 7 survives only if the refused one
    // changed nothing.
    m.intVars[2] = 7;
    EXPECT_FALSE(m.SetQSI(image.data(), image.size()));
    EXPECT_EQ(m.intVars[2], 7);
    m.intVars[2] = 0;
    ExpectSampleInfo(m);
  }
}

TEST(QSBLoader, ScriptInfoSizesTablesAndKeepsStringVariables) {
  TQSBMachine m;
  qsb::QsiSpec none;
  const std::vector<uint8_t> empty = qsb::BuildQsi(none);
  ASSERT_TRUE(m.SetQSI(empty.data(), empty.size()));
  EXPECT_EQ(m.intVars, nullptr);
  EXPECT_EQ(m.stringConsts, nullptr);

  const std::vector<uint8_t> info = SampleInfo();
  ASSERT_TRUE(m.SetQSI(info.data(), info.size()));
  m.intVars[0] = 4;
  m.flags[1] = 1;
  m.persistentInts[0] = 9;
  // The length 2 takes in the zero byte after the q, which is why the later comparisons use a
  // two-byte view.
  m.SetStringVar(1, 2, reinterpret_cast<const uint8_t*>("q"));
  // A second application zeroes the ints and flags but leaves the string variables.
  ASSERT_TRUE(m.SetQSI(info.data(), info.size()));
  EXPECT_EQ(m.intVars[0], 0);
  EXPECT_EQ(m.flags[1], 0);
  EXPECT_EQ(m.persistentInts[0], 0);
  EXPECT_EQ(m.stringVars[1].View(), std::string_view("q", 2));
  // Larger counts grow the tables, keeping the string variables that fit.
  qsb::QsiSpec bigger;
  bigger.intVars = 10;
  bigger.stringVars = 3;
  const std::vector<uint8_t> grown = qsb::BuildQsi(bigger);
  ASSERT_TRUE(m.SetQSI(grown.data(), grown.size()));
  EXPECT_EQ(m.counts[kTableIntVars], 10);
  m.intVars[9] = 1;
  EXPECT_EQ(m.stringVars[1].View(), std::string_view("q", 2));
  EXPECT_EQ(m.stringVars[2].Size(), 0);
  // The new information declares no flags, so that table is dropped and its pointer is null again.
  EXPECT_EQ(m.flags, nullptr);
}

TEST(QSBLoader, SecondScriptKeepsVariablesAndOperandStack) {
  TQSBMachine m;
  const std::vector<uint8_t> info = SampleInfo();
  ASSERT_TRUE(m.SetQSI(info.data(), info.size()));
  Assembler first;
  // The assignment leaves Int 1 on the operand stack and the literal 7 goes on top of it. Once the
  // host has popped the command number, these two values wait for the second script's Add.
  first.PushRef(kKindIntVar, 1).PushLiteral(0, 42).Assign().PushLiteral(0, 7).HostCommand(5);
  const std::vector<uint8_t> one = first.Image();
  ASSERT_TRUE(m.SetQSB(one.data(), one.size()));
  ASSERT_EQ(m.Run(), kRunHostCall);
  EXPECT_EQ(m.Pop().value, 5);
  // A call frame set by hand, to show that loading another script leaves the call stack alone too.
  m.callTop = 0;
  m.callStack[0].returnIndex = 4;

  Assembler second;
  second.Add().End();
  const std::vector<uint8_t> two = second.Image();
  ASSERT_TRUE(m.SetQSB(two.data(), two.size()));
  EXPECT_EQ(m.pc, 0);
  EXPECT_EQ(m.intVars[1], 42);
  EXPECT_EQ(m.callTop, 0);
  EXPECT_EQ(m.callStack[0].returnIndex, 4);
  ASSERT_EQ(m.Run(), kRunEnd);  // {0, 1} from the assignment plus 7
  EXPECT_EQ(m.Pop(), (TQSBValue{kValInt, 8}));
}

TEST(QSBMachine, CheckedAccessorsRefuseWithTheirLetters) {
  plat::headless::Platform platform;
  platform.boxes.SetEcho(false);
  TQSBMachine m;
  const std::vector<uint8_t> info = SampleInfo();  // 3 ints, 2 flags, 2 strings, 1 pint, 5 pflags
  ASSERT_TRUE(m.SetQSI(info.data(), info.size()));

  struct Case {
    char letter;
    std::function<bool(TQSBMachine&, int32_t)> access;  // true when the refused result is right
    int32_t bad;
  };
  // Each bad index is either negative or equal to the table's count, the first one outside. A
  // refused getter must give zero or an empty buffer. A setter has nothing to return, so its
  // lambda gives true and the message box is the evidence.
  const Case cases[] = {
      {'b', [](TQSBMachine& t, int32_t i) { t.SetIntVar(i, 5); return true; }, 3},
      {'c', [](TQSBMachine& t, int32_t i) { return t.GetIntVar(i) == 0; }, -1},
      {'d', [](TQSBMachine& t, int32_t i) { t.SetFlag(i, 1); return true; }, 2},
      {'e', [](TQSBMachine& t, int32_t i) { return t.GetFlag(i) == 0; }, INT32_MIN},
      {'f', [](TQSBMachine& t, int32_t i) { return t.StringVarAt(i).Size() == 0; }, 2},
      {'f', [](TQSBMachine& t, int32_t i) {
         t.SetStringVar(i, 2, reinterpret_cast<const uint8_t*>("z"));
         // Index 0 is valid, so this read adds no box; it shows that the refused write did not
         // land in another variable.
         return t.StringVarAt(0).Size() == 0;
       }, 2},
      {'i', [](TQSBMachine& t, int32_t i) { return t.StringConstAt(i).Data() == nullptr; }, 3},
      {'k', [](TQSBMachine& t, int32_t i) { return t.GetPersistentInt(i) == 0; }, 1},
      {'l', [](TQSBMachine& t, int32_t i) { t.SetPersistentFlag(i, 1); return true; }, 5},
      {'m', [](TQSBMachine& t, int32_t i) { return t.GetPersistentFlag(i) == 0; }, -7},
  };
  const std::string prefix = std::string(SJ("アクセスバイオレーションしてます")) + " ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    platform.boxes.Clear();
    EXPECT_TRUE(c.access(m, c.bad));
    const auto& boxes = platform.boxes.Boxes();
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, plat::kNoWindow);
    EXPECT_EQ(boxes[0].caption, "err");
    EXPECT_EQ(boxes[0].text, prefix + c.letter);
  }
  // The refused write to index 3 must not have been moved to the last valid slot.
  EXPECT_EQ(m.intVars[2], 0);

  platform.boxes.Clear();
  // These calls use the highest valid index of their tables, the other side of the boundary tested
  // above.
  m.SetIntVar(2, -3);
  m.SetFlag(1, 1);
  m.SetPersistentFlag(4, 1);
  m.persistentInts[0] = 11;
  EXPECT_EQ(m.GetIntVar(2), -3);
  EXPECT_EQ(m.GetFlag(1), 1);
  EXPECT_EQ(m.GetPersistentFlag(4), 1);
  EXPECT_EQ(m.GetPersistentInt(0), 11);
  EXPECT_EQ(std::string(m.StringConstAt(0).View()), "abc");
  m.SetStringVar(1, 4, reinterpret_cast<const uint8_t*>("abc"));
  EXPECT_EQ(m.StringVarAt(1).View(), std::string_view("abc", 4));
  // Length 0 with a null pointer is a valid way to clear a string variable, and its data pointer
  // becomes null as well.
  m.SetStringVar(1, 0, nullptr);
  EXPECT_EQ(m.StringVarAt(1).Size(), 0);
  EXPECT_EQ(m.StringVarAt(1).Data(), nullptr);
  EXPECT_TRUE(platform.boxes.Boxes().empty());
}

TEST(QSBMachine, HostStackMisuseIsReported) {
  plat::headless::Platform platform;
  platform.boxes.SetEcho(false);
  TQSBMachine m;
  EXPECT_EQ(m.Pop(), (TQSBValue{0, 0}));
  ASSERT_EQ(platform.boxes.Boxes().size(), 1u);
  EXPECT_EQ(platform.boxes.Boxes()[0].caption, "QSBError");
  EXPECT_EQ(m.operandTop, -1);
  // Fills each slot with its own index. The stack takes exactly kOperandStackSize values without a
  // further box.
  for (int32_t i = 0; i < TQSBMachine::kOperandStackSize; ++i) m.Push(kValInt, i);
  EXPECT_EQ(platform.boxes.Boxes().size(), 1u);
  m.Push(kValInt, -1);
  ASSERT_EQ(platform.boxes.Boxes().size(), 2u);
  EXPECT_EQ(platform.boxes.Boxes()[1].caption, "QSBError");
  // The refused push replaced nothing: the top is still the last value that fitted.
  EXPECT_EQ(m.Pop(), (TQSBValue{kValInt, TQSBMachine::kOperandStackSize - 1}));
}

TEST(QSBMachine, ResetAndFreeMemory) {
  TQSBMachine m;
  const std::vector<uint8_t> info = SampleInfo();
  const std::vector<uint8_t> script = SampleScript();
  ASSERT_TRUE(m.SetQSI(info.data(), info.size()));
  ASSERT_TRUE(m.SetQSB(script.data(), script.size()));
  m.scriptName.Assign("INIT");
  m.scriptFolder.Assign("qsb\\");
  m.saveFolder.Assign("save");
  m.Push(kValInt, 1);
  m.callTop = 2;
  EXPECT_EQ(m.GetScriptName(), m.scriptName);
  m.FreeMemory();
  EXPECT_EQ(m.instructions, nullptr);
  EXPECT_EQ(m.stringVars, nullptr);
  EXPECT_EQ(m.counts, (std::array<int32_t, kTableCount>{}));
  // The single pushed value is still in slot 0: FreeMemory releases script and tables but leaves
  // the operand stack, which Reset empties.
  EXPECT_EQ(m.operandTop, 0);
  ASSERT_TRUE(m.SetQSB(script.data(), script.size()));
  m.pc = 3;
  m.Reset();
  EXPECT_TRUE(m.scriptName.IsEmpty());
  EXPECT_TRUE(m.scriptFolder.IsEmpty());
  // Reset clears the script's name and folder but keeps the save folder.
  EXPECT_EQ(m.saveFolder, "save");
  EXPECT_EQ(m.operandTop, -1);
  EXPECT_EQ(m.callTop, -1);
  EXPECT_EQ(m.pc, 0);
  EXPECT_EQ(m.instructionCount, 0);
  EXPECT_EQ(m.data, nullptr);
  EXPECT_EQ(gScript, nullptr);
}

}  // namespace
