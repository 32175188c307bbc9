// The wheel from SDL's events to the backlog viewer and to the command that waits after it: the
// engine runs in this process on the SDL backend (offscreen), fed the events a desktop sends.
#include <string>
#include <vector>

#include "app/startup.h"
#include "base/message_box.h"
#include "file_fixture.h"
#include "qsb_assembler.h"
#include "scenes/backlog.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "sdl_fixture.h"
#include "shell/window.h"

namespace {

using qsb::Assembler;
using qsb::Int;
using qsb::Text;

constexpr int32_t kEntries = 3;  // one entry fills the display window: scroll 0 to 2

// Int variables of the script: 1 lets it open the viewer, 0 counts what has finished (1 the
// viewer, 2 the click wait after it), 2 takes the click wait's result.
constexpr int32_t kGoVar = 1, kDoneVar = 0, kClickVar = 2;

enum class Decision { kOlder, kNewer, kClose, kNone };

struct WheelCase {
  const char* name;
  std::vector<int32_t> notches;  // SDL's y of each wheel event, all in one frame
  bool flipped;                  // SDL reports the direction reversed ("natural" scrolling)
  int32_t scroll;                // the viewer's page when the wheel turns
  bool skipMode;                 // the frame driver reads the input before the viewer
  Decision decision;
};

void PrintTo(const WheelCase& c, std::ostream* os) { *os << c.name; }

class WheelTableTest : public SdlTest, public testing::WithParamInterface<WheelCase> {
 protected:
  // Not the base's set-up: the engine registers its window class itself.
  void SetUp() override {
    ASSERT_TRUE(platform.VideoReady()) << platform.VideoError();
    folder.UseAsProgramFolder("corvane");
    std::vector<uint8_t> info = qsb::BuildQsi({.intVars = 4, .persistentInts = 4});
    folder.Write("VOLAMEM.QSI", std::string(info.begin(), info.end()));
    Assembler a;
    a.Call(126, {}).Pop();
    a.Call(29, {Int(1)}).Pop();
    a.Call(30, {Int(0), Text(SJ(u8"ＭＳ ゴシック")), Int(20), Int(400)}).Pop();
    a.Call(38, {Int(0), Int(0), Int(0), Int(800), Int(600), Int(100), Int(100), Int(600), Int(100)}).Pop();
    a.Call(80, {Int(0), Int(0)}).Pop();
    a.Label("wait").Call(12, {}).Pop().PushValue(kKindIntVar, kGoVar).JumpIfFalse("wait");
    a.Call(82, {}).Pop();
    a.PushRef(kKindIntVar, kDoneVar).Push(Int(1)).Assign().Pop();
    a.PushRef(kKindIntVar, kClickVar).Call(15, {Int(0)}).Assign().Pop();
    a.PushRef(kKindIntVar, kDoneVar).Push(Int(2)).Assign().Pop();
    a.Label("idle").Call(12, {}).Pop().Jump("idle");
    std::vector<uint8_t> init = a.Image();
    folder.Write("INIT.QSB", std::string(init.begin(), init.end()));
    ASSERT_TRUE(InitSystem() && StartScript());
    started = true;
    plat::windows().SetForeground(MainWindowHandle());
  }
  void TearDown() override {
    if (started) ReleaseSystem();
  }

  void Passes(int n) {
    for (int i = 0; i < n; ++i) RunMainLoopPass();
  }
  // Runs until `done`; false after `limit` passes.
  template <typename Done>
  bool RunUntil(Done done, int limit = 200) {
    for (int i = 0; i < limit && !done(); ++i) RunMainLoopPass();
    return done();
  }
  static bool ViewerWaits() { return gCommand.commandNumber == 82 && gCommand.step == 1; }
  static bool ClickWaits() { return gCommand.commandNumber == 15 && gCommand.step == 1; }
  static int32_t Var(int32_t i) { return gScript->intVars[static_cast<size_t>(i)]; }

  void Wheel(const std::vector<int32_t>& notches, bool flipped) {
    for (int32_t y : notches) PushWheel(MainWindowHandle(), y, flipped);
    Passes(1);
  }
  void TapKey(SDL_Scancode key) {
    PushKey(MainWindowHandle(), key, true);
    Passes(1);
    PushKey(MainWindowHandle(), key, false);
    Passes(1);
  }

  TempFolder folder;
  bool started = false;
};

TEST_P(WheelTableTest, DecidesOlderNewerOrCloseAndLeavesTheNextWaitItsOwnTurns) {
  const WheelCase& c = GetParam();
  for (int32_t i = 0; i < kEntries; ++i) gBackLog.Add(0, TString(("page " + std::to_string(i) + "\x03").c_str()));
  gScript->intVars[kGoVar] = 1;
  ASSERT_TRUE(RunUntil(ViewerWaits));
  for (int32_t i = 0; i < c.scroll; ++i) TapKey(SDL_SCANCODE_UP);
  ASSERT_EQ(gBackLogScroll, c.scroll);
  gSystemState.settings.skipMode = c.skipMode ? 1 : 0;

  Wheel(c.notches, c.flipped);
  Passes(3);
  bool closed = Var(kDoneVar) >= 1;
  switch (c.decision) {
    case Decision::kClose: break;
    case Decision::kOlder: EXPECT_EQ(gBackLogScroll, c.scroll + 1); break;
    case Decision::kNewer: EXPECT_EQ(gBackLogScroll, c.scroll - 1); break;
    case Decision::kNone: EXPECT_EQ(gBackLogScroll, c.scroll); break;
  }
  EXPECT_EQ(closed, c.decision == Decision::kClose) << "scroll " << gBackLogScroll;
  gSystemState.settings.skipMode = 0;
  if (!closed) TapKey(SDL_SCANCODE_ESCAPE);

  // The click wait after the viewer does not take the turn that the viewer read; an away turn
  // does not end it, a turn toward the player does.
  ASSERT_TRUE(RunUntil(ClickWaits));
  Passes(20);
  EXPECT_TRUE(ClickWaits());
  int32_t away = c.flipped ? -1 : 1;
  Wheel({away}, c.flipped);
  Passes(3);
  EXPECT_TRUE(ClickWaits());
  Wheel({-away}, c.flipped);
  ASSERT_TRUE(RunUntil([] { return Var(kDoneVar) == 2; }, 20));
  EXPECT_EQ(Var(kClickVar), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Sdl, WheelTableTest,
    testing::Values(
        WheelCase{"UpOnTheNewestShowsAnOlderPage", {1}, false, 0, false, Decision::kOlder},
        WheelCase{"DownOnTheNewestCloses", {-1}, false, 0, false, Decision::kClose},
        WheelCase{"FlippedDownIsAnAwayTurn", {-1}, true, 0, false, Decision::kOlder},
        WheelCase{"FlippedUpOnTheNewestCloses", {1}, true, 0, false, Decision::kClose},
        WheelCase{"DownOnAnOlderPageShowsANewerOne", {-1}, false, 1, false, Decision::kNewer},
        WheelCase{"UpOnTheOldestDoesNothing", {1}, false, kEntries - 1, false, Decision::kNone},
        WheelCase{"ThreeUpInAFrameAreOneStep", {1, 1, 1}, false, 0, false, Decision::kOlder},
        WheelCase{"ThreeDownInAFrameOnAnOlderPageAreOneStep", {-1, -1, -1}, false, 1, false, Decision::kNewer},
        WheelCase{"ThreeFlippedInAFrameAreOneStep", {-1, -1, -1}, true, 1, false, Decision::kOlder},
        WheelCase{"TwoFlippedUpInAFrameOnTheNewestClose", {1, 1}, true, 0, false, Decision::kClose},
        WheelCase{"UpAndDownInOneFrameCancel", {1, -1}, false, 1, false, Decision::kNone},
        WheelCase{"InSkipModeDownOnTheNewestCloses", {-1}, false, 0, true, Decision::kClose},
        WheelCase{"InSkipModeUpShowsAnOlderPage", {1}, false, 0, true, Decision::kOlder},
        WheelCase{"InSkipModeDownOnAnOlderPageShowsANewerOne", {-1}, false, 2, true, Decision::kNewer}),
    [](const testing::TestParamInfo<WheelCase>& p) { return std::string(p.param.name); });

}  // namespace
