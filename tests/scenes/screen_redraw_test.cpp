// The screen redraw: the stacking order with doubles for the buttons, maps, menu and windows, and
// hiding the windows with the images of the last composition.
#include "scenes/screen_redraw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/msg_box.h"
#include "scene_game.h"

namespace {

using qsb::Assembler;
using qsb::Int;
using qsb::Text;
using scene_game::Bgr;
using scene_game::SceneGameTest;
using scene_game::ShowAtOnce;

// What the doubles saw, in call order.
std::vector<std::string> gCalls;
int32_t gMenuItems = 0;
bool gMapHasEntries = false;

const char* TargetName(const TDIBSurface& target) {
  if (&target == gWorkSurface) return "work";
  if (&target == gScreen) return "screen";
  return "other";
}

// Each double paints its own colour over an area that the next one partly covers.
TScreenParts Doubles() {
  TScreenParts p = DefaultScreenParts();
  p.drawSystemButtons = [](TDIBSurface& t) {
    gCalls.push_back(std::string("buttons@") + TargetName(t));
    t.FillRect(0, 0, 40, 40, 10, 0, 0);
  };
  p.drawClickableMap = [](TDIBSurface& t) {
    gCalls.push_back(std::string("map@") + TargetName(t));
    t.FillRect(10, 0, 40, 40, 20, 0, 0);
  };
  p.clickableMapHasEntries = [] { return gMapHasEntries; };
  p.drawSaveLoadMap = [](TDIBSurface& t) {
    gCalls.push_back(std::string("slots@") + TargetName(t));
    t.FillRect(20, 0, 40, 40, 30, 0, 0);
  };
  p.choiceMenuItemCount = [] { return gMenuItems; };
  p.drawChoiceMenu = [] {
    // The screen already holds the scene with buttons and maps.
    gCalls.push_back("menu:" + std::to_string(gScreen->PixelAt(25, 5)[2]));
    gScreen->FillRect(30, 0, 40, 40, 40, 0, 0);
  };
  p.presentMessageWindow = [](int32_t i) {
    gCalls.push_back("window" + std::to_string(i));
    gScreen->FillRect(40, 0, 40, 40, static_cast<uint8_t>(50 + i), 0, 0);
  };
  return p;
}

struct ScreenRedrawTest : SceneGameTest {
  void SetUp() override {
    SceneGameTest::SetUp();
    Png("BG", 800, 600, 0, 0, 200);
    Png("BG2", 800, 600, 0, 200, 0);
    Png("FRAME", 100, 100, 200, 200, 0);
    gScreenParts = Doubles();
    gMsgBoxes = std::vector<TMsgBox>(3);
  }
  void TearDown() override {
    gMsgBoxes.clear();
    gScreenParts = DefaultScreenParts();
  }
  // The red byte of a window pixel: which piece is on top there.
  uint8_t Top(int32_t x, int32_t y) const { return Pixel(x, y)[2]; }
};

// Background in layer 3, a frame hidden with the windows in layer 0.
void BuildScene(Assembler& a) {
  a.Call(16, {Int(4)}).Pop();
  a.Call(18, {Int(3), Text("BG")}).Pop().Call(20, {Int(3), Int(1)}).Pop();
  a.Call(22, {Int(3), Int(0), Int(0), Int(-1), Int(-1)}).Pop();
  a.Call(18, {Int(0), Text("FRAME")}).Pop().Call(20, {Int(0), Int(1)}).Pop();
  a.Call(22, {Int(0), Int(0), Int(0), Int(-1), Int(-1)}).Pop().Call(21, {Int(0), Int(0), Int(200)}).Pop();
  a.Call(61, {Int(0), Int(1)}).Pop();
}

TEST_F(ScreenRedrawTest, StackingOrderFromTheLayersToTheWindows) {
  Start({[](Assembler& a) { BuildScene(a); }});
  Reach(1);
  gMsgBoxes[0].pageText.Assign("a");
  gMsgBoxes[2].pageText.Assign("b");
  gMenuItems = 2;
  gCalls.clear();
  RedrawScreen();
  const std::vector<std::string> expected = {"buttons@work", "map@work", "slots@work", "menu:30",
                                             "window0",      "window2"};
  EXPECT_EQ(gCalls, expected);
  // Each piece lies over the one before it; the window with the higher index over the other.
  const uint8_t tops[] = {10, 20, 30, 40, 52};
  for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(Top(k * 10 + 5, 5), tops[k]) << k;
  EXPECT_EQ(Top(400, 300), 0);
  EXPECT_EQ(Pixel(400, 300), Rgb(0, 0, 200));
  EXPECT_EQ(Pixel(50, 250), Rgb(200, 200, 0));  // the frame layer over the background

  // Without page text and menu: the composed scene with buttons and maps only.
  gMsgBoxes[0].pageText.Clear();
  gMsgBoxes[2].pageText.Clear();
  gMenuItems = 0;
  gCalls.clear();
  RedrawScreen();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"buttons@work", "map@work", "slots@work"}));
  EXPECT_EQ(Top(45, 5), 30);
}

TEST_F(ScreenRedrawTest, HidingTheWindowsShowsTheLastCompositionWithoutHiddenLayers) {
  Start({
      [](Assembler& a) {
        BuildScene(a);
        ShowAtOnce(a);
      },
      // New images loaded, not yet composed; layer 2 never shown.
      [](Assembler& a) {
        a.Call(18, {Int(3), Text("BG2")}).Pop().Call(18, {Int(2), Text("BG2")}).Pop();
      },
  });
  Reach(1);
  Reach(2);
  gMsgBoxes[1].pageText.Assign("a");
  gMapHasEntries = true;
  const size_t boxes = h.BoxTexts().size();
  gCalls.clear();
  HideMessageLayers();
  EXPECT_EQ(gCalls, std::vector<std::string>{"map@screen"});
  EXPECT_EQ(Pixel(400, 300), Rgb(0, 0, 200));  // the background as last shown, loaded again
  EXPECT_EQ(Pixel(50, 250), Rgb(0, 0, 200));   // the frame hidden with the windows
  EXPECT_EQ(h.BoxTexts().size(), boxes);       // no lookup for the never-shown layer 2
  for (int32_t i = 0; i < gScene->layerCount; ++i) EXPECT_EQ(gScene->shownLayers[i].image, nullptr) << i;
  EXPECT_EQ(gScene->currentLayers[3].name.View(), "BG2");

  gMapHasEntries = false;
  gCalls.clear();
  HideMessageLayers();
  EXPECT_TRUE(gCalls.empty());

  RedrawScreen();
  EXPECT_EQ(Pixel(50, 250), Rgb(200, 200, 0));  // the frame is back
  EXPECT_EQ(Pixel(400, 300), Rgb(0, 200, 0));   // and the current images are composed
}

}  // namespace
