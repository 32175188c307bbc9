// The sound manager and its channels on the headless null output.
#include "sound/sound_manager.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

#include "base/message_box.h"
#include "headless/headless.h"
#include "file_fixture.h"
#include "sound_fixtures.h"

namespace {

using fixtures::PcmFormat;
using fixtures::Tone;

// Drives the sound manager through its life on the headless platform: start-up, one-time channel
// creation, loading, playing and release. Each test builds a fixture first, then calls
// CreateSoundManager, which fills the global gSound, then CreateChannels, and works on the
// channels it gets by index. Time moves through the fixture's clock, so statuses and captured
// samples can be checked at exact milliseconds. Since gSound is shared by the tests, the fixture
// releases it at the end of each scope.
struct SoundFixture {
  plat::headless::Platform p;
  TempFolder dir;
  plat::WindowHandle window = 7;

  SoundFixture() { p.boxes.SetEcho(false); }
  // The destructor body runs before the members are destroyed, so the manager lets go of its
  // device and buffers while the platform p still exists.
  ~SoundFixture() { ReleaseSoundManager(); }

  std::string Wave(const std::string& name, const plat::WaveFormat& fmt,
                   const std::vector<uint8_t>& pcm) {
    std::string path = dir.Native(name);
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(fixtures::WriteFile(path, fixtures::WaveFile(fmt, pcm)));
    return path;
  }
  // The manager keeps ownership, and gSound must exist before this is called.
  plat::SoundDevice* Device() { return gSound->device.get(); }
};

TEST(SoundManager, StartUpMakesDeviceAndPrimary) {
  SoundFixture f;
  ASSERT_TRUE(CreateSoundManager(f.window));
  ASSERT_NE(gSound, nullptr);
  ASSERT_NE(gSound->device, nullptr);
  ASSERT_NE(gSound->primary, nullptr);
  EXPECT_EQ(gSound->primary->frequency, 44100);
  EXPECT_EQ(gSound->count, 0);
  EXPECT_EQ(gSound->Channel(0), nullptr);
  // The refused second call must also leave the existing primary at its first rate.
  EXPECT_FALSE(gSound->CreatePrimary(22050));  // once only
  EXPECT_EQ(gSound->primary->frequency, 44100);
  EXPECT_TRUE(f.p.boxes.Boxes().empty());
}

TEST(SoundManager, StartUpFailuresShowTheirBoxes) {
  struct Case {
    bool failDevice;
    const char* text;
  } cases[] = {{true, "DirectSoundマネージャ生成に失敗"}, {false, "PrimaryDirectSoundBuffer生成に失敗"}};
  for (const Case& c : cases) {
    // A fresh fixture for each case: its destructor releases the manager that the failed start
    // leaves in gSound.
    SoundFixture f;
    if (c.failDevice) {
      f.p.audio.FailNextDevice();
    } else {
      // The device succeeds here, and the primary is the first buffer asked for, so it is the one
      // that fails.
      f.p.audio.FailNextBuffer();
    }
    EXPECT_FALSE(CreateSoundManager(f.window));
    ASSERT_EQ(f.p.boxes.Boxes().size(), 1u);
    EXPECT_EQ(f.p.boxes.Boxes()[0].text, SJ(c.text));
    EXPECT_EQ(f.p.boxes.Boxes()[0].caption, "error");
    EXPECT_NE(gSound, nullptr);  // left for the release
  }
  // No audio system at all fails like a missing device.
  plat::Backend saved = plat::Current();
  // A changed copy of the backend is installed and the saved one put back afterwards, as the
  // backend is global to the process. The local manager keeps gSound out of it.
  plat::Backend without = saved;
  without.audio = nullptr;
  plat::Install(without);
  TDirectSoundManager m;
  EXPECT_FALSE(m.Create(1));
  plat::Install(saved);
}

TEST(SoundManager, ChannelsAreMadeOnceAndIndicesChecked) {
  SoundFixture f;
  ASSERT_TRUE(CreateSoundManager(f.window));
  // A refused negative count does not use up the single creation, so the next call still succeeds.
  EXPECT_FALSE(gSound->CreateChannels(-1));
  ASSERT_TRUE(gSound->CreateChannels(4));
  TDSBuffer* first = gSound->Channel(0);
  EXPECT_FALSE(gSound->CreateChannels(8));
  EXPECT_EQ(gSound->count, 4);
  EXPECT_EQ(gSound->Channel(0), first);
  EXPECT_NE(gSound->Channel(3), nullptr);
  EXPECT_EQ(gSound->Channel(4), nullptr);
  // Index 7 would exist only if the refused call for 8 channels had enlarged the table.
  EXPECT_EQ(gSound->Channel(7), nullptr);
  EXPECT_EQ(gSound->Channel(-1), nullptr);
}

TEST(SoundManager, EmptyChannel) {
  SoundFixture f;
  ASSERT_TRUE(CreateSoundManager(f.window));
  ASSERT_TRUE(gSound->CreateChannels(1));
  TDSBuffer& ch = *gSound->Channel(0);
  EXPECT_TRUE(ch.IsEmpty());
  EXPECT_EQ(ch.loop, 1);
  EXPECT_EQ(ch.nextHalf, 1);
  // Without a buffer, Play reports success while Stop, SetVolume and SetPan report failure.
  EXPECT_TRUE(ch.Play(false));
  EXPECT_FALSE(ch.Stop());
  EXPECT_EQ(ch.GetStatus(), 0u);
  EXPECT_FALSE(ch.SetVolume(-100));
  EXPECT_FALSE(ch.SetPan(100));
  ch.Unload();
  // Unloading an already empty channel must do no harm.
  ch.Unload();
  EXPECT_TRUE(ch.IsEmpty());
}

TEST(SoundManager, StaticWaveOnAChannel) {
  SoundFixture f;
  ASSERT_TRUE(CreateSoundManager(f.window));
  ASSERT_TRUE(gSound->CreateChannels(2));
  TDSBuffer& ch = *gSound->Channel(1);
  plat::WaveFormat fmt = PcmFormat(1, 16, 22050);
  std::string tone = f.Wave("tone.wav", fmt, Tone(fmt, 2205, 1000));  // 100 ms
  ASSERT_TRUE(ch.LoadWaveFile(tone.c_str(), f.Device()));
  EXPECT_EQ(ch.frequency, 22050);
  EXPECT_EQ(ch.volume, 0);
  EXPECT_EQ(ch.pan, 0);
  EXPECT_EQ(ch.streaming, 0);
  EXPECT_EQ(ch.length, 100u);
  EXPECT_EQ(ch.GetStatus(), 0u);

  EXPECT_FALSE(ch.SetVolume(100));  // a positive level is refused and not remembered
  EXPECT_EQ(ch.volume, 0);
  EXPECT_TRUE(ch.SetVolume(-600));
  EXPECT_EQ(ch.volume, -600);
  EXPECT_FALSE(ch.SetPan(-20000));
  EXPECT_TRUE(ch.SetPan(300));
  EXPECT_EQ(ch.pan, 300);

  f.p.audio.ClearCapture();
  ASSERT_TRUE(ch.Play(false));
  f.p.clock.Advance(50);
  EXPECT_EQ(ch.GetStatus(), plat::buffer_status::kPlaying);
  // A pan to the right lowers the left side only.
  double left = fixtures::Rms(f.p.audio.Captured(), 0, 441, 1764);
  double right = fixtures::Rms(f.p.audio.Captured(), 1, 441, 1764);
  // Levels are in hundredths of a decibel, so 300 is 3 dB and the left side falls to 10^-0.15,
  // about 0.71 of the right.
  EXPECT_NEAR(left / right, std::pow(10.0, -300 / 2000.0), 0.01);
  // 110 ms in all, past the end of the 100 ms sound.
  f.p.clock.Advance(60);
  EXPECT_EQ(ch.GetStatus(), 0u);
  // A static sound stays and plays again.
  ASSERT_TRUE(ch.Play(true));
  // Three times the sound's length, so only a looping buffer can still be playing.
  f.p.clock.Advance(300);
  EXPECT_EQ(ch.GetStatus(), plat::buffer_status::kPlaying | plat::buffer_status::kLooping);

  // Loading another sound stops and frees the first; the new one starts fresh.
  plat::WaveFormat stereo = PcmFormat(2, 16, 44100);
  // 176400 bytes are one second at 44100 frames of 4 bytes.
  std::string second = f.Wave("second.wav", stereo, std::vector<uint8_t>(176400, 0));
  ASSERT_TRUE(ch.LoadWaveFile(second.c_str(), f.Device()));
  EXPECT_EQ(ch.length, 1000u);
  EXPECT_EQ(ch.GetStatus(), 0u);
  EXPECT_EQ(ch.volume, 0);
  EXPECT_EQ(ch.pan, 0);
  ch.Unload();
  EXPECT_TRUE(ch.IsEmpty());
  EXPECT_EQ(ch.length, 0u);
}

TEST(SoundManager, LoadsThatFail) {
  SoundFixture f;
  ASSERT_TRUE(CreateSoundManager(f.window));
  ASSERT_TRUE(gSound->CreateChannels(1));
  TDSBuffer& ch = *gSound->Channel(0);
  plat::WaveFormat fmt = PcmFormat(1, 8, 11025);
  std::string empty = f.Wave("empty.wav", fmt, {});
  // Three bytes of sample data are refused just like none.
  std::string tiny = f.Wave("tiny.wav", fmt, {1, 2, 3});
  EXPECT_FALSE(ch.LoadWaveFile(empty.c_str(), f.Device()));
  EXPECT_TRUE(ch.IsEmpty());
  EXPECT_FALSE(ch.LoadWaveFile(tiny.c_str(), f.Device()));
  EXPECT_FALSE(ch.LoadWaveFile(f.dir.Native("absent.wav").c_str(), f.Device()));
  std::string junk = f.dir.Native("junk.wav");
  ASSERT_TRUE(fixtures::WriteFile(junk, std::vector<uint8_t>(100, 'x')));
  EXPECT_FALSE(ch.LoadWaveFile(junk.c_str(), f.Device()));
  // A WAV is no Ogg Vorbis file; a static channel does not stream.
  std::string ok = f.Wave("ok.wav", fmt, Tone(fmt, 1000, 500));
  EXPECT_FALSE(ch.LoadOggFile(ok.c_str(), f.Device()));
  EXPECT_FALSE(ch.OpenOggStreamFile(ok.c_str(), f.Device()));
  ASSERT_TRUE(ch.LoadWaveFile(ok.c_str(), f.Device()));
  // The channel holds a loaded sound here, so the refusal comes from its not being a stream.
  EXPECT_FALSE(ch.PlayStream(false, true));
  ch.Unload();
  EXPECT_FALSE(ch.LoadWaveFile(ok.c_str(), nullptr));
  EXPECT_TRUE(f.p.boxes.Boxes().empty());  // loads report nothing themselves
}

// A pack entry loaded through the pack's open descriptor, which stays the caller's.
TEST(SoundManager, WaveFromAnOpenFile) {
  SoundFixture f;
  ASSERT_TRUE(CreateSoundManager(f.window));
  ASSERT_TRUE(gSound->CreateChannels(1));
  plat::WaveFormat fmt = PcmFormat(2, 8, 44100);
  auto entry = fixtures::WaveFile(fmt, Tone(fmt, 4410, 1000));
  std::string path = f.dir.Native("pack.dat");
  // The 999 filler bytes put the entry at an odd offset, so the load must honour both the offset
  // and the size it is given.
  ASSERT_TRUE(fixtures::WriteFile(path, fixtures::Concat({std::vector<uint8_t>(999, 7), entry})));
  int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  TDSBuffer& ch = *gSound->Channel(0);
  ASSERT_TRUE(ch.LoadWaveHandle(fd, 999, f.Device(), static_cast<int64_t>(entry.size())));
  EXPECT_EQ(ch.length, 100u);
  // fcntl returns -1 for a closed descriptor, which shows that the load left fd open.
  EXPECT_NE(::fcntl(fd, F_GETFD), -1);
  ::close(fd);
  f.p.audio.ClearCapture();
  // Playing after fd is closed shows that the samples were copied into the buffer at load time.
  ASSERT_TRUE(ch.Play(false));
  f.p.clock.Advance(50);
  // A sine's RMS is its peak divided by the square root of 2, here about 11314.
  EXPECT_NEAR(fixtures::Rms(f.p.audio.Captured(), 0, 441, 1764), 16000 / std::sqrt(2.0), 200);
}

// Lengths are exact for long sounds (no 32-bit wrap of the byte count times 1000).
TEST(SoundManager, LengthOfLongSounds) {
  SoundFixture f;
  ASSERT_TRUE(CreateSoundManager(f.window));
  ASSERT_TRUE(gSound->CreateChannels(1));
  plat::WaveFormat fmt = PcmFormat(2, 16, 44100);
  // 5292004 bytes times 1000 is 5292004000, above the 32-bit limit of 4294967295; a wrapped
  // product would give 5652 ms. The 4 extra bytes are one frame, under a millisecond, and are
  // rounded away.
  std::string path = f.Wave("long.wav", fmt, std::vector<uint8_t>(176400 * 30 + 4, 0));
  TDSBuffer& ch = *gSound->Channel(0);
  ASSERT_TRUE(ch.LoadWaveFile(path.c_str(), f.Device()));
  EXPECT_EQ(ch.length, 30000u);
}

}  // namespace
