/*
 * Starts the program against a game folder and headless windows and boxes, then checks what it
 * made, showed and released. There are two ways in: ProgramRun calls ProgramMain, so its tests
 * judge a finished run by exit code, boxes and lifecycle trace, while the others start an
 * EngineHarness and step it pass by pass to look at live globals. In both, the QSI data and the
 * INIT script are written before start-up, which fails without them. Window events and box answers
 * are queued before the pass that consumes them.
 */
#include "app/startup.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "base/startup_config.h"
#include "graphics/layer_set.h"
#include "engine_harness.h"
#include "platform/encoding.h"
#include "platform/instance_lock.h"
#include "script/qsb_machine.h"
#include "shell/window.h"

namespace {

using qsb::Assembler;

// A game folder whose INIT ends at once, and the program run on it.
struct ProgramRun {
  EngineHarness h;  // only for its platform and folder; the program itself does the start-up
  std::vector<std::string> trace;
  ProgramRun() {
    h.Qsi({.intVars = 1});
    h.Script("INIT", Assembler().LineMarker(1).End());
    // The last argument replaces a value already set. The variable stays set for the whole
    // process, so each run points it at its own harness folder again.
    setenv("XDG_RUNTIME_DIR", h.Folder().Path().c_str(), 1);
    SetLifecycleTrace(&trace);
  }
  // The trace pointer leads into this object and the processor check is process-wide. Both are
  // cleared while the members still live, or a later start-up would write to a destroyed vector or
  // inherit the failing check.
  ~ProgramRun() {
    SetLifecycleTrace(nullptr);
    SetProcessorCheck(nullptr);
  }
  // The folder is the first argument after the program name. The string is a local because argv
  // only borrows its characters for the length of the call.
  int Run() {
    std::string folder = h.Folder().Path();
    const char* argv[] = {"corvane", folder.c_str()};
    return ProgramMain(2, argv);
  }
  std::vector<std::string> Boxes() const { return h.BoxTexts(); }
};

TEST(Startup, NormalEndCreatesAndReleasesInOrder) {
  ProgramRun run;
  EXPECT_EQ(run.Run(), 0);
  EXPECT_TRUE(run.Boxes().empty());
  // The common data was written after the main loop.
  EXPECT_EQ(run.h.Folder().Read("sav/SAVE__.CRV"), std::string("DEFAULTVERSION\0\0", 16));
  // The release half is not the creation half reversed: surfaces go before gScript although they
  // were made before it, gSystemState has no release entry, and gMainWindow goes last.
  const std::vector<std::string> expected = {
      "gDisplayMode", "gConfig", "gPacks", "gSystemState", "gMainWindow", "gSound",
      "gNormalScene", "gRClickScene", "surfaces", "gBackLog", "gScript",
      // release
      "gBackLog", "surfaces", "gScript", "gRClickScene", "gNormalScene", "gSound", "gDisplayMode", "gPacks",
      "gConfig", "gMainWindow"};
  EXPECT_EQ(run.trace, expected);
}

TEST(Startup, SoundTablesAndMessageWindowsAreReleasedBeforeTheScreen) {
  ProgramRun run;
  // Written before Run, in place of the INIT from the constructor. The script calls add four names
  // to the release half of the trace and none to the creation half.
  run.h.Script("INIT", Assembler()
                           .Call(45, {qsb::Int(2)}).Pop()
                           .Call(49, {qsb::Int(1)}).Pop()
                           .Call(29, {qsb::Int(2)}).Pop()
                           .End());
  EXPECT_EQ(run.Run(), 0);
  // The four extra names come after gBackLog and before surfaces; the rest of the order is that of
  // a plain run.
  const std::vector<std::string> expected = {
      "gDisplayMode", "gConfig", "gPacks", "gSystemState", "gMainWindow", "gSound",
      "gNormalScene", "gRClickScene", "surfaces", "gBackLog", "gScript",
      // release
      "gBackLog", "gSoundPacks", "gSoundChannels", "gSoundFades", "gMsgBoxes", "surfaces", "gScript",
      "gRClickScene", "gNormalScene", "gSound", "gDisplayMode", "gPacks", "gConfig", "gMainWindow"};
  EXPECT_EQ(run.trace, expected);
}

// One way to make start-up fail. The arrange step gets a fully built ProgramRun that has not run
// yet, so it can delete or overwrite files that the constructor wrote.
struct FailureCase {
  const char* name;
  void (*arrange)(ProgramRun&);
  // The exact texts in the order shown. A '*' stands for the program folder, which is known only
  // at run time.
  std::vector<std::string> boxes;
};

// Twelve letters and four zero bytes make 16. The explicit length keeps the zeros, at which a
// string built from the literal alone would stop.
const std::string kOtherVersion("OTHERVERSION\0\0\0\0", 16);

// Two texts in a row mean that the loader reported the cause first and start-up then added the
// step that failed.
TEST(Startup, FailuresShowTheirBoxesAndExitOne) {
  const FailureCase cases[] = {
      {"window class", [](ProgramRun& r) { r.h.platform.windows.FailNextRegistration(); },
       {"WindowClassレジストに失敗"}},
      {"window", [](ProgramRun& r) { r.h.platform.windows.FailNextCreation(); }, {"Window生成に失敗"}},
      {"screen image", [](ProgramRun& r) { r.h.FailScreenSurface(2); }, {"画面サーフェス生成に失敗"}},
      {"processor", [](ProgramRun&) { SetProcessorCheck([] { return false; }); },
       {"MMX機能が搭載されていません。起動を中止します"}},
      {"named pack missing",
       [](ProgramRun& r) { r.h.Write("corvane.INF", "PACKFILENAME:\"data.pak\"\r\n"); },
       {"パックファイル*data.pakがみつかりません"}},
      {"no script information",
       [](ProgramRun& r) { std::remove(r.h.Folder().Native("VOLAMEM.QSI").c_str()); },
       {"VOLAMEM.QSIが見つかりません", "VOLAMEM.QSIセットに失敗"}},
      {"no start script", [](ProgramRun& r) { std::remove(r.h.Folder().Native("INIT.QSB").c_str()); },
       {"INIT.QSBが見つかりません", "INIT.QSBの読み込みに失敗"}},
      {"common data of another version",
       [](ProgramRun& r) { r.h.Write("sav/SAVE__.CRV", kOtherVersion); },
       {"バージョンの異なるセーブデータを読み込もうとしました。\n起動を中止します。",
        "SAVE__.CRVの読み込みに失敗。メモリ情報が不正です。"}},
  };
  // Each case gets a fresh ProgramRun, so a removed file or a replaced processor check does not
  // reach the next one.
  for (const FailureCase& c : cases) {
    ProgramRun run;
    c.arrange(run);
    EXPECT_EQ(run.Run(), 1) << c.name;
    std::vector<std::string> boxes = run.Boxes();
    // The pack path names the whole program folder.
    std::string folder = plat::SjisToUtf8(run.h.Folder().UseAsProgramFolder("corvane"));
    std::vector<std::string> expected = c.boxes;
    for (std::string& e : expected) {
      // Only the pack case holds a star: "*data.pak" becomes the folder followed by "data.pak".
      // Texts without one must skip the replace, which throws for a position past the end.
      size_t star = e.find('*');
      if (star != std::string::npos) e.replace(star, 1, folder);
    }
    EXPECT_EQ(boxes, expected) << c.name;
    // Whatever was made is released again, the window among it; nothing is written.
    EXPECT_EQ(gMainWindow, nullptr) << c.name;
    // The file may exist only where the case itself wrote it, and it must then still hold those
    // bytes: a failed start does not overwrite common data.
    if (std::filesystem::exists(run.h.Folder().Native("sav/SAVE__.CRV"))) {
      EXPECT_EQ(run.h.Folder().Read("sav/SAVE__.CRV"), kOtherVersion) << c.name;
    }
  }
}

TEST(Startup, SecondInstanceExitsAtOnceWithoutWindowOrBox) {
  ProgramRun run;
  plat::InstanceLock other;
  // Taken after ProgramRun has set XDG_RUNTIME_DIR, so both attempts see the same environment. The
  // lock is held by a local and lasts through Run.
  ASSERT_EQ(other.Acquire("Pelmar Corvane"), plat::LockResult::kAcquired);
  EXPECT_EQ(run.Run(), 1);
  EXPECT_TRUE(run.Boxes().empty());
  // An empty trace shows that the exit comes before even gDisplayMode, the first thing made.
  EXPECT_TRUE(run.trace.empty());
}

TEST(Startup, CloseAnsweredNoThenYesEndsAfterOneMorePass) {
  EngineHarness h;
  h.Qsi({.intVars = 1});
  // The script never ends by itself, so only the answered question can stop the loop.
  h.Script("INIT", Assembler().Label("loop").Jump("loop"));
  ASSERT_TRUE(h.Start());
  plat::WindowHandle window = MainWindowHandle();
  // The answer must be waiting before the pass that shows the box.
  h.platform.boxes.QueueAnswer(plat::BoxAnswer::kNo);
  h.platform.windows.PushEvent(plat::Event{plat::EventType::kClose, window});
  h.RunPasses(3);
  EXPECT_FALSE(h.Ended());
  ASSERT_EQ(h.BoxTexts().size(), 1u);
  EXPECT_EQ(h.BoxTexts()[0], "終了します。よろしいですか？");
  EXPECT_EQ(plat::SjisToUtf8(h.platform.boxes.Boxes()[0].caption), "終了確認");
  EXPECT_EQ(h.platform.boxes.Boxes()[0].owner, window);
  h.platform.boxes.QueueAnswer(plat::BoxAnswer::kYes);
  h.platform.windows.PushEvent(plat::Event{plat::EventType::kClose, window});
  // The pass that handles the close destroys the window and drains the quit it posts; that pass
  // still runs its frame, and the loop ends after it.
  EXPECT_EQ(h.RunPasses(10), 1);
  EXPECT_TRUE(h.Ended());
}

TEST(Startup, TerminateEndsWithoutTheQuestion) {
  EngineHarness h;
  h.Qsi({.intVars = 1});
  h.Script("INIT", Assembler().Label("loop").Jump("loop"));
  ASSERT_TRUE(h.Start());
  // No answer is queued and the event names no window; the run must end within the ten passes
  // allowed below.
  h.platform.windows.PushEvent(plat::Event{plat::EventType::kTerminate});
  h.RunUntilQuit(10);
  EXPECT_TRUE(h.BoxTexts().empty());
}

TEST(Startup, WindowIsCentredWithTheTitleAndSaveFolderDefaults) {
  EngineHarness h;
  h.Qsi({.intVars = 1});
  h.Script("INIT", Assembler().End());
  // Set before Start, because the window gets its position when start-up creates it.
  h.platform.windows.SetScreenSize(1920, 1080);
  ASSERT_TRUE(h.Start());
  const plat::headless::HeadlessWindow* w = h.platform.windows.Find(MainWindowHandle());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->clientWidth, 800);
  EXPECT_EQ(w->clientHeight, 600);
  // Centring uses the outer size, frame included, while 800 by 600 is the client area. An outer
  // width of 820, for instance, would give x = 550.
  EXPECT_EQ(w->x, (1920 - w->outerWidth) / 2);
  EXPECT_EQ(w->y, (1080 - w->outerHeight) / 2);
  EXPECT_TRUE(w->shown);
  EXPECT_EQ(h.Title(), "Corvane ver1.0");
  EXPECT_EQ(plat::SjisToUtf8(std::string(gScript->saveFolder.View())),
            plat::SjisToUtf8(h.Folder().UseAsProgramFolder("corvane")) + "sav\\");
}

}  // namespace

TEST(Startup, ScenesAndScreenImagesAreInPlaceAndPaintShowsTheScreen) {
  EngineHarness h;
  h.Qsi({.intVars = 1});
  h.Script("INIT", Assembler().Label("loop").Jump("loop"));
  ASSERT_TRUE(h.Start());
  for (TDIBSurface* s : {gScreen, gWorkSurface, gOldScreen, gCleanSurface}) {
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Width(), 800);
    EXPECT_EQ(s->Height(), 600);
    EXPECT_EQ(s->BitsPerPixel(), 24);
  }
  ASSERT_NE(gThumbnailSurface, nullptr);
  // The thumbnail surface object exists from the start but holds no image yet, unlike the four
  // surfaces above.
  EXPECT_TRUE(gThumbnailSurface->Empty());
  EXPECT_EQ(gScene, gNormalScene);
  for (TLayerSet* scene : {gNormalScene, gRClickScene}) {
    ASSERT_NE(scene, nullptr);
    // Both scenes share the same three surfaces and own no separate screen, so drawing through
    // either one lands in gScreen.
    EXPECT_EQ(scene->screenImage, gScreen);
    EXPECT_EQ(scene->workImage, gWorkSurface);
    EXPECT_EQ(scene->oldScreenImage, gOldScreen);
    EXPECT_EQ(scene->viewWidth, 800);
  }
  EXPECT_EQ(gMainWindow->screenSurface, gScreen);
  gScreen->FillRect(0, 0, 800, 600, 10, 20, 30);
  // A single pixel in the far corner, so that a flipped or shifted copy to the window would show.
  gScreen->FillRect(799, 599, 1, 1, 1, 2, 3);
  h.platform.windows.PushEvent(plat::Event{plat::EventType::kPaint, MainWindowHandle()});
  h.RunPasses(1);
  // The colour arguments come back in reverse: a fill with 10, 20, 30 reads as 30, 20, 10 in the
  // window.
  EXPECT_EQ(h.platform.windows.Pixel(MainWindowHandle(), 0, 0), (std::array<uint8_t, 3>{30, 20, 10}));
  EXPECT_EQ(h.platform.windows.Pixel(MainWindowHandle(), 799, 599), (std::array<uint8_t, 3>{3, 2, 1}));
  // Shut down by hand so that the cleared globals can be checked while the harness still exists.
  h.Shutdown();
  EXPECT_EQ(gScreen, nullptr);
  EXPECT_EQ(gScene, nullptr);
  EXPECT_EQ(gNormalScene, nullptr);
}
