// The sound commands through assembled scripts on the headless null output: bound levels, volume
// shares, fades at chosen times, packs, failures; and the level tables.
#include "commands/sound_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

#include "base/pack.h"
#include "base/pack_builder.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "file_fixture.h"
#include "script/sound_channels.h"
#include "sound/sound_manager.h"
#include "../sound/sound_script.h"

namespace {

using qsb::Assembler;
using qsb::Int;
using qsb::PersistentInt;
using qsb::Text;
using sound_script::Bind;
using sound_script::kToneRms;
using SoundTest = sound_script::SoundScriptTest;

TEST(SoundLevels, VolumeAndPanTables) {
  const std::pair<int, int> volume[] = {{100, 0},     {80, -193},   {50, -602}, {25, -1204},
                                        {10, -2000},  {1, -4000},   {0, -10000}, {98, -17}};
  for (auto [a, db] : volume) EXPECT_EQ(static_cast<int32_t>(VolumeToDB(a, 100)), db) << a;
  const std::pair<int, int> pan[] = {{-100, -10000}, {-50, -602}, {-10, -91}, {0, 0},
                                     {10, 91},       {50, 602},   {99, 4000}, {100, 10000}};
  for (auto [a, db] : pan) EXPECT_EQ(static_cast<int32_t>(PanToDB(a, 100)), db) << a;
  // Unclamped: above the range is positive, below it no number at all.
  EXPECT_GT(VolumeToDB(150, 100), 0);
  EXPECT_TRUE(std::isnan(VolumeToDB(-5, 100)));
  EXPECT_TRUE(std::isnan(PanToDB(-150, 100)));
}

TEST_F(SoundTest, BoundVolumeAndPanThroughTheCommands) {
  Tone("TONE.WAV", 1000);
  Start({
      [](Assembler& a) {
        a.Call(45, {Int(2)}).Pop();
        Bind(a, 0, 0, 1);
        a.Call(48, {Int(0), Text("TONE"), Int(1)}).Pop();
      },
      [](Assembler& a) { a.Call(67, {Int(0)}).Pop().Call(132, {Int(0)}).Pop(); },
      [](Assembler& a) { a.Call(72, {Int(0), Int(80)}).Pop(); },
      [](Assembler& a) { a.Call(72, {Int(0), Int(150)}).Pop(); },
      [](Assembler& a) { a.Call(72, {Int(0), Int(-5)}).Pop(); },
      [](Assembler& a) { a.Call(72, {Int(0), Int(100)}).Pop().Call(67, {Int(0)}).Pop(); },
  });
  Persistent(0) = 50;
  Persistent(1) = 0;
  Reach(1);
  EXPECT_EQ(Channel(0).volume, -602);
  EXPECT_EQ(Channel(0).pan, 0);
  EXPECT_EQ(std::string(gSoundChannels.Info(0)->file), "TONE");
  EXPECT_NEAR(Listen(100), kToneRms * 0.5, 60);

  // 67 and 132 apply changed variables at once; a pan to the right lowers the left side.
  Persistent(0) = 25;
  Persistent(1) = 50;
  Reach(2);
  EXPECT_EQ(Channel(0).volume, -1204);
  EXPECT_EQ(Channel(0).pan, 602);
  EXPECT_NEAR(Listen(100), kToneRms * 0.25 * 0.5, 40);

  // 72's share: 25 x 80 / 100 = 20; above 100 is 100, below 0 is 0.
  const std::pair<int32_t, int32_t> shares[] = {{80, -1397}, {100, -1204}, {0, -10000}};
  for (int i = 0; i < 3; ++i) {
    Reach(3 + i);
    EXPECT_EQ(gSoundChannels.Info(0)->volumePercent, shares[i].first);
    EXPECT_EQ(Channel(0).volume, shares[i].second);
  }
  // A bound value the buffer refuses (above full, or negative) leaves the volume as it was.
  Persistent(0) = 150;
  Reach(6);
  EXPECT_EQ(Channel(0).volume, -10000);
  EXPECT_TRUE(h.BoxTexts().empty()) << h.BoxTexts()[0];
}

TEST_F(SoundTest, NegativeBoundVolumeIsRefusedWithoutAConversion) {
  Tone("TONE.WAV", 500);
  Start({
      [](Assembler& a) {
        a.Call(45, {Int(1)}).Pop();
        Bind(a, 0, 0, 1);
        a.Call(48, {Int(0), Text("TONE"), Int(0)}).Pop().Call(72, {Int(0), Int(50)}).Pop();
      },
      [](Assembler& a) { a.Call(67, {Int(0)}).Pop(); },
  });
  Persistent(0) = 100;
  Reach(1);
  EXPECT_EQ(Channel(0).volume, -602);
  Persistent(0) = -8;
  Reach(2);
  EXPECT_EQ(Channel(0).volume, -602);
}

TEST_F(SoundTest, UnboundChannelShowsTheIndexBoxAndPlaysSilent) {
  Tone("TONE.WAV", 500);
  Start({[](Assembler& a) {
    a.Call(45, {Int(2)}).Pop();
    a.Call(48, {Int(1), Text("TONE"), Int(0)}).Pop();
  }});
  Reach(1);
  // The volume binding is -1; the pan binding 0 names an existing persistent int.
  EXPECT_EQ(h.BoxTexts(), std::vector<std::string>{"アクセスバイオレーションしてます k"});
  EXPECT_EQ(Channel(1).volume, -10000);
  EXPECT_EQ(Channel(1).GetStatus(), plat::buffer_status::kPlaying);
  EXPECT_LT(Listen(100), 1);
}

TEST_F(SoundTest, FadeInLevelsAtChosenTimes) {
  Tone("LOOP.WAV", 1000);
  Start({[](Assembler& a) {
    a.Call(45, {Int(1)}).Pop();
    Bind(a, 0, 0, 1);
    a.Call(124, {Int(0), Text("LOOP"), Int(1), Int(1000)}).Pop();
  }});
  Persistent(0) = 100;
  Reach(1);
  EXPECT_EQ(Channel(0).volume, -10000);
  EXPECT_LT(Listen(100), 50);  // silent until the first fade step
  RunPasses(1);                // the step at 100 ms: level 10
  EXPECT_EQ(Channel(0).volume, -2000);
  EXPECT_NEAR(Listen(150), kToneRms * 0.1, 30);
  RunPasses(1);  // 250 ms: 25
  EXPECT_EQ(Channel(0).volume, -1204);
  h.platform.clock.Advance(730);  // 980 ms: 98, the last step of the fade
  RunPasses(1);
  EXPECT_EQ(Channel(0).volume, -17);
  h.platform.clock.Advance(20);  // exactly 1000 ms: still running
  RunPasses(1);
  EXPECT_EQ(Channel(0).volume, 0);
  EXPECT_TRUE(gSoundChannels.Fade(0)->active);
  h.platform.clock.Advance(1);  // past the end: no final step sets the level
  Persistent(0) = 50;
  RunPasses(1);
  EXPECT_FALSE(gSoundChannels.Fade(0)->active);
  EXPECT_EQ(Channel(0).volume, 0);
  EXPECT_NEAR(Listen(100), kToneRms, 60);
}

TEST_F(SoundTest, FadeOutLevelsThenTheChannelIsReleased) {
  Tone("LOOP.WAV", 1000);
  Start({
      [](Assembler& a) {
        a.Call(45, {Int(2)}).Pop();
        Bind(a, 0, 0, 1);
        a.Call(48, {Int(0), Text("LOOP"), Int(1)}).Pop();
        a.Call(125, {Int(0), Int(1000)}).Pop();
      },
  });
  Persistent(0) = 100;
  Reach(1);
  h.platform.clock.Advance(500);
  RunPasses(1);
  EXPECT_EQ(Channel(0).volume, -602);
  EXPECT_NEAR(Listen(100), kToneRms * 0.5, 60);
  // The share is read anew at every step: 40 % of the remaining 40 %.
  gSoundChannels.Info(0)->volumePercent = 40;
  RunPasses(1);  // 600 ms: 40 - 24 = 16
  EXPECT_EQ(Channel(0).volume, static_cast<int32_t>(VolumeToDB(16, 100)));
  h.platform.clock.Advance(400);  // 1000 ms: not yet over
  RunPasses(1);
  EXPECT_FALSE(Channel(0).IsEmpty());
  h.platform.clock.Advance(1);
  RunPasses(1);
  EXPECT_TRUE(Channel(0).IsEmpty());
  EXPECT_FALSE(gSoundChannels.Fade(0)->active);
  EXPECT_EQ(std::string(gSoundChannels.Info(0)->file), "LOOP");  // kept after the stop
  EXPECT_LT(Listen(100), 1);
}

TEST_F(SoundTest, PlayAfterAFadeOutClearsTheFade) {
  Tone("LOOP.WAV", 1000);
  Start({
      [](Assembler& a) {
        a.Call(45, {Int(1)}).Pop();
        Bind(a, 0, 0, 1);
        a.Call(48, {Int(0), Text("LOOP"), Int(1)}).Pop().Call(125, {Int(0), Int(200)}).Pop();
      },
      [](Assembler& a) { a.Call(48, {Int(0), Text("LOOP"), Int(1)}).Pop(); },
  });
  Persistent(0) = 100;
  Reach(1);
  h.platform.clock.Advance(100);
  RunPasses(1);
  EXPECT_EQ(Channel(0).volume, -602);
  Reach(2);
  EXPECT_FALSE(gSoundChannels.Fade(0)->active);
  h.platform.clock.Advance(500);
  RunPasses(2);
  EXPECT_FALSE(Channel(0).IsEmpty());
  EXPECT_EQ(Channel(0).volume, 0);
  EXPECT_NEAR(Listen(100), kToneRms, 60);
}

TEST_F(SoundTest, FadesNearTheClockWrapAndOfLengthZero) {
  Tone("LOOP.WAV", 1000);
  Start({
      [](Assembler& a) {
        a.Call(45, {Int(3)}).Pop();
        for (int ch = 0; ch < 3; ++ch) Bind(a, ch, 0, 1);
        a.Call(48, {Int(0), Text("LOOP"), Int(1)}).Pop().Call(125, {Int(0), Int(1000)}).Pop();
        a.Call(124, {Int(1), Text("LOOP"), Int(1), Int(0)}).Pop();
        a.Call(125, {Int(2), Int(500)}).Pop();  // an empty channel
      },
  });
  Persistent(0) = 100;
  // Nothing plays yet, so the jump costs no mixing: 100 ms before the millisecond clock wraps.
  h.platform.audio.SetCapture(false);
  h.platform.clock.Advance(std::numeric_limits<uint32_t>::max() - 100);
  h.platform.audio.SetCapture(true);
  Reach(1);
  EXPECT_GT(gSoundChannels.Fade(0)->start, 0xFFFFFF00u);
  EXPECT_FALSE(gSoundChannels.Fade(1)->active);  // length 0: over at its first step
  EXPECT_EQ(Channel(1).volume, -10000);          // and left where the start put it
  h.platform.clock.Advance(300);                 // across the wrap
  RunPasses(1);
  EXPECT_TRUE(gSoundChannels.Fade(0)->active);
  EXPECT_EQ(Channel(0).volume, static_cast<int32_t>(VolumeToDB(70, 100)));
  h.platform.clock.Advance(701);
  RunPasses(1);
  EXPECT_TRUE(Channel(0).IsEmpty());
  EXPECT_FALSE(gSoundChannels.Fade(2)->active);
}

TEST_F(SoundTest, LoadFailuresAndIndicesOutsideTheTables) {
  Tone("TONE.WAV", 200);
  Start({
      [](Assembler& a) {
        a.Call(45, {Int(1)}).Pop();
        Bind(a, 0, 0, 1);
        a.Call(48, {Int(0), Text("TONE"), Int(1)}).Pop();
        a.Call(48, {Int(0), Text("ABSENT"), Int(0)}).Pop();
        a.Call(124, {Int(0), Text("ABSENT"), Int(0), Int(100)}).Pop();
      },
      [](Assembler& a) {
        // Channels and packs that do not exist: each command only finishes.
        for (int32_t ch : {1, -1, 1 << 30}) {
          a.Call(46, {Int(ch), Int(0)}).Pop().Call(47, {Int(ch), Int(1)}).Pop();
          a.Call(48, {Int(ch), Text("TONE"), Int(0)}).Pop().Call(51, {Int(ch)}).Pop();
          a.Call(67, {Int(ch)}).Pop().Call(72, {Int(ch), Int(5)}).Pop();
          a.Call(124, {Int(ch), Text("TONE"), Int(0), Int(9)}).Pop().Call(125, {Int(ch), Int(9)}).Pop();
          a.Call(131, {Int(ch), PersistentInt(1)}).Pop().Call(132, {Int(ch)}).Pop();
          a.Call(50, {Int(ch), Text("PACK")}).Pop();
        }
        a.Call(46, {Int(0), Int(3)}).Pop();  // no pack 3: kept all the same
        a.Call(51, {Int(0)}).Pop();
      },
  });
  Persistent(0) = 100;
  Reach(1);
  std::vector<std::string> expected = {"ファイルロードに失敗 in PlayDSB()",
                                       "ファイルロードに失敗 in FadeInPlayDSB()"};
  EXPECT_EQ(h.BoxTexts(), expected);
  EXPECT_TRUE(Channel(0).IsEmpty());  // released before the failed load
  EXPECT_EQ(std::string(gSoundChannels.Info(0)->file), "TONE");
  EXPECT_FALSE(gSoundChannels.Fade(0)->active);
  Reach(2);
  EXPECT_EQ(h.BoxTexts(), expected);
  EXPECT_EQ(gSoundChannels.Info(0)->pack, 3);
  EXPECT_EQ(gSystemState.channelCount, 1);
}

// An init script may bind its channels before it makes the packs: the binding serves once the
// pack exists, and one that never names a valid pack leaves the channel to snd\.
TEST_F(SoundTest, ABindingMadeBeforeThePacksServesOnceTheyExist) {
  Tone("in/SE.WAV", 300);
  Tone("snd/SE.WAV", 400);
  h.Folder().MakeFolder("sound");
  std::string pack = h.Folder().Native("sound/se");
  std::string se = h.Folder().Native("in/SE.WAV");
  const char* argv[] = {"crvnpack", pack.c_str(), se.c_str()};
  std::FILE* sink = std::tmpfile();
  ASSERT_EQ(RunPackBuilder(3, argv, sink, sink), 0);
  std::fclose(sink);
  h.Folder().UseAsProgramFolder("corvane");
  Start({[](Assembler& a) {
    a.Call(45, {Int(3)}).Pop();
    for (int ch = 0; ch < 3; ++ch) Bind(a, ch, 0, 1);
    a.Call(46, {Int(0), Int(0)}).Pop();  // before 49 made pack 0
    a.Call(46, {Int(1), Int(5)}).Pop();  // a pack that is never made
    a.Call(46, {Int(2), Int(-7)}).Pop();
    a.Call(49, {Int(1)}).Pop();
    a.Call(50, {Int(0), Text("sound\\se")}).Pop();
    for (int ch = 0; ch < 3; ++ch) a.Call(48, {Int(ch), Text("SE"), Int(0)}).Pop();
  }});
  Persistent(0) = 100;
  Reach(1);
  EXPECT_TRUE(h.BoxTexts().empty()) << h.BoxTexts()[0];
  EXPECT_EQ(Channel(0).length, 300u);
  EXPECT_EQ(Channel(1).length, 400u);
  EXPECT_EQ(Channel(2).length, 400u);
  EXPECT_EQ(gSoundChannels.Info(1)->pack, 5);
  for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(Channel(ch).GetStatus(), plat::buffer_status::kPlaying) << ch;
}

TEST_F(SoundTest, SoundPacksBuiltByThePackTool) {
  Tone("in/SE.WAV", 300);
  Tone("in/OTHER.WAV", 100);
  Tone("snd/ONLYLOOSE.WAV", 100);
  Tone("snd/FALLBACK.WAV", 400);
  h.Folder().MakeFolder("sound");
  std::string pack = h.Folder().Native("sound/voices");
  std::string se = h.Folder().Native("in/SE.WAV");
  std::string other = h.Folder().Native("in/OTHER.WAV");
  const char* argv[] = {"crvnpack", pack.c_str(), se.c_str(), other.c_str()};
  std::FILE* sink = std::tmpfile();
  ASSERT_EQ(RunPackBuilder(4, argv, sink, sink), 0);
  std::fclose(sink);
  h.Folder().UseAsProgramFolder("corvane");  // the tool works from the root folder
  Start({
      [](Assembler& a) {
        a.Call(45, {Int(3)}).Pop();
        for (int ch = 0; ch < 3; ++ch) Bind(a, ch, 0, 1);
        a.Call(49, {Int(2)}).Pop();
        a.Call(50, {Int(0), Text("sound\\voices")}).Pop();
        a.Call(50, {Int(1), Text("sound\\nothing")}).Pop();
        a.Call(46, {Int(0), Int(0)}).Pop().Call(46, {Int(1), Int(1)}).Pop();
        a.Call(48, {Int(0), Text("SE"), Int(0)}).Pop();        // from the pack
        a.Call(48, {Int(1), Text("FALLBACK"), Int(0)}).Pop();  // pack 1 is not valid: snd\.
      },
      [](Assembler& a) { a.Call(48, {Int(0), Text("ONLYLOOSE"), Int(0)}).Pop(); },
      [](Assembler& a) {
        a.Call(47, {Int(2), Int(1)}).Pop().Call(46, {Int(2), Int(0)}).Pop();
        a.Call(48, {Int(2), Text("OTHER"), Int(0)}).Pop();  // streamed from the pack
      },
  });
  Persistent(0) = 100;
  Reach(1);
  EXPECT_EQ(Channel(0).length, 300u);
  EXPECT_EQ(Channel(0).GetStatus(), plat::buffer_status::kPlaying);
  EXPECT_EQ(Channel(1).length, 400u);
  EXPECT_EQ(gSystemState.soundPackCount, 2);
  EXPECT_TRUE(gSoundPacks.Pack(0)->IsValid());
  EXPECT_EQ(gSoundPacks.Pack(0)->EntryCount(), 2);
  std::vector<std::string> expected = {
      "sound\\nothingパックファイルがみつかりません (非エラー) in SetPackFileName()"};
  EXPECT_EQ(h.BoxTexts(), expected);
  EXPECT_EQ(h.platform.boxes.Boxes()[0].caption, "warning");
  // A channel with a valid pack never looks in snd\.
  Reach(2);
  expected.push_back("ファイルロードに失敗 in PlayDSB()");
  EXPECT_EQ(h.BoxTexts(), expected);
  Reach(3);
  EXPECT_EQ(h.BoxTexts(), expected);
  EXPECT_EQ(Channel(2).streaming, 1);
  EXPECT_EQ(Channel(2).GetStatus(), plat::buffer_status::kPlaying | plat::buffer_status::kLooping);
  EXPECT_TRUE(gSoundPacks.Pack(0)->Find(TString("SE"), kPackTypeWAV));  // the pack still reads
}

// One sound pack serves streams and static loads at once, also after its channels are stopped
// or bound anew and after the packs are made again; a stream never runs past its entry.
TEST_F(SoundTest, StreamsFromASoundPack) {
  Tone("in/JINGLE.WAV", 300);
  Tone("in/LONG.WAV", 3000);
  std::vector<uint8_t> noise = fixtures::WaveFile(format, fixtures::Tone(format, 44100, 5000, 32767));
  h.Write("in/NOISE.WAV", std::string(noise.begin(), noise.end()));
  std::vector<uint8_t> ogg = fixtures::OggVorbisFile(2, 44100, fixtures::Samples16(fixtures::Tone(format, 4410, 440)));
  h.Write("in/MUSIC.OGG", std::string(ogg.begin(), ogg.end()));
  h.Folder().MakeFolder("sound");
  std::string pack = h.Folder().Native("sound/se");
  std::vector<std::string> inputs = {"JINGLE.WAV", "NOISE.WAV", "LONG.WAV", "MUSIC.OGG"};
  std::vector<std::string> paths;
  for (const std::string& in : inputs) paths.push_back(h.Folder().Native("in/" + in));
  std::vector<const char*> argv = {"crvnpack", pack.c_str()};
  for (const std::string& p : paths) argv.push_back(p.c_str());
  std::FILE* sink = std::tmpfile();
  ASSERT_EQ(RunPackBuilder(static_cast<int>(argv.size()), argv.data(), sink, sink), 0);
  std::fclose(sink);
  h.Folder().UseAsProgramFolder("corvane");
  auto stopAll = [](Assembler& a) {
    for (int ch = 0; ch < 3; ++ch) a.Call(51, {Int(ch)}).Pop();
  };
  auto makePacks = [](Assembler& a) {
    a.Call(49, {Int(1)}).Pop();
    a.Call(50, {Int(0), Text("sound\\se")}).Pop();
    for (int ch = 0; ch < 3; ++ch) a.Call(46, {Int(ch), Int(0)}).Pop();
  };
  Start({
      [&](Assembler& a) {
        a.Call(45, {Int(3)}).Pop();
        for (int ch = 0; ch < 3; ++ch) Bind(a, ch, 0, 1);
        makePacks(a);
        a.Call(47, {Int(0), Int(1)}).Pop().Call(47, {Int(2), Int(1)}).Pop();
        stopAll(a);
      },
      // 2: a short WAV entry streamed once, right before loud noise in the pack.
      [](Assembler& a) { a.Call(48, {Int(0), Text("JINGLE"), Int(0)}).Pop(); },
      // 3: an Ogg Vorbis entry cannot stream.
      [](Assembler& a) { a.Call(48, {Int(0), Text("MUSIC"), Int(0)}).Pop(); },
      // 4: two streams and a static load from the one pack.
      [](Assembler& a) {
        a.Call(48, {Int(0), Text("LONG"), Int(1)}).Pop();
        a.Call(48, {Int(1), Text("JINGLE"), Int(0)}).Pop();
        a.Call(48, {Int(2), Text("LONG"), Int(1)}).Pop();
      },
      // 5: stopped, bound anew, the packs made again: the pack still serves.
      [&](Assembler& a) {
        a.Call(51, {Int(0)}).Pop();
        a.Call(46, {Int(0), Int(0)}).Pop();
        a.Call(48, {Int(0), Text("LONG"), Int(1)}).Pop();
        makePacks(a);
        a.Call(48, {Int(2), Text("LONG"), Int(1)}).Pop();
      },
      [&](Assembler& a) { stopAll(a); },
  });
  Persistent(0) = 100;
  Reach(1);
  int descriptors = OpenDescriptorCount();
  Reach(2);
  EXPECT_EQ(Channel(0).GetStatus(), 5u);
  h.platform.audio.ClearCapture();
  for (int t = 0; t < 1500; t += 10) h.platform.clock.Advance(10);  // the refills keep up
  const std::vector<int16_t>& mix = h.platform.audio.Captured();
  EXPECT_NEAR(fixtures::Rms(mix, 0, sound_script::Frames(50), sound_script::Frames(200)), kToneRms, 300);
  EXPECT_LE(fixtures::PeakAbs(mix, 0, 0, mix.size() / 2), 16001);  // never the noise after it
  EXPECT_EQ(fixtures::PeakAbs(mix, 0, sound_script::Frames(310), sound_script::Frames(600)), 0);
  EXPECT_EQ(Channel(0).GetStatus(), 0u);
  EXPECT_TRUE(h.BoxTexts().empty());

  Reach(3);
  std::vector<std::string> expected = {"Packfile中のOggのストリーミング再生はできません",
                                       "ファイルロードに失敗 in PlayDSB()"};
  EXPECT_EQ(h.BoxTexts(), expected);
  EXPECT_EQ(h.platform.boxes.Boxes()[0].caption, "err");

  Reach(4);
  EXPECT_EQ(Channel(0).GetStatus(), 5u);
  EXPECT_EQ(Channel(1).GetStatus(), plat::buffer_status::kPlaying);
  EXPECT_EQ(Channel(1).length, 300u);
  EXPECT_EQ(Channel(2).GetStatus(), 5u);
  for (int t = 0; t < 400; t += 10) h.platform.clock.Advance(10);
  EXPECT_EQ(Channel(1).GetStatus(), 0u);
  EXPECT_NEAR(Listen(10), 2 * kToneRms, 600);  // the two streams, in step

  Reach(5);
  EXPECT_EQ(Channel(0).GetStatus(), 5u);
  EXPECT_EQ(Channel(2).GetStatus(), 5u);
  EXPECT_EQ(h.BoxTexts(), expected);
  Reach(6);
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

TEST_F(SoundTest, SecondCreationReplacesRecordsAndBindings) {
  Start({
      [](Assembler& a) {
        a.Call(45, {Int(2)}).Pop();
        Bind(a, 1, 3, 4);
        a.Call(72, {Int(1), Int(30)}).Pop().Call(49, {Int(1)}).Pop();
      },
      [](Assembler& a) { a.Call(45, {Int(1)}).Pop().Call(45, {Int(0)}).Pop().Call(49, {Int(3)}).Pop(); },
  });
  Reach(1);
  EXPECT_EQ(*gSoundChannels.VolumeVariable(1), 3);
  EXPECT_EQ(*gSoundChannels.PanVariable(1), 4);
  EXPECT_EQ(gSoundChannels.Info(1)->volumePercent, 30);
  Reach(2);
  EXPECT_EQ(gSoundChannels.Count(), 1);
  EXPECT_EQ(gSystemState.channelCount, 1);
  EXPECT_EQ(gSoundChannels.Info(1), nullptr);
  EXPECT_EQ(*gSoundChannels.VolumeVariable(0), -1);
  EXPECT_EQ(*gSoundChannels.PanVariable(0), 0);
  EXPECT_EQ(gSound->count, 2);  // the device keeps its first channels
  EXPECT_EQ(gSoundPacks.Count(), 3);
  EXPECT_EQ(gSystemState.soundPackCount, 3);
}

}  // namespace
