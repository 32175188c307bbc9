/*
 * Checks how engine names, Shift-JIS text with backslashes, are resolved to native files below the
 * program folder, and how files are located, read and replaced through such names. The fixture
 * makes a temporary folder the program folder, and its helpers put that folder before a name and
 * cut it off the result, so the tables hold relative names on both sides. The program folder is
 * state shared by the whole process, so it has to be set before a name is resolved. Later tests
 * also install a fault hook that makes one chosen step of a file operation fail, then look at what
 * is left on disk.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "file_fixture.h"

namespace {

// GoogleTest builds a new fixture for each test, so files written in one are not there in the
// next.
class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = dir_.UseAsProgramFolder(); }
  // The native path an engine name below the program folder resolves to; "-" when not found.
  std::string Read(const std::string& name) const {
    // An empty result means the program folder itself, which is why "not found" needs the separate
    // mark "-".
    std::string native;
    return plat::ResolvePath(folder_ + name, plat::PathUse::kReadFile, native) ? native.substr(dir_.Path().size()) : "-";
  }
  std::string Write(const std::string& name) const {
    // Unlike Read, this can succeed for a file that does not exist yet, provided its folder does.
    std::string native;
    return plat::ResolvePath(folder_ + name, plat::PathUse::kWriteFile, native) ? native.substr(dir_.Path().size()) : "-";
  }

  TempFolder dir_;
  std::string folder_;
};

TEST_F(PathsTest, ProgramFolderEngineForm) {
  // Names are appended to folder_ with nothing between, so it has to end in a separator.
  EXPECT_EQ(folder_.back(), '\\');
  EXPECT_EQ(folder_.find('/'), std::string::npos);
  EXPECT_EQ(plat::ProgramStem(), "crvnbody");
}

TEST_F(PathsTest, CaseVariantsOnDisk) {
  dir_.Write("INIT.QSB", "a");
  dir_.Write("Qsb/start.Qsb", "b");
  // These two names differ only in case, so the test needs a case-sensitive file system. 'B' is
  // 0x42 and 'b' is 0x62, which puts BG.png first when a request matches neither exactly.
  dir_.Write("grp/BG.png", "c");
  dir_.Write("grp/bg.PNG", "d");
  dir_.Write("\xEF\xBC\xA1\xEF\xBC\xA2.PNG", "e");  // full-width "AB"
  // Each component is matched on its own: QSB finds Qsb, then START.QSB finds start.Qsb inside it.
  // An extension is not supplied for a bare INIT, and a trailing separator asks for a folder, so
  // both end as "-".
  const std::pair<const char*, const char*> cases[] = {
      {"INIT.QSB", "INIT.QSB"},
      {"init.qsb", "INIT.QSB"},
      {"QSB\\START.QSB", "Qsb/start.Qsb"},
      {"qsb/Start.qsb", "Qsb/start.Qsb"},
      {"grp\\BG.png", "grp/BG.png"},  // the exact spelling wins over another case variant
      {"grp\\bg.PNG", "grp/bg.PNG"},
      {"\x82\x81\x82\x82.png", "\xEF\xBC\xA1\xEF\xBC\xA2.PNG"},  // full-width "ab" in Shift-JIS
      {"qsb\\..\\INIT.QSB", "INIT.QSB"},
      {"grp\\\\.\\BG.png", "grp/BG.png"},
      {"INIT", "-"},
      {"INIT.QSB\\", "-"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(Read(name), expected) << name;
  // Neither spelling is exact: the first in byte order is taken, the same every time.
  EXPECT_EQ(Read("GRP\\BG.PNG"), "grp/BG.png");
}

TEST_F(PathsTest, ShiftJisNamesMatchUtf8Files) {
  // The same character has different bytes on each side: 背 is E8 83 8C on disk and 94 77 in the
  // request.
  dir_.Write("\xE8\x83\x8C\xE6\x99\xAF.PNG", "bg");                // 背景.PNG
  dir_.Write("\xE3\x82\xBD\xE3\x83\xA9/\xE8\xA1\xA8.OGG", "sky");  // ソラ/表.OGG
  EXPECT_EQ(Read("\x94\x77\x8C\x69.PNG"), "\xE8\x83\x8C\xE6\x99\xAF.PNG");
  // ソ and 表 end in the trail byte 0x5C, which is no separator.
  EXPECT_EQ(Read("\x83\x5C\x83\x89\\\x95\x5C.ogg"), "\xE3\x82\xBD\xE3\x83\xA9/\xE8\xA1\xA8.OGG");
}

TEST_F(PathsTest, OnlyRegularFilesAreRead) {
  dir_.MakeFolder("BG.PNG");
  // Writing x is what creates the folder sav.
  dir_.Write("sav/x", "");
  EXPECT_EQ(Read("BG.PNG"), "-");
  EXPECT_EQ(Read("sav"), "-");
  EXPECT_EQ(Write("BG.PNG"), "-");
  // The folder part takes its spelling from the disk, while a file that is not there yet keeps the
  // spelling asked for.
  EXPECT_EQ(Write("SAV\\SAVE01.CRV"), "sav/SAVE01.CRV");
  // Resolving for writing does not create a missing folder.
  EXPECT_EQ(Write("nosuch\\SAVE01.CRV"), "-");
  // Linux lets a folder be opened for reading, so this refusal has to come from a check of the
  // file type.
  EXPECT_EQ(plat::OpenFile(folder_ + "BG.PNG", "rb"), nullptr);
  EXPECT_EQ(plat::OpenFileHandle(folder_ + "BG.PNG"), plat::kNoFile);
}

TEST_F(PathsTest, NamesStayInsideTheProgramFolder) {
  TempFolder outside;
  outside.Write("secret.txt", "s");
  std::string climb;
  // Twelve steps are meant to reach the root from the temporary folder, after which the rest of
  // the path leads down to the other one.
  for (size_t i = 0; i < 12; ++i) climb += "..\\";
  std::string outsideEngine = plat::EngineForm(outside.Path()) + "secret.txt";
  // The first two names lead to a file that exists, so "-" for them means refused and not merely
  // missing.
  const std::string cases[] = {
      "..\\" + outside.Path().substr(outside.Path().find("corvane-test-")) + "secret.txt",
      climb + outside.Path().substr(1) + "secret.txt",
      "qsb\\..\\..\\x",
      "\\etc\\passwd",
      "/etc/passwd",
      "C:\\x.txt",
      "C:x.txt",
      "grp\\..\\..",
  };
  for (const std::string& name : cases) {
    EXPECT_EQ(Read(name), "-") << name;
    // Write is the sharper check for names such as C:x.txt: as a plain new file name it would
    // resolve inside the program folder, so only treating it as a drive gives "-".
    EXPECT_EQ(Write(name), "-") << name;
  }
  std::string native;
  EXPECT_FALSE(plat::ResolvePath(outsideEngine, plat::PathUse::kReadFile, native));
  EXPECT_FALSE(plat::ResolvePath("secret.txt", plat::PathUse::kReadFile, native));
}

// Windows reads a run of separators as one wherever it stands below the root; roots, drives and
// climbs stay outside.
TEST_F(PathsTest, RunsOfSeparatorsReadAsOne) {
  dir_.Write("INIT.QSB", "a");
  dir_.Write("grp/sub/BG.PNG", "b");
  dir_.Write("\xE8\xA1\xA8/A.PNG", "c");  // 表, whose Shift-JIS trail byte is 0x5C
  // Read puts folder_ with its final backslash in front, so a name that starts with two of them
  // makes a run of three. Climbs are counted by component: from grp\sub two steps up reach the
  // program folder and INIT.QSB is found, while from grp the same two steps leave it.
  const std::pair<const char*, const char*> reads[] = {
      {"\\INIT.QSB", "INIT.QSB"},
      {"\\\\init.qsb", "INIT.QSB"},
      {"/\\INIT.QSB", "INIT.QSB"},
      {"grp\\\\sub\\BG.PNG", "grp/sub/BG.PNG"},
      {"grp\\sub\\\\\\BG.PNG", "grp/sub/BG.PNG"},
      {"\\\\grp//\\sub\\\\BG.PNG", "grp/sub/BG.PNG"},
      {"grp\\\\.\\\\sub\\BG.PNG", "grp/sub/BG.PNG"},
      {"grp\\sub\\\\..\\\\..\\INIT.QSB", "INIT.QSB"},
      {"\x95\x5C\\\\A.PNG", "\xE8\xA1\xA8/A.PNG"},
      {"\x95\x5C\\\\\\a.png", "\xE8\xA1\xA8/A.PNG"},
      {"INIT.QSB\\\\", "-"},  // a folder's name, not a file's
      {"grp\\\\sub\\\\\\", "-"},
      {"\\\\..\\INIT.QSB", "-"},  // climbs out
      {"grp\\\\..\\\\..\\\\INIT.QSB", "-"},
      {"\\\\C:\\INIT.QSB", "-"},  // a drive
      {"grp\\\\C:INIT.QSB", "-"},
  };
  for (const auto& [name, expected] : reads) EXPECT_EQ(Read(name), expected) << name;
  EXPECT_EQ(Write("\\\\SAVE__.CRV"), "SAVE__.CRV");
  EXPECT_EQ(Write("grp\\\\SAVE__.CRV"), "grp/SAVE__.CRV");
  EXPECT_EQ(Write("\\\\..\\SAVE__.CRV"), "-");

  std::string native;
  auto folder = [&](const std::string& path) {
    return plat::ResolvePath(path, plat::PathUse::kFolder, native) ? native.substr(dir_.Path().size()) : "-";
  };
  // The empty string means the native path is exactly as long as the program folder's own, final
  // slash included.
  EXPECT_EQ(folder(folder_ + "\\"), "");  // a save folder name of a lone separator
  EXPECT_EQ(folder(folder_ + "\\\\"), "");
  EXPECT_EQ(folder(folder_ + "grp\\\\sub\\\\"), "grp/sub");
  // The program folder's own separators doubled still name it; a path that starts anywhere else,
  // a network name among them, does not.
  std::string doubled = folder_;
  // The search starts at index 1 so that a separator at the very front is not the one doubled. An
  // extra one in front changes the root, and the loop below expects that to be refused.
  doubled.insert(doubled.find('\\', 1), "\\");
  EXPECT_TRUE(plat::ResolvePath(doubled + "INIT.QSB", plat::PathUse::kReadFile, native)) << doubled;
  for (const std::string& outside : {"\\" + folder_ + "INIT.QSB", std::string("\\INIT.QSB"),
                                   std::string("\\\\INIT.QSB"), std::string("INIT.QSB")}) {
    // These call ResolvePath directly because Read and Write would put the program folder in
    // front.
    EXPECT_FALSE(plat::ResolvePath(outside, plat::PathUse::kReadFile, native)) << outside;
    EXPECT_FALSE(plat::ResolvePath(outside, plat::PathUse::kWriteFile, native)) << outside;
  }
}

// Names stored on disk as raw code page 932 bytes, as archives unpacked without converting them
// leave them; all of them are not UTF-8.
TEST_F(PathsTest, RawCodePage932NamesAreFound) {
  dir_.Write("\x94\x77\x8C\x69.PNG", "bg");                    // 背景.PNG
  dir_.Write("\x89\xE6\x91\x9C/\x95\x5C.OGG", "sound");          // 画像/表.OGG
  dir_.Write("\x82\x60\x82\x61.PNG", "ab");                    // full-width "AB"
  // When both encodings hold the same engine name the UTF-8 file wins, even for ".bmp", where only
  // a code page 932 file has the exact case.
  dir_.Write("\xE8\x83\x8C\xE6\x99\xAF.BMP", "utf-8");          // 背景.BMP in UTF-8 ...
  dir_.Write("\x94\x77\x8C\x69.BMP", "cp932");                 // ... and in code page 932
  dir_.Write("\x94\x77\x8C\x69.bmp", "cp932 lower case");
  // 0x81 starts a two-byte character in code page 932, but 0x20 cannot be its second byte, and
  // 0x81 cannot start a UTF-8 character. Asking with the very same bytes therefore finds nothing.
  dir_.Write("\x81\x20X.PNG", "neither");                       // no encoding at all
  const std::pair<const char*, const char*> cases[] = {
      {"\x94\x77\x8C\x69.png", "\x94\x77\x8C\x69.PNG"},
      {"\x89\xE6\x91\x9C\\\x95\x5C.ogg", "\x89\xE6\x91\x9C/\x95\x5C.OGG"},
      {"\x82\x81\x82\x82.png", "\x82\x60\x82\x61.PNG"},  // full-width "ab"
      {"\x94\x77\x8C\x69.BMP", "\xE8\x83\x8C\xE6\x99\xAF.BMP"},
      {"\x94\x77\x8C\x69.bmp", "\xE8\x83\x8C\xE6\x99\xAF.BMP"},
      {"\x81\x20X.PNG", "-"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(Read(name), expected) << name;
  EXPECT_EQ(Write("\x94\x77\x8C\x69.PNG"), "\x94\x77\x8C\x69.PNG");  // replaced under its own name

  // A program folder named in code page 932 has its engine form in Shift-JIS.
  dir_.Write("\x83\x51\x81\x5B\x83\x80/INIT.QSB", "init");  // ゲーム
  // This replaces the location SetUp chose while folder_ keeps the old one, so the checks below
  // build their paths from the new folder instead of using Read.
  plat::SetProgramLocation({dir_.Native("\x83\x51\x81\x5B\x83\x80/"), "\x8A\x4A\x8E\x6E"});  // 開始
  std::string folder = plat::ProgramFolder();
  // Eight bytes are three two-byte characters and the separator on each side.
  EXPECT_EQ(folder.substr(folder.size() - 8), "\\\x83\x51\x81\x5B\x83\x80\\");
  EXPECT_EQ(plat::ProgramStem(), "\x8A\x4A\x8E\x6E");
  std::string native;
  EXPECT_TRUE(plat::ResolvePath(folder + "init.qsb", plat::PathUse::kReadFile, native));
  EXPECT_EQ(native, dir_.Native("\x83\x51\x81\x5B\x83\x80/INIT.QSB"));
}

TEST_F(PathsTest, ListingsFollowChanges) {
  dir_.Write("A.PNG", "a");
  EXPECT_EQ(Read("a.png"), "A.PNG");
  // Asking before the file exists matters: a remembered miss, or a remembered listing of the
  // folder, would make the next lookup of b.png fail.
  EXPECT_EQ(Read("b.png"), "-");
  dir_.Write("B.PNG", "b");
  EXPECT_EQ(Read("b.png"), "B.PNG");
  std::filesystem::remove(dir_.Native("A.PNG"));
  EXPECT_EQ(Read("a.png"), "-");
  // A file written through the resolver is found at once.
  std::FILE* f = plat::OpenFile(folder_ + "new.dat", "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(Read("NEW.DAT"), "new.dat");
}

TEST(PathsHandles, ReadSeekSize) {
  TempFolder dir;
  std::string folder = dir.UseAsProgramFolder();
  dir.Write("F.BIN", "0123456789");
  plat::FileHandle h = plat::OpenFileHandle(folder + "f.bin");
  ASSERT_NE(h, plat::kNoFile);
  EXPECT_EQ(plat::FileHandleSize(h), 10);
  ASSERT_TRUE(plat::SeekFileHandle(h, 7));
  char buffer[8] = {};
  // From offset 7 of 10 bytes only 3 remain, so a buffer of 8 gets a short count and not an error.
  EXPECT_EQ(plat::ReadFileHandle(h, buffer, sizeof buffer), 3);
  EXPECT_EQ(std::string(buffer, 3), "789");
  plat::CloseFileHandle(h);
}

TEST(StripExtension, OnlyARealExtension) {
  // Only the last dot counts, a dot in first place does not start an extension, and a final dot is
  // dropped though nothing follows it.
  const std::pair<const char*, const char*> cases[] = {
      {"crvnbody.exe", "crvnbody"}, {"corvane", "corvane"}, {".hidden", ".hidden"},
      {"a.b.c", "a.b"},             {"x.", "x"},
  };
  for (const auto& [name, stem] : cases) EXPECT_EQ(plat::StripExtension(name), stem) << name;
}

// ---- the program folder and stem ----------------------------------------------------------------

struct Located {
  bool ok;
  plat::ProgramLocation location;
  std::string error;
};

Located Locate(std::initializer_list<const char*> args) {
  // Unlike the argv of main, this array has no null pointer after its last entry, so the callee
  // has to go by the count.
  std::vector<const char*> argv(args);
  Located l{};
  l.ok = plat::LocateProgram(static_cast<int>(argv.size()), argv.data(), l.location, l.error);
  return l;
}

TEST(LocateProgram, FromTheStartedName) {
  TempFolder dir;
  dir.MakeFolder("game");
  // A symlink placed in a game folder counts as that folder.
  std::filesystem::create_symlink("/proc/self/exe", dir.Native("game/crvnbody.exe"));
  // The link leads to the test binary, but the folder expected is the one holding the link, so the
  // link must not be followed.
  std::string started = dir.Native("game/crvnbody.exe");
  Located l = Locate({started.c_str()});
  ASSERT_TRUE(l.ok);
  EXPECT_EQ(l.location.folder, dir.Native("game/"));
  EXPECT_EQ(l.location.stem, "crvnbody");

  // No file of this name exists: folder and stem come from the text of the path, with "game/.."
  // folded away.
  std::string plain = dir.Native("game/../game/corvane");
  l = Locate({plain.c_str()});
  EXPECT_EQ(l.location.folder, dir.Native("game/"));
  EXPECT_EQ(l.location.stem, "corvane");
}

TEST(LocateProgram, FromAFolderArgument) {
  TempFolder dir;
  dir.Write("one/GAME.EXE", "");
  dir.Write("one/other.INF", "");
  dir.Write("two/A.exe", "");
  dir.Write("two/B.EXE", "");
  dir.Write("two/settings.inf", "");
  dir.Write("three/readme.txt", "");
  dir.MakeFolder("three/folder.exe");
  struct Case {
    const char* folder;
    const char* stem;
  };
  // Folder one has a single .exe, which decides over the .INF. Folder two has two, so neither is
  // taken and its only .inf gives the stem. In three, folder.exe is a directory and does not
  // count, which leaves corvane.
  const Case cases[] = {{"one", "GAME"}, {"two", "settings"}, {"three", "corvane"}};
  for (const Case& c : cases) {
    std::string arg = dir.Native(c.folder);
    Located l = Locate({"/usr/bin/corvane", arg.c_str()});
    ASSERT_TRUE(l.ok) << l.error;
    EXPECT_EQ(l.location.folder, dir.Native(std::string(c.folder) + "/"));
    EXPECT_EQ(l.location.stem, c.stem) << c.folder;
  }
  std::string file = dir.Native("three/readme.txt");
  // The argument has to be a folder, and at most one may follow the program name.
  EXPECT_FALSE(Locate({"corvane", file.c_str()}).ok);
  EXPECT_FALSE(Locate({"corvane", "a", "b"}).ok);
}

}  // namespace

namespace {

// The hook receives nothing but the step, so the choice reaches it through this variable.
plat::FileStep gFailingStep;
// A nonzero result is the error number the step fails with; 0 lets it go ahead.
int FailChosenStep(plat::FileStep step) { return step == gFailingStep ? EIO : 0; }

// Fails the chosen step of the file operations while it lives.
struct FaultAt {
  // Only one may live at a time, since the destructor clears the hook and does not restore an
  // earlier one.
  explicit FaultAt(plat::FileStep step) {
    gFailingStep = step;
    plat::SetFileFaultHook(FailChosenStep);
  }
  ~FaultAt() { plat::SetFileFaultHook(nullptr); }
};

// Lists folders as well as files, so a leftover temporary file cannot go unnoticed. Sorting makes
// the result comparable, as directory order is not fixed.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Also checks on each call that an error text is present exactly when the replacement failed.
bool Replace(const std::string& enginePath, std::string_view bytes, plat::FileStep* failedAt = nullptr) {
  plat::FileStep step{};
  std::string error;
  bool ok = plat::ReplaceFile(enginePath, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), step, error);
  if (failedAt) *failedAt = step;
  EXPECT_EQ(ok, error.empty()) << error;
  return ok;
}

}  // namespace

TEST_F(PathsTest, ReplaceFileLeavesTheOldFileOnEveryFailure) {
  using plat::FileStep;
  for (FileStep step : {FileStep::kCreate, FileStep::kWrite, FileStep::kFlush, FileStep::kSync,
                        FileStep::kClose, FileStep::kRename}) {
    SCOPED_TRACE(static_cast<int>(step));
    // Puts the old content back for each step, so no turn depends on how the one before it ended.
    dir_.Write("sav/DATA.BIN", "old bytes");
    FileStep failedAt{};
    {
      // The block lifts the fault before the disk is examined.
      FaultAt fault(step);
      EXPECT_FALSE(Replace(folder_ + "sav\\DATA.BIN", "new and longer bytes", &failedAt));
    }
    EXPECT_EQ(failedAt, step);
    EXPECT_EQ(dir_.Read("sav/DATA.BIN"), "old bytes");
    // A single entry shows that the failed attempt left no partly written file beside the target.
    EXPECT_EQ(Entries(dir_.Native("sav")), std::vector<std::string>{"DATA.BIN"});
  }
  EXPECT_TRUE(Replace(folder_ + "sav\\DATA.BIN", "new"));
  EXPECT_EQ(dir_.Read("sav/DATA.BIN"), "new");
  EXPECT_EQ(Entries(dir_.Native("sav")), std::vector<std::string>{"DATA.BIN"});
}

TEST_F(PathsTest, ReplaceFileTakesACaseVariantAsItsTarget) {
  dir_.Write("Sav/save__.crv", "old");
  // The file keeps its spelling from the disk, so no second one appears next to it, and empty
  // content is a valid replacement that leaves zero bytes.
  EXPECT_TRUE(Replace(folder_ + "sav\\SAVE__.CRV", ""));
  EXPECT_EQ(Entries(dir_.Native("Sav")), std::vector<std::string>{"save__.crv"});
  EXPECT_EQ(dir_.Read("Sav/save__.crv"), "");
}

TEST_F(PathsTest, ReplaceFileNeedsItsFolderAndAFreeName) {
  plat::FileStep failedAt{};
  EXPECT_FALSE(Replace(folder_ + "none\\A.BIN", "x", &failedAt));
  EXPECT_EQ(failedAt, plat::FileStep::kCreate);
  dir_.MakeFolder("sav/A.BIN");
  EXPECT_FALSE(Replace(folder_ + "sav\\A.BIN", "x", &failedAt));
  // The step is kCreate and not kRename: a folder in the target's place is noticed before any new
  // content is written.
  EXPECT_EQ(failedAt, plat::FileStep::kCreate);
  EXPECT_TRUE(std::filesystem::is_directory(dir_.Native("sav/A.BIN")));
  EXPECT_EQ(Entries(dir_.Native("sav")), std::vector<std::string>{"A.BIN"});
}

TEST_F(PathsTest, MakeFolderMakesOneLevelUnderAnExistingParent) {
  std::string error;
  dir_.MakeFolder("Game");
  // The existing parent is matched without regard to case, the new last part keeps its given
  // spelling, and the trailing separator is accepted.
  EXPECT_TRUE(plat::MakeFolder(folder_ + "GAME\\sav\\", error)) << error;
  EXPECT_TRUE(std::filesystem::is_directory(dir_.Native("Game/sav")));
  // A folder that already exists counts as a failure, so a caller cannot read false as "no such
  // folder now".
  EXPECT_FALSE(plat::MakeFolder(folder_ + "GAME\\sav\\", error));  // already there
  EXPECT_FALSE(plat::MakeFolder(folder_ + "missing\\sav\\", error));
  EXPECT_FALSE(std::filesystem::exists(dir_.Native("missing")));
  // A Shift-JIS name whose trail byte is a backslash (U+8868, 0x95 0x5C).
  EXPECT_TRUE(plat::MakeFolder(folder_ + "\x95\x5C\\", error)) << error;
  // Removing trailing 0x5C bytes without regard to characters would also take the second half of
  // this name.
  EXPECT_TRUE(std::filesystem::is_directory(dir_.Native("\xE8\xA1\xA8")));
}

TEST_F(PathsTest, ReadFilePrefixTellsMissingFromUnreadable) {
  using plat::ReadOutcome;
  dir_.Write("sav/DATA.BIN", "0123456789");
  dir_.MakeFolder("sav/DIR.BIN");
  std::vector<uint8_t> bytes;
  std::string error;
  // All reads share bytes and error, so each result has to be checked before the next call.
  auto read = [&](const std::string& name, size_t max = 100) {
    return plat::ReadFilePrefix(folder_ + name, max, bytes, error);
  };
  // The limit cuts the content without an error: 4 of 10 bytes give "0123", while the default of
  // 100 gives all 10.
  EXPECT_EQ(read("sav\\data.bin", 4), ReadOutcome::kRead);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123");
  EXPECT_EQ(read("sav\\DATA.BIN"), ReadOutcome::kRead);
  EXPECT_EQ(bytes.size(), 10u);
  EXPECT_EQ(read("sav\\NONE.BIN"), ReadOutcome::kMissing);
  EXPECT_EQ(read("nofolder\\DATA.BIN"), ReadOutcome::kMissing);
  // Something does exist under this name, so it is reported as unopenable and not as missing.
  EXPECT_EQ(read("sav\\DIR.BIN"), ReadOutcome::kOpenFailed);
  {
    FaultAt fault(plat::FileStep::kOpenRead);
    EXPECT_EQ(read("sav\\DATA.BIN"), ReadOutcome::kOpenFailed);
    EXPECT_NE(error.find("DATA.BIN"), std::string::npos) << error;
  }
  {
    FaultAt fault(plat::FileStep::kRead);
    EXPECT_EQ(read("sav\\DATA.BIN"), ReadOutcome::kReadFailed);
    // After a failed read the buffer holds neither part of this file nor bytes from an earlier
    // call.
    EXPECT_TRUE(bytes.empty());
  }
}
