// Bringing a restored state back: images by name, the player's text speeds, the resumed command.
#include "save/state_reload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../script/command_fixture.h"
#include "base/message_box.h"
#include "graphics/msg_box.h"
#include "scene_game.h"
#include "commands/layer_commands.h"
#include "script/system_state.h"

namespace {

using qsb::Int;
using qsb::Text;
using scene_game::SceneGameTest;

// Pixel bytes run blue, green, red, so index 2 is red. The record must already hold an image,
// since the pointer is not checked.
uint8_t Red(const TLayer& record) { return record.image->PixelAt(0, 0)[2]; }

TEST_F(SceneGameTest, ImagesComeBackByNameAndChipsTakeTheirResidentNames) {
  Png("RED", 4, 4, 255, 0, 0);
  Png("DIM", 4, 4, 90, 0, 0);
  Start({[](qsb::Assembler& a) { a.Call(16, {Int(2)}).Pop().Call(17, {Int(2)}).Pop(); }});
  Reach(1);
  TLayerSet& scene = *gNormalScene;
  // Only the names are set here, with no image loaded, so the pixels checked below can only come
  // from the reload.
  scene.currentLayers[0].name.Assign("RED");
  scene.shownLayers[1].name.Assign("DIM");  // a shown record without an image gets one
  scene.currentChips[0].name.Assign("RED");
  // No image is written under this name, so each pass has exactly one failing lookup, which
  // accounts for the two boxes expected below.
  scene.shownChips[1].name.Assign("NONE");
  gResidentNames[0].Assign("DIM");
  for (bool resident : {true, false}) {
    SCOPED_TRACE(resident);
    // The resident pass leaves DIM as the name of chip 0, so RED has to be put back before the
    // pass that must keep it.
    scene.currentChips[0].name.Assign("RED");
    size_t boxes = h.BoxTexts().size();
    ReloadSceneImages(SJ("画像読み込みに失敗 in LoadDataSet()"), resident);
    EXPECT_EQ(Red(scene.currentLayers[0]), 255);
    EXPECT_EQ(Red(scene.shownLayers[1]), 90);
    // The two sides are reloaded independently: current layer 1 has no name and stays without an
    // image, although shown layer 1 gets one.
    EXPECT_EQ(scene.currentLayers[1].image == nullptr || scene.currentLayers[1].image->Empty(), true);
    EXPECT_EQ(std::string(scene.currentChips[0].name.View()), resident ? "DIM" : "RED");
    EXPECT_EQ(Red(scene.currentChips[0]), resident ? 90 : 255);
    // The missing image: the lookup's own box, then the reload's, and the next image follows.
    std::vector<std::string> texts = h.BoxTexts();
    ASSERT_EQ(texts.size(), boxes + 2);
    EXPECT_EQ(texts.back(), "画像読み込みに失敗 in LoadDataSet()");
  }
  gResidentNames[0].Clear();
}

TEST_F(SceneGameTest, TextSpeedsStayWithTheWindowsOnBothSides) {
  Start({[](qsb::Assembler& a) { a.Call(29, {Int(3)}).Pop(); }});
  Reach(1);
  ASSERT_EQ(gMsgBoxes.size(), 3u);
  // The intervals 40, 41 and 42 differ, so a speed given to the wrong window would show.
  for (size_t i = 0; i < 3; ++i) gMsgBoxes[i].textSpeedTimer.SetInterval(static_cast<uint32_t>(40 + i));
  std::vector<uint32_t> speeds = NoteTextSpeeds();
  // The restore makes two windows anew, with the default timer.
  gMsgBoxes.pop_back();
  for (TMsgBox& box : gMsgBoxes) box.textSpeedTimer.SetInterval(16);
  // Three speeds meet two windows: 40 and 41 go back by index, and 42 has no window left to take
  // it.
  KeepTextSpeeds(speeds);
  EXPECT_EQ(gMsgBoxes[0].textSpeedTimer.interval, 40u);
  EXPECT_EQ(gMsgBoxes[1].textSpeedTimer.interval, 41u);
}

struct ResumeCase {
  const char* what;
  std::vector<bool> frames;  // the restored call frames' restore flags, bottom first
  int32_t top;               // the restored command-stack top
  int32_t resumed;           // the command number that then runs; the stack top after
  int32_t topAfter;
};

// In these cases a saved command resumes only when the stack holds more entries than there are
// call frames with the restore flag. With one flagged frame, top 1 means two entries, so 79
// resumes and top drops to 0; top 0 means one entry, which stays for that frame, and 117 goes on.
TEST_F(CommandTest, TheInnermostInterruptedCommandResumes) {
  const ResumeCase cases[] = {
      {"saved by a script outside any menu", {false}, -1, 117, -1},
      {"a menu over the main script", {}, 0, 44, -1},
      {"a call inside the menu script", {false}, 0, 44, -1},
      {"a menu opened in a menu script's wait", {true}, 1, 79, 0},
      {"a save from the outer menu after the inner one closed", {true}, 0, 117, 0},
  };
  for (const ResumeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The top is an index, so a case without frames gives -1.
    machine.callTop = static_cast<int32_t>(c.frames.size()) - 1;
    for (size_t i = 0; i < c.frames.size(); ++i) machine.callStack[i].restore = c.frames[i] ? 1 : 0;
    gCommand = TCommandState{};
    gCommand.commandNumber = 117;
    gCommandStack[0] = TCommandState{};
    gCommandStack[0].commandNumber = 44;
    // The nonzero step shows that the whole command state comes back, not just its number.
    gCommandStack[0].step = 2;
    gCommandStack[1] = TCommandState{};
    gCommandStack[1].commandNumber = 79;
    gSystemState.commandStackTop = c.top;
    ResumeInterruptedCommand();
    EXPECT_EQ(gCommand.commandNumber, c.resumed);
    EXPECT_EQ(gSystemState.commandStackTop, c.topAfter);
    if (c.resumed == 44) {
      EXPECT_EQ(gCommand.step, 2);
    }
  }
}

}  // namespace
