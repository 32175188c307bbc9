// The demo game played on the headless engine as a player plays it: its system buttons, its
// right-click menu and the slot screens behind it, with the mouse and the keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine_harness.h"
#include "base/message_box.h"
#include "graphics/msg_box.h"
#include "platform/input.h"
#include "scenes/choice_menu.h"
#include "scenes/message_flow.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "shell/window.h"

// Builds without the demo game (the thread-sanitizer one) leave these cases out.
#ifdef DEMO_GAME
namespace {

using Bgr = std::array<uint8_t, 3>;

// Where the demo puts its controls, in client coordinates.
constexpr int32_t kButtonY = 24;
constexpr int32_t kLogX = 448, kSkipX = 548, kAutoX = 648, kMenuX = 748;
constexpr int32_t kMenuItemX = 400;
constexpr int32_t kBackY = 134, kMenuSkipY = 186, kMenuAutoY = 238, kSaveY = 290, kLoadY = 342, kTitleY = 394;
constexpr int32_t kSlotX = 60, kSlotY = 70, kSlotW = 520, kSlotH = 140, kSlotStep = 160;
constexpr int32_t kCloseX = 700, kCloseY = 496;

// The demo's files (the unattended build unless told), without any save folder that a program run
// left in the built demo.
void CopyDemo(const TempFolder& folder, const char* game = DEMO_GAME) {
  std::filesystem::copy(game, folder.Path(), std::filesystem::copy_options::recursive);
  std::filesystem::remove_all(std::filesystem::path(folder.Path()) / "sav");
}

struct DemoPlay : testing::Test {
  EngineHarness h;
  const char* game = DEMO_GAME;
  void TestBody() override {}

  void SetUp() override {
    CopyDemo(h.Folder(), game);
    ASSERT_TRUE(h.Start()) << (h.BoxTexts().empty() ? "" : h.BoxTexts()[0]);
  }

  void Move(int32_t x, int32_t y) {
    h.platform.windows.PushEvent(plat::Event{plat::EventType::kMouseMove, MainWindowHandle(), false, x, y, 0});
    h.RunPasses(2);
  }
  // A press held for two passes, as a hand holds it: holding leaves auto mode first.
  void Click(int button) {
    h.platform.input.SetButton(button, true);
    h.RunPasses(2);
    h.platform.input.SetButton(button, false);
    h.RunPasses(2);
  }
  void ClickAt(int32_t x, int32_t y) {
    Move(x, y);
    Click(0);
  }
  void WaitFor(const std::function<bool()>& done, int maxPasses = 20000) { h.RunUntil(done, maxPasses); }
  static bool In(const char* script) { return gScript->scriptName == TString(script); }
  static bool At(int32_t command, int32_t step) { return gCommand.commandNumber == command && gCommand.step == step; }
  static bool AtPageWait() { return In("INIT") && At(44, kMessageFlowWaitClick); }
  static bool InMenu() { return In("RCLICK") && At(70, 1); }
  static bool InSlotScreen() { return At(99, 1); }

  Bgr Pixel(int32_t x, int32_t y) const { return h.platform.windows.Pixel(MainWindowHandle(), x, y); }

  // The middle of item `item` of the choice menu that is up.
  static void ItemCentre(int32_t item, int32_t& x, int32_t& y) {
    const TChoiceItem* i = gChoiceMenu.ItemAt(item);
    ASSERT_NE(i, nullptr);
    x = i->x + i->width / 2;
    y = i->y + i->height / 2;
  }
  void ClickItem(int32_t item) {
    int32_t x = 0, y = 0;
    ItemCentre(item, x, y);
    ClickAt(x, y);
  }
  // Plays as a reader does until `done`: the title and each page clicked on, each offer passed
  // by its other item, "先へ進む", clicked with the mouse.
  void ReadUntil(const std::function<bool()>& done, int maxSteps = 200000) {
    for (int step = 0; step < maxSteps && !h.Ended() && !done(); ++step) {
      if (At(15, 1) || At(44, kMessageFlowWaitClick)) {
        Click(0);
      } else if (At(79, 1)) {
        ClickItem(1);
      } else {
        h.RunPasses(1);
      }
    }
    ASSERT_TRUE(done()) << "in " << gScript->scriptName.CStr() << " at command " << gCommand.commandNumber
                        << " step " << gCommand.step;
  }
};

// The load screen opened from the menu on the first page, before the game has saved anything:
// each slot shows its label ("No:01" and the empty date), drawn by the label window.
TEST_F(DemoPlay, TheLoadScreenOpenedOnTheFirstPageShowsItsLabels) {
  WaitFor(AtPageWait);
  ASSERT_EQ(gSystemState.settings.rclickEnabled, 0) << "not one of the first pages";
  ClickAt(kMenuX, kButtonY);
  WaitFor(InMenu, 2000);
  ClickAt(kMenuItemX, kLoadY);
  WaitFor(InSlotScreen, 2000);
  const Bgr panel = h.platform.windows.Pixel(MainWindowHandle(), kSlotX + kSlotW - 2, kSlotY + kSlotH - 2);
  for (int32_t slot = 0; slot < 3; ++slot) {
    SCOPED_TRACE(slot);
    int32_t lettered = 0;
    for (int32_t y = kSlotY + slot * kSlotStep; y < kSlotY + slot * kSlotStep + kSlotH; ++y) {
      for (int32_t x = kSlotX; x < kSlotX + kSlotW; ++x) lettered += Pixel(x, y) != panel ? 1 : 0;
    }
    EXPECT_GT(lettered, 100);
  }
  EXPECT_TRUE(h.BoxTexts().empty()) << h.BoxTexts()[0];
}

// Presses of every button and every item of the menu, a few hundred in turn wherever the demo
// serves them, each answered to its end: whenever INIT runs again no frame and no saved command
// is left on either stack, and each interrupted command has its saved state.
TEST_F(DemoPlay, PressesOfEveryButtonAndMenuItemLeaveBothStacksAsTheyWere) {
  int32_t mismatches = 0;
  auto check = [&mismatches] {
    int32_t restoring = 0;
    for (int32_t i = 0; i <= gScript->callTop; ++i) restoring += gScript->callStack[static_cast<size_t>(i)].restore;
    bool ok = restoring == gSystemState.commandStackTop + 1 &&
              (!In("INIT") || (gScript->callTop == -1 && gSystemState.commandStackTop == -1));
    if (!ok && mismatches++ == 0) {
      ADD_FAILURE() << "in " << gScript->scriptName.CStr() << ": call top " << gScript->callTop
                    << ", saved-command top " << gSystemState.commandStackTop;
    }
  };
  auto run = [&](const std::function<bool()>& done, int maxPasses) {
    for (int pass = 0; pass < maxPasses && !h.Ended() && !done(); ++pass) {
      h.RunPasses(1);
      check();
    }
    return done();
  };
  // Where the demo serves the buttons (a page wait, the viewer) or the menu by a right click (the
  // map).
  auto served = [] { return In("INIT") && (At(44, kMessageFlowWaitClick) || At(82, 1) || At(70, 1)); };
  enum Press { kLog, kSkip, kAuto, kBack, kMenuSkip, kMenuAuto, kSave, kLoad, kTitle };
  const int32_t itemY[] = {0, 0, 0, kBackY, kMenuSkipY, kMenuAutoY, kSaveY, kLoadY, kTitleY};
  const int32_t buttonX[] = {kLogX, kSkipX, kAutoX};
  // The presses that leave the page where it is come oftener: those that end the page (skip,
  // auto) or go back to the title come once a round, as the title replays the scene.
  const Press round[] = {kLog, kBack, kSave, kLoad, kLog, kBack, kSave, kLoad, kLog, kBack, kSave, kLoad,
                         kSkip, kMenuSkip, kAuto, kMenuAuto, kTitle};
  constexpr int kRound = static_cast<int>(std::size(round));
  int presses = 0;
  int32_t slot = 0;
  for (int turn = 0; presses < 300 && !h.Ended(); ++turn) {
    ASSERT_TRUE(run(served, 200000)) << "the demo no longer waits where the buttons serve";
    Press press = round[turn % kRound];
    bool onMap = At(70, 1);
    if (press < kBack) {
      if (onMap) continue;
      ClickAt(buttonX[press], kButtonY);
    } else {
      if (onMap) {
        Click(1);
      } else {
        ClickAt(kMenuX, kButtonY);
      }
      if (!run(InMenu, 3000)) continue;
      ClickAt(kMenuItemX, itemY[press]);
      if ((press == kSave || press == kLoad) && run(InSlotScreen, 3000)) {
        if (press == kSave) slot = (slot + 1) % 3;  // each save's slot is loaded next
        ClickAt(kSlotX + 20, kSlotY + slot * kSlotStep + 20);
        if (run(InSlotScreen, 3000)) ClickAt(kCloseX, kCloseY);
      }
    }
    ++presses;
    check();
    if (press == kTitle) {
      // Ctrl hurries the title and the scene up to the first page again, and a click shows the
      // page whole. The window's title names the script's line: it leaves the first page's line
      // for the title's and comes back to it.
      auto atFirstPageLine = [this] { return h.Title().ends_with("Line : 20"); };
      h.platform.input.Press(plat::key::kLeftControl);
      run([&] { return !atFirstPageLine(); }, 100000);
      run(atFirstPageLine, 100000);
      h.platform.input.Release(plat::key::kLeftControl);
      for (int i = 0; i < 5 && run([&served] { return At(44, kMessageFlowOutput) || served(); }, 100000) && !served(); ++i)
        Click(0);
    }
    // What is still open (a viewer, the menu, a slot screen) is closed by right clicks.
    for (int i = 0; i < 20 && !In("INIT") && !h.Ended(); ++i) {
      if (At(82, 1) || InMenu() || InSlotScreen()) Click(1);
      run([] { return In("INIT"); }, 500);
    }
    check();
  }
  EXPECT_GE(presses, 300);
  EXPECT_EQ(mismatches, 0);
}

// Both answers of the fork, by the mouse, then the question against the clock answered by the
// mouse too: the pointer moved onto an item highlights it and a click decides it.
TEST(DemoPlayChoices, TheTimedChoiceFollowsTheMouseAfterEitherRoad) {
  constexpr int32_t kRoadVar = 2, kAnswerVar = 3;
  const std::string fork(SJ(u8"道が二つ"));
  auto atFork = [&fork] {
    return DemoPlay::At(79, 1) && gMsgBoxes.at(0).pageText.View().find(fork) != std::string_view::npos;
  };
  for (int32_t road : {0, 1}) {
    SCOPED_TRACE(road);
    DemoPlay t;
    t.game = DEMO_GAME_PLAYER;  // the unattended build has no fork
    t.SetUp();
    t.ReadUntil(atFork);
    t.ClickItem(road);
    t.ReadUntil([] { return DemoPlay::At(141, 1); });
    EXPECT_EQ(gScript->intVars[kRoadVar], road);
    int32_t x = 0, y = 0;
    DemoPlay::ItemCentre(1, x, y);
    t.Move(x, y + 2);
    EXPECT_EQ(gChoiceMenu.hovered, 1);
    t.Click(0);
    t.WaitFor([] { return !DemoPlay::At(141, 1); }, 100);
    EXPECT_EQ(gScript->intVars[kAnswerVar], 1);
  }
}

// Run after run on one game folder, so that the run counter of the common data grows, the demo
// plays without input from its opening movie to its end: the movie once, never back to the title,
// the three welcome pages shown, and from the second run on the greeting that counts the runs.
TEST(DemoPlayUnattended, RunAfterRunItPlaysThroughWithoutGoingBack) {
  EngineHarness h;
  CopyDemo(h.Folder());
  const std::vector<std::string> welcome = {SJ(u8"ようこそ"), SJ(u8"クリックで次のページへ"), SJ(u8"右クリックでウィンドウを隠し")};
  const std::string greeting(SJ(u8"おかえりなさい"));
  for (int run = 0; run < 4; ++run) {
    SCOPED_TRACE(run);
    ASSERT_TRUE(h.Start());
    int movies = 0, titleBacks = 0;
    int32_t command = -1;
    std::vector<std::string> pages;
    h.RunUntil([&] {
      if (gCommand.commandNumber != command) {
        command = gCommand.commandNumber;
        movies += command == 101;
        titleBacks += command == 92;
      }
      if (command == 44 && gCommand.step == kMessageFlowWaitClick && !gMsgBoxes.empty()) {
        std::string page(gMsgBoxes[0].pageText.View());
        if (pages.empty() || pages.back() != page) pages.push_back(page);
      }
      return h.Ended();
    }, 3000000);
    EXPECT_EQ(movies, 1);
    EXPECT_EQ(titleBacks, 0);
    for (const std::string& text : welcome) {
      EXPECT_TRUE(std::any_of(pages.begin(), pages.end(), [&](const std::string& p) { return p.find(text) != std::string::npos; }));
    }
    bool greeted = std::any_of(pages.begin(), pages.end(), [&](const std::string& p) { return p.find(greeting) != std::string::npos; });
    EXPECT_EQ(greeted, run > 0);
    h.Shutdown();
  }
}

}  // namespace
#endif
