// The backlog viewer (80-84) on the headless engine with the fake glyph source: the page and its
// replay buttons, scrolling, hover, closing, replay on the null audio output.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "../graphics/fake_glyph_source.h"
#include "commands/backlog_commands.h"
#include "graphics/layer_set.h"
#include "graphics/msg_box.h"
#include "scenes/message_windows.h"
#include "scenes/screen_redraw.h"
#include "platform/input.h"
#include "scene_game.h"
#include "scenes/backlog.h"
#include "script/system_state.h"
#include "shell/window.h"
#include "script/sound_channels.h"
#include "sound/sound_manager.h"
#include "sound_fixtures.h"

namespace {

using qsb::Assembler;
using qsb::Int;
using qsb::Text;
using scene_game::Bgr;

// The display window's text area holds 150 rows: two pages of window 1 (75 rows), three of
// window 2 (50 rows); window 3's pages (200 rows) never fit.
constexpr TSurfaceRect kDisplayLayer{100, 40, 600, 400};
constexpr TSurfaceRect kDisplayArea{140, 60, 500, 150};
constexpr int32_t kAreaHeights[] = {150, 75, 50, 200};
constexpr int32_t kIcon = 16;
constexpr int32_t kVoiceChannel = 2;
constexpr int32_t kVolumeVar = 0;  // persistent int bound to the voice channel's volume

// The background layer (1) covers the display layer; its chip 0 lets a quarter of the scene
// through. The icon strip (layer 2): a red normal look, a green highlighted one, masked by chip 1
// with a transparent corner.
constexpr Bgr kSceneColour{40, 120, 200};
constexpr Bgr kBackgroundColour{10, 10, 80};
constexpr uint8_t kBackgroundMask = 64;

struct BackLogViewerTest : scene_game::SceneGameTest {
  FakeGlyphSource glyphs;
  plat::WaveFormat format = fixtures::PcmFormat(2, 16, 44100);

  ~BackLogViewerTest() override { ReleaseMsgBoxes(); }

  void Tone(const std::string& name, uint32_t ms) {
    std::vector<uint8_t> wave = fixtures::WaveFile(
        format, fixtures::Tone(format, ms * 441 / 10, 1000));
    h.Write(name + ".WAV", std::string(wave.begin(), wave.end()));
  }

  // Stage 1 builds the scene and the sound channels; stage 2 sets the viewer up and opens it.
  // With `logKey`, a system button drawn from layer 2 whose hotkey opens the viewer again from
  // its script, as a game's LOG button does.
  void StartGame(int32_t backgroundChip = 0, int32_t iconLayer = 2, uint8_t logKey = 0) {
    Png("BG", 800, 600, kSceneColour[2], kSceneColour[1], kSceneColour[0]);
    Png("BLBG", 600, 400, kBackgroundColour[2], kBackgroundColour[1], kBackgroundColour[0]);
    Png("BLMASK", 600, 400, kBackgroundMask, kBackgroundMask, kBackgroundMask);
    Png("ICON", 2 * kIcon, kIcon, 255, 0, 0,
        [](TDIBSurface& s) { s.FillRect(kIcon, 0, kIcon, kIcon, 0, 255, 0); });
    Png("ICONMASK", 2 * kIcon, kIcon, 0, 0, 0, [](TDIBSurface& s) {
      s.FillRect(0, 0, 4, 4, 255, 255, 255);
      s.FillRect(kIcon, 0, 4, 4, 255, 255, 255);
    });
    Tone("VA", 300);
    Tone("VB", 500);
    h.Script("BTNLOG", Assembler().Call(82, {}).Pop().Stop());
    Start({[backgroundChip, logKey](Assembler& a) {
             a.Call(126, {}).Pop();
             a.Call(45, {Int(3)}).Pop();
             a.Call(65, {Int(kVoiceChannel), qsb::PersistentInt(kVolumeVar)}).Pop();
             a.Call(16, {Int(3)}).Pop().Call(17, {Int(2)}).Pop();
             a.Call(19, {Int(0), Text("BLMASK")}).Pop();
             a.Call(19, {Int(1), Text("ICONMASK")}).Pop();
             a.Call(18, {Int(0), Text("BG")}).Pop().Call(22, {Int(0), Int(0), Int(0), Int(-1), Int(-1)}).Pop();
             a.Call(20, {Int(0), Int(1)}).Pop();
             a.Call(18, {Int(1), Text("BLBG")}).Pop().Call(22, {Int(1), Int(0), Int(0), Int(-1), Int(-1)}).Pop();
             a.Call(21, {Int(1), Int(kDisplayLayer.x), Int(kDisplayLayer.y)}).Pop();
             a.Call(23, {Int(1), Int(backgroundChip)}).Pop();
             a.Call(18, {Int(2), Text("ICON")}).Pop().Call(23, {Int(2), Int(1)}).Pop();
             if (logKey != 0) {
               a.Call(54, {Int(1)}).Pop().Call(55, {Int(2)}).Pop();
               a.Call(58, {Int(0), Int(700), Int(560), Int(0), Int(0), Int(kIcon), Int(kIcon), Text("BTNLOG"),
                           Int(logKey)})
                   .Pop();
               a.Call(56, {Int(0), Int(1)}).Pop().Call(57, {Int(0), Int(1)}).Pop();
             }
             scene_game::ShowAtOnce(a);
           },
           [iconLayer](Assembler& a) {
             a.Call(80, {Int(0), Int(1)}).Pop();
             a.Call(81, {Int(iconLayer), Int(0), Int(0), Int(kIcon), Int(kIcon)}).Pop();
             a.Call(82, {}).Pop();
           }});
    Persistent(kVolumeVar) = 100;
    Reach(1);
    MakeWindows();
  }

  // Window 0 is the display window; windows 1 to 3 only give their text-area heights.
  static void MakeWindows() {
    gMsgBoxes = std::vector<TMsgBox>(4);
    gSystemState.msgBoxCount = 4;
    for (size_t i = 0; i < gMsgBoxes.size(); ++i) {
      TMsgBox& box = gMsgBoxes[i];
      box.layerRect = kDisplayLayer;
      box.textArea = kDisplayArea;
      box.textArea.h = kAreaHeights[i];
      box.penX = box.textArea.x;
      box.penY = box.textArea.y;
      box.target = gScreen;
      box.CreateSurfaces();
    }
  }

  // A page of window `window` with voices at the given rows of its text area.
  static void AddPage(int32_t window, const std::string& text, const std::vector<int32_t>& voiceRows = {},
                      const char* file = "VA") {
    for (int32_t row : voiceRows) {
      TVoiceRegistration v;
      std::strncpy(v.file, file, sizeof v.file - 1);
      v.channel = kVoiceChannel;
      v.pan = -400;
      gBackLog.AddVoice(kDisplayArea.x, row, v);
    }
    gBackLog.Add(window, TString((text + "\x03").c_str()));
  }

  static bool ViewerWaits() { return gCommand.commandNumber == 82 && gCommand.step == 1; }
  bool Closed() const { return gScript->intVars[0] == 2; }
  // Lets the script reach 82; true when the viewer then waits for the player.
  bool Open() {
    gScript->intVars[1] = 1;
    h.RunUntil([this] { return ViewerWaits() || Closed(); }, 2000);
    return ViewerWaits();
  }

  void Click(int button) {
    h.platform.input.SetButton(button, true);
    Pass();
    h.platform.input.SetButton(button, false);
    Pass();
  }
  void Wheel(int32_t delta) {
    h.platform.input.TurnWheel(delta);
    Pass();
  }
  static void MoveMouse(int32_t x, int32_t y) {
    gMainWindow->mouseX = x;
    gMainWindow->mouseY = y;
  }

  // What the main window shows, row by row.
  std::vector<uint8_t> Shot() const {
    std::vector<uint8_t> pixels;
    for (int32_t y = 0; y < 600; ++y)
      for (int32_t x = 0; x < 800; ++x)
        for (uint8_t c : Pixel(x, y)) pixels.push_back(c);
    return pixels;
  }
  static std::vector<uint8_t> Bytes(const TDIBSurface& s) {
    std::vector<uint8_t> bytes;
    for (int32_t y = 0; y < s.Height(); ++y)
      bytes.insert(bytes.end(), s.PixelAt(0, y), s.PixelAt(0, y) + s.Width() * s.BytesPerPixel());
    return bytes;
  }
  static TSurfaceRect ButtonRect(int32_t i) { return gBackLog.buttons.GetAt(i)->rect; }
};

// The blend of a mask value m over the destination d: s + (d - s) * m / 256, floored.
uint8_t Blend(uint8_t s, uint8_t d, uint8_t m) { return static_cast<uint8_t>(s + (((d - s) * m) >> 8)); }

Bgr Blended(const Bgr& s, const Bgr& d, uint8_t m) {
  return Bgr{Blend(s[0], d[0], m), Blend(s[1], d[1], m), Blend(s[2], d[2], m)};
}

TEST_F(BackLogViewerTest, AnEmptyBacklogFinishesAtOnce) {
  StartGame();
  EXPECT_FALSE(Open());
  EXPECT_TRUE(Closed());
}

TEST_F(BackLogViewerTest, OneEntryWithAMenuUpFinishesAtOnce) {
  StartGame();
  gScreenParts.choiceMenuItemCount = [] { return int32_t{2}; };
  AddPage(1, "one");
  EXPECT_FALSE(Open());
  EXPECT_TRUE(Closed());
  gScreenParts = DefaultScreenParts();
}

TEST_F(BackLogViewerTest, WithoutItsDisplayWindowTheViewerFinishesAtOnce) {
  StartGame();
  AddPage(1, "one");
  gSystemState.msgBoxCount = 0;
  EXPECT_FALSE(Open());
  EXPECT_TRUE(Closed());
}

TEST_F(BackLogViewerTest, TwoEntriesFillTheAreaBottomUpWithTheirButtons) {
  StartGame();
  AddPage(1, "old", {0});
  AddPage(1, "mid", {25});
  AddPage(1, "new", {0, 25});
  ASSERT_TRUE(Open());
  EXPECT_EQ(gBackLogScroll, 0);
  EXPECT_EQ(gBackLogLastIndex, 1);  // "old" is not on the page
  // The newest page's bottom lies on the area's bottom, the one before directly above it; each
  // button sits left of the area, centred on its line.
  int32_t newestTop = kDisplayArea.y + kDisplayArea.h - 75;
  int32_t centre = (24 - kIcon) / 2;
  ASSERT_EQ(gBackLog.buttons.Count(), 3);
  const int32_t expectedY[] = {newestTop + centre, newestTop + centre + 25, newestTop - 75 + centre + 25};
  for (int32_t i = 0; i < 3; ++i) {
    TSurfaceRect r = ButtonRect(i);
    EXPECT_EQ(r.x, kDisplayArea.x - kIcon);
    EXPECT_EQ(r.y, expectedY[i]) << i;
    EXPECT_EQ(r.w, kIcon);
    EXPECT_EQ(r.h, kIcon);
  }
  EXPECT_EQ(gBackLog.buttons.selected, -1);
}

TEST_F(BackLogViewerTest, UpAndWheelUpReachTheOldestPageDownAndWheelDownComeBack) {
  StartGame();
  // From the oldest: window 2, 1, 2, 2, 1 (newest).
  for (int32_t window : {2, 1, 2, 2, 1}) AddPage(window, "page");
  ASSERT_TRUE(Open());
  struct Position {
    int32_t scroll, last;
  };
  auto at = [] { return Position{gBackLogScroll, gBackLogLastIndex}; };
  EXPECT_EQ(at().last, 1);
  Tap(plat::key::kUp);
  EXPECT_EQ(at().scroll, 1);
  EXPECT_EQ(at().last, 2);
  Wheel(120);
  EXPECT_EQ(at().scroll, 2);
  EXPECT_EQ(at().last, 3);
  Tap(plat::key::kUp);
  EXPECT_EQ(at().scroll, 3);
  EXPECT_EQ(at().last, 5);  // the oldest is on the page
  std::vector<uint8_t> oldest = Shot();
  Tap(plat::key::kUp);
  Wheel(120);
  EXPECT_EQ(at().scroll, 3);
  EXPECT_EQ(Shot(), oldest);
  Tap(plat::key::kDown);
  EXPECT_EQ(at().scroll, 2);
  Wheel(-120);
  Wheel(-120);
  EXPECT_EQ(at().scroll, 0);
  EXPECT_TRUE(ViewerWaits());
  Wheel(-120);  // on the newest page the wheel closes
  h.RunUntil([this] { return Closed(); }, 20);
}

TEST_F(BackLogViewerTest, InSkipModeTheKeysAndTheWheelStillReachTheViewer) {
  StartGame();
  for (int32_t window : {1, 1, 1}) AddPage(window, "page");
  gSystemState.settings.skipMode = 1;  // the driver reads the input before the viewer does
  ASSERT_TRUE(Open());
  Tap(plat::key::kUp);
  EXPECT_EQ(gBackLogScroll, 1);
  Wheel(-120);
  EXPECT_EQ(gBackLogScroll, 0);
  Wheel(-120);
  h.RunUntil([this] { return Closed(); }, 20);
  EXPECT_EQ(gSystemState.settings.skipMode, 1);
}

TEST_F(BackLogViewerTest, ScriptsScrollTheOpenViewer) {
  StartGame();
  for (int32_t window : {1, 1, 1}) AddPage(window, "page");
  ASSERT_TRUE(Open());
  // 83 and 84 as a button's script would call them while the viewer waits.
  auto run = [](int32_t (*command)()) {
    int32_t pc = gScript->pc;
    EXPECT_EQ(command(), 1);
    EXPECT_EQ(gScript->Pop().value, 0);
    gScript->pc = pc;
  };
  run(ScrollBackLogOlder);
  EXPECT_EQ(gBackLogScroll, 1);
  EXPECT_EQ(gBackLogLastIndex, 3);
  run(ScrollBackLogOlder);
  EXPECT_EQ(gBackLogScroll, 1);
  run(ScrollBackLogNewer);
  run(ScrollBackLogNewer);
  EXPECT_EQ(gBackLogScroll, 0);
  EXPECT_TRUE(ViewerWaits());
}

TEST_F(BackLogViewerTest, AnEntryTallerThanTheAreaIsScrolledPast) {
  StartGame();
  AddPage(1, "below");
  AddPage(3, "tall");
  ASSERT_TRUE(Open());
  EXPECT_EQ(gBackLogLastIndex, 0);
  Tap(plat::key::kUp);
  EXPECT_EQ(gBackLogScroll, 1);
  EXPECT_EQ(gBackLogLastIndex, 2);
}

TEST_F(BackLogViewerTest, APageThatDoesNotFitStopsAtTheFullArea) {
  StartGame();
  // Window 1's page of many lines drawn over the 75 rows it may take.
  std::string lines;
  for (int i = 0; i < 12; ++i) lines += std::string(60, 'x');
  AddPage(1, lines);
  AddPage(2, "b");
  ASSERT_TRUE(Open());
  // Nothing is drawn above the long page's own top: those rows show the background only.
  Bgr background = Blended(kBackgroundColour, kSceneColour, kBackgroundMask);
  int32_t top = kDisplayArea.y + kDisplayArea.h - 50 - 75;
  for (int32_t y = kDisplayLayer.y; y < top; y += 3)
    for (int32_t x = kDisplayArea.x; x < kDisplayArea.x + kDisplayArea.w; x += 7) {
      ASSERT_EQ(Pixel(x, y), background) << x << "," << y;
    }
  EXPECT_NE(Pixel(kDisplayArea.x + 3, top + 10), background);  // its first line is there
}

TEST_F(BackLogViewerTest, ThePageShowsBackgroundAndIconsAndAHoverRedrawsOnlyItsButtons) {
  StartGame();
  AddPage(2, "a", {0});
  AddPage(2, "b", {0});
  ASSERT_TRUE(Open());
  ASSERT_EQ(gBackLog.buttons.Count(), 2);
  Bgr background = Blended(kBackgroundColour, kSceneColour, kBackgroundMask);
  EXPECT_EQ(Pixel(kDisplayLayer.x + 2, kDisplayLayer.y + 2), background);
  EXPECT_EQ(Pixel(50, 50), kSceneColour);  // outside the background layer
  TSurfaceRect first = ButtonRect(0), second = ButtonRect(1);
  const Bgr red = scene_game::SceneGameTest::Rgb(255, 0, 0);
  const Bgr green = scene_game::SceneGameTest::Rgb(0, 255, 0);
  EXPECT_EQ(Pixel(first.x + 8, first.y + 8), red);
  Bgr corner = Blended(red, background, 255);  // the icon's transparent corner
  EXPECT_EQ(Pixel(first.x + 1, first.y + 1), corner);
  EXPECT_EQ(Pixel(second.x + 8, second.y + 8), red);

  // Left with nothing selected picks the last button; only the two rectangles change.
  auto changedOutside = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                           const TSurfaceRect& r1, const TSurfaceRect& r2) {
    auto inside = [](const TSurfaceRect& r, int32_t x, int32_t y) {
      return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
    };
    int changed = 0;
    for (int32_t y = 0; y < 600; ++y)
      for (int32_t x = 0; x < 800; ++x) {
        size_t i = (static_cast<size_t>(y) * 800 + static_cast<size_t>(x)) * 3;
        bool differs = std::memcmp(&a[i], &b[i], 3) != 0;
        if (differs && !inside(r1, x, y) && !inside(r2, x, y)) ++changed;
      }
    return changed;
  };
  std::vector<uint8_t> before = Shot();
  Tap(plat::key::kLeft);
  EXPECT_EQ(gBackLog.buttons.selected, 1);
  EXPECT_EQ(Pixel(second.x + 8, second.y + 8), green);
  EXPECT_EQ(Pixel(second.x + 1, second.y + 1), Blended(green, background, 255));
  std::vector<uint8_t> highlighted = Shot();
  EXPECT_EQ(changedOutside(before, highlighted, second, second), 0);
  EXPECT_NE(before, highlighted);

  // Right from the last wraps to the first.
  Tap(plat::key::kRight);
  EXPECT_EQ(gBackLog.buttons.selected, 0);
  EXPECT_EQ(Pixel(first.x + 8, first.y + 8), green);
  EXPECT_EQ(Pixel(second.x + 8, second.y + 8), red);
  EXPECT_EQ(changedOutside(highlighted, Shot(), first, second), 0);

  // The mouse, once it moves, picks the button under it, edges included, or none.
  MoveMouse(second.x + second.w, second.y);
  Pass();
  EXPECT_EQ(gBackLog.buttons.selected, 1);
  MoveMouse(5, 5);
  Pass();
  EXPECT_EQ(gBackLog.buttons.selected, -1);
  EXPECT_EQ(Shot(), before);
}

TEST_F(BackLogViewerTest, ABackgroundWithoutAChipIsCopiedPlainlyAnIconOutsideTheSceneNotAtAll) {
  StartGame(-1, 9);
  AddPage(2, "a", {0});
  ASSERT_TRUE(Open());
  EXPECT_EQ(Pixel(kDisplayLayer.x + 2, kDisplayLayer.y + 2), kBackgroundColour);
  ASSERT_EQ(gBackLog.buttons.Count(), 1);
  TSurfaceRect button = ButtonRect(0);
  EXPECT_EQ(Pixel(button.x + 8, button.y + 8), kBackgroundColour);
  Tap(plat::key::kRight);  // the button still works
  EXPECT_EQ(gBackLog.buttons.selected, 0);
  EXPECT_EQ(Pixel(button.x + 8, button.y + 8), kBackgroundColour);
}

TEST_F(BackLogViewerTest, APageOfAWindowThatNoLongerExistsTakesTheDisplayAreasHeight) {
  StartGame();
  AddPage(2, "older");
  AddPage(9, "gone");
  ASSERT_TRUE(Open());
  EXPECT_EQ(gBackLogLastIndex, 0);  // alone on the page
  Tap(plat::key::kUp);
  EXPECT_EQ(gBackLogLastIndex, 2);
}

TEST_F(BackLogViewerTest, ClosingShowsTheSceneWithTheWindowsAndTheMenu) {
  StartGame();
  static bool menuDrawn;
  menuDrawn = false;
  gScreenParts.choiceMenuItemCount = [] { return int32_t{2}; };
  gScreenParts.drawChoiceMenu = [] {
    menuDrawn = true;
    gScreen->FillRect(0, 0, 10, 10, 1, 2, 3);
  };
  AddPage(1, "one");
  AddPage(1, "two");
  ASSERT_TRUE(Open());
  EXPECT_FALSE(menuDrawn);
  Click(1);
  h.RunUntil([this] { return Closed(); }, 20);
  EXPECT_TRUE(menuDrawn);
  TDIBSurface expected;
  ASSERT_TRUE(expected.Create(800, 600, 24));
  expected.CopyFrom(*gWorkSurface);
  expected.FillRect(0, 0, 10, 10, 1, 2, 3);
  EXPECT_EQ(Bytes(*gScreen), Bytes(expected));
  EXPECT_EQ(Pixel(400, 300), kSceneColour);
  EXPECT_TRUE(gMsgBoxes[0].pageText.IsEmpty());  // the dedicated window starts a new page
  gScreenParts = DefaultScreenParts();
}

TEST_F(BackLogViewerTest, APageInTheDisplayWindowSurvivesTheViewer) {
  StartGame();
  AddPage(1, "one");
  TMsgBox& box = gMsgBoxes[0];
  box.SetText("shown\x02 rest");
  while (box.OnNextChar() != 2) {
  }
  std::vector<uint8_t> mask = Bytes(*box.maskImage);
  std::string page = box.pageText.CStr();
  int32_t penX = box.penX, read = box.readPosition;
  ASSERT_TRUE(Open());
  Tap(plat::key::kEscape);
  h.RunUntil([this] { return Closed(); }, 20);
  EXPECT_EQ(Bytes(*box.maskImage), mask);
  EXPECT_EQ(box.pageText.CStr(), page);
  EXPECT_EQ(box.penX, penX);
  EXPECT_EQ(box.readPosition, read);
  // The close shows the page over the scene, and so does a redraw.
  TDIBSurface expected;
  ASSERT_TRUE(expected.Create(800, 600, 24));
  expected.CopyFrom(*gWorkSurface);
  box.target = &expected;
  box.Present(800, 600);
  box.target = gScreen;
  EXPECT_EQ(Bytes(*gScreen), Bytes(expected));
  RedrawScreen();
  EXPECT_EQ(Bytes(*gScreen), Bytes(expected));
}

TEST_F(BackLogViewerTest, AViewerOpenedOverAnotherGivesItsPageAndTheWindowsPageBack) {
  constexpr uint8_t kKeyL = 0x26;
  StartGame(0, 2, kKeyL);
  for (int i = 0; i < 5; ++i) AddPage(1, "page" + std::to_string(i));
  TMsgBox& box = gMsgBoxes[0];
  box.SetText("shown\x02 rest");
  while (box.OnNextChar() != 2) {
  }
  std::vector<uint8_t> mask = Bytes(*box.maskImage);
  std::string page = box.pageText.CStr();
  ASSERT_TRUE(Open());
  Tap(plat::key::kUp);
  ASSERT_EQ(gBackLogScroll, 1);
  std::vector<uint8_t> outer = Shot();

  // The button's script opens a second viewer on the newest page, which a right click closes.
  Tap(kKeyL);
  h.RunUntil([] { return ViewerWaits() && gSystemState.commandStackTop == 0; }, 20);
  EXPECT_EQ(gBackLogScroll, 0);
  Tap(plat::key::kUp);
  Click(1);
  h.RunUntil([] { return ViewerWaits() && gSystemState.commandStackTop == -1; }, 20);
  Pass();
  // The first viewer shows its page again where it was, and goes on reading the input.
  EXPECT_EQ(gBackLogScroll, 1);
  EXPECT_EQ(Shot(), outer);
  Tap(plat::key::kDown);
  EXPECT_EQ(gBackLogScroll, 0);

  // Its close gives the display window's message back, over the scene alone.
  Tap(plat::key::kEscape);
  h.RunUntil([this] { return Closed(); }, 20);
  EXPECT_EQ(box.pageText.CStr(), page);
  EXPECT_EQ(Bytes(*box.maskImage), mask);
  TDIBSurface expected;
  ASSERT_TRUE(expected.Create(800, 600, 24));
  expected.CopyFrom(*gWorkSurface);
  box.target = &expected;
  box.Present(800, 600);
  box.target = gScreen;
  EXPECT_EQ(Bytes(*gScreen), Bytes(expected));
}

// ---- replay ----

struct ReplayCase {
  const char* name;
  int32_t displayChannel;
  const char* file;
  int32_t volumeVariable;
  bool plays;
};

void PrintTo(const ReplayCase& c, std::ostream* os) { *os << c.name; }

struct BackLogReplayTest : BackLogViewerTest, testing::WithParamInterface<ReplayCase> {};

TEST_P(BackLogReplayTest, ReplaysTheButtonsVoiceOnItsChannel) {
  const ReplayCase& c = GetParam();
  StartGame();
  Persistent(kVolumeVar) = 50;
  Persistent(3) = 40;
  gSoundChannels.Info(kVoiceChannel)->volumePercent = 80;
  TVoiceRegistration v;
  std::strncpy(v.file, c.file, sizeof v.file - 1);
  v.channel = kVoiceChannel;
  v.pan = -400;
  v.volumeVariable = c.volumeVariable;
  gBackLog.AddVoice(kDisplayArea.x, 0, v);
  AddPage(1, "voiced");
  gMsgBoxes[0].voiceChannel = c.displayChannel;
  TDSBuffer& channel = *gSound->Channel(kVoiceChannel);
  ASSERT_TRUE(Open());
  Tap(plat::key::kRight);
  ASSERT_EQ(gBackLog.buttons.selected, 0);
  Tap(plat::key::kReturn);
  EXPECT_EQ(channel.GetStatus() == plat::buffer_status::kPlaying, c.plays);
  if (c.plays) {
    EXPECT_EQ(channel.length, 500u);
    int64_t level = c.volumeVariable < 0 ? 50 * 80 / 100 : 50 * 40 / 100;
    EXPECT_EQ(channel.volume, static_cast<int32_t>(VolumeToDB(level, 100)));
    EXPECT_EQ(channel.pan, -400);
  }
  EXPECT_TRUE(h.BoxTexts().empty());
  Tap(plat::key::kEscape);
  h.RunUntil([this] { return Closed(); }, 20);
  // The close stops and empties the display window's channel.
  if (c.displayChannel == kVoiceChannel) {
    EXPECT_TRUE(channel.IsEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BackLogReplayTest,
                         testing::Values(ReplayCase{"DisplayChannelZero", 0, "VB", -1, false},
                                         ReplayCase{"MissingFile", kVoiceChannel, "NONE", -1, false},
                                         ReplayCase{"BoundVolumeAndKeptPan", kVoiceChannel, "VB", -1, true},
                                         ReplayCase{"OwnVolumeVariable", kVoiceChannel, "VB", 3, true}),
                         [](const testing::TestParamInfo<ReplayCase>& p) { return std::string(p.param.name); });

// ---- the message flow's pages ----

TEST(BackLogFlow, VoicesOfAWindowThatKeepsNoPagesGoWithTheNextPage) {
  EngineHarness h;
  FakeGlyphSource glyphs;
  h.Qsi({.intVars = 4, .stringVars = 2, .persistentInts = 8, .persistentFlags = 8});
  Assembler a;
  a.Call(126, {}).Pop();
  a.Call(29, {Int(2)}).Pop();
  for (int32_t w : {0, 1}) {
    a.Call(38, {Int(w), Int(0), Int(0), Int(800), Int(600), Int(10), Int(10), Int(700), Int(500)}).Pop();
    a.Call(53, {Int(w), Int(1)}).Pop();
  }
  a.Call(42, {Int(1), Int(0)}).Pop();
  int32_t mark = 1;
  for (auto [w, voice, text] : {std::tuple{1, "VA", "unkept\x03"}, std::tuple{0, "VB", "kept\x03"}}) {
    a.Push(Int(w)).Push(Text(voice)).Push(Text(text)).Push(Int(3)).Push(Int(mark++)).HostCommand(44).Pop();
  }
  a.PushRef(kKindIntVar, 0).Push(Int(1)).Assign().Pop();
  a.Label("idle").Call(12, {}).Pop().Jump("idle");
  h.Script("INIT", a);
  ASSERT_TRUE(h.Start());
  h.RunUntil([] { return gScript->intVars[0] == 1; }, 2000);
  ASSERT_EQ(gBackLog.Count(), 1);
  const TBackLogEntry& entry = *gBackLog.GetAt(0);
  EXPECT_EQ(entry.window, 0);
  EXPECT_STREQ(entry.text, "kept\x03");
  ASSERT_EQ(entry.voices.count, 2);
  EXPECT_STREQ(entry.voices.file[0], "VA");
  EXPECT_STREQ(entry.voices.file[1], "VB");
  ReleaseMsgBoxes();
}

}  // namespace
