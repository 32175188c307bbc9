// The title data and the return to it on the headless engine: a title stored, a game played over
// it, and the title-back from the right-click menu; the sounds, text speeds and images it leaves.
#include "save/title_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/message_box.h"
#include "base/resource.h"
#include "graphics/msg_box.h"
#include "save/game_state.h"
#include "save/rcmenu_snapshot.h"
#include "scene_game.h"
#include "scenes/clickable_map.h"
#include "scenes/message_flow.h"
#include "scenes/system_buttons.h"
#include "script/system_state.h"
#include "script/sound_channels.h"
#include "sound/sound_manager.h"
#include "sound_fixtures.h"

namespace {

using qsb::Assembler;
using qsb::Int;
using qsb::Text;
using scene_game::Bgr;
using scene_game::SceneGameTest;
using scene_game::ShowAtOnce;
using scene_game::Stage;

constexpr int32_t kTitleMark = 11;  // int variable 2 at the title moment
constexpr int32_t kGameMark = 22;
constexpr int32_t kStoredResult = 3;  // int variable 3 takes 91's result
constexpr int32_t kBackCount = 0;     // persistent int 0 counts the passes after the store
// A script whose name is longer than a saved game can hold.
const std::string kLongName(70, 'L');

std::string Name(const TLayer& record) { return std::string(record.name.View()); }
uint8_t Red(const TLayer& record) {
  return record.image && !record.image->Empty() ? record.image->PixelAt(0, 0)[2] : 0;
}

// var = value
void Set(Assembler& a, int32_t var, int32_t value) {
  a.PushRef(kKindIntVar, var).Push(Int(value)).Assign().Pop();
}

// 91 with its result in int variable 3, then one more pass counted in persistent int 0, which the
// restore leaves alone.
void StoreTitle(Assembler& a) {
  Set(a, kStoredResult, 7);
  a.PushRef(kKindIntVar, kStoredResult).Call(91, {}).Assign().Pop();
  a.PushRef(kKindPersistentInt, kBackCount).PushValue(kKindPersistentInt, kBackCount).Push(Int(1)).Add().Assign().Pop();
}

// The right-click menu opened from the script; its RCLICK script builds a layer in the menu's
// scene and returns to the title.
void OpenMenu(Assembler& a) { a.Call(102, {Int(1)}).Pop(); }

struct TitleBackTest : SceneGameTest {
  void SetUp() override {
    SceneGameTest::SetUp();
    Png("TITLE", 800, 600, 200, 0, 0);
    Png("GAME", 800, 600, 0, 0, 200);
    Png("CHIPA", 8, 8, 120, 0, 0);
    Png("CHIPB", 8, 8, 60, 0, 0);
    Png("LOOKS", 3 * 40, 20, 0, 0, 0, [](TDIBSurface& s) { s.FillRect(40, 0, 40, 20, 0, 250, 0); });
    h.Script("RCLICK", Assembler().Call(16, {Int(1)}).Pop().Call(92, {}).Pop().Stop());
    h.Script(kLongName, Assembler().Call(91, {}).Pop().Stop());
    std::vector<uint8_t> wave = fixtures::WaveFile(fixtures::PcmFormat(2, 16, 44100),
                                                   fixtures::Tone(fixtures::PcmFormat(2, 16, 44100), 44100, 440));
    h.Write("MUSIC.WAV", std::string(wave.begin(), wave.end()));
  }

  // The title: two channels, the title image in layer 0, chip 0, a button over the looks in layer
  // 1, one window, then the store. `more` runs before the composition, `late` after it.
  static Stage Title(const std::function<void(Assembler&)>& more = {},
                     const std::function<void(Assembler&)>& late = {}) {
    return [more, late](Assembler& a) {
      a.Call(45, {Int(2)}).Pop();
      for (int32_t ch = 0; ch < 2; ++ch) {
        a.Call(65, {Int(ch), qsb::PersistentInt(4)}).Pop().Call(131, {Int(ch), qsb::PersistentInt(5)}).Pop();
      }
      a.Call(16, {Int(2)}).Pop().Call(17, {Int(2)}).Pop();
      a.Call(18, {Int(0), Text("TITLE")}).Pop().Call(20, {Int(0), Int(1)}).Pop();
      a.Call(22, {Int(0), Int(0), Int(0), Int(-1), Int(-1)}).Pop();
      a.Call(19, {Int(0), Text("CHIPA")}).Pop();
      a.Call(18, {Int(1), Text("LOOKS")}).Pop();
      a.Call(54, {Int(1)}).Pop().Call(55, {Int(1)}).Pop();
      a.Call(58, {Int(0), Int(10), Int(10), Int(0), Int(0), Int(40), Int(20), Text("S0"), Int(0)}).Pop();
      a.Call(56, {Int(0), Int(1)}).Pop().Call(57, {Int(0), Int(1)}).Pop();
      a.Call(29, {Int(1)}).Pop();
      Set(a, 2, kTitleMark);
      if (more) more(a);
      ShowAtOnce(a);
      if (late) late(a);
      StoreTitle(a);
    };
  }
  // The game: everything the title set is changed, and music plays with a fade running.
  static Stage Game(const std::function<void(Assembler&)>& more = {}) {
    return [more](Assembler& a) {
      Set(a, 2, kGameMark);
      Set(a, kStoredResult, 9);
      a.Call(18, {Int(0), Text("GAME")}).Pop();
      a.Call(19, {Int(0), Text("CHIPB")}).Pop();
      a.Call(58, {Int(0), Int(300), Int(300), Int(0), Int(0), Int(40), Int(20), Text("S1"), Int(0)}).Pop();
      a.Call(29, {Int(3)}).Pop();
      a.Call(48, {Int(0), Text("MUSIC"), Int(1)}).Pop();
      a.Call(125, {Int(0), Int(100000)}).Pop();
      if (more) more(a);
      ShowAtOnce(a);
    };
  }

  // Lets the script run into stage n, which opens the menu, until the script has gone on after
  // the store once more. The stages' marks are restored with the title: the script is in stage 1.
  void Back(int32_t n) {
    gScript->intVars[1] = n - 1;
    int32_t passes = Persistent(kBackCount);
    h.RunUntil([passes, this] { return Persistent(kBackCount) > passes; }, 5000);
  }
  size_t Boxes(const char* utf8) const {
    std::vector<std::string> texts = h.BoxTexts();
    return static_cast<size_t>(std::count(texts.begin(), texts.end(), std::string(utf8)));
  }
};

TEST_F(TitleBackTest, TheGameReturnsToTheTitleFromTheMenuAndGoesOnAfterTheStore) {
  Start({Title(), Game(), OpenMenu});
  Reach(1);
  EXPECT_EQ(gScript->intVars[kStoredResult], 0);
  EXPECT_EQ(Persistent(kBackCount), 1);
  EXPECT_TRUE(h.BoxTexts().empty()) << h.BoxTexts()[0];
  const int32_t operandTop = gScript->operandTop;
  Reach(2);
  ASSERT_EQ(gMsgBoxes.size(), 3u);
  ASSERT_EQ(Name(gNormalScene->currentLayers[0]), "GAME");

  // Stage 3 opens the menu; its script runs in the right-click scene and calls the title-back.
  gScript->intVars[1] = 2;
  h.RunUntil([] { return gScript->intVars[2] == kTitleMark; }, 5000);
  // The pass of the restore has ended: the script stands after the store with the 0 pushed, and
  // the menu's frame and saved command went with the stacks of the title moment.
  EXPECT_EQ(gCommand.commandNumber, 0);
  EXPECT_EQ(gScript->callTop, -1);
  EXPECT_EQ(gSystemState.commandStackTop, -1);
  EXPECT_STREQ(gScript->scriptName.CStr(), "INIT");
  EXPECT_EQ(gScript->operandStack[static_cast<size_t>(gScript->operandTop)].value, 0);
  EXPECT_EQ(gScene, gNormalScene);
  EXPECT_EQ(gRClickScene->layerCount, 0);

  TLayerSet& scene = *gNormalScene;
  EXPECT_EQ(Name(scene.currentLayers[0]), "TITLE");
  EXPECT_EQ(Red(scene.currentLayers[0]), 200);
  EXPECT_EQ(Name(scene.currentChips[0]), "CHIPA");
  EXPECT_EQ(Red(scene.currentChips[0]), 120);
  EXPECT_EQ(gMsgBoxes.size(), 1u);
  EXPECT_EQ(gSystemButtons.count, 1);
  ASSERT_NE(gSystemButtons.Button(0), nullptr);
  EXPECT_EQ(gSystemButtons.Button(0)->x, 10);
  // The title scene in the window, with the button in its normal look over it.
  EXPECT_EQ(Pixel(400, 300), Rgb(200, 0, 0));
  EXPECT_EQ(Pixel(20, 20), Rgb(0, 250, 0));
  EXPECT_EQ(Pixel(310, 310), Rgb(200, 0, 0));

  Reach(1);
  EXPECT_EQ(Persistent(kBackCount), 2);
  EXPECT_EQ(gScript->intVars[kStoredResult], 0);
  EXPECT_EQ(gScript->operandTop, operandTop);
  EXPECT_TRUE(h.BoxTexts().empty()) << h.BoxTexts()[0];
}

// ---- Sequences, one engine each.

struct Sequence {
  const char* what;
  std::vector<Stage> stages;
  std::function<void(TitleBackTest&)> run;
};

// The body a capture makes now, its date field cleared.
std::vector<uint8_t> CaptureNow() {
  TSaveHeader header;
  TSaveRecord record;
  TSaveBufferSet set;
  SaveGameStateBeforeRCMenu();
  SaveGameState(header, record, set);
  std::memset(header.date, 0, sizeof header.date);
  return JoinBody(header, record, set);
}

const Sequence kSequences[] = {
    {"two title-backs in a row give the same state",
     {TitleBackTest::Title(), TitleBackTest::Game(), OpenMenu},
     [](TitleBackTest& t) {
       t.Reach(1);
       t.Reach(2);
       t.Back(3);
       std::vector<uint8_t> first = CaptureNow();
       t.Reach(2);
       t.Back(3);
       EXPECT_EQ(t.Persistent(kBackCount), 3);
       EXPECT_TRUE(CaptureNow() == first);
     }},
    {"a second store replaces the first",
     {TitleBackTest::Title(), TitleBackTest::Game(),
      [](Assembler& a) {
        Set(a, 2, 33);
        a.Call(18, {Int(0), Text("GAME")}).Pop();
        StoreTitle(a);
      },
      TitleBackTest::Game(), OpenMenu},
     [](TitleBackTest& t) {
       for (int32_t n = 1; n <= 4; ++n) t.Reach(n);
       t.Back(5);
       EXPECT_EQ(gScript->intVars[2], 33);
       EXPECT_EQ(Name(gNormalScene->currentLayers[0]), "GAME");
       EXPECT_EQ(Name(gNormalScene->currentChips[0]), "CHIPB");
     }},
    {"a resident chip loaded after the store comes back; one beyond the title's chips changes nothing",
     {TitleBackTest::Title(),
      TitleBackTest::Game([](Assembler& a) {
        a.Call(135, {Int(1), Text("chipb")}).Pop();
      }),
      OpenMenu},
     [](TitleBackTest& t) {
       t.Reach(1);
       // The title data has chips 0 and 1 only.
       SetTitleDataChipName(2, TString("CHIPA"));
       SetTitleDataChipName(-1, TString("CHIPA"));
       EXPECT_STREQ(gTitleSaveBuffers.currentChips[1].name, "");
       t.Reach(2);
       EXPECT_STREQ(gTitleSaveBuffers.currentChips[1].name, "CHIPB");
       EXPECT_STREQ(gTitleSaveBuffers.shownChips[1].name, "CHIPB");
       t.Back(3);
       EXPECT_EQ(Name(gNormalScene->currentChips[1]), "CHIPB");
       EXPECT_EQ(Name(gNormalScene->shownChips[1]), "CHIPB");
       EXPECT_EQ(Red(gNormalScene->currentChips[1]), 60);
       EXPECT_EQ(Name(gNormalScene->currentChips[0]), "CHIPA");
       EXPECT_TRUE(t.h.BoxTexts().empty()) << t.h.BoxTexts()[0];
     }},
    {"a map built at the store comes back drawn from its image layer",
     {TitleBackTest::Title({},
                           [](Assembler& a) {
                             a.Push(Int(1)).Push(Int(-1)).Push(Text("")).Push(Int(-1)).Push(Text(""));
                             for (int32_t v : {500, 400, 0, 0, 40, 20}) a.Push(Int(v));
                             a.Push(qsb::Bool(true)).Push(Int(12)).HostCommand(68).Pop();
                           }),
      TitleBackTest::Game([](Assembler& a) { a.Call(69, {}).Pop(); }), OpenMenu},
     [](TitleBackTest& t) {
       t.Reach(1);
       t.Reach(2);
       EXPECT_EQ(gNormalClickableMap.count, 0);
       t.Back(3);
       EXPECT_EQ(gNormalClickableMap.count, 1);
       EXPECT_EQ(t.Pixel(510, 410), TitleBackTest::Rgb(0, 250, 0));
       EXPECT_EQ(t.Pixel(400, 300), TitleBackTest::Rgb(200, 0, 0));
       EXPECT_TRUE(t.h.BoxTexts().empty()) << t.h.BoxTexts()[0];
     }},
    {"a store the capture refuses leaves no title data, and the title-back ends the program",
     {TitleBackTest::Title(),
      [](Assembler& a) { a.Call(11, {Text(kLongName)}).Pop(); }, OpenMenu},
     [](TitleBackTest& t) {
       // A script whose name no saved game can hold stores over the title.
       t.Reach(1);
       ASSERT_NE(gTitleSaveBuffers.intVars, nullptr);
       t.Reach(2);
       EXPECT_EQ(gTitleSaveRecord.machine.scriptName[0], '\0');
       EXPECT_EQ(gTitleSaveRecord.scene.layerCount, 0);
       EXPECT_EQ(gTitleSaveHeader.bodySize, 0u);
       EXPECT_EQ(gTitleSaveBuffers.intVars, nullptr);
       EXPECT_EQ(gTitleSaveBuffers.currentLayers, nullptr);
       gScript->intVars[1] = 2;
       t.h.RunUntilQuit(5000);
       EXPECT_EQ(t.Boxes("QSBファイルロードに失敗 in CallQSB()"), 1u);
     }},
    {"a title-back without a store shows the script box and ends the program",
     {TitleBackTest::Game(), OpenMenu},
     [](TitleBackTest& t) {
       t.Reach(1);
       gScript->intVars[1] = 1;
       t.h.RunUntilQuit(5000);
       EXPECT_TRUE(t.h.Ended());
       EXPECT_EQ(t.Boxes("QSBファイルロードに失敗 in CallQSB()"), 1u);
     }},
};

struct TitleSequence : TitleBackTest, testing::WithParamInterface<size_t> {};

TEST_P(TitleSequence, Runs) {
  const Sequence& s = kSequences[GetParam()];
  SCOPED_TRACE(s.what);
  Start(s.stages);
  s.run(*this);
}

INSTANTIATE_TEST_SUITE_P(Cases, TitleSequence, testing::Range<size_t>(0, std::size(kSequences)));

// ---- Sound, text speeds, images.

TEST_F(TitleBackTest, MusicStopsWithoutReleaseOrRestartAndPlaysAgainLater) {
  // Channel 1 streams, and already plays at the store; channel 0 holds a whole looping sound with
  // a fade running. The game plays both.
  auto play = [](Assembler& a) { a.Call(48, {Int(1), Text("MUSIC"), Int(1)}).Pop(); };
  Start({Title([&](Assembler& a) { a.Call(47, {Int(1), Int(1)}).Pop(); play(a); }), Game(play), OpenMenu});
  Reach(1);
  Reach(2);
  ASSERT_EQ(gSound->Channel(0)->streaming, 0);
  ASSERT_EQ(gSound->Channel(1)->streaming, 1);
  ASSERT_NE(gSound->Channel(1)->GetStatus() & plat::buffer_status::kPlaying, 0u);
  ASSERT_EQ(gSoundChannels.Fade(0)->active, 1);
  Back(3);
  h.RunPasses(3);
  for (int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    TDSBuffer& channel = *gSound->Channel(i);
    EXPECT_EQ(channel.GetStatus(), 0u);
    EXPECT_FALSE(channel.IsEmpty());
    const TSoundFade& fade = *gSoundChannels.Fade(i);
    EXPECT_EQ(fade.active, 0);
    EXPECT_EQ(fade.direction, 0);
    EXPECT_EQ(fade.start, 0u);
    EXPECT_EQ(fade.length, 0u);
  }
  // The stop ended the stream's refill thread, which the next release joins.
  TDSBuffer& stream = *gSound->Channel(1);
  for (int i = 0; i < 2000 && !stream.events->IsIdle(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(stream.events->IsIdle());
  EXPECT_TRUE(stream.thread.joinable());
  // The records are those of the title moment.
  EXPECT_STREQ(gSoundChannels.Info(1)->file, "MUSIC");
  EXPECT_EQ(gSoundChannels.Info(1)->streaming, 1);
  EXPECT_STREQ(gSoundChannels.Info(0)->file, "");

  // The game's PlayDSB plays both channels again.
  Reach(1);
  Reach(2);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(gSound->Channel(i)->GetStatus(), plat::buffer_status::kPlaying | plat::buffer_status::kLooping) << i;
  }
  EXPECT_TRUE(h.BoxTexts().empty()) << h.BoxTexts()[0];
}

TEST_F(TitleBackTest, WindowsOnBothSidesKeepTheirSpeedAndNewOnesTakeTheDefault) {
  // Three windows at the title, slow; the game has one at 50 ms.
  auto speeds = [](int32_t ms) {
    return [ms](Assembler& a) {
      for (int32_t w = 0; w < 3; ++w) a.Call(43, {Int(w), Int(ms)}).Pop();
    };
  };
  Start({Title([&](Assembler& a) { a.Call(29, {Int(3)}).Pop(); speeds(90)(a); }),
         [](Assembler& a) { a.Call(29, {Int(1)}).Pop().Call(43, {Int(0), Int(50)}).Pop(); }, OpenMenu});
  Reach(1);
  Reach(2);
  ASSERT_EQ(gMsgBoxes.size(), 1u);
  Back(3);
  ASSERT_EQ(gMsgBoxes.size(), 3u);
  EXPECT_EQ(gMsgBoxes[0].textSpeedTimer.interval, 50u);
  EXPECT_EQ(gMsgBoxes[1].textSpeedTimer.interval, TIntervalTimer().interval);
  EXPECT_EQ(gMsgBoxes[2].textSpeedTimer.interval, TIntervalTimer().interval);
}

TEST_F(TitleBackTest, AMissingImageShowsItsBoxOnceAndTheRestComeBack) {
  // Layer 1 names an image that is nowhere, loaded after the last composition.
  Start({Title({}, [](Assembler& a) { a.Call(18, {Int(1), Text("GONE")}).Pop(); }), Game(), OpenMenu});
  Reach(1);
  Reach(2);
  const size_t before = Boxes("画像読み込みに失敗 in TitleBackSetTitleData()");
  Back(3);
  EXPECT_EQ(Boxes("画像読み込みに失敗 in TitleBackSetTitleData()") - before, 1u);
  EXPECT_EQ(Red(gNormalScene->currentLayers[0]), 200);
  EXPECT_EQ(Red(gNormalScene->currentChips[0]), 120);
  EXPECT_EQ(Pixel(400, 300), Rgb(200, 0, 0));
}

#ifdef DEMO_GAME
// The demo as a player plays it: at the page that offers the menu, a right click, BACK, a right
// click again and TITLE; the window then shows the title, the demo starts again, and the menu
// returns to the title once more.
TEST(TitleBackDemo, TheMenuReturnsToTheTitleAsOftenAsAsked) {
  EngineHarness h;
  std::filesystem::copy(DEMO_GAME, h.Folder().Path(), std::filesystem::copy_options::recursive);
  ASSERT_TRUE(h.Start()) << (h.BoxTexts().empty() ? "" : h.BoxTexts()[0]);
  TDIBSurface title;
  ASSERT_TRUE(LoadImageFile(TString("TITLE"), &title));
  auto tap = [&h](int button) {
    h.platform.input.SetButton(button, true);
    h.RunPasses(2);
    h.platform.input.SetButton(button, false);
    h.RunPasses(2);
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // The page that offers the menu waits.
    h.RunUntil([] {
      return gSystemState.settings.rclickEnabled && gCommand.commandNumber == 44 && gCommand.step == kMessageFlowWaitClick;
    }, 100000);
    // The menu's BACK goes back to the page; its TITLE returns to the title.
    for (int32_t itemY : {134, 394}) {
      tap(1);
      h.RunUntil([] { return gCommand.commandNumber == 70 && gCommand.step == 1; }, 1000);
      ASSERT_STREQ(gScript->scriptName.CStr(), "RCLICK");
      h.platform.windows.PushEvent(plat::Event{plat::EventType::kMouseMove, MainWindowHandle(), false, 400, itemY, 0});
      h.RunPasses(2);
      tap(0);
      if (itemY == 134) {
        h.RunUntil([] { return gCommand.commandNumber == 44 && gCommand.step == kMessageFlowWaitClick; }, 1000);
        ASSERT_STREQ(gScript->scriptName.CStr(), "INIT");
      }
    }
    h.RunUntil([] { return gScript->scriptName == TString("INIT") && gCommand.commandNumber == 15; }, 1000);
    // The whole window is the title image.
    int32_t differing = 0;
    for (int32_t y = 0; y < 600; ++y) {
      for (int32_t x = 0; x < 800; ++x) {
        const uint8_t* expected = title.PixelAt(x, y);
        if (h.platform.windows.Pixel(MainWindowHandle(), x, y) != Bgr{expected[0], expected[1], expected[2]}) ++differing;
      }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(gSystemState.commandStackTop, -1);
    EXPECT_EQ(gScript->callTop, -1);
  }
  EXPECT_TRUE(h.BoxTexts().empty()) << h.BoxTexts()[0];
}
#endif

}  // namespace
