// Streaming channels on the null output: the refill threads, the end of a stream, releases.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "headless/headless.h"
#include "file_fixture.h"
#include "sound/ogg_decoder.h"
#include "sound/sound_manager.h"
#include "sound_fixtures.h"

namespace {

// Plays streams on a headless platform whose clock the tests advance by hand, and checks the
// captured mix and the channel's status. A test builds a StreamFixture, writes a sound into its
// folder, opens it on a channel, starts it and calls Run to move virtual time. Where frames are
// compared, ClearCapture comes right before the start, so that frame 0 of the mix is frame 0 of
// the source.
constexpr uint32_t kRate = 44100;

// A 44.1 kHz stereo ramp that names its frame: left the low 16 bits, right the next 16.
std::vector<uint8_t> FrameRamp(uint32_t frames) {
  std::vector<uint8_t> pcm(size_t{frames} * 4);
  // The 32-bit frame number is spread over both sides, low byte first. Frame 70000 is 0x11170, so
  // left reads 0x1170 = 4464 and right reads 1. Past 65536 frames the ramp still has no two equal
  // frames, and a skipped or repeated stretch cannot hide.
  for (uint32_t i = 0; i < frames; ++i) {
    pcm[4 * i] = static_cast<uint8_t>(i);
    pcm[4 * i + 1] = static_cast<uint8_t>(i >> 8);
    pcm[4 * i + 2] = static_cast<uint8_t>(i >> 16);
    pcm[4 * i + 3] = static_cast<uint8_t>(i >> 24);
  }
  return pcm;
}

struct StreamFixture {
  // Comes first because the constructor body needs it for the manager; the destructor body
  // releases the manager before any member goes.
  plat::headless::Platform p;
  TempFolder dir;

  StreamFixture() {
    p.boxes.SetEcho(false);
    EXPECT_TRUE(CreateSoundManager(7));
    EXPECT_TRUE(gSound->CreateChannels(2));
  }
  ~StreamFixture() { ReleaseSoundManager(); }

  TDSBuffer& Channel(int i) { return *gSound->Channel(i); }
  plat::SoundDevice* Device() { return gSound->device.get(); }
  std::string Wave(const std::string& name, const std::vector<uint8_t>& pcm) {
    std::string path = dir.Native(name);
    EXPECT_TRUE(fixtures::WriteFile(path, fixtures::WaveFile(fixtures::PcmFormat(2, 16, kRate), pcm)));
    return path;
  }
  // Plays for `ms` in 10 ms steps; returns the samples mixed from the start of the play.
  std::vector<int16_t> Run(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 10) p.clock.Advance(10);
    return p.audio.Captured();
  }
};

// The mix, frame by frame, against the source repeated (or once, then silence).
void ExpectPlayed(const std::vector<int16_t>& mix, const std::vector<int16_t>& source, bool loop,
                  size_t frames) {
  // A looped comparison needs at least one source frame, since the index below is taken modulo
  // this count.
  size_t sourceFrames = source.size() / 2;
  ASSERT_GE(mix.size() / 2, frames);
  for (size_t i = 0; i < frames; ++i) {
    int16_t l = 0, r = 0;
    if (loop || i < sourceFrames) {
      l = source[2 * (i % sourceFrames)];
      r = source[2 * (i % sourceFrames) + 1];
    }
    if (mix[2 * i] != l || mix[2 * i + 1] != r) {
      FAIL() << "frame " << i << ": " << mix[2 * i] << "," << mix[2 * i + 1] << " instead of " << l
             << "," << r;
    }
  }
}

TEST(Stream, PlaysItsSourceLoopedOrOnceWhole) {
  struct Case {
    const char* name;
    uint32_t sourceFrames;
    bool loop;
    uint32_t runMs;
  } cases[] = {
      {"3.5 s looped", 154350, true, 10000},
      {"3.5 s once", 154350, false, 6000},
      {"0.3 s looped", 13230, true, 4000},
      {"0.3 s once", 13230, false, 2500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamFixture f;
    std::vector<uint8_t> pcm = FrameRamp(c.sourceFrames);
    std::string path = f.Wave("ramp.wav", pcm);
    TDSBuffer& ch = f.Channel(0);
    ASSERT_TRUE(ch.OpenWaveStreamFile(path.c_str(), f.Device()));
    // One second of this format is 44100 x 4 = 176400 bytes, and the buffer holds two such halves.
    // The 3.5 s source ends in the middle of a half, the 0.3 s one well inside the first.
    EXPECT_EQ(ch.bufferSize, 2 * 176400);
    EXPECT_EQ(ch.halfSize, 176400);
    f.p.audio.ClearCapture();
    ASSERT_TRUE(ch.PlayStream(false, c.loop));
    // The buffer itself loops even for a stream played once, so the looping flag does not tell the
    // two kinds apart.
    EXPECT_EQ(ch.GetStatus(), plat::buffer_status::kPlaying | plat::buffer_status::kLooping);
    uint32_t endMs = c.sourceFrames * 1000 / kRate;
    // A stream played once gets its own length, the second it may take to stop and one step more:
    // 3500 + 1010 = 4510 ms, or 300 + 1010 = 1310 ms. The silence after its end is compared too.
    std::vector<int16_t> mix = f.Run(c.loop ? c.runMs : endMs + 1010);
    ExpectPlayed(mix, fixtures::Samples16(pcm), c.loop, mix.size() / 2);
    // Within a second after its end a stream that does not loop has stopped.
    EXPECT_EQ(ch.GetStatus(), c.loop ? 5u : 0u);
    ch.Unload();
  }
}

TEST(Stream, AnOggStreamRepeatsItsWholeDecode) {
  StreamFixture f;
  std::string wav = f.dir.Native("tone.wav");
  std::string ogg = f.dir.Native("tone.ogg");
  ASSERT_TRUE(fixtures::Run("sox -q -n -r 44100 -c 2 -b 16 '" + wav + "' synth 2.2 sine 330 sine 550 vol 0.5"));
  ASSERT_TRUE(fixtures::Run("oggenc -Q -q 3 -o '" + ogg + "' '" + wav + "'"));
  TOggDecoder whole;
  ASSERT_TRUE(whole.LoadFile(ogg.c_str()));
  std::vector<uint8_t> pcm(whole.Total());
  whole.DecodeAll(pcm.data(), whole.Total());
  TDSBuffer& ch = f.Channel(0);
  ASSERT_TRUE(ch.OpenOggStreamFile(ogg.c_str(), f.Device()));
  f.p.audio.ClearCapture();
  ASSERT_TRUE(ch.PlayStream(false, true));
  std::vector<int16_t> mix = f.Run(5500);  // 2.5 loops
  ExpectPlayed(mix, fixtures::Samples16(pcm), true, mix.size() / 2);
  // Both partials close whole cycles in the 2.2 s, so the loop's end meets its start: the step
  // from one sample to the next at each seam is no larger than anywhere within the decode.
  const size_t loopFrames = pcm.size() / 4;
  auto step = [&](size_t frame) { return std::abs(mix[2 * frame] - mix[2 * frame - 2]); };
  int largest = 0;
  for (size_t i = 1; i < loopFrames; ++i) largest = std::max(largest, step(i));
  for (size_t seam : {loopFrames, 2 * loopFrames}) EXPECT_LE(step(seam), largest) << "seam at frame " << seam;
}

TEST(Stream, EmptyDataEndsEvenWhenLooping) {
  StreamFixture f;
  std::string path = f.Wave("empty.wav", {});
  // An empty data chunk makes no stream buffer of its own size, but its format still gives one.
  TDSBuffer& ch = f.Channel(0);
  ASSERT_TRUE(ch.OpenWaveStreamFile(path.c_str(), f.Device()));
  ASSERT_TRUE(ch.PlayStream(false, true));
  std::vector<int16_t> mix = f.Run(1100);
  EXPECT_EQ(ch.GetStatus(), 0u);
  EXPECT_EQ(fixtures::PeakAbs(mix, 0, 0, mix.size() / 2), 0);
}

TEST(Stream, PlayStartsAStreamOnceAndAStaticChannelRefusesPlayStream) {
  StreamFixture f;
  plat::WaveFormat fmt = fixtures::PcmFormat(2, 16, kRate);
  std::vector<uint8_t> tone = fixtures::Tone(fmt, kRate * 3, 440.0);
  std::string path = f.Wave("voice.wav", tone);
  TDSBuffer& ch = f.Channel(0);
  ASSERT_TRUE(ch.OpenWaveStreamFile(path.c_str(), f.Device()));
  f.p.audio.ClearCapture();
  // A voice on a streaming channel: Play starts the stream, once.
  ASSERT_TRUE(ch.Play(false));
  EXPECT_EQ(ch.GetStatus(), 5u);
  f.Run(500);
  ASSERT_TRUE(ch.Play(false));
  EXPECT_FALSE(ch.PlayStream(false, false));
  std::vector<int16_t> mix = f.Run(2400);
  // 500 + 2400 = 2900 ms is just short of the 3 s tone; the 1100 ms below go a full second past
  // its end.
  EXPECT_EQ(ch.GetStatus(), 5u);  // still going: the second Play changed nothing
  EXPECT_NEAR(fixtures::Rms(mix, 0, 0, kRate * 2), 16000 / std::sqrt(2.0), 200);
  f.Run(1100);
  EXPECT_EQ(ch.GetStatus(), 0u);  // heard whole, then ended

  TDSBuffer& still = f.Channel(1);
  ASSERT_TRUE(still.LoadWaveFile(path.c_str(), f.Device()));
  EXPECT_FALSE(still.PlayStream(false, true));
}

TEST(Stream, UnloadReturnsAtOnceAndLeavesNothing) {
  StreamFixture f;
  plat::WaveFormat fmt = fixtures::PcmFormat(2, 16, kRate);
  std::string path = f.Wave("tone.wav", fixtures::Tone(fmt, kRate * 3, 440.0));
  enum Fault { kNone, kStopFirst, kNeverStarted, kPlayFails, kPositionFails };
  int before = OpenDescriptorCount();
  auto started = std::chrono::steady_clock::now();
  for (int cycle = 0; cycle < 200; ++cycle) {
    // As 5 and 2 share no factor, the 200 cycles run each of the ten pairs of fault and channel 20
    // times.
    Fault fault = static_cast<Fault>(cycle % 5);
    TDSBuffer& ch = f.Channel(cycle % 2);
    ASSERT_TRUE(ch.OpenWaveStreamFile(path.c_str(), f.Device()));
    if (fault == kPlayFails) f.p.audio.FailNextPlay();
    if (fault == kPositionFails) f.p.audio.FailNextSetPosition();
    if (fault != kNeverStarted) {
      EXPECT_EQ(ch.PlayStream(false, true), fault == kNone || fault == kStopFirst);
    }
    f.p.clock.Advance(10);
    if (fault == kStopFirst) {
      EXPECT_TRUE(ch.Stop());
      f.p.clock.Advance(10);
    }
    ch.Unload();
    EXPECT_TRUE(ch.IsEmpty());
    // A std::thread still joinable when it is destroyed or assigned to ends the program, so this
    // must hold after a failed start as well.
    EXPECT_FALSE(ch.thread.joinable());
  }
  // Measured in real time, not on the virtual clock: the limit leaves 25 ms a cycle on average.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_EQ(OpenDescriptorCount(), before);
}

}  // namespace
