// Voiced messages (44) through a script on the null audio output: the voice plays on the window's
// channel, sets the auto-mode page deadline and stops at the end; a missing voice stays silent.
#include <gtest/gtest.h>

#include <string>

#include "../graphics/fake_glyph_source.h"
#include "graphics/msg_box.h"
#include "scenes/message_windows.h"
#include "scenes/message_flow.h"
#include "script/system_state.h"
#include "../sound/sound_script.h"

namespace {

using qsb::Assembler;
using qsb::Int;
using qsb::Text;
using sound_script::Bind;

// Persistent ints: 0 and 1 the voice channel's volume and pan, then the settings.
constexpr int32_t kInstantVar = 2;
constexpr int32_t kSkipUnreadVar = 3;
constexpr int32_t kAutoWaitVar = 4;
constexpr int32_t kVoiceStopVar = 5;
constexpr int32_t kMessage = 1;

struct MessageVoiceTest : sound_script::SoundScriptTest {
  FakeGlyphSource glyphs;
  TDIBSurface screen;

  void SetUp() override { h.Qsi({.intVars = 4, .stringVars = 1, .persistentInts = 8, .persistentFlags = 4}); }
  void TearDown() override { ReleaseMsgBoxes(); }

  // Stage 1 makes two channels (1 for voices, playing a looped sound) and the input manager;
  // stage 2 shows the message with the voice `voice`.
  void StartVoiced(const std::string& voice, const std::string& text) {
    Tone("OLD.WAV", 1000, 500);
    Tone("LONG.WAV", 5000);
    Start({[](Assembler& a) {
             a.Call(126, {}).Pop();
             a.Call(45, {Int(2)}).Pop();
             Bind(a, 1, 0, 1);
             a.Call(48, {Int(1), Text("OLD"), Int(1)}).Pop();
           },
           [voice, text](Assembler& a) {
             a.Call(44, {Int(0), Text(voice), Text(text), Int(3), Int(kMessage)}).Pop();
           }});
    TSettingSlots& s = gSystemState.settings;
    s.instantTextVar = kInstantVar;
    s.skipUnreadVar = kSkipUnreadVar;
    s.autoWaitVar = kAutoWaitVar;
    s.voiceStopVar = kVoiceStopVar;
    Persistent(0) = 100;
    Persistent(kInstantVar) = 1;
    ASSERT_TRUE(screen.Create(800, 600, 24));
    gMsgBoxes = std::vector<TMsgBox>(1);
    gSystemState.msgBoxCount = 1;
    TMsgBox& box = gMsgBoxes[0];
    box.layerRect = TSurfaceRect{0, 400, 400, 100};
    box.textArea = TSurfaceRect{10, 410, 380, 80};
    box.penX = 10;
    box.penY = 410;
    box.target = &screen;
    box.voiceChannel = 1;
    box.CreateSurfaces();
    Reach(1);
  }
  int32_t Step() { return gCommand.commandNumber == 44 ? gCommand.step : -1; }
  void RunToStep(int32_t step) {
    h.RunUntil([&] { return Step() == step; }, 10000);
  }
};

TEST_F(MessageVoiceTest, AVoicedPageWaitsInAutoModeUntilTheVoiceEndsAndOneSecond) {
  StartVoiced("LONG", "ABCDEFGHIJ\x02" "K");
  Persistent(kAutoWaitVar) = 50;  // 500 ms for the ten characters, shorter than the voice
  Persistent(kVoiceStopVar) = 1;
  gSystemState.settings.autoMode = 1;
  gScript->intVars[1] = 1;
  RunToStep(kMessageFlowWaitClick);
  uint32_t started = static_cast<uint32_t>(gCommand.data[5]);
  EXPECT_NE(started, 0u);
  EXPECT_EQ(static_cast<uint32_t>(gCommand.data[4]), started + 6000);
  EXPECT_EQ(gSystemState.settings.voicedMsgBox, 0);
  EXPECT_EQ(std::string(gMsgBoxes[0].voiceFileName.CStr()), "LONG");
  EXPECT_GT(Listen(100), 1000);  // the voice, not silence
  h.RunUntil([&] { return Step() != kMessageFlowWaitClick; }, 10000);
  EXPECT_EQ(plat::TickCount() - started, 6001u);
  h.RunUntil([&] { return gScript->intVars[0] == 2; }, 100);
  // The voice-stop value 1 stops the voice at the end of the message.
  EXPECT_EQ(Channel(1).GetStatus() & plat::buffer_status::kPlaying, 0u);
  EXPECT_EQ(gScript->persistentFlags[kMessage], 1);
}

TEST_F(MessageVoiceTest, AMissingVoiceNeverReplaysTheChannelsOldSound) {
  StartVoiced("ABSENT", "AB\x02");
  Persistent(kVoiceStopVar) = 2;  // neither stop
  EXPECT_GT(Listen(50), 1000);
  gScript->intVars[1] = 1;
  RunToStep(kMessageFlowWaitClick);
  EXPECT_LT(Listen(100), 1);
  EXPECT_EQ(std::string(gMsgBoxes[0].voiceFileName.CStr()), "ABSENT");
  EXPECT_EQ(gSystemState.settings.voicedMsgBox, 0);
  EXPECT_TRUE(h.BoxTexts().empty());
}

TEST_F(MessageVoiceTest, ASkippedReadMessageDoesNotPlayItsVoice) {
  StartVoiced("LONG", "AB\x02" "CD");
  gScript->persistentFlags[kMessage] = 1;
  gSystemState.settings.skipMode = 1;
  Persistent(kVoiceStopVar) = 0;
  gScript->intVars[1] = 1;
  RunToStep(kMessageFlowWaitClick);
  EXPECT_EQ(gCommand.data[5], 0);
  EXPECT_EQ(Channel(1).GetStatus() & plat::buffer_status::kPlaying, 0u);
  h.RunUntil([&] { return gScript->intVars[0] == 2; }, 10);
}

}  // namespace
