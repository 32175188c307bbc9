// The common data across whole runs of the engine on one game folder.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "engine_harness.h"
#include "platform/paths.h"
#include "script/qsb_machine.h"

namespace {

using qsb::Assembler;
using qsb::Int;

// Runs the engine from start to shutdown, in several tests twice on one folder, and checks what
// the persistent values file holds and which message boxes appear. Start reads the file before
// INIT has changed anything, the script or the test then changes the values in gScript, and
// Shutdown writes them back. The tests cover the plain round trip, files that Start refuses or
// cannot open, a failing exit write, and save folders named in corvane.INF. File errors are
// injected through a hook that has to be cleared again after use.
constexpr const char* kReadFailed = "SAVE__.CRVの読み込みに失敗。メモリ情報が不正です。";
constexpr const char* kVersionBox = "バージョンの異なるセーブデータを読み込もうとしました。\n起動を中止します。";

// A game whose INIT counts its runs in persistent int 0 and quits.
struct TwoRuns : testing::Test {
  EngineHarness h;
  void SetUp() override {
    // INIT touches only persistent int 0, which leaves int 1 and the flags free for a test to set.
    h.Qsi({.intVars = 1, .persistentInts = 2, .persistentFlags = 4});
    h.Script("INIT", Assembler().PushRef(kKindPersistentInt, 0).Increment().Pop().Call(1, {}).End());
  }
  std::string File() const { return h.Folder().Read("sav/SAVE__.CRV"); }
};

TEST_F(TwoRuns, TheSecondRunStartsWithWhatTheFirstKept) {
  ASSERT_TRUE(h.Start());
  // Set between Start and Shutdown, so that the exit write picks them up; the negative value shows
  // that the sign survives the file.
  gScript->persistentInts[1] = -123;
  gScript->SetPersistentFlag(2, 1);
  h.RunUntilQuit(100);
  h.Shutdown();
  // A fixed part of 16 bytes, 8 for each of the two ints and 2 for each of the four flags: 40
  // bytes.
  EXPECT_EQ(File().size(), 16u + 2 * 8 + 4 * 2);

  ASSERT_TRUE(h.Start());
  // Still 1 here: the file has been read, but INIT has not yet counted this run.
  EXPECT_EQ(gScript->persistentInts[0], 1);
  EXPECT_EQ(gScript->persistentInts[1], -123);
  EXPECT_EQ(gScript->persistentFlags[2], 1);
  EXPECT_EQ(gScript->persistentFlags[1], 0);
  h.RunUntilQuit(100);
  EXPECT_EQ(gScript->persistentInts[0], 2);
  EXPECT_TRUE(h.BoxTexts().empty());
}

TEST_F(TwoRuns, AFileOfAnotherVersionShowsTwoBoxesAndFailsTheStart) {
  // The first run writes its file under version 1.0; the second start differs from it in the
  // version string alone.
  h.Write("corvane.INF", "SAVEDATAVERSTR:\"1.0\"\r\n");
  ASSERT_TRUE(h.Start());
  h.RunUntilQuit(100);
  h.Shutdown();
  const std::string kept = File();
  h.Write("corvane.INF", "SAVEDATAVERSTR:\"2.0\"\r\n");
  EXPECT_FALSE(h.Start());
  // The order matters: the mismatch is reported first, then the load as a whole is reported as
  // failed.
  EXPECT_EQ(h.BoxTexts(), (std::vector<std::string>{kVersionBox, kReadFailed}));
  for (const auto& box : h.platform.boxes.Boxes()) EXPECT_EQ(box.owner, plat::kNoWindow);
  EXPECT_EQ(File(), kept);
}

// A hook is given the file step about to run and returns an errno value to make it fail, or 0 to
// let it go on.
int FailRead(plat::FileStep step) { return step == plat::FileStep::kRead ? EIO : 0; }
int FailOpenRead(plat::FileStep step) { return step == plat::FileStep::kOpenRead ? EACCES : 0; }
int FailRename(plat::FileStep step) { return step == plat::FileStep::kRename ? ENOSPC : 0; }

TEST_F(TwoRuns, AReadErrorFailsTheStartWithItsBoxAlone) {
  ASSERT_TRUE(h.Start());
  h.RunUntilQuit(100);
  h.Shutdown();
  const std::string kept = File();
  plat::SetFileFaultHook(FailRead);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(h.Start());
  testing::internal::GetCapturedStderr();
  plat::SetFileFaultHook(nullptr);
  EXPECT_EQ(h.BoxTexts(), std::vector<std::string>{kReadFailed});
  EXPECT_EQ(File(), kept);
}

TEST(CommonDataEngine, AFileThatCannotBeOpenedIsUntouchedAtExit) {
  // Unlike a read error, a failure to open lets the game start, but the exit write must then leave
  // alone what it could not read.
  for (bool folderOfThatName : {true, false}) {
    SCOPED_TRACE(folderOfThatName ? "a folder of that name" : "an error at the open");
    EngineHarness h;
    h.Qsi({.persistentInts = 1});
    h.Script("INIT", Assembler().Call(1, {}).End());
    if (folderOfThatName) {
      h.Folder().MakeFolder("sav/SAVE__.CRV/inside");
    } else {
      h.Write("sav/SAVE__.CRV", "not ours to replace");
      plat::SetFileFaultHook(FailOpenRead);
    }
    testing::internal::CaptureStderr();
    ASSERT_TRUE(h.Start());
    // With the hook off before Shutdown, the refused write can only come from what Start met, not
    // from a second injected error.
    plat::SetFileFaultHook(nullptr);
    h.RunUntilQuit(100);
    h.Shutdown();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("SAVE__.CRV"), std::string::npos) << err;
    if (folderOfThatName) {
      EXPECT_TRUE(std::filesystem::is_directory(h.Folder().Native("sav/SAVE__.CRV/inside")));
    } else {
      EXPECT_EQ(h.Folder().Read("sav/SAVE__.CRV"), "not ours to replace");
    }
    // One entry in the folder means that the refused write left no temporary file there.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(h.Folder().Native("sav")),
                            std::filesystem::directory_iterator()), 1);
    // The exit write was refused; its box says so and the shutdown went on.
    EXPECT_EQ(h.BoxTexts(), std::vector<std::string>{"fail to save CommonData"});
  }
}

TEST_F(TwoRuns, AFailedExitWriteShowsItsBoxAndKeepsTheOldFile) {
  ASSERT_TRUE(h.Start());
  h.RunUntilQuit(100);
  h.Shutdown();
  const std::string kept = File();
  // This run raises the counter from 1 to 2, so a write that got through would differ from the
  // kept bytes.
  ASSERT_TRUE(h.Start());
  h.RunUntilQuit(100);
  // Set after the run, so that it meets the exit write alone. The failure comes at the rename,
  // when the new data has yet to take the old file's place.
  plat::SetFileFaultHook(FailRename);
  testing::internal::CaptureStderr();
  h.Shutdown();
  testing::internal::GetCapturedStderr();
  plat::SetFileFaultHook(nullptr);
  EXPECT_EQ(File(), kept);
  EXPECT_EQ(h.BoxTexts(), std::vector<std::string>{"fail to save CommonData"});
  EXPECT_EQ(h.platform.boxes.Boxes()[0].owner, plat::kNoWindow);
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(h.Folder().Native("sav")),
                          std::filesystem::directory_iterator()), 1);
}

TEST(CommonDataEngine, ATerminateDuringAWaitWritesTheFile) {
  EngineHarness h;
  h.Qsi({.intVars = 1, .persistentInts = 1});
  // INIT stores 77 and then waits far longer than the 20 passes below, so the terminate event
  // arrives in the middle of command 14.
  h.Script("INIT", Assembler()
                       .PushRef(kKindPersistentInt, 0).Push(Int(77)).Assign().Pop()
                       .PushRef(kKindIntVar, 0).Call(14, {Int(1000000)}).Assign().Pop()
                       .End());
  ASSERT_TRUE(h.Start());
  h.RunPasses(20);
  EXPECT_FALSE(h.Ended());
  h.platform.windows.PushEvent(plat::Event{plat::EventType::kTerminate});
  h.RunUntilQuit(10);
  h.Shutdown();
  ASSERT_TRUE(h.Start());
  EXPECT_EQ(gScript->persistentInts[0], 77);
}

TEST(CommonDataEngine, TheInformationFileNamesAShiftJisSaveFolder) {
  EngineHarness h;
  h.Qsi({.persistentInts = 1});
  h.Script("INIT", Assembler().Call(1, {}).End());
  h.Write("corvane.INF", "SAVEDIRNAME:\"\x83\x5A\x81\x5B\x83\x75\"\r\n");  // セーブ
  ASSERT_TRUE(h.Start());
  h.RunUntilQuit(100);
  h.Shutdown();
  EXPECT_TRUE(std::filesystem::is_regular_file(h.Folder().Native("セーブ/SAVE__.CRV")));
  EXPECT_FALSE(std::filesystem::exists(h.Folder().Native("sav")));
}

// An empty save folder name leaves a lone separator: the save folder is the program folder.
TEST(CommonDataEngine, AnEmptySaveFolderNameKeepsTheDataInTheProgramFolder) {
  EngineHarness h;
  h.Qsi({.intVars = 1, .persistentInts = 1});
  // Run 1 counts itself, sets v0 = 5 and saves slot 1; run 2 counts itself and loads slot 1,
  // which resumes after the save with v0 = 5.
  Assembler init;
  init.PushRef(kKindPersistentInt, 0).Increment().Pop();
  // Run 1 compares 1 with 1 and falls through to the save. Run 2 compares 2 with 1, jumps to
  // "load" and never executes the assignment of 5, so v0 can only come from the slot.
  init.PushValue(kKindPersistentInt, 0).Push(Int(1)).Compare(0).JumpIfFalse("load");
  init.PushRef(kKindIntVar, 0).Push(Int(5)).Assign().Pop();
  init.Call(95, {Int(1)}).Pop().Call(1, {}).End();
  init.Label("load").Call(96, {Int(1)}).Pop().Call(1, {}).End();
  h.Script("INIT", init);
  h.Write("corvane.INF", "SAVEDIRNAME:\"\"\r\n");
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_TRUE(h.Start());
    h.RunUntilQuit(1000);
    // In run 2 this is 2 although the slot was saved at 1: loading a slot does not roll the
    // persistent ints back.
    EXPECT_EQ(gScript->persistentInts[0], run);
    EXPECT_EQ(gScript->intVars[0], 5);
    h.Shutdown();
    EXPECT_EQ(h.BoxTexts(), std::vector<std::string>{});
    EXPECT_TRUE(std::filesystem::is_regular_file(h.Folder().Native("SAVE__.CRV")));
    EXPECT_TRUE(std::filesystem::is_regular_file(h.Folder().Native("SAVE01.CRV")));
    EXPECT_FALSE(std::filesystem::exists(h.Folder().Native("sav")));
  }
}

}  // namespace
