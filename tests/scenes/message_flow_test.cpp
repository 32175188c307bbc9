// The message command (44) and the window hiding (60) through scripts on the headless engine:
// pass-by-pass timelines on the virtual clock with scripted input.
#include "scenes/message_flow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../graphics/fake_glyph_source.h"
#include "engine_harness.h"
#include "graphics/layer_set.h"
#include "graphics/msg_box.h"
#include "scenes/message_windows.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "scenes/backlog.h"
#include "scene_game.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "shell/window.h"

namespace {

using qsb::Assembler;
using qsb::Int;
using qsb::Operand;
using qsb::Text;

// Persistent ints that the settings are bound to.
constexpr int32_t kInstantVar = 1;
constexpr int32_t kSkipUnreadVar = 2;
constexpr int32_t kAutoWaitVar = 3;
constexpr int32_t kRClickHideVar = 4;
constexpr int32_t kVoiceStopVar = 5;
constexpr int32_t kMessage = 3;  // the read mark of the message under test

constexpr TSurfaceRect kLayer{10, 400, 300, 100};
constexpr TSurfaceRect kArea{20, 420, 200, 60};  // two lines of 15 single-byte characters

uint64_t HashRect(const TDIBSurface& s) {
  uint64_t hash = 1469598103934665603ull;
  for (int32_t y = kLayer.y; y < kLayer.y + kLayer.h; ++y)
    for (int32_t x = kLayer.x; x < kLayer.x + kLayer.w; ++x)
      for (int c = 0; c < 3; ++c) hash = (hash ^ s.PixelAt(x, y)[c]) * 1099511628211ull;
  return hash;
}

void PrepareBox(TMsgBox& box, TDIBSurface& target) {
  box.layerRect = kLayer;
  box.textArea = kArea;
  box.penX = kArea.x;
  box.penY = kArea.y;
  box.target = &target;
  box.textSpeedTimer.SetInterval(20);
  box.CreateSurfaces();
}

// A game whose INIT makes the input manager, shows its messages one by one (v0 counts them) and
// idles; one message window on the screen image.
struct FlowGame {
  EngineHarness h;
  FakeGlyphSource glyphs;
  FlowGame() { h.Qsi({.intVars = 4, .stringVars = 2, .persistentInts = 8, .persistentFlags = 8}); }
  ~FlowGame() { ReleaseMsgBoxes(); }
  FlowGame(const FlowGame&) = delete;
  FlowGame& operator=(const FlowGame&) = delete;

  // The scene is one layer, a picture of stripes, shown before the messages; `thenHide` adds a
  // window hiding (60) after them, counted as one more.
  void Start(const std::vector<std::vector<Operand>>& messages, bool thenHide = false) {
    scene_game::WritePng(h.Folder(), "BG", 800, 600, 0, 0, 0, [](TDIBSurface& picture) {
      for (int32_t y = 0; y < 600; y += 8) picture.FillRect(0, y, 800, 8, 200, static_cast<uint8_t>(y / 3), 40);
    });
    Assembler a;
    a.Call(126, {}).Pop();
    a.Call(16, {Int(1)}).Pop().Call(18, {Int(0), Text("BG")}).Pop().Call(20, {Int(0), Int(1)}).Pop();
    a.Call(22, {Int(0), Int(0), Int(0), Int(-1), Int(-1)}).Pop();
    a.Call(26, {Int(-1), Int(1)}).Pop();
    for (const auto& m : messages) {
      for (const Operand& o : m) a.Push(o);
      a.HostCommand(44).Pop();
      a.PushRef(kKindIntVar, 0).PushValue(kKindIntVar, 0).Push(Int(1)).Add().Assign().Pop();
    }
    if (thenHide) a.Call(60, {}).Pop().PushRef(kKindIntVar, 0).Push(Int(99)).Assign().Pop();
    a.Label("idle").Call(12, {}).Pop().Jump("idle");
    h.Script("INIT", a);
    h.Script("RCLICK", Assembler().Call(85, {}).Pop().Stop());
    ASSERT_TRUE(h.Start());
    TSettingSlots& s = gSystemState.settings;
    s.instantTextVar = kInstantVar;
    s.skipUnreadVar = kSkipUnreadVar;
    s.autoWaitVar = kAutoWaitVar;
    s.rclickHideVar = kRClickHideVar;
    s.voiceStopVar = kVoiceStopVar;
    ASSERT_TRUE(gScreen && gWorkSurface);
    gMsgBoxes = std::vector<TMsgBox>(1);
    gSystemState.msgBoxCount = 1;
    PrepareBox(gMsgBoxes[0], *gScreen);
  }

  // The message under test in window 0 without a voice.
  static std::vector<Operand> Message(const std::string& text, int32_t number = kMessage) {
    return {Int(0), Text(text), Int(2), Int(number)};
  }

  int32_t& Persistent(int32_t i) { return gScript->persistentInts[static_cast<size_t>(i)]; }
  uint8_t& ReadMark(int32_t i = kMessage) { return gScript->persistentFlags[static_cast<size_t>(i)]; }
  int32_t Shown() { return gScript->intVars[0]; }
  int32_t Step() { return gCommand.commandNumber == 44 ? gCommand.step : -1; }
  TMsgBox& Box() { return gMsgBoxes[0]; }
  std::string Page() { return Box().pageText.CStr(); }

  // The window's rectangle as the main window shows it.
  uint64_t Shot() {
    uint64_t hash = 1469598103934665603ull;
    for (int32_t y = kLayer.y; y < kLayer.y + kLayer.h; ++y)
      for (int32_t x = kLayer.x; x < kLayer.x + kLayer.w; ++x)
        for (uint8_t c : h.platform.windows.Pixel(MainWindowHandle(), x, y)) hash = (hash ^ c) * 1099511628211ull;
    return hash;
  }
  // The same page laid out by a window of its own over the composed scene; `presented`: the
  // window then drawn whole over the scene once more, as a redraw of the screen draws it.
  static uint64_t Reference(const std::string& page, bool presented = false) {
    TDIBSurface s;
    if (!s.Create(800, 600, 24)) return 0;
    s.CopyFrom(*gWorkSurface);
    TMsgBox box;
    PrepareBox(box, s);
    box.SetText(page.c_str());
    for (int32_t code = 0; (code = box.OnNextChar()) != kNextCharEnd;) {
      if (code == kNextCharNewLine) box.OnNewLine();
      if (code == kNextCharNewPage) box.OnNewPage();
    }
    if (presented) {
      s.CopyFrom(*gWorkSurface);
      box.Present(800, 600);
    }
    return HashRect(s);
  }

  void Pass(int n = 1) { h.RunPasses(n); }
  void Tap(uint8_t key) { h.TapKey(key); }
  void Click() { Tap(plat::key::kReturn); }
  void TapButton(int button) { h.TapButton(button); }
  // Runs passes until the step is `step`; the virtual time that took.
  uint32_t RunToStep(int32_t step, int maxPasses = 5000) {
    uint32_t start = plat::TickCount();
    h.RunUntil([&] { return Step() == step; }, maxPasses);
    return plat::TickCount() - start;
  }
  int RunToEnd(int32_t count = 1, int maxPasses = 5000) {
    return h.RunUntil([&] { return Shown() == count; }, maxPasses);
  }
};

TEST(MessageFlow, ANormalPageCharacterByCharacterThenThePageWaitAndTheAdvance) {
  FlowGame g;
  g.Start({FlowGame::Message("ABC\x02" "DE")});
  std::vector<uint32_t> drawnAt;
  uint64_t before = g.Shot();
  for (int i = 0; i < 3; ++i) {
    g.RunToStep(kMessageFlowWaitChar, 100);
    drawnAt.push_back(plat::TickCount());
    EXPECT_EQ(g.Box().drawnCount, i + 1);
    EXPECT_EQ(g.Shot(), FlowGame::Reference(std::string("ABC").substr(0, static_cast<size_t>(i) + 1)));
    g.h.RunUntil([&] { return g.Step() != kMessageFlowWaitChar; }, 100);
  }
  EXPECT_NE(before, g.Shot());
  // The first tick comes on the timer's own schedule; then one character per 20 ms interval (and
  // the pass that draws it).
  EXPECT_LE(drawnAt[1] - drawnAt[0], 21u);
  EXPECT_GE(drawnAt[2] - drawnAt[1], 20u);
  EXPECT_LE(drawnAt[2] - drawnAt[1], 21u);
  EXPECT_EQ(g.RunToStep(kMessageFlowWaitClick, 100), 0u);  // the wait code follows at once
  EXPECT_EQ(g.Page(), "ABC\x02");

  // The page wait holds without input; an advance goes on character by character.
  g.Pass(500);
  EXPECT_EQ(g.Step(), kMessageFlowWaitClick);
  EXPECT_EQ(g.Shot(), FlowGame::Reference("ABC"));
  EXPECT_EQ(g.ReadMark(), 0);
  g.h.platform.input.Press(plat::key::kReturn);
  g.Pass();
  g.h.platform.input.Release(plat::key::kReturn);
  g.Pass();
  EXPECT_EQ(g.Step(), kMessageFlowOutput);
  g.RunToEnd();
  EXPECT_EQ(g.Page(), "ABC\x02" "DE");
  EXPECT_EQ(g.Shot(), FlowGame::Reference("ABCDE"));
  EXPECT_EQ(g.ReadMark(), 1);  // set only at the finish
  EXPECT_EQ(gScript->operandTop, -1);
  EXPECT_EQ(gSystemState.settings.voicedMsgBox, -1);
}

// The rest of the page at once on a click, a wheel down, or Ctrl pressed during the message's
// character wait when the message was read before.
TEST(MessageFlow, AClickAWheelDownOrCtrlDuringACharacterWaitFlushesThePage) {
  enum Trigger { kClick, kWheel, kCtrl };
  for (Trigger trigger : {kClick, kWheel, kCtrl}) {
    SCOPED_TRACE(trigger == kClick ? "click" : trigger == kWheel ? "wheel" : "ctrl");
    FlowGame g;
    g.Start({FlowGame::Message("ABCDEFG\x02" "HI")});
    if (trigger == kCtrl) g.ReadMark() = 1;
    g.RunToStep(kMessageFlowWaitChar);
    EXPECT_EQ(g.Box().drawnCount, 1);
    if (trigger == kWheel) {
      g.h.platform.input.TurnWheel(-120);
      g.Pass();
    } else if (trigger == kCtrl) {
      g.h.platform.input.Press(plat::key::kLeftControl);
      g.Pass();
    } else {
      g.Click();
    }
    EXPECT_EQ(g.Step(), kMessageFlowWaitClick);
    EXPECT_EQ(g.Box().drawnCount, 7);
    EXPECT_EQ(g.Shot(), FlowGame::Reference("ABCDEFG"));
    g.h.platform.input.Release(plat::key::kLeftControl);
    g.Click();
    g.RunToEnd();
    EXPECT_EQ(g.Shot(), FlowGame::Reference("ABCDEFGHI"));
    EXPECT_EQ(g.ReadMark(), 1);
  }
}

// Instant pages by the setting, and by the window's own flag, which only the first page obeys.
TEST(MessageFlow, InstantText) {
  for (bool bySetting : {true, false}) {
    SCOPED_TRACE(bySetting ? "setting" : "window flag");
    FlowGame g;
    g.Start({FlowGame::Message("ABC\x02" "DEF")});
    if (bySetting) g.Persistent(kInstantVar) = 1;
    g.Box().instant = bySetting ? 0 : 1;
    EXPECT_EQ(g.RunToStep(kMessageFlowWaitClick), 0u);  // no character waits
    EXPECT_EQ(g.Shot(), FlowGame::Reference("ABC"));
    g.Tap(plat::key::kLeftShift);
    g.Pass();
    if (bySetting) {
      EXPECT_EQ(g.Step(), -1);  // the rest at once
    } else {
      EXPECT_EQ(g.Box().drawnCount, 4);  // character by character
      EXPECT_EQ(g.Step(), kMessageFlowWaitChar);
    }
    g.RunToEnd();
    EXPECT_EQ(g.Shot(), FlowGame::Reference("ABCDEF"));
    EXPECT_EQ(g.ReadMark(), 1);
  }
}

// Skipping by Ctrl or by the skip flag: a message that may be skipped turns a page every two
// frames; an unread one with skip-unread 0 is shown normally and ends the skip flag.
TEST(MessageFlow, SkipByCtrlAndByTheSkipFlagHonoursTheUnreadRule) {
  struct Case {
    const char* name;
    bool ctrl;
    bool read;
    int32_t skipUnread;
    bool skipped;
  };
  const Case cases[] = {
      {"ctrl, read", true, true, 0, true},
      {"flag, read", false, true, 0, true},
      {"ctrl, unread", true, false, 0, false},
      {"flag, unread", false, false, 0, false},
      {"flag, unread, skip-unread on", false, false, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlowGame g;
    g.Start({FlowGame::Message("AB\x02" "CD\x02" "EF")});
    g.ReadMark() = c.read ? 1 : 0;
    g.Persistent(kSkipUnreadVar) = c.skipUnread;
    g.Pass();  // the input manager
    if (c.ctrl) g.h.platform.input.Press(plat::key::kLeftControl);
    gSystemState.settings.skipMode = c.ctrl ? 0 : 1;
    int passes = g.h.RunUntil([&] { return g.Shown() == 1 || g.Step() == kMessageFlowWaitClick; }, 100);
    if (c.skipped) {
      g.RunToEnd(1, 10);
      EXPECT_EQ(g.Shown(), 1);
      EXPECT_EQ(g.Shot(), FlowGame::Reference("ABCDEF"));
      EXPECT_EQ(gSystemState.settings.skipMode, c.ctrl ? 0 : 1);
    } else {
      EXPECT_GT(passes, 20);  // two characters at the text speed
      EXPECT_EQ(g.Step(), kMessageFlowWaitClick);
      EXPECT_EQ(gSystemState.settings.skipMode, 0);
      g.Pass(100);
      EXPECT_EQ(g.Step(), kMessageFlowWaitClick);  // Ctrl does not pass an unread wait
      EXPECT_EQ(g.Shot(), FlowGame::Reference("AB"));
    }
    EXPECT_EQ(g.ReadMark(), c.skipped || c.read ? 1 : 0);
  }
}

TEST(MessageFlow, AReadMessageSkipsAPageEveryTwoFrames) {
  FlowGame g;
  g.Start({FlowGame::Message("AB\x02" "CD\x02" "EF")});
  g.ReadMark() = 1;
  g.Pass();
  gSystemState.settings.skipMode = 1;
  g.RunToStep(kMessageFlowReady);
  std::vector<int32_t> steps;
  while (steps.empty() || (steps.back() != -1 && steps.size() < 20)) {
    g.Pass();
    steps.push_back(g.Step());
  }
  EXPECT_EQ(steps, (std::vector<int32_t>{kMessageFlowSkip, kMessageFlowWaitClick, kMessageFlowSkip,
                                         kMessageFlowWaitClick, kMessageFlowSkip, -1}));
}

// Auto mode: the page waits for the characters drawn times the auto-mode wait, then goes on.
TEST(MessageFlow, AutoModeWaitsByTheCharacterCount) {
  FlowGame g;
  g.Start({FlowGame::Message("ABCDEFGHIJKLMNOPQRST\x02" "U")});
  g.Persistent(kAutoWaitVar) = 50;
  gSystemState.settings.autoMode = 1;
  g.Persistent(kInstantVar) = 1;
  g.RunToStep(kMessageFlowWaitClick);
  uint32_t reached = plat::TickCount();
  EXPECT_EQ(static_cast<uint32_t>(gCommand.data[4]), reached + 1000);
  g.h.RunUntil([&] { return g.Step() != kMessageFlowWaitClick; });
  EXPECT_EQ(plat::TickCount() - reached, 1001u);  // the pass that ends the wait sleeps too
  g.RunToEnd();
  EXPECT_EQ(g.Shot(), FlowGame::Reference("ABCDEFGHIJKLMNOPQRSTU"));
  EXPECT_EQ(g.ReadMark(), 1);
}

// A right click with the menu off hides the windows; an unhide shows them and the page waits on.
TEST(MessageFlow, HideAndUnhideAtAPageWait) {
  struct Case {
    const char* name;
    uint8_t menuEnabled;
    int32_t hideValue;
    bool hides;
  };
  const Case cases[] = {
      {"menu off", 0, 0, true},
      {"menu on, right click hides", 1, 1, true},
      {"menu on", 1, 0, false},  // the menu's call
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlowGame g;
    g.Start({FlowGame::Message("AB\x02" "C")});
    gSystemState.settings.rclickEnabled = c.menuEnabled;
    g.Persistent(kRClickHideVar) = c.hideValue;
    g.RunToStep(kMessageFlowWaitClick);
    g.TapButton(1);
    EXPECT_EQ(g.Step(), c.hides ? kMessageFlowHidden : -1);
    if (!c.hides) {
      // The menu runs in the message's place, and the page waits again once it returns.
      EXPECT_STREQ(gScript->scriptName.CStr(), "RCLICK");
      g.h.RunUntil([&] { return g.Step() == kMessageFlowWaitClick; }, 20);
      EXPECT_STREQ(gScript->scriptName.CStr(), "INIT");
    }
    if (c.hides) {
      g.h.platform.input.Press(plat::key::kLeftControl);
      g.Pass(50);
      g.h.platform.input.Release(plat::key::kLeftControl);
      EXPECT_EQ(g.Step(), kMessageFlowHidden);
      EXPECT_EQ(g.Shot(), FlowGame::Reference(""));  // the scene alone
      g.Tap(plat::key::kSpace);
      EXPECT_EQ(g.Step(), kMessageFlowWaitClick);
      EXPECT_EQ(g.Shot(), FlowGame::Reference("AB", true));  // the whole screen redrawn
    }
    g.Click();
    g.RunToEnd();
    EXPECT_EQ(g.ReadMark(), 1);
  }
}

// A full page turns without a wait, and so does a new-line code on the last line; the turned page
// goes to the backlog either way.
TEST(MessageFlow, PageOverflow) {
  struct Case {
    const char* name;
    std::string text;
    std::string lastPage;
    int32_t drawn;
    std::string turnedPage;  // the backlog's one entry
  };
  const Case cases[] = {
      {"full page", std::string(40, 'A'), std::string(10, 'A'), 40, std::string(30, 'A')},
      {"new line on the last line", "AB\x01" "CD\x01" "EF", "EF", 6, "AB\x01" "CD\x01"},
      {"new-page code", "AB\x03" "CD", "CD", 2, "AB\x03"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlowGame g;
    g.Start({FlowGame::Message(c.text)});
    g.RunToEnd(1, 20000);
    EXPECT_EQ(g.Page(), c.lastPage);
    EXPECT_EQ(g.Shot(), FlowGame::Reference(c.lastPage));  // the scene under the turned page
    EXPECT_EQ(g.Box().drawnCount, c.drawn);
    EXPECT_EQ(g.ReadMark(), 1);
    ASSERT_EQ(gBackLog.Count(), 1);
    EXPECT_EQ(std::string(gBackLog.GetAt(0)->text), c.turnedPage);
  }
}

// The operand forms: 2 no voice, 3 a voice, 4 a voice with its own volume variable; the window
// as an int, an int variable or a persistent int; other types end the program.
TEST(MessageFlow, OperandForms) {
  struct Case {
    const char* name;
    std::vector<Operand> operands;
    int32_t voiceMode;
    int32_t volumeVariable;
    int32_t voiced;
    const char* voiceName;
    bool fails;
  };
  const Case cases[] = {
      {"2", {Int(0), Text("A"), Int(2), Int(kMessage)}, 0, -1, -1, "", false},
      {"3", {Int(0), Text("VOICE"), Text("A"), Int(3), Int(kMessage)}, 1, -1, 0, "VOICE", false},
      {"4", {Int(0), qsb::PersistentInt(6), Text("V2"), Text("A"), Int(4), Int(kMessage)}, 2, 6, 0, "V2", false},
      {"window in an int variable", {qsb::IntVar(2), Text("A"), Int(2), Int(kMessage)}, 0, -1, -1, "", false},
      {"window in a persistent int", {qsb::PersistentInt(7), Text("A"), Int(2), Int(kMessage)}, 0, -1, -1, "", false},
      {"4 with an int variable", {Int(0), qsb::IntVar(1), Text("V2"), Text("A"), Int(4), Int(kMessage)}, 2, -1, 0, "", true},
      {"window as a text", {Text("0"), Text("A"), Int(2), Int(kMessage)}, 0, -1, -1, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlowGame g;
    g.Start({c.operands});
    g.Box().voiceFileName.Assign("OLD");
    g.Box().instant = 1;
    gScript->intVars[2] = 0;
    g.Persistent(7) = 0;
    g.h.platform.boxes.SetEcho(false);
    g.h.RunUntil([&] { return g.Step() == kMessageFlowWaitClick || g.Shown() == 1 || g.h.Ended(); }, 100);
    if (c.fails) {
      g.Pass(3);
      EXPECT_TRUE(g.h.Ended());
      ASSERT_EQ(g.h.BoxTexts().size(), 1u);
      EXPECT_EQ(g.h.BoxTexts()[0], "引数が不正です in MessageFlowReady()");
      continue;
    }
    EXPECT_EQ(g.Shown(), 1);
    EXPECT_TRUE(g.h.BoxTexts().empty());
    EXPECT_EQ(gSystemState.settings.voicedMsgBox, c.voiced);
    EXPECT_EQ(std::string(g.Box().voiceFileName.CStr()), c.voiceName);
    EXPECT_EQ(g.Page(), "A");
  }
}

TEST(MessageFlow, AWindowOutsideTheWindowsFinishesTheMessage) {
  FlowGame g;
  g.Start({{Int(5), Text("VOICE"), Text("AB\x02"), Int(3), Int(kMessage)}});
  g.RunToEnd(1, 100);
  EXPECT_EQ(g.ReadMark(), 1);
  EXPECT_EQ(gSystemState.settings.voicedMsgBox, 5);
  EXPECT_TRUE(g.h.BoxTexts().empty());
}

TEST(MessageFlow, WindowsFreedDuringTheWaitFinishTheMessage) {
  FlowGame g;
  g.Start({FlowGame::Message("AB\x02" "C")});
  g.RunToStep(kMessageFlowWaitClick);
  ReleaseMsgBoxes();
  g.Click();
  g.RunToEnd(1, 10);
  EXPECT_EQ(g.ReadMark(), 1);
}

TEST(HideMsgBoxes, HidesUntilAnUnhideThenRedrawsTheScreen) {
  FlowGame g;
  g.Start({FlowGame::Message("AB")}, true);
  g.RunToEnd();
  g.Pass(2);
  EXPECT_EQ(gCommand.commandNumber, 60);
  EXPECT_EQ(gCommand.step, 1);
  EXPECT_EQ(g.Shot(), FlowGame::Reference(""));
  g.h.platform.input.Press(plat::key::kLeftControl);
  g.Pass(5);
  EXPECT_EQ(gCommand.commandNumber, 60);
  g.Tap(plat::key::kEscape);
  g.Pass(2);
  EXPECT_EQ(g.Shown(), 99);
  EXPECT_EQ(g.Shot(), FlowGame::Reference("AB", true));
  EXPECT_EQ(gScript->operandTop, -1);
}

}  // namespace
