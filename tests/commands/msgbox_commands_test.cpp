// The message-window commands through assembled scripts on a whole engine, checked on the
// windows' state and the headless framebuffer.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "../graphics/fake_glyph_source.h"
#include "engine_harness.h"
#include "graphics/glyph_renderer.h"
#include "graphics/layer_set.h"
#include "graphics/msg_box.h"
#include "scenes/message_windows.h"
#include "msg_box_layout.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "shell/window.h"

namespace {

using qsb::Assembler;
using qsb::Int;
using qsb::IntVar;
using qsb::Text;

using Bgr = std::array<uint8_t, 3>;

// Window 0: a 20-pixel font, a layer across the lower screen and a text area inside it.
constexpr int32_t kAreaX = 120, kAreaY = 420;

void SetUpWindow(Assembler& a, int32_t w) {
  a.Call(30, {Int(w), Text("Gothic"), Int(20), Int(700)}).Pop();
  a.Call(38, {Int(w), Int(100), Int(400), Int(600), Int(150), Int(kAreaX), Int(kAreaY), Int(560),
              Int(120)})
      .Pop();
}

struct MsgBoxCommandTest : testing::Test {
  FakeGlyphSource glyphs;
  EngineHarness h;
  void SetUp() override { h.Qsi({.intVars = 4}); }
  Bgr Client(int32_t x, int32_t y) { return h.platform.windows.Pixel(MainWindowHandle(), x, y); }
  // Runs the script up to its timed wait of 100 ms (command 14), where the test acts.
  void RunToWait() {
    h.RunUntil([] { return gCommand.commandNumber == 14; }, 1000);
  }
  static void Wait(Assembler& a) { a.PushRef(kKindIntVar, 3).Call(14, {Int(100)}).Assign().Pop(); }
  // Ends a script on a click wait (command 15), so that the window stays open to be looked at.
  static void Hold(Assembler& a) { a.PushRef(kKindIntVar, 3).Call(15, {Int(0)}).Assign().Pop().End(); }
  void RunToHold() {
    h.RunUntil([] { return gCommand.commandNumber == 15; }, 1000);
  }
};

TEST_F(MsgBoxCommandTest, SettersReachTheWindowsAndCountAndBadIndicesChangeNothing) {
  Assembler a;
  a.Call(29, {Int(2)}).Pop();
  SetUpWindow(a, 1);
  a.Call(30, {Int(0), Text(std::string(40, 'F')), Int(18), Int(400)}).Pop();
  a.Call(31, {Int(0), Int(1), Int(0), Int(5)}).Pop();
  a.Call(32, {Int(0), Int(0)}).Pop();
  a.Call(33, {Int(0), Int(9)}).Pop();
  a.Call(34, {Int(0), Int(0)}).Pop();
  a.Call(35, {Int(0), Int(0x1FF), Int(0x180), Int(7)}).Pop();
  a.Call(36, {Int(0), Int(1), Int(2), Int(3)}).Pop();
  a.Call(37, {Int(0), Int(-2), Int(4)}).Pop();
  a.Call(40, {Int(0), Int(0)}).Pop();
  a.Call(41, {Int(0), Int(0)}).Pop();
  a.Call(42, {Int(0), Int(0)}).Pop();
  a.Call(43, {Int(0), Int(35)}).Pop();
  a.Call(52, {Int(0), Int(6)}).Pop();
  a.Call(53, {Int(0), Int(2)}).Pop();
  a.Call(75, {Int(0), Int(3), Int(5)}).Pop();
  // Indices outside 0..1 pop their operands and change nothing.
  for (int32_t bad : {-1, 2, 1 << 30}) {
    a.Call(30, {Int(bad), Text("X"), Int(5), Int(5)}).Pop();
    a.Call(35, {Int(bad), Int(9), Int(9), Int(9)}).Pop();
    a.Call(38, {Int(bad), Int(1), Int(1), Int(1), Int(1), Int(1), Int(1), Int(1), Int(1)}).Pop();
    a.Call(39, {Int(bad), Int(1)}).Pop();
    a.Call(128, {Int(bad), Int(0)}).Pop();
    a.Call(129, {Int(bad)}).Pop();
  }
  a.Call(133, {IntVar(0)}).Pop();
  a.End();
  h.Script("INIT", a);
  ASSERT_TRUE(h.Start());
  h.RunUntilQuit(1000);
  EXPECT_TRUE(h.BoxTexts().empty());
  ASSERT_EQ(gMsgBoxes.size(), 2u);
  EXPECT_EQ(gSystemState.msgBoxCount, 2);
  const TMsgBox& b = gMsgBoxes[0];
  EXPECT_EQ(b.target, gScreen);
  EXPECT_EQ(b.mainWindow, gMainWindow);
  EXPECT_EQ(std::string(b.glyph.font.faceName), std::string(31, 'F'));
  EXPECT_EQ(b.glyph.font.height, 18);
  EXPECT_EQ(b.glyph.font.weight, 400);
  EXPECT_EQ((std::array<int, 3>{b.glyph.font.italic, b.glyph.font.underline, b.glyph.font.strikeOut}),
            (std::array<int, 3>{1, 0, 1}));
  EXPECT_EQ(b.glyph.glyphFormat, kGgoBitmap);
  EXPECT_EQ(b.glyph.placement, 1);
  EXPECT_EQ(b.shadowOn, 0);
  EXPECT_EQ((std::array<int, 3>{b.textColor[0], b.textColor[1], b.textColor[2]}),
            (std::array<int, 3>{0xFF, 0x80, 7}));
  EXPECT_EQ((std::array<int, 3>{b.shadowColor[0], b.shadowColor[1], b.shadowColor[2]}),
            (std::array<int, 3>{1, 2, 3}));
  EXPECT_EQ(b.shadowDx, -2);
  EXPECT_EQ(b.shadowDy, 4);
  EXPECT_EQ((std::array<int, 3>{b.kinsoku, b.bracketIndent, b.backlogRecording}),
            (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(b.textSpeedTimer.interval, 35u);
  EXPECT_EQ(b.voiceChannel, 6);
  EXPECT_EQ(b.instant, 1);
  EXPECT_EQ(b.charGap, 3);
  EXPECT_EQ(b.lineGap, 5);
  EXPECT_FALSE(b.maskImage);  // the images wait for command 129
  const TMsgBox& other = gMsgBoxes[1];
  EXPECT_EQ(other.glyph.font.height, 20);
  EXPECT_EQ(other.glyph.font.weight, 700);
  EXPECT_EQ(other.layerRect.x, 100);
  EXPECT_EQ(other.textArea.w, 560);
  EXPECT_EQ(other.textColor[0], 255);  // the default white
  EXPECT_EQ(other.keepCallbacks, 0);
  // Before the first message the voiced-window slot still holds its zero.
  EXPECT_EQ(gScript->intVars[0], 0);
}

std::vector<std::string> gCallbackLog;
int32_t LogEnd(TMsgBox&) {
  gCallbackLog.push_back("end");
  return 0;
}
int32_t LogBegin(TMsgBox& box) {
  gCallbackLog.push_back("begin " + std::to_string(box.keepCallbacks));
  return 0;
}

TEST_F(MsgBoxCommandTest, RecreationRunsEndOfOutputAndZeroLeavesNoWindows) {
  gCallbackLog.clear();
  Assembler a;
  a.Call(29, {Int(3)}).Pop();
  Wait(a);
  a.Call(39, {Int(1), Int(7)}).Pop();
  a.Call(29, {Int(0)}).Pop();
  a.Call(30, {Int(0), Text("X"), Int(5), Int(5)}).Pop();
  a.Call(129, {Int(0)}).Pop();
  a.Call(128, {Int(0), Int(0)}).Pop();
  a.End();
  h.Script("INIT", a);
  ASSERT_TRUE(h.Start());
  RunToWait();
  ASSERT_EQ(gMsgBoxes.size(), 3u);
  for (TMsgBox& box : gMsgBoxes) {
    box.callbacks.OnEnd = LogEnd;
    box.callbacks.OnBegin = LogBegin;
  }
  h.RunUntilQuit(1000);
  // 39 ends and begins the output of window 1 with the flag stored in between; 29 then destroys
  // all three windows.
  EXPECT_EQ(gCallbackLog, (std::vector<std::string>{"end", "begin 7", "end", "end", "end"}));
  EXPECT_TRUE(gMsgBoxes.empty());
  EXPECT_EQ(gSystemState.msgBoxCount, 0);
  EXPECT_EQ(MsgBoxAt(0), nullptr);
  EXPECT_TRUE(h.BoxTexts().empty());
}

// 35 after 129 changes the stored colour only; 128 presents the page and shows the whole screen.
TEST_F(MsgBoxCommandTest, RedrawPresentsThePageInTheColoursOfTheLastImages) {
  Assembler a;
  a.Call(29, {Int(1)}).Pop();
  SetUpWindow(a, 0);
  a.Call(35, {Int(0), Int(250), Int(20), Int(10)}).Pop();
  a.Call(36, {Int(0), Int(0), Int(0), Int(200)}).Pop();
  a.Call(37, {Int(0), Int(2), Int(3)}).Pop();
  a.Call(129, {Int(0)}).Pop();
  a.Call(35, {Int(0), Int(0), Int(255), Int(0)}).Pop();
  Wait(a);
  a.Call(128, {Int(0), Int(77)}).Pop();
  Hold(a);
  h.Script("INIT", a);
  ASSERT_TRUE(h.Start());
  RunToWait();
  ASSERT_TRUE(LayOutText(gMsgBoxes[0], "\x82\xa0\x82\xa2"));  // two full-width characters
  // Only the mask keeps the text now; the screen image and the client show the clean scene.
  gScreen->CopyFrom(*gWorkSurface);
  EXPECT_EQ(Client(125, 432), (Bgr{0, 0, 0}));
  RunToHold();
  EXPECT_TRUE(h.BoxTexts().empty());
  // The first glyph covers x 121..138, y 426..441; the shadow lies 2 right and 3 down.
  EXPECT_EQ(Client(125, 432), (Bgr{10, 20, 250}));
  // The white mask (255) lets 1/256 of the text colour through over the shadow.
  constexpr uint8_t kShadowBlue = 10 + (200 - 10) * 255 / 256;
  EXPECT_EQ(Client(140, 435), (Bgr{kShadowBlue, 0, 0}));
  EXPECT_EQ(Client(130, 443), (Bgr{kShadowBlue, 0, 0}));
  EXPECT_EQ(Client(145, 432), (Bgr{10, 20, 250}));  // the second glyph, from x 141
  EXPECT_EQ(Client(170, 432), (Bgr{0, 0, 0}));
  EXPECT_EQ(gMsgBoxes[0].textColor[1], 255);
}

// A layer rectangle changed after the images were made, even past the screen, draws only where
// the images, the mask and the screen all reach.
TEST_F(MsgBoxCommandTest, RectsChangedWithoutNewImagesStayInsideEveryImage) {
  Assembler a;
  a.Call(29, {Int(1)}).Pop();
  SetUpWindow(a, 0);
  a.Call(129, {Int(0)}).Pop();
  Wait(a);
  a.Call(38, {Int(0), Int(20), Int(350), Int(2000), Int(900), Int(kAreaX), Int(kAreaY), Int(560),
              Int(120)})
      .Pop();
  a.Call(128, {Int(0), Int(0)}).Pop();
  a.Call(38, {Int(0), Int(790), Int(595), Int(600), Int(150), Int(kAreaX), Int(kAreaY), Int(560),
              Int(120)})
      .Pop();
  a.Call(128, {Int(0), Int(0)}).Pop();
  Hold(a);
  h.Script("INIT", a);
  ASSERT_TRUE(h.Start());
  RunToWait();
  ASSERT_TRUE(LayOutText(gMsgBoxes[0], "\x82\xa0"));
  gScreen->CopyFrom(*gWorkSurface);
  RunToHold();
  EXPECT_TRUE(h.BoxTexts().empty());
  // The glyph at mask (21..38, 26..41) is drawn from (20, 350) on; the last redraw from
  // (790, 595) leaves the earlier one where it was.
  EXPECT_EQ(Client(20 + 25, 350 + 32), (Bgr{255, 255, 255}));
  EXPECT_EQ(Client(125, 432), (Bgr{0, 0, 0}));
}

TEST_F(MsgBoxCommandTest, VoicedWindowIsReadAndABadVariableIsReported) {
  Assembler a;
  a.Call(133, {IntVar(1)}).Pop();
  a.Call(133, {IntVar(99)}).Pop();
  a.End();
  h.Script("INIT", a);
  ASSERT_TRUE(h.Start());
  gSystemState.settings.voicedMsgBox = -1;
  h.RunUntilQuit(1000);
  EXPECT_EQ(gScript->intVars[1], -1);
  ASSERT_EQ(h.BoxTexts().size(), 1u);
}

}  // namespace
