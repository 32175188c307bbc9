// The slot file on its own: names, layout, scrambling, the body search and atomic replacement.
#include "save/save_slot.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/startup_config.h"
#include "file_fixture.h"
#include "graphics/dib_surface.h"
#include "headless/headless.h"
#include "platform/encoding.h"
#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Fixture that gives each test a fresh temporary program folder and a config. SlotFilePath takes
// its folder name from the global gConfig, so a test can move the save folder by changing
// saveDirName.
struct SlotFileTest : testing::Test {
  plat::headless::Platform platform;
  TempFolder dir;
  std::string folder;  // engine form of the program folder
  std::unique_ptr<TStartupConfig> config;

  void SetUp() override {
    platform.boxes.SetEcho(false);
    folder = dir.UseAsProgramFolder();
    config = std::make_unique<TStartupConfig>();
    gConfig = config.get();
    dir.MakeFolder("sav");
  }
  // Clears the hook here too, because a failed ASSERT leaves a test before its own reset. gConfig
  // is cleared while the config it points to still exists, as members are destroyed only after
  // TearDown.
  void TearDown() override {
    plat::SetFileFaultHook(nullptr);
    gConfig = nullptr;
  }

  // Byte i is (i * 7 + 3) mod 256: 3, 10, 17 and, past the wrap, 6 at index 37. The pattern
  // repeats only after 256 bytes, so a body shifted by a few bytes does not compare equal.
  static Bytes Body(size_t size) {
    Bytes body(size);
    for (size_t i = 0; i < size; ++i) body[i] = static_cast<uint8_t>(i * 7 + 3);
    return body;
  }
  std::string File(const std::string& name = "SAVE01.CRV") const { return dir.Read("sav/" + name); }
  // Counts every entry in the folder, so a leftover temporary file shows up whatever its name.
  size_t FilesInSaveFolder() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir.Native("sav")), fs::directory_iterator()));
  }
};

TEST_F(SlotFileTest, SlotNamesInTheDefaultAndANamedFolder) {
  // Numbers are padded to two digits and simply grow wider from 100 on.
  const std::pair<int32_t, const char*> names[] = {{0, "SAVE00.CRV"}, {9, "SAVE09.CRV"}, {10, "SAVE10.CRV"}, {100, "SAVE100.CRV"}};
  for (const auto& [slot, name] : names) {
    EXPECT_EQ(std::string(SlotFilePath(slot).View()), folder + "sav\\" + name);
  }
  // The configured name is Shift-JIS and brings its own trailing backslash. It takes the place of
  // "sav\" in the path.
  std::string japanese = plat::Utf8ToSjis("セーブ\\");
  gConfig->saveDirName.Assign(japanese);
  EXPECT_EQ(std::string(SlotFilePath(3).View()), folder + japanese + "SAVE03.CRV");
  // The name reaches the folder on disk.
  dir.MakeFolder("セーブ");
  ASSERT_EQ(WriteSlotFile(SlotFilePath(3), nullptr, Body(100)), SlotWrite::kWritten);
  EXPECT_EQ(dir.Read("セーブ/SAVE03.CRV").size(), 100u);
}

TEST_F(SlotFileTest, WithoutAThumbnailTheFileIsTheBodyScrambledByOffset) {
  const Bytes body = Body(600);
  // A surface that was never created counts as no thumbnail, just like nullptr.
  TDIBSurface emptyThumbnail;
  ASSERT_EQ(WriteSlotFile(SlotFilePath(1), &emptyThumbnail, body), SlotWrite::kWritten);
  std::string file = File();
  ASSERT_EQ(file.size(), body.size());
  // The offsets lie on both sides of the point where the key returns to 0 and of 256, where a
  // plain byte counter would wrap; 599 is the last byte.
  for (size_t at : {size_t{0}, kSlotScrambleModulus - 1, kSlotScrambleModulus, size_t{255}, size_t{256}, size_t{599}}) {
    SCOPED_TRACE(at);
    EXPECT_EQ(static_cast<uint8_t>(file[at]) ^ static_cast<uint8_t>(at % kSlotScrambleModulus), body[at]);
  }
  // Unscrambling from any starting offset matches the whole pass.
  Bytes again(file.begin(), file.end());
  ScrambleSlotBody(again.data(), 300);
  // XOR undoes itself, so the same call scrambles and unscrambles. The third argument is the
  // position of the piece within the body, so the key goes on from 300 % kSlotScrambleModulus.
  ScrambleSlotBody(again.data() + 300, 300, 300);
  EXPECT_EQ(again, body);
  // Starts at a wrong value to prove that the search itself stores the 0.
  size_t offset = 99;
  ASSERT_TRUE(FindSlotBody(again.data(), again.size(), offset));
  EXPECT_EQ(offset, 0u);
}

TEST_F(SlotFileTest, AThumbnailIsAnRgbPngThatTheBodyFollows) {
  TDIBSurface thumbnail;
  ASSERT_TRUE(thumbnail.Create(40, 30, 24));
  thumbnail.FillRect(0, 0, 20, 30, 200, 10, 30);
  const Bytes body = Body(1000);
  ASSERT_EQ(WriteSlotFile(SlotFilePath(1), &thumbnail, body), SlotWrite::kWritten);

  Bytes file;
  size_t offset = 0;
  ASSERT_EQ(ReadSlotFile(SlotFilePath(1), file, offset), SlotRead::kRead);
  // Also keeps the offset - 8 below inside the buffer.
  ASSERT_GT(offset, 8u);
  ASSERT_EQ(file.size(), offset + body.size());
  // A PNG ends with the IEND chunk: four length bytes, the type, then a four-byte CRC. The type
  // therefore starts 8 bytes before the body.
  EXPECT_EQ(std::string(file.begin() + static_cast<std::ptrdiff_t>(offset) - 8, file.begin() + static_cast<std::ptrdiff_t>(offset) - 4), "IEND");
  // The key counts from the start of the body, not of the file, so no starting offset is passed.
  ScrambleSlotBody(file.data() + offset, file.size() - offset);
  EXPECT_TRUE(std::equal(body.begin(), body.end(), file.begin() + static_cast<std::ptrdiff_t>(offset)));

  dir.Write("thumb.png", std::string(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(offset)));
  // Needs ImageMagick's identify on the path. With stderr joined in, an error message would turn
  // up in the compared line.
  std::string command = "identify -format '%m %wx%h %z %[channels]' '" + dir.Native("thumb.png") + "' 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[256] = "";
  ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_EQ(std::string(line), "PNG 40x30 8 srgb");
}

TEST_F(SlotFileTest, TheBodySearchWalksEveryChunk) {
  TDIBSurface thumbnail;
  ASSERT_TRUE(thumbnail.Create(8, 8, 24));
  Bytes png;
  ASSERT_TRUE(thumbnail.SavePNG(png));
  size_t offset = 0;
  Bytes file = png;
  file.insert(file.end(), {1, 2, 3});
  ASSERT_TRUE(FindSlotBody(file.data(), file.size(), offset));
  EXPECT_EQ(offset, png.size());
  // A PNG and nothing after it: an empty body, for the reader to refuse.
  ASSERT_TRUE(FindSlotBody(png.data(), png.size(), offset));
  EXPECT_EQ(offset, png.size());
  // Cut inside the stream, or with the first chunk's length past the end: no body.
  for (size_t cut : {size_t{9}, size_t{20}, png.size() - 1}) {
    // 9 leaves one byte of the first chunk's length, 20 ends within the IHDR data, and size - 1
    // drops the last CRC byte of IEND.
    EXPECT_FALSE(FindSlotBody(png.data(), cut, offset)) << cut;
  }
  Bytes longChunk = png;
  // Byte 8 is the high byte of the big-endian IHDR length, so 13 becomes 0x7F00000D: a legal
  // length, but far past the end.
  longChunk[8] = 0x7F;
  EXPECT_FALSE(FindSlotBody(longChunk.data(), longChunk.size(), offset));
  longChunk[8] = 0xFF;  // over the PNG limit of 2^31 - 1
  EXPECT_FALSE(FindSlotBody(longChunk.data(), longChunk.size(), offset));
  // Only the signature, or fewer bytes than a signature: the body starts at 0.
  ASSERT_TRUE(FindSlotBody(png.data(), 7, offset));
  EXPECT_EQ(offset, 0u);
  // With all 8 signature bytes there the data counts as a PNG, and without a chunk after them the
  // search fails instead of giving offset 0.
  EXPECT_FALSE(FindSlotBody(png.data(), 8, offset));
}

TEST_F(SlotFileTest, ReadingTellsMissingFromUnreadableAndDamaged) {
  Bytes bytes;
  size_t offset = 0;
  EXPECT_EQ(ReadSlotFile(SlotFilePath(4), bytes, offset), SlotRead::kMissing);
  // Something exists at the path but cannot be read as a file, which must not be reported as an
  // empty slot.
  dir.MakeFolder("sav/SAVE04.CRV");
  EXPECT_EQ(ReadSlotFile(SlotFilePath(4), bytes, offset), SlotRead::kOpenFailed);
  // The explicit 16 keeps the zero bytes in the string. The chunk claims 0x100 = 256 data bytes,
  // and the file ends right after its type.
  dir.Write("sav/SAVE05.CRV", std::string("\x89PNG\r\n\x1a\n\0\0\1\0IHDR", 16));
  EXPECT_EQ(ReadSlotFile(SlotFilePath(5), bytes, offset), SlotRead::kBadThumbnail);
}

plat::FileStep gFailStep;
// Fails just the step named in gFailStep with an I/O error; 0 lets the others go on.
int FailOneStep(plat::FileStep step) { return step == gFailStep ? EIO : 0; }

TEST_F(SlotFileTest, AFailureAtAnyStepKeepsTheOldFileAndLeavesNoTemporaryFile) {
  // The old file differs from the later attempts in length and has no thumbnail, so even a partial
  // overwrite would show.
  ASSERT_EQ(WriteSlotFile(SlotFilePath(1), nullptr, Body(300)), SlotWrite::kWritten);
  const std::string old = File();
  const std::pair<plat::FileStep, SlotWrite> steps[] = {
      {plat::FileStep::kCreate, SlotWrite::kOpenFailed}, {plat::FileStep::kWrite, SlotWrite::kWriteFailed},
      {plat::FileStep::kFlush, SlotWrite::kWriteFailed}, {plat::FileStep::kSync, SlotWrite::kWriteFailed},
      {plat::FileStep::kClose, SlotWrite::kWriteFailed}, {plat::FileStep::kRename, SlotWrite::kWriteFailed}};
  TDIBSurface thumbnail;
  ASSERT_TRUE(thumbnail.Create(16, 16, 24));
  testing::internal::CaptureStderr();
  for (const auto& [step, outcome] : steps) {
    SCOPED_TRACE(static_cast<int>(step));
    gFailStep = step;
    plat::SetFileFaultHook(FailOneStep);
    EXPECT_EQ(WriteSlotFile(SlotFilePath(1), &thumbnail, Body(400)), outcome);
    plat::SetFileFaultHook(nullptr);
    EXPECT_EQ(File(), old);
    // The one entry is SAVE01.CRV itself.
    EXPECT_EQ(FilesInSaveFolder(), 1u);
  }
  // A thumbnail the PNG writer refuses: nothing is written.
  TDIBSurface wrongDepth;
  // The hook is off by now, so this failure comes from the 32-bit depth alone; the 24-bit surface
  // above is accepted.
  ASSERT_TRUE(wrongDepth.Create(16, 16, 32));
  EXPECT_EQ(WriteSlotFile(SlotFilePath(1), &wrongDepth, Body(400)), SlotWrite::kThumbnailFailed);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(File(), old);
  EXPECT_EQ(FilesInSaveFolder(), 1u);
}

}  // namespace
