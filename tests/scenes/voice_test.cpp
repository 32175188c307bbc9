// The voice operations of the message command, and ReplayMsgBoxSound through a script.
#include "scenes/voice.h"

#include <gtest/gtest.h>

#include <string>

#include "graphics/msg_box.h"
#include "script/system_state.h"
#include "../sound/sound_script.h"

namespace {

using qsb::Assembler;
using qsb::Int;
using sound_script::Bind;
using sound_script::kToneRms;

struct VoiceTest : sound_script::SoundScriptTest {
  // Channel 0 for music, channel 1 for voices bound to persistent ints 0 (volume) and 1 (pan);
  // the voice channel starts out playing a looped sound.
  void StartVoiceGame(const std::vector<std::function<void(Assembler&)>>& more = {}) {
    Tone("OLD.WAV", 1000, 500);
    Tone("VOICE.WAV", 600);
    Tone("LONG.WAV", 5000);
    std::vector<std::function<void(Assembler&)>> stages = {[](Assembler& a) {
      a.Call(45, {Int(2)}).Pop();
      Bind(a, 1, 0, 1);
      a.Call(48, {Int(1), qsb::Text("OLD"), Int(1)}).Pop();
    }};
    stages.insert(stages.end(), more.begin(), more.end());
    Start(stages);
    Persistent(0) = 100;
    Reach(1);
  }
  uint32_t Now() { return plat::TickCount(); }
};

TEST_F(VoiceTest, LoadRegistersTheVoiceAtTheBoundLevels) {
  StartVoiceGame();
  Persistent(0) = 50;
  Persistent(1) = -50;
  TVoiceRegistration r;
  ASSERT_TRUE(LoadVoice(1, "VOICE", 3, r));
  EXPECT_EQ(std::string(r.file), "VOICE");
  EXPECT_EQ(r.channel, 1);
  EXPECT_EQ(r.volume, -602);
  EXPECT_EQ(r.pan, -602);
  EXPECT_EQ(r.volumeVariable, 3);
  EXPECT_EQ(Channel(1).length, 600u);
  EXPECT_EQ(Channel(1).GetStatus(), 0u);  // loaded, not started

  uint32_t started = StartVoice(1, 0, 1, -1);
  EXPECT_EQ(started, Now());
  EXPECT_EQ(Channel(1).GetStatus(), plat::buffer_status::kPlaying);  // once, not looped
  EXPECT_NEAR(Listen(100), kToneRms * 0.5, 60);  // half volume; a pan to the left keeps the left side
}

TEST_F(VoiceTest, AFailedLoadSilencesTheChannelButStillRegisters) {
  StartVoiceGame();
  EXPECT_GT(Listen(50), 1000);  // the old sound plays
  TVoiceRegistration r;
  EXPECT_FALSE(LoadVoice(1, "ABSENT", -1, r));
  EXPECT_EQ(std::string(r.file), "ABSENT");
  EXPECT_EQ(r.channel, 1);
  EXPECT_TRUE(Channel(1).IsEmpty());
  EXPECT_NE(StartVoice(1, 2, 1, -1), 0u);
  EXPECT_LT(Listen(100), 1);  // never the channel's previous sound
  EXPECT_TRUE(h.BoxTexts().empty());
  // A window without a voice channel names none: nothing happens.
  EXPECT_FALSE(LoadVoice(-1, "VOICE", -1, r));
  EXPECT_EQ(r.channel, -1);
  EXPECT_EQ(StartVoice(-1, 0, 1, -1), 0u);
  StopVoiceAtEnd(-1, 1);
}

TEST_F(VoiceTest, OwnVolumeVariableAndTheStopRule) {
  StartVoiceGame();
  struct Case {
    int64_t stopValue;
    bool stoppedAtEnd;
  } cases[] = {{0, false}, {1, true}, {2, false}};
  for (const Case& c : cases) {
    Persistent(0) = 50;
    Persistent(3) = 80;
    gSoundChannels.Info(1)->volumePercent = 10;  // not applied to a voice with its own variable
    TVoiceRegistration r;
    ASSERT_TRUE(LoadVoice(1, "LONG", 3, r));
    StartVoice(1, c.stopValue, 2, 3);
    EXPECT_EQ(Channel(1).volume, static_cast<int32_t>(VolumeToDB(40, 100))) << c.stopValue;
    h.platform.clock.Advance(100);
    StopVoiceAtEnd(1, c.stopValue);
    EXPECT_EQ(Channel(1).GetStatus() == plat::buffer_status::kPlaying, !c.stoppedAtEnd) << c.stopValue;
  }
}

TEST_F(VoiceTest, AutoDeadlineWaitsForTheVoice) {
  StartVoiceGame();
  TVoiceRegistration r;
  ASSERT_TRUE(LoadVoice(1, "LONG", -1, r));
  uint32_t started = StartVoice(1, 0, 1, -1);
  h.platform.clock.Advance(1000);
  uint32_t now = Now();
  // 40 characters at 50 ms: 2000 ms, unless the voice runs longer; then its end plus a second.
  EXPECT_EQ(AutoDeadline(now, 2000, 1, started), now + 4000 + 1000);
  EXPECT_EQ(AutoDeadline(now, 2000, 1, 0), now + 2000);        // no voice started
  EXPECT_EQ(AutoDeadline(now, 4500, 1, started), now + 4500);  // the text takes longer
  Channel(1).SetVolume(-10000);                                // a silenced voice is not waited for
  EXPECT_EQ(AutoDeadline(now, 2000, 1, started), now + 2000);
  EXPECT_EQ(AutoDeadline(now, 2000, -1, started), now + 2000);
}

TEST_F(VoiceTest, ReplayTheWindowsLastVoice) {
  // Window 1 had no voice, window 3 has no voice channel.
  const char* files[] = {"VOICE", "", "ABSENT", "VOICE"};
  gMsgBoxes = std::vector<TMsgBox>(4);
  for (int i = 0; i < 4; ++i) {
    gMsgBoxes[i].voiceChannel = i == 3 ? -1 : 1;
    gMsgBoxes[i].voiceFileName.Assign(files[i]);
  }
  StartVoiceGame({
      [](Assembler& a) { a.Call(72, {Int(1), Int(50)}).Pop().Call(112, {Int(0)}).Pop(); },
      [](Assembler& a) { a.Call(112, {Int(0)}).Pop(); },
      [](Assembler& a) { a.Call(112, {Int(0)}).Pop(); },
      [](Assembler& a) { a.Call(112, {Int(1)}).Pop().Call(112, {Int(3)}).Pop().Call(112, {Int(9)}).Pop(); },
      [](Assembler& a) { a.Call(112, {Int(2)}).Pop(); },
  });
  Reach(2);
  EXPECT_EQ(Channel(1).length, 600u);
  EXPECT_EQ(Channel(1).volume, -602);  // 100 x 50 %
  EXPECT_EQ(Channel(1).GetStatus(), plat::buffer_status::kPlaying);
  EXPECT_EQ(std::string(gSoundChannels.Info(1)->file), "OLD");  // replays leave the record alone

  // Interrupted while its voice had its own variable: that variable scales the replay.
  Persistent(3) = 40;
  gSystemState.commandStackTop = 0;
  gCommandStack[0] = TCommandState{};
  gCommandStack[0].commandNumber = 44;
  gCommandStack[0].data[1] = 2;
  gCommandStack[0].data[6] = 3;
  Reach(3);
  EXPECT_EQ(Channel(1).volume, static_cast<int32_t>(VolumeToDB(40, 100)));
  // Another command on top with the same words: the bound level.
  gCommandStack[0].commandNumber = 14;
  Reach(4);
  EXPECT_EQ(Channel(1).volume, -602);
  gSystemState.commandStackTop = -1;

  // No last voice, no voice channel, no such window: nothing changes.
  Channel(1).SetVolume(-900);
  Reach(5);
  EXPECT_EQ(Channel(1).volume, -900);
  EXPECT_FALSE(Channel(1).IsEmpty());
  // A replay that cannot load plays nothing and says nothing.
  Reach(6);
  EXPECT_TRUE(Channel(1).IsEmpty());
  EXPECT_TRUE(h.BoxTexts().empty()) << h.BoxTexts()[0];
  gMsgBoxes.clear();
}

}  // namespace
