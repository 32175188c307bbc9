/*
 * Runs short assembled scripts on the command machine and checks what the string, number, random,
 * date, clearing and input-manager commands leave in its variable tables. The string, length and
 * comparison tests are tables of lambdas. RunScript turns such a lambda into a program, presets
 * three string variables and runs it to its end; the test then reads variable or flag 0. Tests
 * that must change machine or platform state between loading and running call Load and Run
 * themselves. The message boxes recorded by the headless platform show whether a command refused
 * its operands.
 */
#include "commands/variable_commands.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "base/random.h"
#include "../script/command_fixture.h"
#include "platform/encoding.h"

namespace {

using namespace std::string_literals;
using qsb::Int;
using qsb::IntVar;
using qsb::StrVar;
using qsb::Text;

// Shift-JIS test texts.
const std::string kA = "\x82\xa0";    // あ
// Shares its lead byte 0x82 with kA, so a byte cut through kA + kI leaves a trail byte next to a
// lead byte.
const std::string kI = "\x82\xa2";    // い
const std::string kZero = "\x82\x4f";  // ０
const std::string kSeven = "\x82\x56";  // ７
const std::string kMinus = "\x81\x7c";  // －

// The table sizes bound the indexes scripts may use: int variables 0 to 7, string variables 0 to
// 3. RunScript presets strings 0 to 2 and leaves 3 alone, which the comparison test uses as its
// empty variable.
qsb::QsiSpec Spec() {
  qsb::QsiSpec spec;
  spec.intVars = 8;
  spec.flags = 4;
  spec.stringVars = 4;
  spec.persistentInts = 2;
  spec.persistentFlags = 2;
  spec.intConsts = {11};
  spec.stringConsts = {"const"};
  return spec;
}

// The script emits just the command under test, because RunScript appends the end. Its destination
// must be string variable 0, the one the loop compares.
struct StringCase {
  const char* name;
  std::function<void(qsb::Assembler&)> script;
  std::string stored;  // string variable 0 afterwards, without its NUL
};

struct VariableTest : CommandTest {
  // Runs the script (followed by the end) and returns string variable 0.
  void RunScript(const std::function<void(qsb::Assembler&)>& script) {
    // A finished run leaves the quit request set, so in a table of cases every run after the first
    // needs a new frame driver, command state and window. The first run of a test skips this.
    if (QuitRequested()) {  // a script ran before: start the engine slice again
      ResetFrameDriver();
      gCommand = TCommandState{};
      // ASSERT macros return from the enclosing function, which is why this helper returns void. A
      // failure leaves RunScript only, and the caller carries on with its own checks.
      ASSERT_TRUE(window.Create("CRVN", "Corvane ver1.0", 0, 0, 0, 800, 600));
    }
    qsb::Assembler a;
    script(a);
    a.End();
    Load(Spec(), a);
    // The literal is split before "c" because a hex escape takes in every hex digit that follows:
    // "\x00c" would be the single byte 0x0c. The s suffix keeps the embedded NULs. With variable 2
    // inserted, the text reads "abXYc".
    SetStringVar(1, "ab\x05\x02\x00\x00\x00" "c\0"s);  // inserts variable 2
    SetStringVar(2, "XY\0"s);
    // A non-empty old value lets the cases that expect "" prove that the command really wrote to
    // its destination.
    SetStringVar(0, "old\0"s);
    Run();
    ASSERT_TRUE(QuitRequested());
  }
};

TEST_F(VariableTest, StringCommandsStoreTheirResultWithItsNul) {
  const std::string a255(255, 'a');
  const StringCase cases[] = {
      // 115: unit, start, length, text, destination
      {"sub characters", [](qsb::Assembler& a) {
         // Positions count from 1. Start 2 in characters skips the two bytes of kA, and two
         // characters follow: kI and "A".
         a.Call(115, {Int(0), Int(2), Int(2), Text(kA + kI + "A"), StrVar(0)}).Pop(); },
       kI + "A"},
      {"sub bytes", [](qsb::Assembler& a) {
         // The same operands in bytes: the text is 82 A0 82 A2 41, so bytes 2 and 3 are A0 82.
         // Byte mode may split characters at both ends.
         a.Call(115, {Int(1), Int(2), Int(2), Text(kA + kI + "A"), StrVar(0)}).Pop(); },
       "\xa0\x82"},
      {"sub length 0", [](qsb::Assembler& a) {
         a.Call(115, {Int(0), Int(1), Int(0), Text("abc"), StrVar(0)}).Pop(); }, ""},
      {"sub characters from start 0", [](qsb::Assembler& a) {
         a.Call(115, {Int(0), Int(0), Int(1), Text(kA + "b"), StrVar(0)}).Pop(); }, kA},
      {"sub characters past the end", [](qsb::Assembler& a) {
         // Start plus length would overflow 32 bits here; the expected result is simply the rest
         // of the text.
         a.Call(115, {Int(0), Int(2), Int(INT_MAX), Text(kA + "bc"), StrVar(0)}).Pop(); }, "bc"},
      {"sub characters start past the end", [](qsb::Assembler& a) {
         a.Call(115, {Int(0), Int(9), Int(3), Text("abc"), StrVar(0)}).Pop(); }, ""},
      {"sub bytes negative start", [](qsb::Assembler& a) {
         // A start below 1 is raised to 1 without shortening the length. Counting two bytes from
         // -3 would end before the text and give "".
         a.Call(115, {Int(1), Int(-3), Int(2), Text("abc"), StrVar(0)}).Pop(); }, "ab"},
      {"sub bytes lowest start", [](qsb::Assembler& a) {
         a.Call(115, {Int(1), Int(INT_MIN), Int(INT_MAX), Text("abc"), StrVar(0)}).Pop(); },
       "abc"},
      {"sub bytes past the end", [](qsb::Assembler& a) {
         a.Call(115, {Int(1), Int(3), Int(INT_MAX), Text("abc"), StrVar(0)}).Pop(); }, "c"},
      {"sub bytes start past the end", [](qsb::Assembler& a) {
         a.Call(115, {Int(1), Int(5), Int(1), Text("abc"), StrVar(0)}).Pop(); }, ""},
      {"sub bytes negative length", [](qsb::Assembler& a) {
         a.Call(115, {Int(1), Int(1), Int(-1), Text("abc"), StrVar(0)}).Pop(); }, ""},
      {"sub of an expanded variable", [](qsb::Assembler& a) {
         // Insertions are expanded before the cut: bytes 2 to 4 of "abXYc" are "bXY".
         a.Call(115, {Int(1), Int(2), Int(3), StrVar(1), StrVar(0)}).Pop(); }, "bXY"},
      // 116: A, B, destination
      {"concat", [](qsb::Assembler& a) {
         a.Call(116, {Text("ab"), StrVar(1), StrVar(0)}).Pop(); }, "ababXYc"},
      {"concat of two empty texts", [](qsb::Assembler& a) {
         a.Call(116, {Text(""), Text(""), StrVar(0)}).Pop(); }, ""},
      {"concat cut on a character boundary", [](qsb::Assembler& a) {
         // A result holds at most 255 bytes before its NUL, so 200 + 200 becomes 200 of the first
         // text and 55 of the second.
         a.Call(116, {Text(std::string(200, 'a')), Text(std::string(200, 'b')), StrVar(0)}).Pop(); },
       std::string(200, 'a') + std::string(55, 'b')},
      {"concat keeps pairs whole", [](qsb::Assembler& a) {
         // After 199 single bytes there is room for 255 - 199 = 56 more, which is 28 of the 100
         // two-byte characters.
         std::string pairs;
         for (int i = 0; i < 100; ++i) pairs += kA;
         a.Call(116, {Text(std::string(199, 'a')), Text(pairs), StrVar(0)}).Pop(); },
       [] { std::string s(199, 'a'); for (int i = 0; i < 28; ++i) s += kA; return s; }()},
      // 123: number, destination, full width, width, padding
      {"int padded", [](qsb::Assembler& a) {
         a.Call(123, {Int(7), StrVar(0), Int(0), Int(3), Text("0")}).Pop(); }, "007"},
      {"int full width padded", [](qsb::Assembler& a) {
         a.Call(123, {Int(7), StrVar(0), Int(1), Int(3), Text(kZero)}).Pop(); },
       kZero + kZero + kSeven},
      {"int wider than the width", [](qsb::Assembler& a) {
         // The width is a minimum, so a longer number is stored uncut.
         a.Call(123, {Int(12345), StrVar(0), Int(0), Int(3), Text("0")}).Pop(); }, "12345"},
      {"int negative", [](qsb::Assembler& a) {
         // The sign counts towards the width: "-42" takes three places of five, leaving two for
         // padding.
         a.Call(123, {Int(-42), StrVar(0), Int(0), Int(5), Text(" ")}).Pop(); }, "  -42"},
      {"int full width negative", [](qsb::Assembler& a) {
         // Padding goes in front of the sign even when the pad is a zero, and the sign itself is
         // converted to full width.
         a.Call(123, {Int(-7), StrVar(0), Int(1), Int(3), Text(kZero)}).Pop(); },
       kZero + kMinus + kSeven},
      {"int full width with a single-byte pad", [](qsb::Assembler& a) {
         // Only the number is converted to full width; the pad is used as given. The width counts
         // characters, so two pads are added although the result is four bytes long.
         a.Call(123, {Int(7), StrVar(0), Int(1), Int(3), Text("*")}).Pop(); }, "**" + kSeven},
      {"int double-byte pad in half width", [](qsb::Assembler& a) {
         a.Call(123, {Int(7), StrVar(0), Int(0), Int(3), Text(kA)}).Pop(); }, kA + kA + "7"},
      {"int pad is the first character", [](qsb::Assembler& a) {
         a.Call(123, {Int(7), StrVar(0), Int(0), Int(3), Text("xy")}).Pop(); }, "xx7"},
      {"int empty pad", [](qsb::Assembler& a) {
         a.Call(123, {Int(7), StrVar(0), Int(0), Int(3), Text("")}).Pop(); }, "7"},
      {"int huge width", [](qsb::Assembler& a) {
         // The padding comes first and the cut at 255 bytes takes the end, so the digit 7 itself
         // is lost.
         a.Call(123, {Int(7), StrVar(0), Int(0), Int(INT_MAX), Text("0")}).Pop(); },
       std::string(255, '0')},
      {"int huge width full width", [](qsb::Assembler& a) {
         // 127 full-width zeros take 254 bytes. The one byte left cannot hold half a character and
         // stays unused.
         a.Call(123, {Int(7), StrVar(0), Int(1), Int(100000), Text(kZero)}).Pop(); },
       [] { std::string s; for (int i = 0; i < 127; ++i) s += kZero; return s; }()},
      {"int lowest width", [](qsb::Assembler& a) {
         // INT_MIN has no positive counterpart in 32 bits, so its digits cannot come from a plain
         // negation. The negative width adds no padding.
         a.Call(123, {Int(INT_MIN), StrVar(0), Int(0), Int(INT_MIN), Text("0")}).Pop(); },
       "-2147483648"},
  };
  for (const StringCase& c : cases) {
    SCOPED_TRACE(c.name);
    RunScript(c.script);
    // Comparing the stored NUL too tells an empty result, which is one NUL byte, from a variable
    // of size 0.
    EXPECT_EQ(StringVar(0), c.stored + std::string(1, '\0'));
    EXPECT_TRUE(platform.boxes.Boxes().empty());
  }
}

struct IntCase {
  const char* name;
  std::function<void(qsb::Assembler&)> script;
  int32_t value;  // int variable 0 (or flag 0) afterwards
};

TEST_F(VariableTest, MeasuresAndComparisons) {
  const IntCase lengths[] = {
      // 130: text, unit, destination
      {"length in characters", [](qsb::Assembler& a) {
         a.Call(130, {Text(kA + "A" + kI), Int(0), IntVar(0)}).Pop(); }, 3},
      {"length in bytes", [](qsb::Assembler& a) {
         // Unit 2 counts bytes, 2 + 1 + 2 = 5, where unit 0 counts three characters in the same
         // text.
         a.Call(130, {Text(kA + "A" + kI), Int(2), IntVar(0)}).Pop(); }, 5},
      {"length of an expanded variable", [](qsb::Assembler& a) {
         // The stored value is 8 bytes long before its NUL, with the insertion code taking 5 of
         // them; the measured length is that of "abXYc".
         a.Call(130, {StrVar(1), Int(1), IntVar(0)}).Pop(); }, 5},
      {"length of an empty text", [](qsb::Assembler& a) {
         a.Call(130, {Text(""), Int(0), IntVar(0)}).Pop(); }, 0},
      {"length of a constant", [](qsb::Assembler& a) {
         a.Call(130, {qsb::StrConst(0), Int(0), IntVar(0)}).Pop(); }, 5},
  };
  for (const IntCase& c : lengths) {
    SCOPED_TRACE(c.name);
    RunScript(c.script);
    EXPECT_EQ(machine.intVars[0], c.value);
  }
  const IntCase comparisons[] = {
      // 105: A, B, destination flag
      {"empty literal and empty variable", [](qsb::Assembler& a) {
         a.Call(105, {Text(""), StrVar(3), qsb::FlagVar(0)}).Pop(); }, 1},
      {"different", [](qsb::Assembler& a) {
         a.Call(105, {Text("abc"), Text("abd"), qsb::FlagVar(0)}).Pop(); }, 0},
      {"prefix", [](qsb::Assembler& a) {
         a.Call(105, {Text("ab"), Text("abc"), qsb::FlagVar(0)}).Pop(); }, 0},
      {"after expansion", [](qsb::Assembler& a) {
         a.Call(105, {StrVar(1), Text("abXYc"), qsb::FlagVar(0)}).Pop(); }, 1},
  };
  for (const IntCase& c : comparisons) {
    SCOPED_TRACE(c.name);
    RunScript(c.script);
    EXPECT_EQ(machine.flags[0], c.value);
  }
  EXPECT_TRUE(platform.boxes.Boxes().empty());
}

// Records the first four draws of a seed, reseeds, and lets the script consume the same sequence.
// Each result then shows which draw it used, so a range below 1 that took a draw would shift the
// later ones.
TEST_F(VariableTest, RandomNumbersDrawOnlyForARangeOfOneOrMore) {
  SeedRandomGenerator(1234);
  std::vector<int32_t> draws;
  for (int i = 0; i < 4; ++i) draws.push_back(DrawRandom());
  SeedRandomGenerator(1234);
  RunScript([](qsb::Assembler& a) {
    a.Call(104, {Int(0), IntVar(0)}).Pop();     // no draw
    a.Call(104, {Int(-5), IntVar(1)}).Pop();    // no draw
    a.Call(104, {Int(1), IntVar(2)}).Pop();     // draw 0
    a.Call(104, {Int(1000), IntVar(3)}).Pop();  // draw 1
    a.Call(104, {Int(INT_MAX), IntVar(4)}).Pop();  // draw 2
  });
  EXPECT_EQ(machine.intVars[0], 0);
  EXPECT_EQ(machine.intVars[1], 0);
  EXPECT_EQ(machine.intVars[2], 0);
  EXPECT_EQ(machine.intVars[3], draws[1] % 1000);
  // A draw is at most kRandomMax, so the remainder by INT_MAX leaves it unchanged.
  EXPECT_EQ(machine.intVars[4], draws[2]);
  // The next draw being the fourth proves that the five commands took exactly three.
  EXPECT_EQ(DrawRandom(), draws[3]);
}

TEST(RandomGenerator, DrawsCoverTheirRangeAndRepeatPerSeed) {
  SeedRandomGenerator(99);
  std::vector<int> buckets(8, 0);
  int32_t low = kRandomMax, high = 0;
  std::vector<int32_t> first;
  for (int i = 0; i < 80000; ++i) {
    int32_t v = DrawRandom();
    // These must be ASSERTs: a value out of range would index outside the eight buckets below,
    // which cover 8 * 4096 = 32768 values.
    ASSERT_GE(v, 0);
    ASSERT_LE(v, kRandomMax);
    low = std::min(low, v);
    high = std::max(high, v);
    ++buckets[static_cast<size_t>(v / 4096)];
    if (i < 5) first.push_back(v);
  }
  EXPECT_LT(low, 16);
  EXPECT_GT(high, kRandomMax - 16);
  // 80000 draws over 8 buckets average 10000. The seed is fixed, so the counts are the same on
  // every run.
  for (int count : buckets) EXPECT_NEAR(count, 10000, 500);
  SeedRandomGenerator(99);
  for (int32_t v : first) EXPECT_EQ(DrawRandom(), v);
  SeedRandomGenerator(100);
  std::vector<int32_t> other;
  for (int i = 0; i < 5; ++i) other.push_back(DrawRandom());
  EXPECT_NE(other, first);
}

TEST_F(VariableTest, LocalDateAndTimeFromTheClock) {
  // The weekday comes third here, before the day. The command delivers month, day, weekday, hour,
  // minute and second, and leaves out the year and milliseconds.
  platform.clock.SetLocalTime({2024, 12, 0, 29, 23, 58, 7, 450});  // a Sunday
  RunScript([](qsb::Assembler& a) {
    a.Call(118, {IntVar(0), IntVar(1), IntVar(2), IntVar(3), IntVar(4), IntVar(5)}).Pop();
  });
  EXPECT_EQ(std::vector<int32_t>(machine.intVars.get(), machine.intVars.get() + 6),
            (std::vector<int32_t>{12, 29, 0, 23, 58, 7}));
}

TEST_F(VariableTest, LocalDateAndTimeSkipsNegativeOperands) {
  RunScript([](qsb::Assembler& a) {
    for (int i = 0; i < 6; ++i) a.Push(Int(-1));
    // The reference has to lie beneath the command's six operands, so that Assign can store the
    // result through it once they are taken.
    a.PushRef(kKindIntVar, 6);
    for (int i = 0; i < 6; ++i) a.Push(Int(-1));
    a.HostCommand(118).Assign().Pop();  // the result 0 into int variable 6
    a.Call(118, {Int(-1), IntVar(1), Int(-1), Int(-1), Int(-1), IntVar(2)}).Pop();
  });
  EXPECT_EQ(machine.intVars[6], 0);
  EXPECT_EQ(machine.intVars[1], 1);  // the headless clock's day
  EXPECT_EQ(machine.intVars[2], 0);
  EXPECT_EQ(machine.intVars[0], 0);
  EXPECT_TRUE(platform.boxes.Boxes().empty());
}

TEST_F(VariableTest, ClearVariablesLeavesPersistentValuesAndConstants) {
  qsb::Assembler a;
  a.Call(114, {}).Pop().End();
  Load(Spec(), a);
  // No variable starts at 0, so a slot the command missed would show.
  for (int i = 0; i < 8; ++i) machine.intVars[static_cast<size_t>(i)] = i + 1;
  machine.flags[1] = 1;
  SetStringVar(2, "text" + std::string(1, '\0'));
  machine.persistentInts[1] = 42;
  machine.persistentFlags[0] = 1;
  Run();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(machine.intVars[static_cast<size_t>(i)], 0);
  EXPECT_EQ(machine.flags[1], 0);
  ASSERT_EQ(machine.counts[kTableStringVars], 4);
  // Clearing leaves size 0, without even the NUL that the string commands store for an empty
  // result.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(machine.StringVarAt(i).Size(), 0);
  EXPECT_EQ(machine.persistentInts[1], 42);
  EXPECT_EQ(machine.persistentFlags[0], 1);
  EXPECT_EQ(machine.intConsts[0], 11);
  EXPECT_EQ(std::string(machine.StringConstAt(0).View()), "const");
}

// The machine refuses references outside their tables, but a plain int passed as the
// destination still reaches the command.
TEST_F(VariableTest, BadDestinationsShowTheAccessorBox) {
  RunScript([](qsb::Assembler& a) {
    a.Call(104, {Int(5), Int(99)}).Pop();
    a.Call(105, {Text("a"), Text("a"), Int(99)}).Pop();
    a.Call(116, {Text("a"), Text("b"), Int(99)}).Pop();
    // -1 shows a box here, although command 118 takes a negative operand as "skip this value".
    a.Call(130, {Text("a"), Int(0), Int(-1)}).Pop();
    a.Call(118, {Int(50), Int(-1), Int(-1), Int(-1), Int(-1), Int(-1)}).Pop();
  });
  std::string box = plat::SjisToUtf8(platform.boxes.Boxes().at(0).text);
  EXPECT_EQ(box, "アクセスバイオレーションしてます b");
  std::vector<char> letters;
  for (const plat::headless::BoxRecord& r : platform.boxes.Boxes()) letters.push_back(r.text.back());
  // The final letter tells the kind of destination: b for an int (104, 130, 118), d for a flag
  // (105), f for a string (116).
  EXPECT_EQ(letters, (std::vector<char>{'b', 'd', 'f', 'b', 'b'}));
  EXPECT_EQ(machine.operandTop, -1);  // each command still took its operands and finished
}

TEST_F(VariableTest, InputManagerIsCreatedOnceAndGivenToTheWindow) {
  RunScript([](qsb::Assembler& a) {
    a.Call(126, {}).Pop().Call(126, {}).Pop();
  });
  ASSERT_NE(gInput, nullptr);
  EXPECT_EQ(window.inputManager, gInput);
  EXPECT_NE(gInput->keyboard, nullptr);
  EXPECT_NE(gInput->mouse, nullptr);
  EXPECT_TRUE(platform.boxes.Boxes().empty());
  EXPECT_EQ(platform.clock.TotalSleptMs(), 0u);
}

TEST_F(VariableTest, InputManagerRetriesWhileInTheBackground) {
  platform.input.State().foreground = false;  // acquiring fails every time
  qsb::Assembler a;
  a.Call(126, {}).Pop().Call(12, {}).Pop().End();
  Load(Spec(), a);
  Run();
  ASSERT_EQ(platform.boxes.Boxes().size(), 1u);
  EXPECT_EQ(plat::SjisToUtf8(platform.boxes.Boxes()[0].text), "DirectInputマネージャ生成に失敗");
  EXPECT_EQ(platform.boxes.Boxes()[0].caption, "error");
  EXPECT_EQ(platform.boxes.Boxes()[0].owner, plat::kNoWindow);
  EXPECT_EQ(platform.clock.TotalSleptMs(), 29u * 100u);  // 30 attempts, 100 ms apart
  EXPECT_EQ(gInput, nullptr);
  EXPECT_EQ(machine.pc, 0);  // the program ends at the command
  EXPECT_TRUE(QuitRequested());
}

TEST_F(VariableTest, InputManagerSucceedsOnALaterAttempt) {
  qsb::Assembler a;
  a.Call(126, {}).Pop().End();
  Load(Spec(), a);
  platform.input.State().foreground = false;
  // The foreground returns once 500 ms have been slept. Attempts come at 0, 100 and so on, so the
  // sixth is the first to succeed.
  platform.clock.SetAdvanceHook([this] {
    if (platform.clock.TotalSleptMs() >= 500) platform.input.State().foreground = true;
  });
  Run();
  // The hook captures this test object, so it is removed before the object goes away.
  platform.clock.SetAdvanceHook({});
  EXPECT_NE(gInput, nullptr);
  EXPECT_TRUE(platform.boxes.Boxes().empty());
  EXPECT_EQ(platform.clock.TotalSleptMs(), 500u);
}

}  // namespace
