// Saving to slot files and loading them back on the whole engine, headless: what a load resumes,
// what it brings back and what a damaged file or a failed write leaves.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "base/message_box.h"
#include "base/resource.h"
#include "script/script_files.h"
#include "engine_harness.h"
#include "graphics/layer_set.h"
#include "graphics/msg_box.h"
#include "platform/paths.h"
#include "save/game_state.h"
#include "save/rcmenu_snapshot.h"
#include "save/save_body.h"
#include "commands/save_commands.h"
#include "save/save_slot.h"
#include "scenes/choice_menu.h"
#include "scenes/message_flow.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "shell/window.h"
#include "sound/sound_manager.h"
#include "sound_fixtures.h"

namespace {

namespace fs = std::filesystem;
using qsb::Assembler;
using qsb::Int;
using qsb::IntVar;
using qsb::PersistentInt;
using qsb::Text;
using Stage = std::function<void(Assembler&)>;

constexpr const char* kVersionBox = "バージョンの異なるセーブデータを読み込もうとしました。\n強制終了します。";
constexpr int32_t kMusic = 0, kEffect = 1, kVoice = 2, kStream = 3;
constexpr int32_t kFirstVolume = 4;  // persistent ints 4..7: the channels' volumes

// v0 = stage reached, v1 = stage allowed, v2.. free for the tests.
struct SaveLoadTest : testing::Test {
  EngineHarness h;

  void SetUp() override {
    h.Qsi({.intVars = 8, .flags = 2, .stringVars = 2, .persistentInts = 8, .persistentFlags = 8});
  }

  // One window at the bottom, four channels at full volume, the voice on channel 2.
  static void Scene(Assembler& a) {
    a.Call(126, {}).Pop();
    a.Call(29, {Int(1)}).Pop();
    a.Call(38, {Int(0), Int(40), Int(420), Int(720), Int(160), Int(64), Int(440), Int(672), Int(120)}).Pop();
    a.Call(43, {Int(0), Int(20)}).Pop();
    a.Call(45, {Int(4)}).Pop();
    for (int32_t ch = 0; ch < 4; ++ch) a.Call(65, {Int(ch), PersistentInt(kFirstVolume + ch)}).Pop();
    a.Call(52, {Int(0), Int(kVoice)}).Pop();
  }
  static void Message(Assembler& a, const std::string& text, int32_t number, const char* voice = nullptr) {
    a.Push(Int(0));
    if (voice) a.Push(Text(voice));
    a.Push(Text(text)).Push(Int(voice ? 3 : 2)).Push(Int(number)).HostCommand(44).Pop();
  }
  static void Assign(Assembler& a, int32_t var, int32_t value) {
    a.PushRef(kKindIntVar, var).Push(Int(value)).Assign().Pop();
  }
  static void WaitFor(Assembler& a, int32_t var, int32_t value, const std::string& label) {
    a.Label(label).Call(12, {}).Pop().PushValue(kKindIntVar, var).Push(Int(value)).Compare(0).JumpIfFalse(label);
  }

  void Start(const std::vector<Stage>& stages) {
    Assembler a;
    a.Call(126, {}).Pop();
    for (size_t i = 0; i < stages.size(); ++i) {
      int32_t n = static_cast<int32_t>(i) + 1;
      stages[i](a);
      Assign(a, 0, n);
      WaitFor(a, 1, n, "wait" + std::to_string(n));
    }
    a.Label("idle").Call(12, {}).Pop().Jump("idle");
    h.Script("INIT", a);
    ASSERT_TRUE(h.Start()) << (h.BoxTexts().empty() ? "" : h.BoxTexts()[0]);
    // The settings' bindings stay on persistent int 0, which is 0: no instant text, no skipping.
    for (int32_t i = 0; i < 4; ++i) gScript->persistentInts[static_cast<size_t>(kFirstVolume + i)] = 100;
  }
  void Reach(int32_t n) {
    gScript->intVars[1] = n - 1;
    h.RunUntil([n] { return gScript->intVars[0] == n; }, 20000);
  }
  void Sound(const std::string& name, int seconds) {
    ASSERT_TRUE(fixtures::Run("sox -n -r 44100 -c 2 -b 16 '" + h.Folder().Native(name + ".WAV") +
                              "' synth " + std::to_string(seconds) + " sine 440"));
  }

  // A system menu opened over the running wait, by hand as a system button opens one: the
  // snapshot, a call frame with the restore flag, the menu script from its start, the command
  // state kept; the waiting step's return then lets the driver clear the live command.
  void Interrupt(const std::string& menu) {
    SaveGameStateBeforeRCMenu();
    ASSERT_TRUE(gScript->PushCallFrame(true));
    ASSERT_TRUE(LoadQSBFile(TString(menu.c_str())));
    gScript->pc = 0;
    ASSERT_TRUE(PushCommandState());
    uint8_t overEffect = gCommand.overEffect;
    gCommand = TCommandState{};
    gCommand.overEffect = overEffect;
  }
  bool At(int32_t command, int32_t step, const char* script) const {
    return gCommand.commandNumber == command && gCommand.step == step && gScript->scriptName == script;
  }
  void RunTo(int32_t command, int32_t step, const char* script) {
    h.RunUntil([&] { return At(command, step, script); }, 20000);
  }
  void Tap(uint8_t key) {
    h.platform.input.Press(key);
    h.RunPasses(2);
    h.platform.input.Release(key);
    h.RunPasses(2);
  }

  std::string SlotName(int n) const { return "sav/SAVE0" + std::to_string(n) + ".CRV"; }
  std::string Slot(int n) const { return h.Folder().Read(SlotName(n)); }
  bool SlotExists(int n) const { return fs::exists(h.Folder().Native(SlotName(n))); }
  // The unscrambled body of a slot file without a thumbnail.
  std::vector<uint8_t> Body(int n) const {
    std::string file = Slot(n);
    std::vector<uint8_t> body(file.begin(), file.end());
    ScrambleSlotBody(body.data(), body.size());
    return body;
  }
  void WriteBody(int n, std::vector<uint8_t> body) {
    ScrambleSlotBody(body.data(), body.size());
    h.Write(SlotName(n), std::string(body.begin(), body.end()));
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
  // The main window's picture, every second pixel.
  uint64_t Shot() const {
    uint64_t hash = 1469598103934665603ull;
    for (int32_t y = 0; y < 600; y += 2)
      for (int32_t x = 0; x < 800; x += 2)
        for (uint8_t c : h.platform.windows.Pixel(MainWindowHandle(), x, y)) hash = (hash ^ c) * 1099511628211ull;
    return hash;
  }
  void SaveByTheScriptThenLoad(int32_t command, bool thumbnail);
  TDSBuffer& Channel(int i) { return *gSound->Channel(i); }
  uint32_t Status(int i) { return Channel(i).GetStatus(); }
};

// Saved outside any menu, a load runs the save again on its slot and the script goes on after it.
// With `thumbnail`, one is made at the save and the size set back to 0 before the load.
void SaveLoadTest::SaveByTheScriptThenLoad(int32_t command, bool thumbnail) {
  Start({[&](Assembler& a) {
           if (thumbnail) {
             a.Call(94, {Int(160), Int(120)}).Pop();
             a.Call(136, {Text("SAVETHUMBNAIL_AUTOGENERATE")}).Pop();
           }
           Assign(a, 2, 5);
           a.Call(command, {Int(1)}).Pop();
           a.PushRef(kKindPersistentInt, 3).Increment().Pop();
         },
         [&](Assembler& a) {
           if (thumbnail) a.Call(94, {Int(0), Int(0)}).Pop();
           Assign(a, 2, 9);
           a.Call(96, {Int(1)}).Pop();
           Assign(a, 2, 99);  // never reached: the load does not come back here
         }});
  Reach(1);
  std::string first = Slot(1);
  if (thumbnail) {
    EXPECT_EQ(first.substr(0, 8), "\x89PNG\r\n\x1a\n");
  } else {
    // The file is the body alone; its first four bytes give the file's length.
    EXPECT_EQ(LoadLE32U(Body(1).data()), first.size());
  }
  const int32_t operandTop = gScript->operandTop;
  const std::string path = h.Folder().Native(SlotName(1));
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
  const auto before = fs::last_write_time(path);
  h.platform.clock.SetLocalTime({2026, 3, 6, 7, 9, 5, 0, 0});
  gScript->intVars[1] = 1;
  h.RunUntil([] { return gScript->persistentInts[3] == 2 && gScript->intVars[0] == 1; }, 20000);
  EXPECT_EQ(gScript->intVars[2], 5);
  EXPECT_EQ(gScript->operandTop, operandTop);
  EXPECT_GT(fs::last_write_time(path), before);
  if (!thumbnail) {
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Body(1).data()) + 69), "03/07 09:05");
  }
  EXPECT_EQ(h.BoxTexts(), std::vector<std::string>{});
  EXPECT_EQ(gSystemState.commandStackTop, -1);
}

TEST_F(SaveLoadTest, SaveCurrentSavesAgainAfterTheLoadAndGoesOn) { SaveByTheScriptThenLoad(117, false); }
TEST_F(SaveLoadTest, SaveOutsideAMenuTakesItsOwnSnapshot) { SaveByTheScriptThenLoad(95, false); }
TEST_F(SaveLoadTest, AThumbnailIsFoundWhateverTheSettingsSayAtTheLoad) { SaveByTheScriptThenLoad(117, true); }

// A page wait interrupted by a menu that saves and loads: the same page waits again, only the
// looping sound plays again, and the player's text speed stays.
TEST_F(SaveLoadTest, APageWaitComesBackWaitingWithOnlyItsLoopingSound) {
  Sound("LOOP", 20);
  Sound("SHOT", 20);
  Sound("VOICE", 20);
  Sound("STREAM", 20);
  Assembler menu;
  menu.Call(95, {Int(2)}).Pop();
  WaitFor(menu, 5, 1, "menu");
  menu.Call(96, {Int(2)}).Pop().Stop();
  h.Script("MENU", menu);
  Start({[](Assembler& a) {
           Scene(a);
           a.Call(48, {Int(kMusic), Text("LOOP"), Int(1)}).Pop();
           a.Call(48, {Int(kEffect), Text("SHOT"), Int(0)}).Pop();
           a.Call(47, {Int(kStream), Int(1)}).Pop();
           a.Call(48, {Int(kStream), Text("STREAM"), Int(1)}).Pop();
         },
         [](Assembler& a) { Message(a, "ABC\x02" "DE", 1, "VOICE"); }});
  Reach(1);
  gScript->intVars[1] = 1;
  RunTo(44, kMessageFlowWaitClick, "INIT");
  ASSERT_NE(Status(kVoice) & plat::buffer_status::kPlaying, 0u);
  ASSERT_NE(Status(kEffect) & plat::buffer_status::kPlaying, 0u);
  ASSERT_EQ(Channel(kStream).streaming, 1);
  gMsgBoxes[0].textSpeedTimer.SetInterval(33);
  Interrupt("MENU");
  h.RunUntil([&] { return SlotExists(2); }, 1000);
  h.RunPasses(5);
  gMsgBoxes[0].textSpeedTimer.SetInterval(47);  // the player's speed changes after the save
  ASSERT_EQ(gCommandStack[0].data[3], 0);         // unread when it was saved...
  gScript->persistentFlags[1] = 1;                // ...and read by now
  gScript->intVars[5] = 1;
  RunTo(44, kMessageFlowWaitClick, "INIT");
  h.RunPasses(20);
  EXPECT_TRUE(At(44, kMessageFlowWaitClick, "INIT"));
  EXPECT_EQ(std::string(gMsgBoxes[0].pageText.CStr()), "ABC\x02");
  EXPECT_EQ(gSystemState.commandStackTop, -1);
  EXPECT_EQ(gScript->callTop, -1);
  EXPECT_EQ(Status(kMusic), plat::buffer_status::kPlaying | plat::buffer_status::kLooping);
  EXPECT_EQ(Status(kEffect) & plat::buffer_status::kPlaying, 0u);
  EXPECT_EQ(Status(kVoice) & plat::buffer_status::kPlaying, 0u);
  // A streamed loop comes back as a stream.
  EXPECT_EQ(Status(kStream), plat::buffer_status::kPlaying | plat::buffer_status::kLooping);
  EXPECT_EQ(Channel(kStream).streaming, 1);
  EXPECT_EQ(gMsgBoxes[0].textSpeedTimer.interval, 47u);
  EXPECT_EQ(gCommand.data[3], 1);  // the read mark is the present one
  EXPECT_EQ(h.BoxTexts(), std::vector<std::string>{});
  Tap(plat::key::kReturn);
  h.RunUntil([] { return gScript->intVars[0] == 2; }, 20000);
}

// The same through the right-click menu itself: its script saves and loads, and the page it
// interrupted waits again in the normal scene.
TEST_F(SaveLoadTest, TheRightClickMenuLoadsBackThePageItInterrupted) {
  Assembler rclick;
  rclick.Call(95, {Int(2)}).Pop().Call(96, {Int(2)}).Pop().Stop();
  h.Script("RCLICK", rclick);
  Start({[](Assembler& a) {
           Scene(a);
           a.Call(73, {Int(1)}).Pop().Call(103, {PersistentInt(3)}).Pop();  // the menu, not hiding
         },
         [](Assembler& a) { Message(a, "ABC\x02" "DE", 1); }});
  Reach(1);
  gScript->intVars[1] = 1;
  RunTo(44, kMessageFlowWaitClick, "INIT");
  h.platform.input.SetButton(1, true);
  h.RunPasses(2);
  h.platform.input.SetButton(1, false);
  h.RunUntil([&] { return SlotExists(2); }, 1000);
  RunTo(44, kMessageFlowWaitClick, "INIT");
  EXPECT_EQ(gScene, gNormalScene);
  EXPECT_EQ(gSystemState.commandStackTop, -1);
  EXPECT_EQ(gScript->callTop, -1);
  EXPECT_EQ(std::string(gMsgBoxes[0].pageText.CStr()), "ABC\x02");
  EXPECT_EQ(h.BoxTexts(), std::vector<std::string>{});
  Tap(plat::key::kReturn);
  h.RunUntil([] { return gScript->intVars[0] == 2; }, 20000);
}

TEST_F(SaveLoadTest, AChoiceSavedInAutoModeComesBackDrawnWithAutoModeOff) {
  Assembler menu;
  menu.Call(95, {Int(2)}).Pop().Call(96, {Int(2)}).Pop().Stop();
  h.Script("MENU", menu);
  Start({[](Assembler& a) {
           Scene(a);
           a.Call(121, {}).Pop();
         },
         [](Assembler& a) {
           a.Call(79, {Int(0), IntVar(3), Text("MOUNTAIN"), Text("SEA"), Int(4)}).Pop();
         }});
  Reach(1);
  gScript->intVars[1] = 1;
  RunTo(79, kChoiceMenuSelect, "INIT");
  ASSERT_EQ(gCommand.data[3], 1);
  h.RunPasses(3);
  const uint64_t shown = Shot();
  Interrupt("MENU");
  h.RunUntil([&] { return SlotExists(2); }, 1000);
  RunTo(79, kChoiceMenuSelect, "INIT");
  h.RunPasses(3);
  EXPECT_EQ(gCommand.data[3], 0);
  EXPECT_EQ(gSystemState.settings.autoMode, 0);
  EXPECT_EQ(ChoiceMenuItemCount(), 2);
  EXPECT_EQ(ChoiceMenuMsgBox(), 0);
  EXPECT_EQ(Shot(), shown);
  EXPECT_EQ(h.BoxTexts(), std::vector<std::string>{});
}

// A menu opened in the wait of a menu script: the load resumes the inner wait, whose script's
// return then resumes the outer one.
TEST_F(SaveLoadTest, ANestedInterruptionResumesTheInnerCommandThenTheOuter) {
  Assembler inner;
  Message(inner, "IN\x02", 2);
  inner.Stop();
  h.Script("MENUA", inner);
  Assembler menu;
  menu.Call(95, {Int(3)}).Pop().Call(96, {Int(3)}).Pop().Stop();
  h.Script("MENUB", menu);
  Start({Scene, [](Assembler& a) { Message(a, "OUT\x02" "X", 1); }});
  Reach(1);
  gScript->intVars[1] = 1;
  RunTo(44, kMessageFlowWaitClick, "INIT");
  Interrupt("MENUA");
  RunTo(44, kMessageFlowWaitClick, "MENUA");
  Interrupt("MENUB");
  h.RunUntil([&] { return SlotExists(3); }, 1000);
  RunTo(44, kMessageFlowWaitClick, "MENUA");
  EXPECT_EQ(std::string(gMsgBoxes[0].pageText.CStr()), "OUT\x02IN\x02");
  EXPECT_EQ(gSystemState.commandStackTop, 0);
  EXPECT_EQ(gCommandStack[0].commandNumber, 44);
  ASSERT_EQ(gScript->callTop, 0);
  EXPECT_EQ(gScript->callStack[0].restore, 1);
  Tap(plat::key::kReturn);
  RunTo(44, kMessageFlowWaitClick, "INIT");
  EXPECT_EQ(gSystemState.commandStackTop, -1);
  Tap(plat::key::kReturn);
  h.RunUntil([] { return gScript->intVars[0] == 2; }, 20000);
  EXPECT_EQ(h.BoxTexts(), std::vector<std::string>{});
}

// A file that cannot be used leaves the game as it was; the load finishes with 0 for the menu.
TEST_F(SaveLoadTest, ADamagedFileIsRefusedBeforeTheGameChanges) {
  Start({[](Assembler& a) {
    Scene(a);
    a.Call(117, {Int(1)}).Pop();
    // Each request: a load of slot 1, its result in v6, counted in v7.
    a.Label("load");
    WaitFor(a, 4, 1, "request");
    Assign(a, 4, 0);
    Assign(a, 6, 77);
    a.PushRef(kKindIntVar, 6).Call(96, {Int(1)}).Assign().Pop();
    a.PushRef(kKindIntVar, 7).Increment().Pop();
    a.Jump("load");
  }});
  h.RunUntil([&] { return SlotExists(1); }, 20000);
  h.RunPasses(5);
  const std::vector<uint8_t> good = Body(1);
  const std::vector<uint8_t> before = Capture();
  auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)); };
  std::vector<uint8_t> garbageCount = good;
  StoreLE32(garbageCount.data() + 84 + 940, 0x7FFFFFFF);  // the layer count
  const std::string kOpen = "SaveFileのOpenに失敗 in Load()", kLoad = "SaveFileのLoadに失敗 in Load()";
  struct Case {
    const char* what;
    std::function<void()> damage;
    std::string box;
  };
  const Case cases[] = {
      {"missing", [&] { fs::remove(h.Folder().Native(SlotName(1))); }, kOpen},
      {"a folder in its place", [&] { h.Folder().MakeFolder(SlotName(1)); }, kOpen},
      {"0 bytes", [&] { WriteBody(1, {}); }, kLoad},
      {"cut at 10", [&] { WriteBody(1, cut(10)); }, kLoad},
      {"cut at 84", [&] { WriteBody(1, cut(84)); }, kLoad},
      {"cut at 20,679", [&] { WriteBody(1, cut(20679)); }, kLoad},
      {"cut inside an array", [&] { WriteBody(1, cut(good.size() - 3)); }, kLoad},
      {"a garbage count", [&] { WriteBody(1, garbageCount); }, kLoad},
      {"a PNG chunk past the end",
       [&] { h.Write(SlotName(1), std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0", 18)); },
       "SaveFileサムネイル読み込みに失敗 in Load()"},
  };
  int32_t loads = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(h.Folder().Native(SlotName(1)));
    c.damage();
    size_t boxes = h.BoxTexts().size();
    gScript->intVars[4] = 1;
    ++loads;
    h.RunUntil([&] { return gScript->intVars[7] == loads; }, 1000);
    EXPECT_EQ(gScript->intVars[6], 0);
    ASSERT_EQ(h.BoxTexts().size(), boxes + 1);
    EXPECT_EQ(h.BoxTexts().back(), c.box);
    EXPECT_TRUE(Capture() == before);
  }
}

TEST_F(SaveLoadTest, AFileOfAnotherVersionEndsTheProgram) {
  Start({[](Assembler& a) {
    a.Call(117, {Int(1)}).Pop();
    WaitFor(a, 4, 1, "request");
    a.Call(96, {Int(1)}).Pop();
  }});
  h.RunUntil([&] { return SlotExists(1); }, 20000);
  std::vector<uint8_t> body = Body(1);
  body[4] ^= 0x20;
  WriteBody(1, body);
  gScript->intVars[4] = 1;
  h.RunUntilQuit(1000);
  ASSERT_EQ(h.BoxTexts(), std::vector<std::string>{kVersionBox});
  EXPECT_EQ(h.platform.boxes.Boxes()[0].owner, plat::kNoWindow);
}

// A run that ends between the load's two steps frees the body it holds.
TEST_F(SaveLoadTest, ShutdownFreesTheBodyOfALoadInProgress) {
  Start({[](Assembler& a) { a.Call(117, {Int(1)}).Pop().Call(96, {Int(1)}).Pop(); }});
  h.RunUntil([] { return gCommand.commandNumber == 96 && gCommand.step == 1; }, 20000);
  ASSERT_TRUE(gSaveHeader && gSaveRecord && gSaveBuffers);
  h.Shutdown();
  EXPECT_FALSE(gSaveHeader || gSaveRecord || gSaveBuffers);
}

plat::FileStep gFailStep;
int FailOneStep(plat::FileStep step) { return step == gFailStep ? EIO : 0; }

// Every failed write keeps the old slot byte for byte and leaves no temporary file; the common
// data is written first and its failure does not stop the slot's write.
TEST_F(SaveLoadTest, AFailedSaveKeepsTheOldFileAndShowsItsBox) {
  Assembler menu;
  menu.Label("save");
  WaitFor(menu, 5, 1, "request");
  Assign(menu, 5, 0);
  menu.Call(95, {Int(1)}).Pop().PushRef(kKindIntVar, 7).Increment().Pop().Jump("save");
  h.Script("MENU", menu);
  Start({Scene, [](Assembler& a) { Message(a, "A\x02", 1); }});
  Reach(1);
  gScript->intVars[1] = 1;
  RunTo(44, kMessageFlowWaitClick, "INIT");
  Interrupt("MENU");
  int32_t saves = 0;
  auto save = [&] {
    gScript->intVars[5] = 1;
    ++saves;
    h.RunUntil([&] { return gScript->intVars[7] == saves; }, 1000);
  };
  save();
  ASSERT_TRUE(SlotExists(1));
  const std::string old = Slot(1);
  const std::string kWrite = "SaveFileの書き込みに失敗 in Save()";
  const std::pair<plat::FileStep, std::string> steps[] = {
      {plat::FileStep::kCreate, "SaveFileのOpenに失敗 in Save()"}, {plat::FileStep::kWrite, kWrite},
      {plat::FileStep::kFlush, kWrite}, {plat::FileStep::kSync, kWrite}, {plat::FileStep::kClose, kWrite},
      {plat::FileStep::kRename, kWrite}};
  testing::internal::CaptureStderr();
  for (const auto& [step, box] : steps) {
    SCOPED_TRACE(static_cast<int>(step));
    size_t boxes = h.BoxTexts().size();
    gFailStep = step;
    plat::SetFileFaultHook(FailOneStep);
    save();
    plat::SetFileFaultHook(nullptr);
    std::vector<std::string> texts = h.BoxTexts();
    ASSERT_EQ(texts.size(), boxes + 2);
    EXPECT_EQ(texts[boxes], "fail to save CommonData");
    EXPECT_EQ(texts[boxes + 1], box);
    EXPECT_EQ(Slot(1), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(h.Folder().Native("sav")), fs::directory_iterator()), 2);
  }
  // A thumbnail the PNG writer cannot write fails the save the same way.
  ASSERT_TRUE(gThumbnailSurface->Create(16, 16, 32));
  save();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(h.BoxTexts().back(), "SaveFileサムネイル書き込みに失敗 in Save()");
  EXPECT_EQ(Slot(1), old);
  // A state that could never load again (a script name over 63 bytes) is not written either.
  gThumbnailSurface->Release();
  gRCMenuSnapshot.scriptName.Assign(std::string(64, 'N').c_str());
  save();
  EXPECT_EQ(h.BoxTexts().back(), kWrite);
  EXPECT_EQ(Slot(1), old);
}

}  // namespace
