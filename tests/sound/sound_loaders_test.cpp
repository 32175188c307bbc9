// Sounds found by name through the resource lookup (its default loaders) land in the channels of
// gSound and play.
#include <gtest/gtest.h>

#include "base/resource.h"
#include "file_fixture.h"
#include "headless/headless.h"
#include "sound/sound_manager.h"
#include "sound_fixtures.h"

namespace {

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

TEST(SoundLoaders, LooseWavesByNameIntoChannels) {
  plat::headless::Platform p;
  p.boxes.SetEcho(false);
  TempFolder dir;
  dir.UseAsProgramFolder();
  plat::WaveFormat fmt = fixtures::PcmFormat(1, 16, 22050);
  dir.Write("se.wav", Bytes(fixtures::WaveFile(fmt, fixtures::Tone(fmt, 2205, 1000))));
  dir.Write("snd/Voice.WAV", Bytes(fixtures::WaveFile(fmt, fixtures::Tone(fmt, 4410, 1000))));
  dir.Write("music.ogg", "OggS not really");
  ASSERT_TRUE(CreateSoundManager(1));
  ASSERT_TRUE(gSound->CreateChannels(2));

  ASSERT_TRUE(LoadSoundFile(TString("SE"), 0));
  EXPECT_EQ(gSound->Channel(0)->length, 100u);
  ASSERT_TRUE(LoadSoundFile(TString("VOICE"), 1));
  EXPECT_EQ(gSound->Channel(1)->length, 200u);
  EXPECT_TRUE(gSound->Channel(1)->Play(false));
  p.clock.Advance(50);
  EXPECT_EQ(gSound->Channel(1)->GetStatus(), plat::buffer_status::kPlaying);

  EXPECT_FALSE(LoadSoundFile(TString("ABSENT"), 0));
  EXPECT_FALSE(LoadSoundFile(TString("MUSIC"), 0));  // Ogg Vorbis is not decoded yet
  EXPECT_FALSE(LoadSoundFile(TString("SE"), 2));     // no such channel
  EXPECT_FALSE(LoadSoundFile(TString("SE"), -1));
  EXPECT_TRUE(p.boxes.Boxes().empty());

  ReleaseSoundManager();
}

}  // namespace
