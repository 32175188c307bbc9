// Rebuilding the message windows after a restore: the shown scene is drawn again, each window's
// page laid out again onto the screen, and each window gets back the mask its page describes.
#include "scenes/message_redraw.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine_harness.h"
#include "../graphics/fake_glyph_source.h"
#include "graphics/layer_set.h"
#include "graphics/msg_box.h"
#include "scenes/message_windows.h"
#include "scenes/screen_redraw.h"
#include "msg_box_layout.h"
#include "script/frame_driver.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "shell/window.h"

namespace {

using qsb::Assembler;
using qsb::Int;
using qsb::Text;

using Bgr = std::array<uint8_t, 3>;

std::vector<uint8_t> Bytes(const TDIBSurface& s) {
  return std::vector<uint8_t>(s.Bits(), s.Bits() + static_cast<size_t>(s.Stride()) * s.Height());
}

struct MessageRedrawTest : testing::Test {
  FakeGlyphSource glyphs;
  EngineHarness h;
  Bgr Client(int32_t x, int32_t y) { return h.platform.windows.Pixel(MainWindowHandle(), x, y); }

  // Two overlapping windows with their images made; the engine then holds on a click wait.
  void Start() {
    h.Qsi({.intVars = 2});
    Assembler a;
    a.Call(29, {Int(2)}).Pop();
    for (int32_t w : {0, 1}) {
      a.Call(30, {Int(w), Text("Gothic"), Int(20), Int(400)}).Pop();
      a.Call(38, {Int(w), Int(100 + 40 * w), Int(400), Int(600), Int(150), Int(120 + 40 * w),
                  Int(420), Int(560), Int(120)})
          .Pop();
      a.Call(35, {Int(w), Int(200 + 50 * w), Int(100), Int(50)}).Pop();
      a.Call(129, {Int(w)}).Pop();
    }
    a.PushRef(kKindIntVar, 1).Call(15, {Int(0)}).Assign().Pop().End();
    h.Script("INIT", a);
    ASSERT_TRUE(h.Start());
    h.RunUntil([] { return gCommand.commandNumber == 15; }, 1000);
    ASSERT_EQ(gMsgBoxes.size(), 2u);
  }

};

TEST_F(MessageRedrawTest, RebuildGivesBackTheMaskOfAHalfPageAndDrawsItWhereItWas) {
  Start();
  // A first page that ends on a page code, then half a page: a wrapped bracketed line, a line
  // break, a single-byte run.
  std::string text = "\x82\xa0\x82\xa2\x03\x81\x75";
  for (int i = 0; i < 30; ++i) text += "\x82\xa4";
  text += "\x81\x76\x01" "abc  d";
  TMsgBox& box = gMsgBoxes[0];
  ASSERT_TRUE(LayOutText(box, text.c_str()));
  ASSERT_GT(box.pageText.Length(), 60);
  ASSERT_GT(box.penY, box.textArea.y + 20);  // past the first line
  const std::vector<uint8_t> laidOut = Bytes(*box.maskImage);
  const std::vector<uint8_t> otherMask = Bytes(*gMsgBoxes[1].maskImage);

  // As after a restore: the images made again, a shown layer with its image loaded.
  box.CreateSurfaces();
  ASSERT_NE(Bytes(*box.maskImage), laidOut);
  gScene->CreateLayers(1, false);
  TLayer& shown = gScene->shownLayers[0];
  shown.image = std::make_unique<TDIBSurface>();
  ASSERT_TRUE(shown.image->Create(100, 100, 24));
  shown.image->FillRect(0, 0, 100, 100, 0, 160, 0);
  shown.visible = 1;
  shown.width = shown.height = 100;
  gWorkSurface->FillRect(0, 0, 800, 600, 0, 0, 90);
  gScreen->FillRect(0, 0, 800, 600, 9, 9, 9);

  RebuildMessageLayers();
  EXPECT_EQ(Bytes(*box.maskImage), laidOut);
  EXPECT_EQ(Bytes(*gMsgBoxes[1].maskImage), otherMask);  // no page text: left alone
  EXPECT_EQ(shown.image, nullptr);
  const uint8_t* clean = gCleanSurface->PixelAt(50, 50);
  EXPECT_EQ((Bgr{clean[0], clean[1], clean[2]}), (Bgr{0, 160, 0}));
  EXPECT_EQ(Client(50, 50), (Bgr{0, 160, 0}));
  // The first glyph of the half page (x 121..138, y 426..441) in window 0's colour, its
  // shadow black; the page before it was cleared away; outside the glyphs the scene.
  EXPECT_EQ(Client(125, 432), (Bgr{50, 100, 200}));
  EXPECT_EQ(Client(139, 442), (Bgr{0, 0, 0}));
  EXPECT_EQ(Client(112, 432), (Bgr{90, 0, 0}));
  EXPECT_EQ(Client(700, 300), (Bgr{90, 0, 0}));
  // A Present of the window afterwards shows the same glyphs.
  gScreen->CopyFrom(*gWorkSurface);
  DrawMessageLayer(0);
  const uint8_t* p = gScreen->PixelAt(125, 432);
  EXPECT_EQ((Bgr{p[0], p[1], p[2]}), (Bgr{50, 100, 200}));
}

TEST_F(MessageRedrawTest, HigherWindowsAreDrawnOverLowerOnesAndBadIndicesDrawNothing) {
  Start();
  for (TMsgBox& box : gMsgBoxes) ASSERT_TRUE(LayOutText(box, "\x82\xa0\x82\xa0\x82\xa0"));
  gScreen->FillRect(0, 0, 800, 600, 0, 0, 0);
  for (int32_t bad : {-1, 2, 1 << 30}) DrawMessageLayer(bad);
  EXPECT_EQ(Bytes(*gScreen), std::vector<uint8_t>(Bytes(*gScreen).size(), 0));
  PresentMessageWindowsWithText();
  const std::vector<uint8_t> drawn = Bytes(*gScreen);
  // Window 1's first glyph (x 161..178) lies over window 0's third (x 165..182).
  const uint8_t* over = gScreen->PixelAt(170, 432);
  EXPECT_EQ((Bgr{over[0], over[1], over[2]}), (Bgr{50, 100, 250}));
  const uint8_t* under = gScreen->PixelAt(125, 432);
  EXPECT_EQ((Bgr{under[0], under[1], under[2]}), (Bgr{50, 100, 200}));
  // The frame driver draws them the same way, over effects and animated layers.
  gScreen->FillRect(0, 0, 800, 600, 0, 0, 0);
  ASSERT_NE(gFrameServices.drawMessageWindows, nullptr);
  gFrameServices.drawMessageWindows();
  EXPECT_EQ(Bytes(*gScreen), drawn);
  // With the count behind the windows, window 1 is not drawn.
  gScreen->FillRect(0, 0, 800, 600, 0, 0, 0);
  gSystemState.msgBoxCount = 1;
  PresentMessageWindowsWithText();
  EXPECT_EQ(MsgBoxAt(1), nullptr);
  const uint8_t* only = gScreen->PixelAt(170, 432);
  EXPECT_EQ((Bgr{only[0], only[1], only[2]}), (Bgr{50, 100, 200}));
}

}  // namespace
