// Single-field edits of a slot the engine wrote, each loaded on the whole engine: a value that no
// running game can hold is refused with the load's box before anything changes, the file left as
// it was; any other value is applied and the game plays on.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "engine_harness.h"
#include "graphics/layer_set.h"
#include "save/game_state.h"
#include "save/rcmenu_snapshot.h"
#include "save/load_check.h"
#include "save/save_body.h"
#include "save/save_slot.h"
#include "scenes/backlog.h"
#include "scenes/choice_menu.h"
#include "scenes/clickable_map.h"
#include "scenes/system_buttons.h"
#include "scenes/wait_icons.h"
#include "scene_game.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "shell/window.h"

namespace {

using qsb::Assembler;
using qsb::Int;
using qsb::Text;
using Edit = std::function<void(TSaveRecord&, TSaveBufferSet&)>;
using Patch = std::function<void(std::vector<uint8_t>&)>;

// One edit: of a field of the split body, or of the plain bytes (a count, which the arrays that
// follow then no longer match).
struct Case {
  const char* what;
  Edit edit;
  bool applied;
  Patch patch = nullptr;
};

constexpr int32_t kMax = INT32_MAX, kMin = INT32_MIN;
constexpr int32_t kFar = kMaxSavedWindowCoordinate;

struct LoadCheckTest : testing::Test {
  EngineHarness h;
  std::vector<uint8_t> good;
  // Instruction indices in SUB: the save's host call and the spare one.
  int32_t savePc = -1, sparePc = -1;

  void SetUp() override {
    h.Qsi({.intVars = 8, .flags = 2, .stringVars = 2, .persistentInts = 8, .persistentFlags = 8});
  }

  static void Assign(Assembler& a, int32_t var, int32_t value) {
    a.PushRef(kKindIntVar, var).Push(Int(value)).Assign().Pop();
  }
  static void WaitFor(Assembler& a, int32_t var, int32_t value, const std::string& label) {
    a.Label(label).Call(12, {}).Pop().PushValue(kKindIntVar, var).Push(Int(value)).Compare(0).JumpIfFalse(label);
  }

  // INIT shows a page in one window and calls SUB, which waits for v3, saves slot 1 with
  // SaveCurrent and then loads slot 1 at each request (v4 = 1), its result in v6, counted in v7.
  void Start() {
    scene_game::WritePng(h.Folder(), "BG", 64, 48, 10, 120, 200);
    Assembler init;
    init.Call(126, {}).Pop();
    init.Call(29, {Int(1)}).Pop();
    init.Call(38, {Int(0), Int(40), Int(420), Int(720), Int(160), Int(64), Int(440), Int(672), Int(120)}).Pop();
    init.Call(43, {Int(0), Int(1)}).Pop();
    init.Call(45, {Int(2)}).Pop();
    init.Push(Int(0)).Push(Text("AB")).Push(Int(2)).Push(Int(1)).HostCommand(44).Pop();
    init.Call(11, {Text("SUB")}).Pop();
    init.Label("idle").Call(12, {}).Pop().Jump("idle");
    h.Script("INIT", init);
    Assembler sub;
    WaitFor(sub, 3, 1, "go");
    sub.Call(117, {Int(1)}).Pop();
    sub.Label("load");
    WaitFor(sub, 4, 1, "request");
    Assign(sub, 4, 0);
    Assign(sub, 6, 77);
    sub.PushRef(kKindIntVar, 6).Call(96, {Int(1)}).Assign().Pop();
    sub.PushRef(kKindIntVar, 7).Increment().Pop();
    sub.Jump("load");
    // Never reached: a second save, on which a saved program counter may stand as well.
    sub.Call(117, {Int(1)}).Pop().Jump("load");
    h.Script("SUB", sub);
    ASSERT_TRUE(h.Start()) << (h.BoxTexts().empty() ? "" : h.BoxTexts()[0]);
    h.RunUntil([] { return gScript->scriptName == "SUB"; }, 20000);
    ASSERT_EQ(gScript->callTop, 0);
    for (int32_t i = 0; i < gScript->instructionCount; ++i) {
      const TQSBInstruction& in = gScript->instructions[static_cast<size_t>(i)];
      if (in.opcode != OpHostCommand) continue;
      if (in.a == 117) (savePc < 0 ? savePc : sparePc) = i;
    }
    Furnish();
    gScript->intVars[3] = 1;
    h.RunUntil([&] { return gCommand.commandNumber == 12 && gScript->pc > savePc; }, 20000);
    h.RunPasses(5);
    std::string file = h.Folder().Read("sav/SAVE01.CRV");
    good.assign(file.begin(), file.end());
    ScrambleSlotBody(good.data(), good.size());
    ASSERT_EQ(h.BoxTexts(), std::vector<std::string>{});
  }

  // Something in every group the save holds: layers and chips naming an image (loaded by the
  // load), buttons drawn from layer 0, a map, a choice menu, wait icons and a backlog page.
  static void Furnish() {
    TLayerSet& scene = *gNormalScene;
    scene.CreateLayers(2, false);
    scene.CreateLayers(2, true);
    for (TLayer* l : {&scene.currentLayers[0], &scene.shownLayers[0], &scene.currentChips[0], &scene.shownChips[0]}) {
      l->name.Assign("BG");
      l->width = 64;
      l->height = 48;
      l->visible = 1;
    }
    TSystemButtonList& buttons = gSystemButtons;
    buttons.SetCount(1);
    buttons.sourceLayer = 0;
    buttons.scene = &gNormalScene;
    buttons.buttons[0] = {600, 10, 0, 0, 32, 16, 600, 10, 32, 16, 1, 1, 0, TString("SUB"), 1, 1,
                          TString("BG"), TString("BG")};
    gNormalClickableMap.SetCount(1);
    gNormalClickableMap.regions[0] = {100, 100, 32, 16, 0, 0, 32, 16, 0, 0, 32, 16, 0, 0, 32, 16, 1};
    gNormalClickableMap.imageLayer = 0;
    gNormalClickableMap.scene = &gNormalScene;
    gChoiceMenu.SetCount(1);
    gChoiceMenu.window = 0;
    gChoiceMenu.items[0] = {60, 450, 600, 24, TString("ONE")};
    for (int32_t i = 0; i < kWaitIconCount; ++i) {
      gWaitIcons[i].layer = 0;
      gWaitIcons[i].width = gWaitIcons[i].height = 8;
      gWaitIcons[i].frameCount = 2;
      gWaitIcons[i].enabled = 1;
    }
    gBackLog.Add(0, TString("PAGE\x03"));
  }

  // The wait loop's no-operation call runs every other pass: captures are compared at it.
  void AtTheRequestWait() {
    h.RunUntil([] { return gCommand.commandNumber == 12; }, 10);
  }
  std::vector<uint8_t> Edited(const Edit& edit, const Patch& patch = nullptr) const {
    TSaveHeader header;
    auto record = std::make_unique<TSaveRecord>();
    TSaveBufferSet set;
    EXPECT_EQ(SplitBody(good.data(), good.size(), header, *record, set), SaveBodyError::kNone);
    if (edit) edit(*record, set);
    std::vector<uint8_t> body = JoinBody(header, *record, set);
    if (patch) patch(body);
    ScrambleSlotBody(body.data(), body.size());
    return body;
  }
  // The game as a save would record it now, its date blanked.
  static std::vector<uint8_t> Capture() {
    TSaveHeader header;
    TSaveRecord record;
    TSaveBufferSet set;
    EXPECT_GT(SaveGameState(header, record, set), 0);
    std::vector<uint8_t> body = JoinBody(header, record, set);
    std::fill(body.begin() + 69, body.begin() + 81, 0);
    return body;
  }
};

TEST_F(LoadCheckTest, EachFieldIsRefusedOutsideWhatTheEngineCanHoldAndPlaysOnInside) {
  Start();
  auto msgBox = [](auto field, int32_t value) {
    return [=](TSaveRecord&, TSaveBufferSet& s) { s.msgBoxes[0].*field = value; };
  };
  auto rect = [](int32_t (TSavedMsgBox::*field)[4], int i, int32_t value) {
    return [=](TSaveRecord&, TSaveBufferSet& s) { (s.msgBoxes[0].*field)[i] = value; };
  };
  auto layer = [](std::unique_ptr<TSavedLayer[]> TSaveBufferSet::*array, auto field, int32_t value) {
    return [=](TSaveRecord&, TSaveBufferSet& s) { (s.*array)[0].*field = value; };
  };
  const int32_t subEnd = gScript->instructionCount;  // SUB is running
  // INIT's length, from its file: its call frame returns there at most.
  const int32_t initEnd = LoadLE32(reinterpret_cast<const uint8_t*>(h.Folder().Read("INIT.QSB").data()));
  // A word of the record in the plain bytes.
  auto word = [](size_t offset, int32_t value) {
    return [=](std::vector<uint8_t>& b) { StoreLE32(&b[kSaveHeaderSize + offset], static_cast<uint32_t>(value)); };
  };
  auto frame = [](int32_t returnIndex) {
    return [=](TSaveRecord& r, TSaveBufferSet&) { r.machine.callFrames[0].returnIndex = returnIndex; };
  };
  const Case cases[] = {
      // The program counter: on a host call of the script the record names.
      {"pc on the spare save's host call", [&](TSaveRecord& r, TSaveBufferSet&) { r.machine.pc = sparePc; }, true},
      {"pc past its host call", [&](TSaveRecord& r, TSaveBufferSet&) { r.machine.pc = savePc + 1; }, false},
      {"pc at the end", [&](TSaveRecord& r, TSaveBufferSet&) { r.machine.pc = subEnd; }, false},
      {"pc -1", [](TSaveRecord& r, TSaveBufferSet&) { r.machine.pc = -1; }, false},
      {"pc 2^31 - 1", [](TSaveRecord& r, TSaveBufferSet&) { r.machine.pc = kMax; }, false},
      // A plain call frame returns past its call, the script's end at most.
      {"return 0", frame(0), true},
      {"return at the end", frame(initEnd), true},
      {"return past the end", frame(initEnd + 1), false},
      {"return -1", frame(-1), false},
      {"return 2^31 - 1", frame(kMax), false},
      {"a resuming frame off a host call", [](TSaveRecord& r, TSaveBufferSet&) { r.machine.callFrames[0].restore = 1; }, false},
      // The command to resume and the tops.
      {"command 0", [](TSaveRecord& r, TSaveBufferSet&) { r.system.command.commandNumber = 0; }, true},
      {"command 1, the quit", [](TSaveRecord& r, TSaveBufferSet&) { r.system.command.commandNumber = 1; }, false},
      {"command 147", [](TSaveRecord& r, TSaveBufferSet&) { r.system.command.commandNumber = 147; }, false},
      {"step 1 of a one-step command", [](TSaveRecord& r, TSaveBufferSet&) { r.system.command.step = 1; }, false},
      {"a quit above the stack top", [](TSaveRecord& r, TSaveBufferSet&) { r.system.commandStack[0].commandNumber = 1; }, true},
      {"stack top 0", [](TSaveRecord& r, TSaveBufferSet&) { r.system.commandStackTop = 0; }, true},
      {"stack top 8", [](TSaveRecord& r, TSaveBufferSet&) { r.system.commandStackTop = 8; }, false},
      {"operand top 0", [](TSaveRecord& r, TSaveBufferSet&) { r.machine.operandTop = 0; }, true},
      {"operand top 2048", [](TSaveRecord& r, TSaveBufferSet&) { r.machine.operandTop = 2048; }, false},
      {"operand top -2", [](TSaveRecord& r, TSaveBufferSet&) { r.machine.operandTop = -2; }, false},
      {"call top -1", [](TSaveRecord& r, TSaveBufferSet&) { r.machine.callTop = -1; }, true},
      {"call top 8", [](TSaveRecord& r, TSaveBufferSet&) { r.machine.callTop = 8; }, false},
      {"screen width 801", [](TSaveRecord& r, TSaveBufferSet&) { r.system.screenWidth = 801; }, false},
      {"screen height 2^31 - 1", [](TSaveRecord& r, TSaveBufferSet&) { r.system.screenHeight = kMax; }, false},
      {"transition running", [](TSaveRecord& r, TSaveBufferSet&) { r.system.transitionRunning = 1; }, true},
      // Message-window settings: what the renderer draws.
      {"font height 1024", msgBox(&TSavedMsgBox::fontHeight, 1024), true},
      {"font height 1025", msgBox(&TSavedMsgBox::fontHeight, 1025), false},
      {"font height -1024", msgBox(&TSavedMsgBox::fontHeight, -1024), true},
      {"font height -1025", msgBox(&TSavedMsgBox::fontHeight, -1025), false},
      {"font height -2^31", msgBox(&TSavedMsgBox::fontHeight, kMin), false},
      {"font weight 2^31 - 1", msgBox(&TSavedMsgBox::fontWeight, kMax), true},
      {"line gap 16384", msgBox(&TSavedMsgBox::lineGap, 16384), true},
      {"line gap 16385", msgBox(&TSavedMsgBox::lineGap, 16385), false},
      {"character gap -16384", msgBox(&TSavedMsgBox::charGap, -16384), true},
      {"character gap -2^31", msgBox(&TSavedMsgBox::charGap, kMin), false},
      {"shadow offset -16385", msgBox(&TSavedMsgBox::shadowDx, -16385), false},
      {"window width 16384", rect(&TSavedMsgBox::layerRect, 2, 16384), true},
      {"window width 16385", rect(&TSavedMsgBox::layerRect, 2, 16385), false},
      {"window height -1", rect(&TSavedMsgBox::layerRect, 3, -1), true},
      {"window x far", rect(&TSavedMsgBox::layerRect, 0, -kFar), true},
      {"window x past far", rect(&TSavedMsgBox::layerRect, 0, -kFar - 1), false},
      {"text area width far", rect(&TSavedMsgBox::textArea, 2, kFar), true},
      {"text area y 2^31 - 1", rect(&TSavedMsgBox::textArea, 1, kMax), false},
      {"pen y -2^31", msgBox(&TSavedMsgBox::penY, kMin), false},
      {"read position 2^31 - 1", msgBox(&TSavedMsgBox::readPosition, kMax), true},
      {"text length -2^31", msgBox(&TSavedMsgBox::textLength, kMin), true},
      {"bracket depth 2^31 - 1", msgBox(&TSavedMsgBox::bracketDepth, kMax), true},
      {"voice channel 2^31 - 1", msgBox(&TSavedMsgBox::voiceChannel, kMax), true},
      {"text colour", [](TSaveRecord&, TSaveBufferSet& s) { s.msgBoxes[0].textColor[1] = 255; }, true},
      // Indices and positions that the restore and their users keep inside the live tables.
      {"layer x 2^31 - 1", layer(&TSaveBufferSet::shownLayers, &TSavedLayer::x, kMax), true},
      {"layer width 2^31 - 1", layer(&TSaveBufferSet::shownLayers, &TSavedLayer::width, kMax), true},
      {"layer source x -2^31", layer(&TSaveBufferSet::shownLayers, &TSavedLayer::sourceX, kMin), true},
      {"layer chip 2^31 - 1", layer(&TSaveBufferSet::shownLayers, &TSavedLayer::chip, kMax), true},
      {"layer frame 2^31 - 1", layer(&TSaveBufferSet::currentLayers, &TSavedLayer::currentFrame, kMax), true},
      {"layer frames 32", layer(&TSaveBufferSet::currentLayers, &TSavedLayer::frameCount, 32), true},
      {"layer frames 33", layer(&TSaveBufferSet::currentLayers, &TSavedLayer::frameCount, 33), false},
      {"layer blend 2^31 - 1", layer(&TSaveBufferSet::shownLayers, &TSavedLayer::blendMode, kMax), true},
      {"layer blend parameter -2^31", layer(&TSaveBufferSet::shownLayers, &TSavedLayer::blendParameter, kMin), true},
      {"chip y -2^31", layer(&TSaveBufferSet::shownChips, &TSavedLayer::y, kMin), true},
      {"chip height 2^31 - 1", layer(&TSaveBufferSet::shownChips, &TSavedLayer::height, kMax), true},
      {"channel pack 2^31 - 1", [](TSaveRecord&, TSaveBufferSet& s) { s.channels[0].pack = kMax; }, true},
      {"channel volume -2^31", [](TSaveRecord&, TSaveBufferSet& s) { s.channels[1].volumePercent = kMin; }, true},
      {"backlog window 2^31 - 1", [](TSaveRecord& r, TSaveBufferSet&) { r.backLog.displayWindow = kMax; }, true},
      {"backlog page window -2^31", [](TSaveRecord&, TSaveBufferSet& s) { s.backLog[0].window = kMin; }, true},
      {"backlog page empty", [](TSaveRecord&, TSaveBufferSet& s) { s.backLog[0].text[0] = '\0'; }, true},
      {"a byte after the last array", nullptr, false, [](std::vector<uint8_t>& b) { b.push_back(0); }},
      {"backlog voices 9", [](TSaveRecord& r, TSaveBufferSet&) { r.backLog.pending.count = 9; }, false},
      {"button layer 2^31 - 1", [](TSaveRecord& r, TSaveBufferSet&) { r.buttons.sourceLayer = kMax; }, true},
      {"Space button 2^31 - 1", [](TSaveRecord& r, TSaveBufferSet&) { r.buttons.spaceButton = kMax; }, true},
      {"button x 2^31 - 1", [](TSaveRecord&, TSaveBufferSet& s) { s.systemButtons[0].x = kMax; }, true},
      {"button width 2^31 - 1", [](TSaveRecord&, TSaveBufferSet& s) { s.systemButtons[0].source[2] = kMax; }, true},
      {"button hit width 2^31 - 1", [](TSaveRecord&, TSaveBufferSet& s) { s.systemButtons[0].hit[2] = kMax; }, true},
      {"button hover channel 2^31 - 1", [](TSaveRecord&, TSaveBufferSet& s) { s.systemButtons[0].hoverChannel = kMax; }, true},
      {"map layer 2^31 - 1", [](TSaveRecord& r, TSaveBufferSet&) { r.map.imageLayer = kMax; }, true},
      {"map click channel 2^31 - 1", [](TSaveRecord& r, TSaveBufferSet&) { r.map.clickChannel = kMax; }, true},
      {"map region x 2^31 - 1", [](TSaveRecord&, TSaveBufferSet& s) { s.mapEntries[0].x = kMax; }, true},
      {"map region width 2^31 - 1", [](TSaveRecord&, TSaveBufferSet& s) { s.mapEntries[0].width = kMax; }, true},
      {"choice x 2^31 - 1", [](TSaveRecord&, TSaveBufferSet& s) { s.choices[0].x = kMax; }, true},
      {"choice width 2^31 - 1", [](TSaveRecord&, TSaveBufferSet& s) { s.choices[0].width = kMax; }, true},
      {"wait icon layer 2^31 - 1", [](TSaveRecord& r, TSaveBufferSet&) { r.waitIcons[0].layer = kMax; }, true},
      {"wait icon frames -2^31", [](TSaveRecord& r, TSaveBufferSet&) { r.waitIcons[1].frameCount = kMin; }, true},
      {"wait icon width 2^31 - 1", [](TSaveRecord& r, TSaveBufferSet&) { r.waitIcons[2].width = kMax; }, true},
      {"scene brightness 2^31 - 1", [](TSaveRecord& r, TSaveBufferSet&) { r.scene.brightnessDelta = kMax; }, true},
      {"effect interval -1", [](TSaveRecord& r, TSaveBufferSet&) { r.scene.effectInterval = -1; }, true},
      // Counts: the arrays that follow no longer match the bytes, whether they then run past the
      // end or leave bytes after the last array.
      {"window count 0", nullptr, false, word(144, 0)},
      {"window count 2", nullptr, false, word(144, 2)},
      {"channel count 3", nullptr, false, word(148, 3)},
      {"layer count 1", nullptr, false, word(940, 1)},
      {"chip count -1", nullptr, false, word(944, -1)},
      {"button count 2", nullptr, false, word(19288, 2)},
      {"map count 0", nullptr, false, word(19304, 0)},
      {"choice count 2", nullptr, false, word(19448, 2)},
      {"backlog count 0", nullptr, false, word(18548, 0)},
      {"int variables 9", nullptr, false, word(18516, 9)},
      {"string variables 2^31 - 1", nullptr, false, word(18524, kMax)},
      {"persistent ints 2^31 - 1", nullptr, true, word(18540, kMax)},
  };
  int32_t marker = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> body = Edited(c.edit, c.patch);
    h.Write("sav/SAVE01.CRV", std::string(body.begin(), body.end()));
    const std::string written = h.Folder().Read("sav/SAVE01.CRV");
    AtTheRequestWait();
    const std::vector<uint8_t> before = Capture();
    const size_t boxes = h.BoxTexts().size();
    gScript->intVars[7] = ++marker;
    gScript->intVars[4] = 1;
    h.RunUntil([&] { return gScript->intVars[7] != marker || h.Ended(); }, 1000);
    h.RunPasses(20);
    ASSERT_FALSE(h.Ended()) << testing::PrintToString(h.BoxTexts());
    ASSERT_EQ(gScript->scriptName, "SUB");
    if (c.applied) {
      // The saved state plays on: SaveCurrent ran again and the script waits for a request.
      EXPECT_EQ(h.BoxTexts().size(), boxes);
      EXPECT_NE(gScript->intVars[7], marker + 1);
    } else {
      EXPECT_EQ(gScript->intVars[7], marker + 1);
      EXPECT_EQ(gScript->intVars[6], 0);
      ASSERT_EQ(h.BoxTexts().size(), boxes + 1);
      EXPECT_EQ(h.BoxTexts().back(), "SaveFileのLoadに失敗 in Load()");
      AtTheRequestWait();
      EXPECT_TRUE(Capture() == before);
      EXPECT_EQ(h.Folder().Read("sav/SAVE01.CRV"), written);
    }
  }
}

// A record whose script cannot be loaded is not refused by the check: the load's second step
// reports it and the program ends, as it does for a game whose script went missing.
void ExpectTheRecordsScriptEndsTheProgram(LoadCheckTest& t, const char* script, std::vector<std::string> boxes) {
  t.Start();
  const std::vector<uint8_t> body = t.Edited([&](TSaveRecord& r, TSaveBufferSet&) {
    std::memset(r.machine.scriptName, 0, sizeof r.machine.scriptName);
    std::memcpy(r.machine.scriptName, script, std::strlen(script));
  });
  t.h.Write("sav/SAVE01.CRV", std::string(body.begin(), body.end()));
  gScript->intVars[4] = 1;
  t.h.RunUntilQuit(1000);
  boxes.push_back("QSBファイルロードに失敗 in LoadDataSet()");
  EXPECT_EQ(t.h.BoxTexts(), boxes);
}

TEST_F(LoadCheckTest, AMissingScriptOfTheRecordEndsTheProgram) {
  ExpectTheRecordsScriptEndsTheProgram(*this, "GONE", {"GONE.QSBが見つかりません"});
}

TEST_F(LoadCheckTest, AnUnreadableScriptOfTheRecordEndsTheProgram) {
  h.Write("BAD.QSB", std::string("\x05\0\0\0\0\0\0\0", 8));  // five instructions announced, none there
  ExpectTheRecordsScriptEndsTheProgram(*this, "BAD", {});
}

#ifdef DEMO_GAME
// The player's demo played through to its end by a restless player (advancing, moving the cursor
// of its choices and offers, scrolling the backlog, opening the right-click menu and closing it
// again): at every pass in which a host command runs, the save that a menu opened there, or a save
// command run there, would write passes the check.
TEST(LoadCheckDemo, WhatTheEngineSavesAtAnyMomentPassesTheCheck) {
  EngineHarness h;
  std::filesystem::copy(DEMO_GAME_PLAYER, h.Folder().Path(), std::filesystem::copy_options::recursive);
  std::filesystem::remove_all(std::filesystem::path(h.Folder().Path()) / "sav");  // left by a run of the built demo
  ASSERT_TRUE(h.Start()) << (h.BoxTexts().empty() ? "" : h.BoxTexts()[0]);
  std::set<int32_t> commands;
  int32_t samples = 0;
  for (int pass = 0; pass < 20000 && !h.Ended(); ++pass) {
    if (pass % 9 == 0) h.platform.input.Press(plat::key::kReturn);
    if (pass % 9 == 2) h.platform.input.Release(plat::key::kReturn);
    if (pass % 31 == 5) h.platform.input.Press(plat::key::kDown);
    if (pass % 31 == 7) h.platform.input.Release(plat::key::kDown);
    if (pass % 170 == 60) h.platform.input.TurnWheel(120);
    if (pass % 170 == 90) h.platform.input.TurnWheel(-120);
    if (pass % 53 == 20) h.platform.input.SetButton(1, true);
    if (pass % 53 == 22) h.platform.input.SetButton(1, false);
    h.RunPasses(1);
    if (gCommand.commandNumber <= 1) continue;
    // Outside a menu the save takes its own snapshot; inside one it keeps the menu's.
    if (gSystemState.commandStackTop < 0) {
      SaveQSBStateBeforeRCMenu();
      SaveSystemButtonStateBeforeRCMenu();
    }
    TSaveHeader header;
    auto record = std::make_unique<TSaveRecord>();
    TSaveBufferSet set;
    ASSERT_GT(SaveGameState(header, *record, set), 0);
    ASSERT_TRUE(SavedGameFits(*record, set, LiveLoadLimits()))
        << "pass " << pass << ", command " << gCommand.commandNumber << " step " << gCommand.step << " in "
        << gScript->scriptName.CStr();
    commands.insert(gCommand.commandNumber);
    ++samples;
  }
  EXPECT_TRUE(h.Ended());
  EXPECT_GT(samples, 1000);
  // Among them: the movie, the message, choice, timed-choice, map and backlog waits, the end of the
  // right-click menu and the save before the fork.
  for (int32_t command : {44, 70, 79, 82, 85, 101, 117, 141}) EXPECT_TRUE(commands.count(command)) << command;
}
#endif

}  // namespace
