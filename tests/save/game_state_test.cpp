// Capture and restore of the game state on the headless engine, and the menu snapshot.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/message_box.h"
#include "engine_harness.h"
#include "graphics/layer_set.h"
#include "graphics/msg_box.h"
#include "save/game_state.h"
#include "save/rcmenu_snapshot.h"
#include "save/save_body.h"
#include "scenes/backlog.h"
#include "scenes/choice_menu.h"
#include "scenes/clickable_map.h"
#include "scenes/message_flow.h"
#include "commands/msgbox_commands.h"
#include "scenes/system_buttons.h"
#include "scenes/wait_icons.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "script/sound_channels.h"
#include "sound/sound_manager.h"
#include "sound_fixtures.h"

namespace {

using qsb::Assembler;
using qsb::Int;
using qsb::Text;

// Puts the running engine into a known state, captures it into a body of bytes, restores that body
// and compares, either byte by byte with a second capture or field by field with the live objects.
// Body carries the data between SaveGameState, JoinBody, SplitBody and LoadGameState, and tests
// that need unusual or damaged data edit it between those steps. A menu snapshot has to come
// before SaveGameState, which takes the machine's state from it rather than from the live gScript.
// The last tests cover that snapshot and the thumbnail made with it.
constexpr size_t kDateOffset = 69;

// The three parts of a save that travel together: the counts in the record say how many elements
// the arrays in the set hold, so a test that raises a count must also supply a larger array.
struct Body {
  TSaveHeader header;
  std::unique_ptr<TSaveRecord> record = std::make_unique<TSaveRecord>();
  TSaveBufferSet set;
};

// The menu snapshot and the capture of the running game.
std::unique_ptr<Body> Capture() {
  // Both snapshots come first, because SaveGameState records what they hold; without them it would
  // record an older state.
  SaveQSBStateBeforeRCMenu();
  SaveSystemButtonStateBeforeRCMenu();
  auto b = std::make_unique<Body>();
  // EXPECT and not ASSERT, since a fatal assertion can only be used in a function returning void.
  EXPECT_GT(SaveGameState(b->header, *b->record, b->set), 0);
  return b;
}

std::vector<uint8_t> Join(const Body& b) { return JoinBody(b.header, *b.record, b.set); }

// Goes through the bytes, so SplitBody has to accept them before anything live is changed. Tests
// that call LoadGameState directly skip that check and can pass in values of their own.
void Restore(const std::vector<uint8_t>& bytes) {
  Body b;
  ASSERT_EQ(SplitBody(bytes.data(), bytes.size(), b.header, *b.record, b.set), SaveBodyError::kNone);
  LoadGameState(b.header, *b.record, b.set);
}

// Two bodies equal but for the capture's date.
void ExpectSameButDate(std::vector<uint8_t> a, std::vector<uint8_t> b) {
  // Equal sizes are settled first, as the loop below indexes both vectors by the length of one.
  ASSERT_EQ(a.size(), b.size());
  // The two captures may fall in different minutes. The vectors are taken by value, so blanking
  // the date leaves the caller's bytes intact.
  std::memset(&a[kDateOffset], 0, kSaveDateSize);
  std::memset(&b[kDateOffset], 0, kSaveDateSize);
  for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "first difference at " << i;
}

// Equal bytes show that the restore loses nothing the capture records, but a field absent from
// both captures would go unnoticed; callers therefore also check live objects. The first body is
// returned for a closer look.
std::vector<uint8_t> CaptureRestoreCapture() {
  std::vector<uint8_t> first = Join(*Capture());
  Restore(first);
  std::vector<uint8_t> second = Join(*Capture());
  ExpectSameButDate(first, second);
  return first;
}

struct GameStateTest : testing::Test {
  EngineHarness h;

  // An INIT that makes three channels bound to one volume, plays a tone looping on channel 1 and
  // once on channel 2, and then idles.
  void Start() {
    h.Qsi({.intVars = 6, .flags = 3, .stringVars = 3, .persistentInts = 4});
    plat::WaveFormat format = fixtures::PcmFormat(2, 16, 44100);
    std::vector<uint8_t> wave = fixtures::WaveFile(format, fixtures::Tone(format, 4410, 440));
    h.Write("TONE.WAV", std::string(wave.begin(), wave.end()));
    Assembler a;
    // Command 45 makes the three channels; command 65 then binds each to persistent int 0, which
    // holds 100. The channels have to exist before they are bound or played.
    a.Call(45, {Int(3)}).Pop();
    a.PushRef(kKindPersistentInt, 0).Push(Int(100)).Assign().Pop();
    for (int32_t ch = 0; ch < 3; ++ch) a.Call(65, {Int(ch), qsb::PersistentInt(0)}).Pop();
    a.Call(48, {Int(1), Text("TONE"), Int(1)}).Pop();
    a.Call(48, {Int(2), Text("TONE"), Int(0)}).Pop();
    // The endless loop keeps INIT from ending, so a capture finds the machine in the middle of a
    // script.
    a.Label("idle").Call(12, {}).Pop().Jump("idle");
    h.Script("INIT", a);
    ASSERT_TRUE(h.Start()) << (h.BoxTexts().empty() ? "" : h.BoxTexts()[0]);
    // Enough passes for INIT to get through its setup and into the idle loop before a test touches
    // the state.
    h.RunPasses(10);
  }

  // A state with something in every group.
  void MakeRich() {
    TQSBMachine& m = *gScript;
    // Indexes 0 and 5 are the first and last of the six ints, so an array cut short by one would
    // show.
    m.intVars[0] = 7;
    m.intVars[5] = -40;
    m.flags[2] = 1;
    // The length of 4 takes in the terminating zero, so the restored variable must keep its stored
    // length and not stop at the zero.
    m.SetStringVar(1, 4, reinterpret_cast<const uint8_t*>("abc"));
    m.saveTitle.Assign("chapter one");
    m.Push(kValInt, 99);
    ASSERT_TRUE(m.PushCallFrame(true));

    TLayerSet& scene = *gNormalScene;
    // Three layers and, with true, two chips. The layers below get chip values -1, 0 and 1, which
    // covers both chips and a value below their range.
    scene.CreateLayers(3, false);
    scene.CreateLayers(2, true);
    for (int32_t i = 0; i < 3; ++i) {
      TLayer& l = scene.currentLayers[i];
      l.name.Assign(("BG" + std::to_string(i)).c_str());
      l.x = 10 * i;
      l.visible = 1;
      l.chip = i - 1;
      // A name unlike that of the current layer, so that mixing up the two layer arrays would
      // change the second capture.
      scene.shownLayers[i].name.Assign("SHOWN");
    }
    TLayer& animated = scene.currentLayers[1];
    animated.animating = 1;
    animated.frameCount = 4;
    animated.currentFrame = 2;
    animated.animationTimer.SetInterval(120);
    // Source positions 0, 32, 64 and 96, one for each of the four frames; the last is checked
    // after the restore.
    for (int32_t f = 0; f < 4; ++f) animated.frameSourceX[f] = 32 * f;
    scene.currentChips[1].name.Assign("MASK");
    scene.brightnessFlag = 0;
    scene.brightnessDelta = -30;
    scene.effectTimer.SetInterval(20);

    MakeMsgBoxes(2);
    for (TMsgBox& box : gMsgBoxes) {
      box.layerRect = {0, 400, 800, 200};
      box.textArea = {20, 420, 760, 160};
      // A page stopped midway: the text has 30 bytes, reading stands at 14, after "half a page
      // of", and the page text holds the first 12.
      box.SetText("half a page of text, then more");
      box.readPosition = 14;
      box.pageText.Assign("half a page ");
      box.penX = 140;
      box.glyph.SetFaceName("IPAGothic");
      box.glyph.glyphFormat = kGgoBitmap;
      box.voiceFileName.Assign("V001");
      box.CreateSurfaces();
    }
    // Only the second window is italic, so that swapping the windows or sharing one style between
    // them would show.
    gMsgBoxes[1].glyph.font.italic = 1;

    // Add takes the pending voices along with its page, so each registration has to precede the
    // page it belongs to.
    TBackLogVoiceRegistration(0);
    gBackLog.Add(0, TString("first page\x03"));
    TBackLogVoiceRegistration(1);
    gBackLog.Add(1, TString("second page\x03"));
    TBackLogVoiceRegistration(0);  // pending for the page on screen
    gBackLog.displayWindow = 1;
    gBackLog.iconLayer = 2;
    gBackLog.iconWidth = 16;

    gNormalClickableMap.SetCount(2);
    // Sixteen different numbers, so that two fields exchanged on the way would show; the 16 comes
    // back as chipHeight.
    gNormalClickableMap.regions[1] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 1};
    gNormalClickableMap.imageLayer = 2;
    // This is the address of the global scene pointer, not of a scene, so it does not depend on
    // which scene object that pointer holds.
    gNormalClickableMap.scene = &gNormalScene;
    gNormalClickableMap.hoverChannel = 1;
    gNormalClickableMap.hoverFile.Assign("HOVER");

    // The menu was up in window 1 when the right-click menu interrupted it.
    gSystemState.commandStackTop = 0;
    // commandStackTop is the index of the top entry: 0 stands for one saved command and -1 for an
    // empty stack.
    gCommandStack[0] = TCommandState{79, 1, {0, -1, 1}, 0, {}};
    TSystemButtonList& buttons = gSystemButtons;
    buttons.SetCount(2);
    buttons.sourceLayer = 2;
    buttons.spaceButton = 1;
    buttons.wheelButton = 0;
    // Button 0 keeps the values SetCount gave it, among them the hoverChannel of -1 checked after
    // the restore.
    buttons.buttons[1] = {600, 10, 0, 32, 96, 32, 600, 10, 96, 32, 1, 1, 0x1E, TString("MENU"), 2, 0,
                          TString("HOVER"), TString()};

    gChoiceMenu.SetCount(2);
    gChoiceMenu.window = 1;
    gChoiceMenu.question.Assign("Which way?");
    gChoiceMenu.items[0] = {20, 450, 700, 24, TString("left")};
    gChoiceMenu.items[1] = {20, 474, 700, 24, TString("right")};

    for (int32_t i = 0; i < kWaitIconCount; ++i) {
      gWaitIcons[i].layer = 2;
      gWaitIcons[i].frameCount = 6;
      // Each icon has its own interval, 50 for icon 0 and 52 for icon 2, so an icon restored from
      // its neighbour's data would show.
      gWaitIcons[i].timer.SetInterval(static_cast<uint32_t>(50 + i));
      gWaitIcons[i].enabled = 1;
    }
  }

  // A voice registered as pending, at a pen position of its own.
  static void TBackLogVoiceRegistration(int32_t n) {
    // The values depend on n so that entries can be told apart: n = 1 gives volume -100, position
    // {1, 11} and file "V001".
    TBackLogVoices& v = gBackLog.pending;
    v.count = 1;
    v.channel[0] = 2;
    v.volume[0] = -100 * n;
    v.position[0] = {n, 10 + n};
    std::strcpy(v.file[0], ("V00" + std::to_string(n)).c_str());
  }
};

TEST_F(GameStateTest, RichStateCapturesRestoresAndCapturesTheSame) {
  Start();
  MakeRich();
  std::vector<uint8_t> body = CaptureRestoreCapture();

  // The restore rebuilt the objects from the body.
  EXPECT_EQ(gNormalScene->layerCount, 3);
  EXPECT_EQ(gNormalScene->currentLayers[1].frameCount, 4);
  EXPECT_EQ(gNormalScene->currentLayers[1].frameSourceX[3], 96);
  EXPECT_EQ(gNormalScene->currentLayers[1].animationTimer.interval, 120u);
  EXPECT_TRUE(gNormalScene->currentLayers[0].image->Empty());
  ASSERT_EQ(gMsgBoxes.size(), 2u);
  EXPECT_EQ(gMsgBoxes[1].readPosition, 14);
  EXPECT_EQ(gMsgBoxes[1].glyph.font.italic, 1);
  // Pointers to live objects mean nothing in a saved body, so the restore has to set the target
  // and make the mask image again.
  EXPECT_EQ(gMsgBoxes[1].target, gScreen);
  EXPECT_NE(gMsgBoxes[1].maskImage, nullptr);
  EXPECT_EQ(gBackLog.Count(), 2);
  // The backlog counts from the newest page: index 0 is the page of window 1, and index 1 the
  // older page with voice V000.
  EXPECT_EQ(gBackLog.GetAt(0)->window, 1);
  EXPECT_STREQ(gBackLog.GetAt(1)->voices.file[0], "V000");
  EXPECT_STREQ(gBackLog.pending.file[0], "V000");
  EXPECT_EQ(gNormalClickableMap.count, 2);
  EXPECT_EQ(gNormalClickableMap.regions[1].chipHeight, 16);
  EXPECT_EQ(gChoiceMenu.count, 2);
  EXPECT_EQ(gChoiceMenu.items[1].text, "right");
  EXPECT_EQ(gChoiceMenu.window, 1);
  ASSERT_EQ(gSystemButtons.count, 2);
  EXPECT_EQ(gSystemButtons.sourceLayer, 2);
  EXPECT_EQ(gSystemButtons.spaceButton, 1);
  EXPECT_EQ(gSystemButtons.scene, &gNormalScene);
  EXPECT_EQ(gSystemButtons.buttons[1].hitWidth, 96);
  EXPECT_EQ(gSystemButtons.buttons[1].hotkey, 0x1E);
  EXPECT_EQ(gSystemButtons.buttons[1].script, "MENU");
  EXPECT_EQ(gSystemButtons.buttons[1].hoverFile, "HOVER");
  EXPECT_EQ(gSystemButtons.buttons[0].hoverChannel, -1);
  // Compared over four bytes, the terminating zero included.
  EXPECT_EQ(gScript->StringVarAt(1).View(), std::string_view("abc", 4));
  EXPECT_EQ(gScript->saveTitle, "chapter one");
  EXPECT_EQ(gWaitIcons[2].timer.interval, 52u);

  // Channel 1 loops, channel 2 plays once, channel 0 is empty.
  Body b;
  // The looping flags are read from the body itself, to see what was recorded rather than what the
  // restored channels are doing.
  ASSERT_EQ(SplitBody(body.data(), body.size(), b.header, *b.record, b.set), SaveBodyError::kNone);
  ASSERT_EQ(b.record->system.channelCount, 3);
  EXPECT_EQ(b.set.channels[0].looping, 0);
  EXPECT_EQ(b.set.channels[1].looping, 1);
  EXPECT_EQ(b.set.channels[2].looping, 0);
  EXPECT_STREQ(b.set.channels[1].file, "TONE");
  EXPECT_EQ(b.record->machine.counts[kTableIntVars], 6);
  EXPECT_STREQ(b.record->machine.scriptName, "INIT");
}

// Builds without the demo game (the thread-sanitizer one) leave this case out.
#ifdef DEMO_GAME
TEST_F(GameStateTest, DemoAtItsFirstPageWaitRoundTrips) {
  // The demo is copied file by file under its relative paths, so the engine runs on the fixture's
  // own folder and leaves the built demo unchanged.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(DEMO_GAME)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    h.Write(std::filesystem::relative(entry.path(), DEMO_GAME).string(), bytes.str());
  }
  ASSERT_TRUE(h.Start()) << (h.BoxTexts().empty() ? "" : h.BoxTexts()[0]);
  // RunUntil gives up after 20000 passes, so the assertion that follows is needed to stop a test
  // that never reached the page.
  h.RunUntil([] { return gCommand.commandNumber == 44 && gCommand.step == kMessageFlowWaitClick; }, 20000);
  ASSERT_EQ(gCommand.commandNumber, 44);
  const int32_t layers = gNormalScene->layerCount;
  const std::string page(gMsgBoxes.at(0).pageText.View());
  CaptureRestoreCapture();
  EXPECT_EQ(gNormalScene->layerCount, layers);
  EXPECT_EQ(std::string(gMsgBoxes.at(0).pageText.View()), page);
  EXPECT_EQ(gCommand.step, kMessageFlowWaitClick);
}
#endif

// A record of one window, restored, for the cases of the grey-level flag.
TEST_F(GameStateTest, GreyLevelFlagOneOnlyRestoresGreyGlyphs) {
  Start();
  struct Case {
    uint8_t saved;
    int32_t format;
  };
  // Only a saved byte of 1 selects grey glyphs. 2 and 6 are not zero, yet they give the plain
  // bitmap format just as 0 does.
  for (Case c : {Case{0, kGgoBitmap}, Case{1, kGgoGray8Bitmap}, Case{2, kGgoBitmap}, Case{6, kGgoBitmap}}) {
    SCOPED_TRACE(static_cast<int>(c.saved));
    auto b = Capture();
    // The count and the array are replaced together, since the count tells the restore how many
    // windows to read.
    b->record->system.msgBoxCount = 1;
    b->set.msgBoxes = std::make_unique<TSavedMsgBox[]>(1);
    b->set.msgBoxes[0].grayLevels = c.saved;
    b->set.msgBoxes[0].italic = 2;  // only a byte of 1 sets a style
    LoadGameState(b->header, *b->record, b->set);
    ASSERT_EQ(gMsgBoxes.size(), 1u);
    EXPECT_EQ(gMsgBoxes[0].glyph.glyphFormat, c.format);
    EXPECT_EQ(gMsgBoxes[0].glyph.font.italic, 0);
  }
}

TEST_F(GameStateTest, RestoreCases) {
  Start();
  // An empty saved thumbnail name keeps the live one; a set one replaces it.
  std::strcpy(gSystemState.settings.thumbnailName, "LIVE");
  // One capture serves both cases: the name is blanked for the first restore and filled in for the
  // second.
  auto b = Capture();
  b->record->system.settings.thumbnailName[0] = '\0';
  LoadGameState(b->header, *b->record, b->set);
  EXPECT_STREQ(gSystemState.settings.thumbnailName, "LIVE");
  std::strcpy(b->record->system.settings.thumbnailName, "SAVED");
  LoadGameState(b->header, *b->record, b->set);
  EXPECT_STREQ(gSystemState.settings.thumbnailName, "SAVED");

  // 50 backlog entries come back in their order.
  for (int32_t i = 0; i < kBackLogEntryCount; ++i) {
    // Fills the backlog to its full count, the pages alternating between windows 0 and 1.
    gBackLog.Add(i % 2, TString(("page " + std::to_string(i) + "\x03").c_str()));
  }
  Restore(Join(*Capture()));
  ASSERT_EQ(gBackLog.Count(), kBackLogEntryCount);
  for (int32_t i = 0; i < kBackLogEntryCount; ++i) {
    // Index 0 holds the newest, "page 49" of window 1, and index 49 "page 0" of window 0. A
    // restore that added the entries newest first would turn this round.
    EXPECT_STREQ(gBackLog.GetAt(i)->text, ("page " + std::to_string(49 - i) + "\x03").c_str());
    EXPECT_EQ(gBackLog.GetAt(i)->window, (49 - i) % 2);
  }
}

TEST_F(GameStateTest, RightClickSceneCurrentRecordsTheNormalSceneAndMap) {
  Start();
  gNormalScene->CreateLayers(4, false);
  gNormalClickableMap.SetCount(1);
  gRClickScene->CreateLayers(2, false);
  gRClickClickableMap.SetCount(3);
  // With the right-click scene current, a capture that followed gScene would record 2 layers and 3
  // regions instead of 4 and 1.
  gScene = gRClickScene;
  gClickableMap = &gRClickClickableMap;
  auto b = Capture();
  EXPECT_EQ(b->record->scene.layerCount, 4);
  EXPECT_EQ(b->record->map.count, 1);
  // These are globals, so the normal scene and map are made current again before the fixture is
  // taken down.
  gScene = gNormalScene;
  gClickableMap = &gNormalClickableMap;
}

TEST_F(GameStateTest, LongTextsAreCutOrRefused) {
  Start();
  // A script name over 63 bytes could never load again: the capture refuses it.
  gScript->scriptName.Assign(std::string(64, 'S').c_str());
  // Taken by hand because Capture expects success. The name must be in the snapshot for
  // SaveGameState to see it and return 0.
  SaveQSBStateBeforeRCMenu();
  Body refused;
  EXPECT_EQ(SaveGameState(refused.header, *refused.record, refused.set), 0);
  // 63 bytes is the longest name that still fits with its terminator, and the capture below has to
  // accept it.
  gScript->scriptName.Assign(std::string(63, 'S').c_str());

  // A 100-byte choice of Shift-JIS pairs keeps 31 whole pairs, not half of the 32nd.
  std::string pairs;
  for (int i = 0; i < 50; ++i) pairs += "\x82\xa0";
  gChoiceMenu.SetCount(1);
  gChoiceMenu.items[0].text.Assign(pairs.c_str());
  auto b = Capture();
  // 31 pairs make 62 bytes. A 32nd would need bytes 63 and 64 and leave no room for the
  // terminator, and half a pair would be a broken character.
  EXPECT_EQ(std::strlen(b->set.choices[0].text), 62u);
  EXPECT_STREQ(b->record->machine.scriptName, std::string(63, 'S').c_str());
}

TEST_F(GameStateTest, OtherCountsRestoreInBoundsAndKeepTheBindings) {
  Start();
  *gSoundChannels.VolumeVariable(2) = 3;
  *gSoundChannels.PanVariable(2) = 1;
  gSoundChannels.Info(2)->volumePercent = 40;
  // Index 5 lies beyond the four ints the changed body will hold, so the 55 must be gone
  // afterwards.
  gScript->intVars[5] = 55;
  auto b = Capture();

  // Fewer channels and variables than the running game: the rest becomes new.
  b->record->system.channelCount = 2;
  // Lowering a count can leave the larger array in place; raising one, as further down, needs a
  // new array of that size.
  b->record->machine.counts[kTableIntVars] = 4;
  b->set.channels[0].volumePercent = 70;
  Restore(Join(*b));
  EXPECT_EQ(gSoundChannels.Count(), 3);
  EXPECT_EQ(gSystemState.channelCount, 3);
  EXPECT_EQ(gSoundChannels.Info(0)->volumePercent, 70);
  // Channel 2 is not in the body, so its volume goes from 40 back to the 100 of a new channel,
  // while its variable bindings 3 and 1 stay: those belong to the running game.
  EXPECT_EQ(gSoundChannels.Info(2)->volumePercent, 100);
  EXPECT_EQ(*gSoundChannels.VolumeVariable(2), 3);
  EXPECT_EQ(*gSoundChannels.PanVariable(2), 1);
  EXPECT_EQ(gScript->counts[kTableIntVars], 6);
  EXPECT_EQ(gScript->intVars[5], 0);

  // More: the overlap comes back, the rest is left out.
  auto more = Capture();
  more->record->system.channelCount = 5;
  // make_unique value-initialises the array, so the elements not set below hold defaults. Index 4
  // lies beyond the three live channels and must be dropped, while index 2 must come back.
  more->set.channels = std::make_unique<TSoundChannelInfo[]>(5);
  more->set.channels[4].volumePercent = 10;
  more->set.channels[2].volumePercent = 20;
  more->record->machine.counts[kTableIntVars] = 9;
  more->set.intVars = std::make_unique<int32_t[]>(9);
  more->set.intVars[5] = 5;
  more->set.intVars[8] = 8;
  more->record->system.soundPackCount = 7;
  Restore(Join(*more));
  EXPECT_EQ(gSoundChannels.Count(), 3);
  EXPECT_EQ(gSoundChannels.Info(2)->volumePercent, 20);
  // The saved count of 7 does not replace the running game's own count of sound packs.
  EXPECT_EQ(gSystemState.soundPackCount, 0);
  EXPECT_EQ(gScript->counts[kTableIntVars], 6);
  EXPECT_EQ(gScript->intVars[5], 5);
}

TEST_F(GameStateTest, DamagedPositionsAreClampedOnRestore) {
  Start();
  auto b = Capture();
  // One count covers both the current and the shown layers, so both arrays are supplied.
  b->record->scene.layerCount = 1;
  b->set.currentLayers = std::make_unique<TSavedLayer[]>(1);
  b->set.shownLayers = std::make_unique<TSavedLayer[]>(1);
  b->set.currentLayers[0].frameCount = 3;
  b->set.currentLayers[0].currentFrame = 1000;
  b->record->system.msgBoxCount = 1;
  b->set.msgBoxes = std::make_unique<TSavedMsgBox[]>(1);
  std::strcpy(b->set.msgBoxes[0].textBuffer, "short");
  b->set.msgBoxes[0].textLength = 900;
  b->set.msgBoxes[0].readPosition = -50;
  LoadGameState(b->header, *b->record, b->set);
  // Frame 1000 of 3 becomes the last index, 2. The text length of 900 becomes the 5 bytes of
  // "short", and the read position of -50 rises to -1, its lowest value.
  EXPECT_EQ(gNormalScene->currentLayers[0].currentFrame, 2);
  EXPECT_EQ(gMsgBoxes[0].textLength, 5);
  EXPECT_EQ(gMsgBoxes[0].readPosition, -1);
}

TEST_F(GameStateTest, TheDateComesFromTheLocalClock) {
  Start();
  // The third number is the day of the week, so the day is 7 and the time 09:05; year, weekday and
  // seconds do not appear in the saved date.
  h.platform.clock.SetLocalTime({2026, 3, 6, 7, 9, 5, 59, 0});
  auto b = Capture();
  EXPECT_STREQ(b->header.date, "03/07 09:05");
  std::vector<uint8_t> body = Join(*b);
  // The date starts at byte 69 and has 11 characters, so its terminator falls on byte 80.
  EXPECT_EQ(body[80], 0);
  char date[kSaveDateSize];
  FormatSaveDate(12, 31, 23, 59, date);
  EXPECT_STREQ(date, "12/31 23:59");
}

// ---- The menu snapshot.

TEST_F(GameStateTest, LaterChangesStayOutOfTheCapture) {
  Start();
  gScript->intVars[0] = 1;
  gSystemState.settings.rclickEnabled = 1;
  SaveGameStateBeforeRCMenu();
  gScript->intVars[0] = 2;  // the menu script runs on
  gSystemState.settings.rclickEnabled = 0;
  gScript->scriptName.Assign("RCLICK");
  // SaveGameState is called directly, because Capture would take a fresh snapshot and pick up the
  // changes made above.
  Body b;
  ASSERT_GT(SaveGameState(b.header, *b.record, b.set), 0);
  EXPECT_EQ(b.set.intVars[0], 1);
  EXPECT_EQ(b.record->system.settings.rclickEnabled, 1);
  EXPECT_STREQ(b.record->machine.scriptName, "INIT");
  EXPECT_EQ(b.record->buttons.count, 0);
}

TEST_F(GameStateTest, ThumbnailSizeZeroLeavesTheSurfaceAlone) {
  Start();
  ASSERT_TRUE(gThumbnailSurface->Empty());
  std::strcpy(gSystemState.settings.thumbnailName, "SAVETHUMBNAIL_AUTOGENERATE");
  gSystemState.settings.thumbnailWidth = 160;
  // A width alone is not enough: with either side at zero no thumbnail may be made, and no box may
  // complain about it.
  gSystemState.settings.thumbnailHeight = 0;
  SaveGameStateBeforeRCMenu();
  EXPECT_TRUE(gThumbnailSurface->Empty());
  EXPECT_TRUE(h.BoxTexts().empty()) << h.BoxTexts()[0];
}

TEST_F(GameStateTest, AutomaticThumbnailScalesTheScreenByNearestPixel) {
  Start();
  // Four quadrants of their own colour, and a one-pixel grid that nearest-pixel scaling drops
  // or keeps by the source position.
  const uint8_t colours[4][3] = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {90, 90, 90}};
  for (int32_t q = 0; q < 4; ++q) {
    gScreen->FillRect((q % 2) * 400, (q / 2) * 300, 400, 300, colours[q][0], colours[q][1], colours[q][2]);
  }
  // White columns stand at multiples of 7, so a source column off by one gives a different pixel
  // in many places.
  for (int32_t x = 0; x < 800; x += 7) gScreen->FillRect(x, 0, 1, 600, 255, 255, 255);
  std::strcpy(gSystemState.settings.thumbnailName, "SAVETHUMBNAIL_AUTOGENERATE");
  gSystemState.settings.thumbnailWidth = 160;
  gSystemState.settings.thumbnailHeight = 120;
  SaveGameStateBeforeRCMenu();
  ASSERT_EQ(gThumbnailSurface->Width(), 160);
  ASSERT_EQ(gThumbnailSurface->Height(), 120);
  int mismatches = 0;
  // Each thumbnail pixel covers 5 by 5 screen pixels and takes the one at 5x + 2, 5y + 2: x = 0
  // reads column 2, and x = 1 reads column 7, a white one. Mismatches are counted so that a wrong
  // scale gives one failure, not thousands.
  for (int32_t y = 0; y < 120; ++y) {
    for (int32_t x = 0; x < 160; ++x) {
      // The source pixel under the centre of the thumbnail's pixel.
      const uint8_t* want = gScreen->PixelAt((2 * x + 1) * 800 / 320, (2 * y + 1) * 600 / 240);
      const uint8_t* got = gThumbnailSurface->PixelAt(x, y);
      if (std::memcmp(want, got, 3) != 0) ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_TRUE(h.BoxTexts().empty());
}

TEST_F(GameStateTest, NamedThumbnailKeepsItsOwnSize) {
  Start();
  const std::string path = h.Folder().Native("THUMB.PNG");
  // The picture is made by ImageMagick's convert, which has to be installed where the test runs;
  // the assertion stops the test if the command fails.
  ASSERT_EQ(std::system(("convert -size 37x23 xc:'#336699' PNG24:'" + path + "'").c_str()), 0);
  std::strcpy(gSystemState.settings.thumbnailName, "THUMB");
  gSystemState.settings.thumbnailWidth = 160;
  gSystemState.settings.thumbnailHeight = 120;
  SaveGameStateBeforeRCMenu();
  // The configured 160 by 120 gives way to the size of the loaded picture.
  EXPECT_EQ(gThumbnailSurface->Width(), 37);
  EXPECT_EQ(gThumbnailSurface->Height(), 23);
  const uint8_t* p = gThumbnailSurface->PixelAt(5, 5);
  // Pixels are stored blue first: #336699 gives 0x99 at index 0 and 0x33 at index 2.
  EXPECT_EQ(p[0], 0x99);
  EXPECT_EQ(p[2], 0x33);
  EXPECT_TRUE(h.BoxTexts().empty());
}

TEST_F(GameStateTest, LowerCaseAutomaticNameAndEmptyNameAreLookedUp) {
  Start();
  gSystemState.settings.thumbnailWidth = 160;
  gSystemState.settings.thumbnailHeight = 120;
  const std::string failure = "セーブサムネイル画像読み込みに失敗 in SaveGameStateBeforeRCMenu()";
  // The automatic name is matched with its case, so the lower-case spelling is looked up as a
  // picture file, and so is the empty name. Neither exists in the folder.
  for (const char* name : {"savethumbnail_autogenerate", ""}) {
    SCOPED_TRACE(name);
    // Boxes from the previous name would otherwise add to the count of two expected for this one.
    h.platform.boxes.Clear();
    std::strcpy(gSystemState.settings.thumbnailName, name);
    SaveGameStateBeforeRCMenu();
    std::vector<std::string> boxes = h.BoxTexts();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], failure);
    EXPECT_EQ(gThumbnailSurface->Width(), 160);  // made at the size before the lookup
  }
}

}  // namespace
