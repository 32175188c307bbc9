/*
 * Checks the format and the failure rules of the persistent variables' file, calling the machine's
 * save and load directly instead of running a whole engine. The fixture points the machine at a
 * temporary program folder, sizes the two tables and reads the file back raw, and a separate
 * decoder takes the bytes apart so that a mistake shared by save and load still shows. A load that
 * fails must leave the variables as they were. A load that cannot open an existing file succeeds
 * but makes the following save refuse, so several tests depend on the order of load, hook removal
 * and save.
 */
#include "save/common_data.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "../script/command_fixture.h"
#include "base/little_endian.h"
#include "base/random.h"
#include "file_fixture.h"
#include "platform/encoding.h"
#include "platform/paths.h"
#include "save/save_version.h"

namespace {

using qsb::Int;
using qsb::IntVar;

// The file as its table describes it, read without the engine's code.
struct Decoded {
  std::string version;  // all 16 bytes
  std::vector<int32_t> ints;
  std::vector<uint8_t> flags;
};

// The layout after the 16 version bytes is P int masks, P masked ints, F flag masks and F masked
// flags. With P = 2 and F = 3 the int masks are at 16 and 20, the ints at 24 and 28, the flag
// masks at 32 to 34 and the flags at 35 to 37.
Decoded DecodeByTable(const std::string& file, size_t p, size_t f) {
  Decoded d;
  d.version = file.substr(0, 16);
  // The checked access throws on a file that is too short, which fails the test instead of reading
  // past the string.
  auto byte = [&](size_t at) { return static_cast<uint8_t>(file.at(at)); };
  auto word = [&](size_t at) {
    // The top byte is widened to unsigned before its shift, because as an int a byte of 0x80 or
    // more would run into the sign bit.
    return static_cast<uint32_t>(byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16 | static_cast<uint32_t>(byte(at + 3)) << 24);
  };
  for (size_t i = 0; i < p; ++i) d.ints.push_back(static_cast<int32_t>(word(16 + 4 * p + 4 * i) ^ word(16 + 4 * i)));
  for (size_t i = 0; i < f; ++i) d.flags.push_back(byte(16 + 8 * p + f + i) ^ byte(16 + 8 * p + i));
  return d;
}

std::string Field(const std::string& text) {
  VersionField field = MakeVersionField(TString(text));
  // Built from the iterators and not from a C string, so the zeros that pad the field take part in
  // the comparisons.
  return std::string(field.begin(), field.end());
}

struct CommonDataTest : CommandTest {
  TempFolder dir;
  std::string folder;

  void SetUp() override {
    // The base set-up comes first, as the lines after it change the machine it prepares.
    CommandTest::SetUp();
    folder = dir.UseAsProgramFolder();
    machine.saveFolder.Assign(folder + "sav\\");
  }
  void Tables(int32_t p, int32_t f) {
    machine.SetTableCount(kTablePersistentInts, p);
    machine.SetTableCount(kTablePersistentFlags, f);
  }
  std::string File() const { return dir.Read("sav/SAVE__.CRV"); }
  bool Exists() const { return std::filesystem::exists(dir.Native("sav/SAVE__.CRV")); }
  // An empty version stands for the default one, so tests that pass none still write and expect a
  // full version field.
  bool Save(const char* version = "") { return machine.SaveCommonData(TString(version)); }
  bool Load(const char* version = "") { return machine.LoadCommonData(TString(version)); }
  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    // Box texts are held in Shift-JIS, while the expected strings in this file are UTF-8.
    for (const auto& box : platform.boxes.Boxes()) texts.push_back(plat::SjisToUtf8(box.text));
    return texts;
  }
};

constexpr const char* kVersionBox = "バージョンの異なるセーブデータを読み込もうとしました。\n起動を中止します。";

TEST(VersionField, FromTheRawVersionBytes) {
  struct Case {
    std::string text;
    std::string field;
  };
  // 16 Shift-JIS bytes (eight pairs): the cut keeps the lead byte of the last pair.
  std::string pairs = plat::Utf8ToSjis("あいうえおかきく");
  ASSERT_EQ(pairs.size(), 16u);
  const Case cases[] = {
      {"", std::string("DEFAULTVERSION\0\0", 16)},
      {"v1", std::string("v1") + std::string(14, '\0')},
      {"123456789012345", std::string("123456789012345") + '\0'},
      {"12345678901234567890", std::string("123456789012345") + '\0'},
      {pairs, pairs.substr(0, 15) + '\0'},
  };
  for (const Case& c : cases) EXPECT_EQ(Field(c.text), c.field) << c.text;
}

TEST_F(CommonDataTest, RoundTripsEveryShapeInItsExactLength) {
  struct Shape {
    int32_t p, f;
  };
  // INT32_MIN and -7 show that the sign bit survives the masking.
  const int32_t values[] = {INT32_MIN, -7, 123456789};
  for (Shape s : {Shape{0, 0}, Shape{3, 0}, Shape{0, 5}, Shape{2, 3}}) {
    SCOPED_TRACE(std::to_string(s.p) + " ints, " + std::to_string(s.f) + " flags");
    Tables(0, 0);
    Tables(s.p, s.f);
    for (int32_t i = 0; i < s.p; ++i) machine.persistentInts[i] = values[i];
    // The flags become 1, 0, 3, 0, 5: the values over 1 show that the file stores any set flag as
    // 1, and that the load brings back 1 and not the old 3 or 5.
    for (int32_t i = 0; i < s.f; ++i) machine.persistentFlags[i] = static_cast<uint8_t>(i % 2 ? 0 : 1 + i);
    ASSERT_TRUE(Save("game 1.0"));
    std::string file = File();
    EXPECT_EQ(file.size(), 16u + 8u * s.p + 2u * s.f);
    Decoded d = DecodeByTable(file, s.p, s.f);
    EXPECT_EQ(d.version, Field("game 1.0"));
    for (int32_t i = 0; i < s.p; ++i) EXPECT_EQ(d.ints[i], machine.persistentInts[i]);
    for (int32_t i = 0; i < s.f; ++i) EXPECT_EQ(d.flags[i], machine.persistentFlags[i] ? 1 : 0);

    // Copied out first, because the tables are resized before the comparison.
    std::vector<int32_t> ints(machine.persistentInts.get(), machine.persistentInts.get() + s.p);
    Tables(0, 0);
    Tables(s.p, s.f);
    ASSERT_TRUE(Load("game 1.0"));
    for (int32_t i = 0; i < s.p; ++i) EXPECT_EQ(machine.persistentInts[i], ints[i]);
    for (int32_t i = 0; i < s.f; ++i) EXPECT_EQ(machine.persistentFlags[i], i % 2 ? 0 : 1);
  }
  EXPECT_TRUE(platform.boxes.Boxes().empty());
}

TEST_F(CommonDataTest, EachWriteDrawsFreshMasksFromTheScriptsGenerator) {
  Tables(2, 3);
  machine.persistentInts[0] = 5;
  machine.persistentInts[1] = -5;
  machine.persistentFlags[2] = 1;
  ASSERT_TRUE(Save());
  std::string first = File();
  ASSERT_TRUE(Save());
  std::string second = File();
  // The variables are the same in both files, so a difference after the version bytes can only
  // come from the masks.
  EXPECT_NE(first.substr(16), second.substr(16));
  Decoded a = DecodeByTable(first, 2, 3), b = DecodeByTable(second, 2, 3);
  EXPECT_EQ(a.ints, b.ints);
  EXPECT_EQ(a.flags, b.flags);

  // The masks are the next P + F draws; the random command then gets the draw after them.
  SeedRandomGenerator(77);
  // Two ints and three flags use five draws, so the sixth, draws[5], is the one left for the
  // script.
  std::vector<int32_t> draws;
  for (int i = 0; i < 6; ++i) draws.push_back(DrawRandom());
  SeedRandomGenerator(77);
  ASSERT_TRUE(Save());
  std::string file = File();
  auto byte = [&](size_t at) { return static_cast<uint8_t>(file[at]); };
  EXPECT_EQ(LoadLE32(reinterpret_cast<const uint8_t*>(file.data()) + 16), draws[0]);
  EXPECT_EQ(LoadLE32(reinterpret_cast<const uint8_t*>(file.data()) + 20), draws[1]);
  // A flag's mask is the low byte of its draw; the flag masks start at 16 + 8 * 2 = 32.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(byte(32 + static_cast<size_t>(i)), draws[2 + static_cast<size_t>(i)] & 0xFF);
  // The base class is named because the fixture's own Load, which reads the common data, hides the
  // one that loads a script. With INT_MAX as its argument, command 104 is expected to hand over
  // the draw unchanged.
  CommandTest::Load({.intVars = 1, .persistentInts = 2, .persistentFlags = 3},
       qsb::Assembler().Call(104, {Int(INT_MAX), IntVar(0)}).Pop().Call(1, {}).End());
  Run(100);
  EXPECT_EQ(machine.intVars[0], draws[5]);
}

TEST_F(CommonDataTest, ReadingChecksTheWholeContentBeforeChangingAnything) {
  Tables(1, 2);
  machine.persistentInts[0] = 42;
  machine.persistentFlags[0] = 1;
  ASSERT_TRUE(Save("v2"));
  const std::string good = File();
  auto withFlagUnmaskingTo = [&](int flag, uint8_t value) {
    std::string f = good;
    // With one int and two flags, the flag masks are at 24 and 25 and the masked flags at 26 and
    // 27. Storing mask ^ value makes the byte unmask to exactly that value.
    f[16 + 8 + 2 + static_cast<size_t>(flag)] = static_cast<char>(static_cast<uint8_t>(f[16 + 8 + static_cast<size_t>(flag)]) ^ value);
    return f;
  };
  struct Case {
    const char* name;
    std::string file;
    const char* version;
    bool result;
    bool versionBox;
    int32_t intAfter;
    std::vector<uint8_t> flagsAfter;
  };
  // A flag counts as set only when it unmasks to 1, so 2 loads as 0. The version is compared
  // before the length: a short file of another version shows the version box, while one under 16
  // bytes has no whole version to compare and fails without a box.
  const Case cases[] = {
      {"as written", good, "v2", true, false, 42, {1, 0}},
      {"a flag unmasking to 2", withFlagUnmaskingTo(0, 2), "v2", true, false, 42, {0, 0}},
      {"a flag unmasking to 1", withFlagUnmaskingTo(1, 1), "v2", true, false, 42, {1, 1}},
      {"trailing bytes", good + "trailing", "v2", true, false, 42, {1, 0}},
      {"one byte short", good.substr(0, good.size() - 1), "v2", false, false, -3, {9, 9}},
      {"under 16 bytes", good.substr(0, 15), "other", false, false, -3, {9, 9}},
      {"another version", good, "v3", false, true, -3, {9, 9}},
      {"another version and short", good.substr(0, 20), "v3", false, true, -3, {9, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("sav/SAVE__.CRV", c.file);
    // Neither -3 nor 9 can come out of these files, so finding them afterwards proves that a
    // failed load wrote nothing.
    machine.persistentInts[0] = -3;
    machine.persistentFlags[0] = machine.persistentFlags[1] = 9;
    platform.boxes.Clear();
    EXPECT_EQ(Load(c.version), c.result);
    EXPECT_EQ(machine.persistentInts[0], c.intAfter);
    EXPECT_EQ(std::vector<uint8_t>(machine.persistentFlags.get(), machine.persistentFlags.get() + 2), c.flagsAfter);
    EXPECT_EQ(Boxes(), c.versionBox ? std::vector<std::string>{kVersionBox} : std::vector<std::string>{});
    if (c.versionBox) {
      EXPECT_EQ(platform.boxes.Boxes()[0].owner, plat::kNoWindow);
    }
  }
}

TEST_F(CommonDataTest, VersionsCompareOnTheirSixteenFieldBytes) {
  struct Case {
    const char* written;
    const char* expected;
    bool match;
  };
  // Texts are cut to 15 bytes before they are compared, so differences from the sixteenth byte on
  // do not count, while a text one byte shorter has a zero where the other has its last character.
  const Case cases[] = {
      {"", "", true},
      {"", "DEFAULTVERSION", true},  // the default is those fourteen bytes and two zeros
      {"", "DEFAULTVERSION!", false},
      {"123456789012345", "123456789012345", true},
      {"123456789012345AAAAA", "123456789012345BBBBB", true},  // agree in their first 15 bytes
      {"123456789012345", "12345678901234", false},
  };
  Tables(1, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.written) + " / " + c.expected);
    machine.persistentInts[0] = 11;
    ASSERT_TRUE(Save(c.written));
    // Saved as 11 and cleared to 0, so the value tells whether the load wrote it.
    machine.persistentInts[0] = 0;
    EXPECT_EQ(Load(c.expected), c.match);
    EXPECT_EQ(machine.persistentInts[0], c.match ? 11 : 0);
  }
}

TEST_F(CommonDataTest, AMissingFileOrFolderLeavesTheVariables) {
  Tables(1, 1);
  machine.persistentInts[0] = 8;
  // A missing file is the normal state of a first run: the load succeeds and changes nothing.
  EXPECT_TRUE(Load());
  EXPECT_EQ(machine.persistentInts[0], 8);
  // The first write makes the missing save folder, one level.
  EXPECT_TRUE(Save());
  EXPECT_TRUE(Exists());
  // Two levels are missing here, so the save must fail, and without leaving the outer folder
  // behind.
  machine.saveFolder.Assign(folder + "a\\b\\");
  EXPECT_TRUE(Load());
  EXPECT_FALSE(Save());
  EXPECT_FALSE(std::filesystem::exists(dir.Native("a")));
}

TEST_F(CommonDataTest, AShiftJisSaveFolderName) {
  Tables(1, 0);
  // The machine keeps its path in Shift-JIS with a closing backslash; the check below uses the
  // UTF-8 name on disk.
  machine.saveFolder.Assign(folder + plat::Utf8ToSjis("セーブ\\"));
  machine.persistentInts[0] = 3;
  ASSERT_TRUE(Save());
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.Native("セーブ/SAVE__.CRV")));
  machine.persistentInts[0] = 0;
  EXPECT_TRUE(Load());
  EXPECT_EQ(machine.persistentInts[0], 3);
}

int FailOpenRead(plat::FileStep step) { return step == plat::FileStep::kOpenRead ? EACCES : 0; }
int FailRead(plat::FileStep step) { return step == plat::FileStep::kRead ? EIO : 0; }

TEST_F(CommonDataTest, AFileThatCannotBeOpenedIsKeptAndNeverWritten) {
  Tables(1, 1);
  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"a folder of that name", [&] { dir.MakeFolder("sav/SAVE__.CRV"); }},
      {"an error at the open", [&] {
         dir.Write("sav/SAVE__.CRV", "the player's data");
         plat::SetFileFaultHook(FailOpenRead);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the case before left, since its folder would stand in the way of this case's
    // file.
    std::filesystem::remove_all(dir.Native("sav"));
    c.arrange();
    machine.persistentInts[0] = 4;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(Load());
    // Removed before the save, so in the second case the refusal rests on the failed load and not
    // on the hook.
    plat::SetFileFaultHook(nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("SAVE__.CRV"), std::string::npos) << err;
    EXPECT_EQ(machine.persistentInts[0], 4);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Save());
    testing::internal::GetCapturedStderr();
    if (std::filesystem::is_directory(dir.Native("sav/SAVE__.CRV"))) {
      // Nothing, not even a temporary file, may be put into the folder that has the file's name.
      EXPECT_TRUE(std::filesystem::is_empty(dir.Native("sav/SAVE__.CRV")));
    } else {
      EXPECT_EQ(File(), "the player's data");
    }
  }
  EXPECT_TRUE(platform.boxes.Boxes().empty());
}

// The load itself stays silent about a read error and just returns false; the box for it comes up
// when a whole engine start fails.
TEST_F(CommonDataTest, AReadThatFailsOnceOpenFailsWithoutABox) {
  Tables(1, 0);
  ASSERT_TRUE(Save());
  plat::SetFileFaultHook(FailRead);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Load());
  testing::internal::GetCapturedStderr();
  plat::SetFileFaultHook(nullptr);
  EXPECT_TRUE(platform.boxes.Boxes().empty());
}

}  // namespace
