/*
 * Tests the pack reader, the pack writer and the command-line packer against real files in a
 * temporary folder. The fixture builds one small pack of six entries, and its tests open it,
 * damage it or cut it short, then check what TPack still finds and reads. Lists that the writer
 * would not make are put together byte by byte with RawList. The expected offsets, sizes and
 * matches follow from the order and the contents of the files in SetUp, so a change there reaches
 * many tests. The last tests run the packer in-process and look at its exit code, its messages and
 * the files it leaves.
 */
#include "base/pack.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/pack_builder.h"
#include "file_fixture.h"

namespace {

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// The current entry must have a size: a GetSize of -1, cast to size_t, would ask for an impossible
// vector. The "<failed>" text keeps a failed read apart from an empty entry.
std::string ReadEntry(TPack& pack) {
  std::vector<uint8_t> buffer(static_cast<size_t>(pack.GetSize()));
  if (!pack.Read(buffer.data())) return "<failed>";
  return Bytes(buffer);
}

// F_GETFD fails on a number that is not open. It cannot tell whose file it is, so a closed number
// that has been reused would count as open.
bool IsOpenDescriptor(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// A list file written by hand, for damage the builder never produces.
struct RawEntry {
  uint32_t offset;
  uint32_t size;
  std::string name;  // up to 64 bytes, stored scrambled
  int32_t type;
};

// Builds the list as a count, then 76 bytes for each entry: offset, size, 64 bytes of name and
// type. The count is written as given and need not agree with the entries, which is what the
// damage tests use.
std::string RawList(uint32_t count, const std::vector<RawEntry>& entries) {
  auto word = [](uint32_t v) {
    // Multiplying a byte by 0x01010101 repeats it in all four bytes (0x12 becomes 0x12121212), so
    // each byte of the word is scrambled with the same key.
    v ^= uint32_t{kPackIndexKey} * 0x01010101u;
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  std::string out = word(count);
  for (const RawEntry& e : entries) {
    std::string name(64, '\0');
    // Only the bytes of the name are scrambled; the padding behind it stays plain zero.
    for (size_t i = 0; i < e.name.size(); ++i) name[i] = static_cast<char>(e.name[i] ^ kPackIndexKey);
    // word() applies the key once more to the type, so the two cancel out and the type is stored
    // plain.
    out += word(e.offset) + word(e.size) + name + word(static_cast<uint32_t>(e.type) ^ (uint32_t{kPackIndexKey} * 0x01010101u));
  }
  return out;
}

// Gives each test a fresh pack built from six files. X exists as BMP and as PNG, BMP first, and
// DUP exists twice with the same type, so that the rules for choosing between equal names can be
// seen. The temporary folder becomes the program folder before BuildPack runs, since the names
// passed to it carry no full path.
class PackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = dir_.UseAsProgramFolder();
    dir_.Write("src/INIT.QSB", "script-bytes\x01\x02");
    dir_.Write("src/BG.PNG", "png-bytes");
    dir_.Write("src/X.BMP", "x-as-bmp");
    dir_.Write("src/X.PNG", "x-as-png");
    dir_.Write("a/DUP.PNG", "first-dup");
    dir_.Write("b/DUP.PNG", "second-dup");
    ASSERT_TRUE(BuildPack("crvnbody1", {{"src\\INIT.QSB", 1},
                                        {"src\\BG.PNG", 3},
                                        {"src\\X.BMP", 2},
                                        {"src\\X.PNG", 3},
                                        {"a\\DUP.PNG", 3},
                                        {"b\\DUP.PNG", 3}}));
  }
  TString Engine(const std::string& name) const { return TString(folder_ + name); }

  TempFolder dir_;
  std::string folder_;
};

TEST_F(PackTest, BuiltPackReadsBackWithScrambling) {
  // On disk the list hides the names and the script bytes are scrambled; PNG bytes are stored plain.
  std::string list = dir_.Read("crvnbody1.lst");
  // The count takes 4 bytes and each of the six entries 4 + 4 + 64 + 4 = 76.
  EXPECT_EQ(list.size(), 4u + 6u * 76u);
  EXPECT_EQ(list.find("INIT"), std::string::npos);
  std::string data = dir_.Read("crvnbody1");
  EXPECT_EQ(data.find("script-bytes"), std::string::npos);
  EXPECT_NE(data.find("png-bytes"), std::string::npos);

  TPack pack(Engine("crvnbody1"));
  ASSERT_TRUE(pack.IsValid());
  EXPECT_EQ(std::string(pack.ListName().View()), folder_ + "crvnbody1.lst");
  ASSERT_TRUE(pack.LoadList());
  EXPECT_EQ(pack.EntryCount(), 6);
  // The stored name is INIT without its extension; ASCII case does not matter in a search.
  ASSERT_TRUE(pack.Find(TString("init"), kPackTypeScript));
  EXPECT_EQ(ReadEntry(pack), "script-bytes\x01\x02");
  ASSERT_TRUE(pack.Find(TString("Bg"), kPackTypePNG));
  EXPECT_EQ(ReadEntry(pack), "png-bytes");
  // The data lies back to back in list order, so BG starts right after the 14 bytes of INIT: 12
  // letters and signs plus the two control bytes.
  EXPECT_EQ(pack.CurrentOffset(), 14u);
}

TEST_F(PackTest, FirstMatchWinsAndTypesMatter) {
  TPack pack(Engine("crvnbody1"));
  ASSERT_TRUE(pack.LoadList());
  EXPECT_EQ(pack.GetSize(), -1);  // nothing found yet
  ASSERT_TRUE(pack.Find(TString("DUP"), kPackTypePNG));
  EXPECT_EQ(ReadEntry(pack), "first-dup");
  // INIT and BG are both in the pack, but under another type, and a name alone is no match.
  EXPECT_FALSE(pack.Find(TString("INIT"), kPackTypePNG));
  EXPECT_FALSE(pack.Find(TString("BG"), kPackTypeBMP));
  // FindEither takes the first entry in list order of either type: X.BMP was added first.
  ASSERT_TRUE(pack.FindEither(TString("x"), kPackTypePNG, kPackTypeBMP));
  EXPECT_EQ(pack.CurrentType(), kPackTypeBMP);
  // No entry is a WAV, so the search passes over X.BMP and ends at X.PNG.
  ASSERT_TRUE(pack.FindEither(TString("X"), kPackTypePNG, kPackTypeWAV));
  EXPECT_EQ(ReadEntry(pack), "x-as-png");
  // A failed find keeps the entry found before.
  EXPECT_FALSE(pack.Find(TString("MISSING"), kPackTypePNG));
  EXPECT_FALSE(pack.FindEither(TString("MISSING"), kPackTypePNG, kPackTypeBMP));
  // Still X.PNG, whose contents are 8 bytes long.
  EXPECT_EQ(pack.GetSize(), 8);
  EXPECT_EQ(ReadEntry(pack), "x-as-png");
  // A full-width letter is not folded.
  EXPECT_FALSE(pack.Find(TString("\x82\x81"), kPackTypePNG));
  // LoadList and a successful SetName forget the current entry.
  ASSERT_TRUE(pack.LoadList());
  EXPECT_EQ(pack.CurrentEntry(), -1);
  ASSERT_TRUE(pack.Find(TString("BG"), kPackTypePNG));
  ASSERT_TRUE(pack.SetName(Engine("crvnbody1")));
  // A size of -1 shows that the entry was dropped, even though the name set is the one the pack
  // already had.
  EXPECT_EQ(pack.GetSize(), -1);
}

TEST_F(PackTest, DataFileShorterThanAnEntry) {
  TPack pack(Engine("crvnbody1"));
  ASSERT_TRUE(pack.LoadList());
  ASSERT_TRUE(pack.Find(TString("DUP"), kPackTypePNG));
  // DUP begins at 14 + 9 + 8 + 8 = 39 and holds 9 bytes. The cut below leaves 42 bytes in the
  // file, so only 3 of the 9 can be read.
  int32_t size = pack.GetSize();
  // Cut after the list was read: the read comes up short and fails.
  std::filesystem::resize_file(dir_.Native("crvnbody1"), pack.CurrentOffset() + 3);
  std::vector<uint8_t> buffer(static_cast<size_t>(size));
  EXPECT_FALSE(pack.Read(buffer.data()));
  // Cut before the list is read: the entry has no size and is never read.
  TPack again(Engine("crvnbody1"));
  ASSERT_TRUE(again.LoadList());
  ASSERT_TRUE(again.Find(TString("DUP"), kPackTypePNG));
  // The entry would end at 48, past the 42 bytes now present. Find still succeeds, and the missing
  // size is what tells the caller.
  EXPECT_EQ(again.GetSize(), -1);
  EXPECT_FALSE(again.Read(buffer.data()));
  ASSERT_TRUE(again.Open(TPack::kStdioStream));
  // Opening the stream works because the data file exists; it is the entry that cannot be reached.
  EXPECT_FALSE(again.Seek());
  again.Close();
  // INIT fills bytes 0 to 13, well before the cut, so one bad entry does not spoil the others.
  ASSERT_TRUE(again.Find(TString("INIT"), kPackTypeScript));
  EXPECT_EQ(ReadEntry(again), "script-bytes\x01\x02");
}

TEST_F(PackTest, DamagedLists) {
  std::string list = dir_.Read("crvnbody1.lst");
  struct Case {
    const char* what;
    std::string bytes;
    bool loads;
    int32_t entries;
  };
  std::string hugeCount = list;
  // Only the scrambled count is exchanged; the six entries behind it stay as they were.
  hugeCount.replace(0, 4, RawList(0xFFFFFFFFu, {}).substr(0, 4));
  std::string smallCount = list;
  smallCount.replace(0, 4, RawList(2, {}).substr(0, 4));
  // The first list keeps two whole entries and 30 bytes of the third, which is dropped. A count
  // above what the file holds gives the entries present, and a smaller count hides the rest. Only
  // a list too short for the count itself fails to load.
  const Case cases[] = {
      {"ends inside the third entry", list.substr(0, 4 + 2 * 76 + 30), true, 2},
      {"huge count", hugeCount, true, 6},
      {"count below the entries", smallCount, true, 2},
      {"count 0", RawList(0, {}), true, 0},
      {"no count", list.substr(0, 3), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.Write("crvnbody1.lst", c.bytes);
    TPack pack(Engine("crvnbody1"));
    // Holds in every case, even for the list without a count: the files exist, and the contents
    // are not judged before LoadList.
    ASSERT_TRUE(pack.IsValid());
    EXPECT_EQ(pack.LoadList(), c.loads);
    EXPECT_EQ(pack.EntryCount(), c.entries);
    // INIT is the first entry and X.PNG the fourth, so with two entries the first is found and the
    // second is not.
    EXPECT_EQ(pack.Find(TString("INIT"), kPackTypeScript), c.entries > 0);
    EXPECT_EQ(pack.Find(TString("X"), kPackTypePNG), c.entries > 3);
    EXPECT_FALSE(pack.Find(TString(""), 0));
  }
}

TEST_F(PackTest, UntrustedEntries) {
  dir_.Write("raw", std::string(100, 'd'));
  std::string longName(64, 'N');  // no terminator in the field
  // The data file has 100 bytes. HIGH ends at 0x80000010, beyond what a signed 32-bit number
  // holds, and PASTEND ends at 105. LAST ends at exactly 100 and is therefore still whole.
  dir_.Write("raw.lst", RawList(4, {{0, 10, longName, 3},
                                    {0x7FFFFFF0u, 0x20, "HIGH", 3},
                                    {95, 10, "PASTEND", 3},
                                    {90, 10, "LAST", 3}}));
  TPack pack(Engine("raw"));
  ASSERT_TRUE(pack.LoadList());
  // A field with no terminator yields its first 63 bytes as the name.
  EXPECT_TRUE(pack.Find(TString(longName.substr(0, 63)), kPackTypePNG));
  EXPECT_EQ(pack.GetSize(), 10);
  for (const char* name : {"HIGH", "PASTEND"}) {
    ASSERT_TRUE(pack.Find(TString(name), kPackTypePNG));
    // As with a data file cut short, the entry can be found but has no size.
    EXPECT_EQ(pack.GetSize(), -1) << name;
  }
  ASSERT_TRUE(pack.Find(TString("LAST"), kPackTypePNG));
  EXPECT_EQ(ReadEntry(pack), std::string(10, 'd'));
}

TEST_F(PackTest, MissingFilesMakeNoValidPack) {
  // Only the data file is removed. The list is still there, yet the pack keeps neither name.
  std::filesystem::remove(dir_.Native("crvnbody1"));
  TPack pack(Engine("crvnbody1"));
  EXPECT_FALSE(pack.IsValid());
  EXPECT_TRUE(pack.DataName().IsEmpty());
  EXPECT_TRUE(pack.ListName().IsEmpty());
  EXPECT_FALSE(pack.LoadList());
  EXPECT_EQ(pack.EntryCount(), 0);
  TPack empty = TPack::CreateEmpty();
  EXPECT_FALSE(empty.IsValid());
  EXPECT_FALSE(empty.Open(TPack::kStdioStream));
}

TEST_F(PackTest, KeptStreamsOfBothKinds) {
  TPack pack(Engine("crvnbody1"));
  ASSERT_TRUE(pack.LoadList());
  EXPECT_FALSE(pack.Seek());  // no current entry
  ASSERT_TRUE(pack.Find(TString("BG"), kPackTypePNG));

  ASSERT_TRUE(pack.Open(TPack::kStdioStream));
  // A pack keeps one stream at a time, so a second Open fails until Close.
  EXPECT_FALSE(pack.Open(TPack::kStdioStream));
  ASSERT_TRUE(pack.Seek());
  char got[9] = {};
  // This reads the stream directly, past TPack::Read, and matches the source only because PNG
  // bytes are stored plain.
  ASSERT_EQ(std::fread(got, 1, 9, pack.Stream()), 9u);
  EXPECT_EQ(std::string(got, 9), "png-bytes");
  pack.Close();
  EXPECT_EQ(pack.Stream(), nullptr);

  ASSERT_TRUE(pack.Open(TPack::kHandleStream));
  EXPECT_EQ(pack.StreamKind(), TPack::kHandleStream);
  EXPECT_FALSE(pack.Open(TPack::kHandleStream));
  ASSERT_TRUE(pack.Seek());
  ASSERT_EQ(plat::ReadFileHandle(pack.Handle(), got, 9), 9);
  EXPECT_EQ(std::string(got, 9), "png-bytes");
  // Copied before Close, so that the number can still be tested afterwards.
  int fd = pack.Handle();
  pack.Close();
  EXPECT_FALSE(IsOpenDescriptor(fd));
}

// A handed-over handle must outlive both Close and the pack itself. The inner block ends the
// pack's life before the last checks.
TEST_F(PackTest, HandedOverHandleIsClosedOnlyByItsNewOwner) {
  int fd = -1;
  int second = -1;
  {
    TPack pack(Engine("crvnbody1"));
    ASSERT_TRUE(pack.LoadList());
    ASSERT_TRUE(pack.Open(TPack::kHandleStream));
    fd = pack.HandOverHandle();
    // The pack forgets the handle at once: the next WAV opens one of its own.
    EXPECT_EQ(pack.Handle(), plat::kNoFile);
    pack.Close();
    EXPECT_TRUE(IsOpenDescriptor(fd));
    ASSERT_TRUE(pack.Open(TPack::kHandleStream));
    // The first handle is still open, so the system cannot give out its number again; equal
    // numbers would mean that the pack had kept it.
    ASSERT_NE(pack.Handle(), fd);
    second = pack.HandOverHandle();
    // With the second handle gone as well, the pack is free to open a stream of the other kind,
    // and doing so must not close what it gave away.
    ASSERT_TRUE(pack.Open(TPack::kStdioStream));
    EXPECT_TRUE(IsOpenDescriptor(second));
  }
  // The destructor leaves the channels' handles alone.
  EXPECT_TRUE(IsOpenDescriptor(fd));
  EXPECT_TRUE(IsOpenDescriptor(second));
  // The test is the new owner here and has to close both.
  plat::CloseFileHandle(fd);
  plat::CloseFileHandle(second);
}

TEST_F(PackTest, OwnedHandleIsClosedByTheDestructor) {
  int fd = -1;
  {
    TPack pack(Engine("crvnbody1"));
    // Opening needs only the data file, so no list is loaded first.
    ASSERT_TRUE(pack.Open(TPack::kHandleStream));
    fd = pack.Handle();
  }
  // Checked after the block, since it is the destructor that closes a handle nobody took over.
  EXPECT_FALSE(IsOpenDescriptor(fd));
}

TEST_F(PackTest, BuilderChecks) {
  // An existing, longer data file is truncated.
  dir_.Write("out", std::string(1000, 'z'));
  // The literal is split because a hex escape runs on over every hex digit, and the B would become
  // part of it.
  dir_.Write("src/A\x1B" "B.PNG", "key-byte");
  dir_.Write("src/" + std::string(64, 'L') + ".PNG", "long");
  // 63 bytes is the longest name accepted, which leaves one of the 64 bytes in the field for a
  // terminator; the name of 64 above is refused.
  dir_.Write("src/" + std::string(63, 'M') + ".PNG", "longest");
  TPackWriter writer;
  EXPECT_EQ(writer.AddFile(Engine("src\\BG.PNG"), 3), 0u);  // no data file yet
  ASSERT_TRUE(writer.Create(Engine("out")));
  writer.SetCount(3);
  // AddFile returns the bytes stored, or 0 for a refusal. A refused file takes no place in the
  // count, so all three places are still free afterwards.
  EXPECT_EQ(writer.AddFile(Engine("src\\" + std::string(64, 'L') + ".PNG"), 3), 0u);
  EXPECT_EQ(writer.AddFile(Engine("src\\NOFILE.PNG"), 3), 0u);
  EXPECT_EQ(writer.AddedCount(), 0);
  EXPECT_EQ(writer.AddFile(Engine("src\\A\x1B" "B.PNG"), 3), 8u);
  EXPECT_EQ(writer.AddFile(Engine("src\\" + std::string(63, 'M') + ".PNG"), 3), 7u);
  EXPECT_EQ(writer.AddFile(Engine("src\\BG.PNG"), 3), 9u);
  EXPECT_EQ(writer.AddFile(Engine("src\\X.PNG"), 3), 0u);  // more files than the count
  ASSERT_TRUE(writer.WriteList());
  writer.Close();
  // The 8, 7 and 9 bytes follow each other in the order added, and nothing of the earlier 1000
  // bytes is left.
  EXPECT_EQ(dir_.Read("out"), "key-byte" + std::string("longest") + "png-bytes");

  TPack pack(Engine("out"));
  ASSERT_TRUE(pack.LoadList());
  ASSERT_TRUE(pack.Find(TString("A\x1B" "B"), 3));
  EXPECT_EQ(ReadEntry(pack), "key-byte");
  ASSERT_TRUE(pack.Find(TString(std::string(63, 'M')), 3));
  EXPECT_EQ(ReadEntry(pack), "longest");
}

TEST(PackWriter, TypeFromName) {
  const std::pair<const char*, int32_t> cases[] = {
      {"INIT.QSB", 1}, {"BG.BMP", 2}, {"BG.PNG", 3}, {"SE.WAV", 4}, {"BGM.OGG", 5},
      {"bg.png", 0},   {"VOLAMEM.QSI", 0}, {"A.PNG.QSB", 1}, {"README", 0},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(TPackWriter::TypeFromName(TString(name)), type) << name;
  // Both kinds of slash separate folders. The two bytes 83 5C are one Shift-JIS character whose
  // second byte equals a backslash, and a bytewise search would cut the name in the middle of it.
  EXPECT_EQ(std::string(TPackWriter::EntryName(TString("a\\b/\x83\x5C" "X.PNG")).View()), "\x83\x5C" "X");
  EXPECT_EQ(std::string(TPackWriter::EntryName(TString("NOEXT")).View()), "NOEXT");
}

// ---- the crvnpack tool ------------------------------------------------------------------------------

struct ToolRun {
  int code;
  std::string out;
  std::string err;
};

// Calls the packer as its main function would be called, with temporary files in place of the two
// output streams. The argument pointers borrow the strings in args, which outlive the call.
ToolRun RunTool(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"crvnpack"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  int code = RunPackBuilder(static_cast<int>(argv.size()), argv.data(), out, err);
  auto text = [](std::FILE* f) {
    // The position after the last write is the length of the text, so it must be taken before the
    // rewind.
    std::string s(static_cast<size_t>(std::ftell(f)), '\0');
    std::rewind(f);
    size_t n = std::fread(s.data(), 1, s.size(), f);
    s.resize(n);
    std::fclose(f);
    return s;
  };
  return ToolRun{code, text(out), text(err)};
}

TEST(PackTool, PacksFilesAndReportsThem) {
  TempFolder dir;
  dir.Write("in/INIT.QSB", "script");
  dir.Write("in/VOLAMEM.QSI", "info");
  dir.Write("in/grp/BG.PNG", "image");
  ToolRun run = RunTool({dir.Native("out/crvnbody1"), dir.Native("in/INIT.QSB"), dir.Native("in/VOLAMEM.QSI"),
                         dir.Native("in/grp/BG.PNG")});
  // The tool does not make the missing folder; the same command succeeds once the folder is there.
  EXPECT_NE(run.code, 0);  // the output folder does not exist
  EXPECT_NE(run.err.find("cannot create"), std::string::npos) << run.err;

  dir.MakeFolder("out");
  run = RunTool({dir.Native("out/crvnbody1"), dir.Native("in/INIT.QSB"), dir.Native("in/VOLAMEM.QSI"),
                 dir.Native("in/grp/BG.PNG")});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("VOLAMEM"), std::string::npos);
  // 6 bytes of script, 4 of info and 5 of image make 15.
  EXPECT_NE(run.out.find("packed 3 files, 15 bytes"), std::string::npos) << run.out;

  dir.UseAsProgramFolder();
  TPack pack(TString(plat::ProgramFolder() + "out\\crvnbody1"));
  ASSERT_TRUE(pack.LoadList());
  ASSERT_TRUE(pack.Find(TString("VOLAMEM"), kPackTypeScript));
  std::vector<uint8_t> info(4);
  ASSERT_TRUE(pack.Read(info.data()));
  EXPECT_EQ(Bytes(info), "info");
  // The grp folder is not part of the entry's name.
  EXPECT_TRUE(pack.Find(TString("BG"), kPackTypePNG));
}

TEST(PackTool, RefusesBadInput) {
  TempFolder dir;
  dir.Write("A.PNG", "a");
  dir.Write(std::string(64, 'L') + ".PNG", "long");
  dir.Write("NOTES.TXT", "text");
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* message;
  };
  // Exit code 2 stands for a command line without files to pack, 1 for a file that cannot be
  // taken. The last case puts a good file before a bad argument, to show that nothing is written
  // before all of them are checked.
  const Case cases[] = {
      {{}, 2, "usage"},
      {{dir.Native("out")}, 2, "empty"},
      {{dir.Native("out"), dir.Native("MISSING.PNG")}, 1, "cannot read"},
      {{dir.Native("out"), dir.Native(std::string(64, 'L') + ".PNG")}, 1, "63 bytes"},
      {{dir.Native("out"), dir.Native("NOTES.TXT")}, 1, "unknown type"},
      {{dir.Native("out"), dir.Native("A.PNG"), dir.Path()}, 1, "unknown type"},
  };
  // All the cases share one output name, so the single check after the loop covers every one of
  // them.
  for (const Case& c : cases) {
    ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.code, c.code) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  // Nothing was written for a refused command line.
  EXPECT_FALSE(std::filesystem::exists(dir.Native("out.lst")));
}

}  // namespace
