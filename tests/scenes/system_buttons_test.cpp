// System buttons on the headless engine: the commands that build the list, the hover and press
// rules of one frame under scripted input, the looks in the window, and the button sounds.
#include "scenes/system_buttons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenes/screen_redraw.h"
#include "platform/input.h"
#include "scene_game.h"
#include "script/frame_driver.h"
#include "shell/input_manager.h"
#include "script/sound_channels.h"
#include "sound/sound_manager.h"
#include "sound_fixtures.h"

namespace {

using qsb::Assembler;
using qsb::Int;
using qsb::Operand;
using qsb::Text;
using scene_game::Bgr;
using scene_game::SceneGameTest;
using scene_game::ShowAtOnce;
using scene_game::Stage;

// The looks image: three 96 x 32 looks side by side (grey disabled, blue normal, green hovered).
constexpr int32_t kW = 96, kH = 32;
// The lower layer index lies on top, but 55 hides the looks layer, so the window shows the
// background and only the pieces the buttons copy from the looks.
constexpr int32_t kLooksLayer = 0;
constexpr int32_t kBackLayer = 1;
constexpr uint8_t kKeyA = 0x1E, kKeyB = 0x30, kKeyC = 0x2E;
// The mask is one flat grey, so each pixel of a look gets the same weight and the expected blend
// can be worked out from two colours.
constexpr uint8_t kMaskLevel = 128;

// Filled by position in the tables below, so the order of the fields matters: {400, 200, kKeyC,
// false} is a disabled button that is still visible.
struct ButtonPlace {
  int32_t x, y;
  uint8_t hotkey = 0;
  bool enabled = true;
  bool visible = true;
};

// 58 for button i at (x, y) from look 0 at the image's origin, calling script "S<i>".
void SetButton(Assembler& a, int32_t i, const ButtonPlace& b, int32_t hotkeyOperand = -1) {
  // A negative hotkeyOperand means the hotkey of b. The separate operand exists because b.hotkey
  // is a uint8_t and could not carry a value wider than a byte to the command.
  a.Call(58, {Int(i), Int(b.x), Int(b.y), Int(0), Int(0), Int(kW), Int(kH), Text("S" + std::to_string(i)),
              Int(hotkeyOperand >= 0 ? hotkeyOperand : b.hotkey)})
      .Pop();
  // Both flags are given outright for each button, so no case depends on the state a fresh list
  // entry starts with.
  a.Call(56, {Int(i), Int(b.enabled ? 1 : 0)}).Pop().Call(57, {Int(i), Int(b.visible ? 1 : 0)}).Pop();
}

// Holds the colours that the pixel checks expect; back and back2 must stay equal to the fills of
// BG and BG2 in SetUp. The table tests build this fixture once per case through ButtonGame.
struct ButtonTest : SceneGameTest {
  const Bgr back = Rgb(10, 20, 30);
  const Bgr back2 = Rgb(200, 100, 0);
  const Bgr disabled = Rgb(60, 60, 60);
  const Bgr normal = Rgb(0, 0, 200);
  const Bgr hover = Rgb(0, 200, 0);

  void SetUp() override {
    SceneGameTest::SetUp();
    Png("BG", 800, 600, 10, 20, 30);
    Png("BG2", 800, 600, 200, 100, 0);
    Png("LOOKS", 3 * kW, kH, 0, 0, 0, [](TDIBSurface& s) { PaintLooks(s, kW, kH); });
    Png("MASK", 3 * kW, kH, kMaskLevel, kMaskLevel, kMaskLevel);
    // One script for each button index from 0 to 4, so that a fired button has something to load.
    // FiredButton reads the index back from the script name, which is why the names are an S and a
    // single digit.
    for (int i = 0; i < 5; ++i) h.Script("S" + std::to_string(i), Assembler().Call(12, {}).Pop().Stop());
  }

  // The input manager, the looks in a layer (masked by chip 0 when asked) over the background,
  // and the buttons on it.
  static Stage Scene(const std::vector<ButtonPlace>& buttons, bool masked = false) {
    // Captures by value, because the stage is run after Scene has returned and its argument may
    // have been a temporary.
    return [buttons, masked](Assembler& a) {
      a.Call(126, {}).Pop();
      a.Call(16, {Int(2)}).Pop();
      if (masked) a.Call(17, {Int(1)}).Pop().Call(19, {Int(0), Text("MASK")}).Pop();
      a.Call(18, {Int(kLooksLayer), Text("LOOKS")}).Pop().Call(20, {Int(kLooksLayer), Int(1)}).Pop();
      if (masked) a.Call(23, {Int(kLooksLayer), Int(0)}).Pop();
      a.Call(18, {Int(kBackLayer), Text("BG")}).Pop().Call(20, {Int(kBackLayer), Int(1)}).Pop();
      a.Call(22, {Int(kBackLayer), Int(0), Int(0), Int(-1), Int(-1)}).Pop();
      // The list must have its size before the buttons are filled in, since 58, 56 and 57 ignore
      // an index outside it.
      a.Call(54, {Int(static_cast<int32_t>(buttons.size()))}).Pop();
      // Comes after the 20 that shows the looks layer, because 55 also hides the layer it takes as
      // source. In the other order the looks would appear as a part of the scene.
      a.Call(55, {Int(kLooksLayer)}).Pop();
      for (size_t i = 0; i < buttons.size(); ++i) SetButton(a, static_cast<int32_t>(i), buttons[i]);
      ShowAtOnce(a);
    };
  }

  // One frame of a wait: the keys and the left button released, the wheel turned, then the buttons.
  bool Frame(const std::vector<uint8_t>& keys = {}, bool left = false, int32_t wheel = 0) {
    // The input is read twice: first with the keys and the button down, then with them up. The
    // second read therefore sees a release, which a single read could not show.
    for (uint8_t k : keys) h.platform.input.Press(k);
    h.platform.input.SetButton(0, left);
    ReadInputIfActive();
    for (uint8_t k : keys) h.platform.input.Release(k);
    h.platform.input.SetButton(0, false);
    // Set between the two reads, so the turn belongs to the frame that ProcessSystemButton
    // handles. The default 0 also clears a turn left by an earlier call.
    h.platform.input.State().wheel = wheel;
    ReadInputIfActive();
    return ProcessSystemButton();
  }
  // The button whose script a firing loaded; -1 while INIT still runs.
  static int32_t FiredButton() {
    // Only a two-character name starting with S counts, so "S3" gives 3 while "INIT" gives -1.
    std::string name = gScript->scriptName.CStr();
    return name.size() == 2 && name[0] == 'S' ? name[1] - '0' : -1;
  }
};

// One game of a table's case.
struct ButtonGame : ButtonTest {
  // The empty body makes the fixture a concrete class, so a table test can create one per case.
  // The framework runs SetUp only for tests it starts itself, hence the explicit calls in the
  // loops.
  void TestBody() override {}
};

TEST_F(ButtonTest, CommandsBuildTheListAndIgnoreWhatLiesOutsideIt) {
  Start({Scene({{100, 100, kKeyA}, {300, 100}}),
         [](Assembler& a) {
           // 0x1230 must be stored as 0x30. The new y of 120 shows that a second 58 on the same
           // index overwrites the entry.
           SetButton(a, 1, {300, 120}, 0x1230);  // the hotkey is the low byte
           // With two buttons, 2 is the first index past the end and -1 the first below it.
           a.Call(56, {Int(2), Int(1)}).Pop().Call(57, {Int(-1), Int(1)}).Pop();
           SetButton(a, 7, {5, 5});
           a.Call(59, {Int(9), Int(1), Text("X"), Int(1), Text("X")}).Pop();
           // The scene has two layers, so neither 5 nor -1 names one, and the source must stay the
           // looks layer.
           a.Call(55, {Int(5)}).Pop().Call(55, {Int(-1)}).Pop();
           a.Call(87, {Int(11)}).Pop().Call(88, {Int(-3)}).Pop();  // stored as given, checked at use
           // A size of zero or less must leave the present list with its two buttons as it is.
           a.Call(54, {Int(0)}).Pop().Call(54, {Int(-2)}).Pop();
         },
         [](Assembler& a) { a.Call(54, {Int(1)}).Pop(); }});
  Reach(1);
  const TSystemButtonList& list = gSystemButtons;
  EXPECT_EQ(list.count, 2);
  EXPECT_EQ(list.sourceLayer, kLooksLayer);
  EXPECT_EQ(Layer(kLooksLayer).visible, 0);  // 55 hides its layer
  const TSystemButton& b0 = *list.Button(0);
  EXPECT_EQ(b0.x, 100);
  EXPECT_EQ(b0.hitX, 100);
  EXPECT_EQ(b0.hitWidth, kW);
  EXPECT_EQ(b0.hotkey, kKeyA);
  EXPECT_STREQ(b0.script.CStr(), "S0");
  EXPECT_EQ(b0.hoverChannel, -1);
  EXPECT_EQ(b0.clickChannel, -1);

  Reach(2);
  EXPECT_EQ(list.count, 2);
  EXPECT_EQ(list.Button(1)->y, 120);
  EXPECT_EQ(list.Button(1)->hotkey, 0x30);
  EXPECT_EQ(list.sourceLayer, kLooksLayer);
  EXPECT_EQ(list.spaceButton, 11);
  EXPECT_EQ(list.wheelButton, -3);
  EXPECT_TRUE(h.BoxTexts().empty());
  // Out-of-range Space and wheel buttons fire nothing.
  EXPECT_FALSE(Frame({plat::key::kSpace}, false, 120));

  // Puts the hover on button 0 first; without it, the -1 expected after the new list would hold
  // even if nothing had been reset.
  Move(110, 110);
  EXPECT_FALSE(Frame());
  EXPECT_EQ(list.hovered, 0);
  Reach(3);
  EXPECT_EQ(list.count, 1);
  EXPECT_EQ(list.hovered, -1);  // a new list forgets the hovered button
  // The new entry starts blank: its hit width is 0, not the 96 that the old button 0 had.
  EXPECT_EQ(list.Button(0)->hitWidth, 0);
  EXPECT_EQ(list.Button(0)->hoverChannel, -1);
}

// Which button one frame fires and which it leaves hovered. Buttons 0 and 1 overlap and share
// hotkey A; 3 is disabled, 4 invisible.
TEST(ButtonPriorities, MouseHotkeysSpaceAndWheel) {
  struct Case {
    const char* name;
    int32_t mouseX, mouseY;
    std::vector<uint8_t> keys;
    bool left;
    int32_t wheel;
    int32_t spaceButton, wheelButton;
    int32_t fired, hovered;
  };
  // The hit test includes the far edge: button 0 starts at (100, 100) and is 96 x 32, so (196,
  // 132) still hits it, though the look itself ends at (195, 131). That point also lies in button
  // 1, which spans (150, 110) to (246, 142), and the lower index wins. For a shared hotkey it is
  // the other way round, and the higher index fires. In the cases that fire, the hover ends at -1,
  // even with the mouse over a button.
  const Case cases[] = {
      {"overlap: the lowest index, far corner inside", 196, 132, {}, false, 0, -1, -1, -1, 0},
      {"far corner of button 1", 246, 142, {}, false, 0, -1, -1, -1, 1},
      {"just outside", 247, 143, {}, false, 0, -1, -1, -1, -1},
      {"left release fires the button under the mouse", 100, 100, {}, true, 0, -1, -1, 0, -1},
      {"a hotkey needs no mouse; the last of a shared key wins", 700, 500, {kKeyA}, false, 0, -1, -1, 1, -1},
      {"a hotkey wins over the mouse", 410, 105, {kKeyA}, true, 0, -1, -1, 1, -1},
      {"disabled: never hovered or fired", 410, 205, {kKeyC}, true, 0, -1, -1, -1, -1},
      {"invisible: never hovered", 610, 105, {}, true, 0, -1, -1, -1, -1},
      {"Space wins over a hotkey", 700, 500, {kKeyA, plat::key::kSpace}, false, 0, 2, -1, 2, -1},
      {"a disabled Space button", 700, 500, {plat::key::kSpace}, false, 0, 3, -1, -1, -1},
      {"the wheel wins over Space", 700, 500, {plat::key::kSpace}, false, 120, 0, 2, 2, -1},
      {"a backward wheel turn", 700, 500, {}, false, -120, -1, 2, -1, -1},
      {"an invisible wheel button", 700, 500, {}, false, 120, -1, 4, -1, -1},
      {"a hotkey hovers and fires at once", 100, 100, {kKeyB}, false, 0, -1, -1, 2, -1},
      {"Space without a Space button", 100, 100, {plat::key::kSpace}, false, 0, -1, -1, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new game for each case, so that neither the hovered button nor the script loaded by a
    // firing carries over to the next.
    ButtonGame t;
    t.SetUp();
    t.Start({ButtonTest::Scene({{100, 100, kKeyA}, {150, 110, kKeyA}, {400, 100, kKeyB},
                                {400, 200, kKeyC, false}, {600, 100, 0, true, false}})});
    t.Reach(1);
    // Written straight into the list instead of through 87 and 88, so one scene serves all the
    // cases.
    gSystemButtons.spaceButton = c.spaceButton;
    gSystemButtons.wheelButton = c.wheelButton;
    t.Move(c.mouseX, c.mouseY);
    EXPECT_EQ(t.Frame(c.keys, c.left, c.wheel), c.fired != -1);
    EXPECT_EQ(ButtonTest::FiredButton(), c.fired);
    EXPECT_EQ(gSystemButtons.hovered, c.hovered);
  }
}

// The masked pass is the stricter one. A plain look covers whatever was there, but a blended look
// drawn again without first restoring the scene beneath it would mix with its own earlier pixels
// and miss the expected colour.
TEST(ButtonLooks, AHoverChangeRedrawsOnlyTheHitRectangles) {
  for (bool masked : {false, true}) {
    SCOPED_TRACE(masked ? "masked" : "plain");
    ButtonGame t;
    t.SetUp();
    t.Start({ButtonTest::Scene({{100, 100}, {300, 100}, {500, 100, 0, false}}, masked),
             [](Assembler& a) { a.Call(18, {Int(kBackLayer), Text("BG2")}).Pop(); }});
    t.Reach(1);
    // Masked: the look blended with what lies under it, at half weight.
    auto seen = [masked](const Bgr& look, const Bgr& under) {
      if (!masked) return look;
      Bgr b{};
      // For the blue of the normal look over BG: 200 + (30 - 200) * 128 / 256 = 115. Blending once
      // more over that result would give 158.
      for (int c = 0; c < 3; ++c) b[c] = static_cast<uint8_t>(look[c] + (under[c] - look[c]) * kMaskLevel / 256);
      return b;
    };
    EXPECT_EQ(t.Pixel(100, 100), seen(t.normal, t.back));
    EXPECT_EQ(t.Pixel(500, 100), seen(t.disabled, t.back));
    EXPECT_EQ(t.Pixel(50, 50), t.back);
    t.Move(120, 110);
    t.Frame();
    std::vector<Bgr> before;
    // Samples every third pixel in both directions while button 0 is hovered. The comparison below
    // must walk the points in the same order, as it finds them by a running index.
    for (int32_t y = 0; y < 600; y += 3)
      for (int32_t x = 0; x < 800; x += 3) before.push_back(t.Pixel(x, y));
    t.Move(310, 110);
    t.Frame();
    EXPECT_EQ(t.Pixel(100, 100), seen(t.normal, t.back));
    EXPECT_EQ(t.Pixel(100 + kW - 1, 100 + kH - 1), seen(t.normal, t.back));
    EXPECT_EQ(t.Pixel(300, 100), seen(t.hover, t.back));
    size_t i = 0;
    int changedOutside = 0;
    for (int32_t y = 0; y < 600; y += 3) {
      for (int32_t x = 0; x < 800; x += 3, ++i) {
        // Only the buttons that lose and gain the hover are left out. The disabled button at x =
        // 500 counts as outside, so redrawing it differently would be noticed.
        bool inHit = y >= 100 && y < 100 + kH && ((x >= 100 && x < 100 + kW) || (x >= 300 && x < 300 + kW));
        if (!inHit && t.Pixel(x, y) != before[i]) ++changedOutside;
      }
    }
    EXPECT_EQ(changedOutside, 0);

    // After a redraw over a changed scene, a restore shows the new scene under the look.
    t.Reach(2);
    RedrawScreen();
    EXPECT_EQ(t.Pixel(50, 50), t.back2);
    // Moves the hover from button 1 back to button 0, so both are drawn again. Had the redraw kept
    // the old image beneath the buttons, the masked pass would show BG mixed in instead of BG2.
    t.Move(120, 110);
    t.Frame();
    EXPECT_EQ(t.Pixel(100, 100), seen(t.hover, t.back2));
    EXPECT_EQ(t.Pixel(300, 100), seen(t.normal, t.back2));
  }
}

TEST_F(ButtonTest, ALooksLayerThatIsGoneDrawsNothing) {
  Start({Scene({{100, 100}}), [](Assembler& a) {
           a.Call(106, {Int(kLooksLayer)}).Pop();  // the looks layer loses its image
           ShowAtOnce(a);
         }});
  Reach(1);
  EXPECT_EQ(Pixel(100, 100), normal);
  Reach(2);
  EXPECT_EQ(Pixel(100, 100), back);
  Move(110, 110);
  Frame();
  // The hover follows the hit rectangle stored in the button and so still works without an image
  // to draw.
  EXPECT_EQ(gSystemButtons.hovered, 0);
  EXPECT_EQ(Pixel(100, 100), back);
}

// ---- sounds -------------------------------------------------------------------------------------

struct ButtonSoundTest : ButtonTest {
  void SetUp() override {
    ButtonTest::SetUp();
    plat::WaveFormat format = fixtures::PcmFormat(2, 16, 44100);
    // The files carry the extension, while the commands name the sounds without it.
    for (const char* name : {"HOVER.WAV", "CLICK.WAV"}) {
      std::vector<uint8_t> wave = fixtures::WaveFile(format, fixtures::Tone(format, 2205, 1000));
      h.Write(name, std::string(wave.begin(), wave.end()));
    }
  }
  // Three channels, their volume and pan bound to persistent ints 0 and 1.
  static void Channels(Assembler& a) {
    a.Call(45, {Int(3)}).Pop();
    for (int32_t ch : {0, 1, 2}) {
      a.Call(65, {Int(ch), qsb::PersistentInt(0)}).Pop().Call(131, {Int(ch), qsb::PersistentInt(1)}).Pop();
    }
  }
  // Masks the status instead of comparing it whole, so other status bits do not change the answer.
  static bool Playing(int32_t ch) { return (gSound->Channel(ch)->GetStatus() & 1) != 0; }
};

struct ButtonSoundGame : ButtonSoundTest {
  void TestBody() override {}
};

// Both loads must succeed before anything is stored in the button: in "a failed click load" the
// hover file loads, yet both channels stay -1. A channel of 0 or below is not a failure; its
// number is recorded, its file name stays empty and nothing is loaded.
TEST(ButtonSounds, LoadOnChannelsAboveZeroAndAFailedLoadRecordsNothing) {
  struct Case {
    const char* name;
    int32_t hoverChannel;
    const char* hoverFile;
    int32_t clickChannel;
    const char* clickFile;
    bool recorded;
    const char* box;
  };
  const Case cases[] = {
      {"both", 1, "HOVER", 2, "CLICK", true, nullptr},
      {"channel 0 and -1 load nothing", 0, "HOVER", -1, "CLICK", true, nullptr},
      {"a failed hover load skips the click", 1, "MISSING", 2, "CLICK", false,
       "ファイルロードに失敗 in SetSystemButtonSound()"},
      {"a failed click load", 1, "HOVER", 2, "MISSING", false, "ファイルロードに失敗 in SetSystemButtonSound()"},
      {"a channel outside the table", 1, "HOVER", 9, "CLICK", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ButtonSoundGame t;
    t.SetUp();
    // The channels have to exist before 59 loads onto them. There are three, so channel 9 in the
    // last case lies outside the table, which fails without a message box.
    t.Start({ButtonSoundTest::Channels, ButtonTest::Scene({{100, 100}}), [&c](Assembler& a) {
               a.Call(59, {Int(0), Int(c.hoverChannel), Text(c.hoverFile), Int(c.clickChannel), Text(c.clickFile)})
                   .Pop();
             }});
    for (int32_t stage : {1, 2, 3}) t.Reach(stage);
    const TSystemButton& b = *gSystemButtons.Button(0);
    EXPECT_EQ(b.hoverChannel, c.recorded ? c.hoverChannel : -1);
    EXPECT_EQ(b.clickChannel, c.recorded ? c.clickChannel : -1);
    EXPECT_STREQ(b.hoverFile.CStr(), c.recorded && c.hoverChannel > 0 ? c.hoverFile : "");
    EXPECT_STREQ(b.clickFile.CStr(), c.recorded && c.clickChannel > 0 ? c.clickFile : "");
    // No case may load onto channel 0, not even the one that names it for the hover sound.
    EXPECT_STREQ(gSoundChannels.Info(0)->file, "");
    if (c.box) {
      ASSERT_FALSE(t.h.BoxTexts().empty());
      EXPECT_EQ(t.h.BoxTexts().back(), c.box);
    } else {
      EXPECT_TRUE(t.h.BoxTexts().empty()) << t.h.BoxTexts()[0];
    }
    // The hover file is loaded first and its failure ends the command, so the click channel must
    // not have been given a file.
    if (std::string(c.hoverFile) == "MISSING") {
      EXPECT_STREQ(gSoundChannels.Info(2)->file, "");
    }
  }
}

TEST_F(ButtonSoundTest, HoverAndClickPlayOnce) {
  Start({Channels, Scene({{100, 100, kKeyA}, {300, 100}}),
         [](Assembler& a) {
           a.Call(59, {Int(0), Int(1), Text("HOVER"), Int(2), Text("CLICK")}).Pop();
           a.Call(59, {Int(1), Int(0), Text(""), Int(0), Text("")}).Pop();
         }});
  for (int32_t stage : {1, 2, 3}) Reach(stage);
  Move(110, 110);
  Frame();
  EXPECT_TRUE(Playing(1));
  EXPECT_FALSE(Playing(2));
  // Stopped by hand, so that a hover sound wrongly started again on the next frame would show up
  // as playing.
  gSound->Channel(1)->Stop();
  Frame();  // still on the same button: no new hover
  EXPECT_FALSE(Playing(1));
  // Leaving the button for one frame clears the hover. The hotkey in the next frame then counts as
  // a new hover of button 0 and starts channel 1 again, although the mouse is elsewhere.
  Move(700, 500);
  Frame();
  Frame({kKeyA});  // hovered and fired in one frame: both sounds
  EXPECT_TRUE(Playing(1));
  EXPECT_TRUE(Playing(2));
  EXPECT_EQ(FiredButton(), 0);
}

}  // namespace
