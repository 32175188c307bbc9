// The buffer contract of the audio layer, measured on the mix that the null output captures.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "headless/headless.h"
#include "file_fixture.h"
#include "sound_fixtures.h"

namespace {

using fixtures::PcmFormat;
using fixtures::Rms;
using fixtures::Tone;
using plat::SoundBuffer;
using plat::WaveFormat;
namespace ar = plat::audio_result;
namespace bs = plat::buffer_status;

// A buffer only accepts the controls it was created with, so the tests ask for all of these unless
// a refusal is what they check.
constexpr uint32_t kFlags = plat::buffer_flags::kCtrlVolume | plat::buffer_flags::kCtrlPan |
                            plat::buffer_flags::kCtrlPositionNotify |
                            plat::buffer_flags::kCtrlFrequency;

struct AudioFixture {
  plat::headless::Platform p;
  std::unique_ptr<plat::SoundDevice> device;

  AudioFixture() {
    EXPECT_EQ(plat::audio().CreateDevice(device), ar::kOk);
    EXPECT_EQ(device->SetCooperativeLevel(1, plat::kCooperativePriority), ar::kOk);
  }

  // Makes a buffer exactly as large as the data and fills it. With the entire-buffer flag the
  // offset and size of 0 do not matter, and the whole buffer comes back as the first region.
  // Returns null if creation failed, after noting the failure.
  std::unique_ptr<SoundBuffer> Buffer(const WaveFormat& format, const std::vector<uint8_t>& pcm) {
    plat::BufferDesc desc{kFlags, static_cast<uint32_t>(pcm.size()), &format};
    std::unique_ptr<SoundBuffer> b;
    EXPECT_EQ(device->CreateSoundBuffer(desc, b), ar::kOk);
    if (!b) return b;
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    EXPECT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, plat::kLockEntireBuffer), ar::kOk);
    EXPECT_EQ(n1, pcm.size());
    std::memcpy(p1, pcm.data(), n1);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), ar::kOk);
    return b;
  }

  uint32_t Status(SoundBuffer& b) {
    // Starts at a value that is no expected status, so a call that leaves it unset is not mistaken
    // for a stopped buffer, which is 0.
    uint32_t s = 0xFFFF;
    EXPECT_EQ(b.GetStatus(s), ar::kOk);
    return s;
  }
  // The position is in bytes of the source format, not in frames: 882 frames of 16-bit mono read
  // as 1764.
  uint32_t Position(SoundBuffer& b) {
    uint32_t play = 0, write = 0;
    EXPECT_EQ(b.GetCurrentPosition(&play, &write), ar::kOk);
    return play;
  }
  const std::vector<int16_t>& Mix() { return p.audio.Captured(); }
  // The capture holds left and right samples in turn, two per frame.
  size_t MixFrames() { return p.audio.Captured().size() / 2; }
};

TEST(AudioBuffer, NewBufferIsSilentStoppedAtZero) {
  AudioFixture f;
  WaveFormat fmt = PcmFormat(2, 16, 44100);
  plat::BufferDesc desc{kFlags, 4000, &fmt};
  std::unique_ptr<SoundBuffer> b;
  ASSERT_EQ(f.device->CreateSoundBuffer(desc, b), ar::kOk);
  // Values other than the expected 0, so that the getters have to write them.
  int32_t volume = 1, pan = 1;
  uint32_t rate = 0;
  EXPECT_EQ(b->GetVolume(volume), ar::kOk);
  EXPECT_EQ(b->GetPan(pan), ar::kOk);
  EXPECT_EQ(b->GetFrequency(rate), ar::kOk);
  EXPECT_EQ(volume, 0);
  EXPECT_EQ(pan, 0);
  EXPECT_EQ(rate, 44100u);
  EXPECT_EQ(f.Status(*b), 0u);
  EXPECT_EQ(f.Position(*b), 0u);
  // Nothing was written to the buffer, so playing it shows that its memory starts out as silence.
  ASSERT_EQ(b->Play(0), ar::kOk);
  f.p.clock.Advance(20);
  EXPECT_EQ(fixtures::PeakAbs(f.Mix(), 0, 0, f.MixFrames()), 0);
  EXPECT_EQ(fixtures::PeakAbs(f.Mix(), 1, 0, f.MixFrames()), 0);
}

TEST(AudioBuffer, PlayLoopStopResumeAndReplay) {
  AudioFixture f;
  WaveFormat fmt = PcmFormat(1, 16, 44100);
  auto b = f.Buffer(fmt, Tone(fmt, 4410, 1000));  // 100 ms
  const uint32_t kBytes = 4410 * 2;

  ASSERT_EQ(b->Play(0), ar::kOk);
  // 20 ms at 44100 Hz are 882 frames of two bytes each.
  f.p.clock.Advance(20);
  EXPECT_EQ(f.Status(*b), bs::kPlaying);
  EXPECT_EQ(f.Position(*b), 882u * 2);

  // Play on a playing buffer changes only the looping flag.
  ASSERT_EQ(b->Play(plat::kPlayLooping), ar::kOk);
  EXPECT_EQ(f.Status(*b), bs::kPlaying | bs::kLooping);
  EXPECT_EQ(f.Position(*b), 882u * 2);
  ASSERT_EQ(b->Play(0), ar::kOk);
  EXPECT_EQ(f.Status(*b), bs::kPlaying);

  // Stop keeps the position; nothing is mixed while stopped; Play resumes there.
  ASSERT_EQ(b->Stop(), ar::kOk);
  EXPECT_EQ(f.Status(*b), 0u);
  f.p.audio.ClearCapture();
  f.p.clock.Advance(30);
  EXPECT_EQ(f.Position(*b), 882u * 2);
  EXPECT_EQ(fixtures::PeakAbs(f.Mix(), 0, 0, f.MixFrames()), 0);
  ASSERT_EQ(b->Play(0), ar::kOk);
  // Another 50 ms add 2205 frames, which brings the position to frame 3087 of 4410.
  f.p.clock.Advance(50);
  EXPECT_EQ(f.Position(*b), (882u + 2205u) * 2);

  // A one-shot buffer that reaches its end stops and goes back to 0.
  f.p.clock.Advance(40);
  EXPECT_EQ(f.Status(*b), 0u);
  EXPECT_EQ(f.Position(*b), 0u);

  // ... so that it plays again from the start.
  f.p.audio.ClearCapture();
  ASSERT_EQ(b->Play(0), ar::kOk);
  f.p.clock.Advance(10);
  EXPECT_EQ(f.Status(*b), bs::kPlaying);
  EXPECT_EQ(f.Position(*b), 441u * 2);
  // The tone has an amplitude of 16000, so its RMS is about 11314 when it is heard in full.
  EXPECT_GT(Rms(f.Mix(), 0, 0, 441), 10000.0);

  // A looping buffer plays on across its end.
  ASSERT_EQ(b->Play(plat::kPlayLooping), ar::kOk);
  f.p.clock.Advance(250);
  EXPECT_EQ(f.Status(*b), bs::kPlaying | bs::kLooping);
  // 441 + 11025 = 11466 frames are 22932 bytes; less two rounds of 8820 that leaves 5292.
  EXPECT_EQ(f.Position(*b), (441u + 11025u) * 2 % kBytes);
  f.p.audio.ClearCapture();
  f.p.clock.Advance(200);
  // The 200 ms span two whole rounds, so silence at the loop point would pull the level down.
  EXPECT_GT(Rms(f.Mix(), 0, 0, f.MixFrames()), 10000.0);

  // Stop on a looping buffer ends the loop.
  ASSERT_EQ(b->Stop(), ar::kOk);
  EXPECT_EQ(f.Status(*b), 0u);
}

// The count of frames played runs with the output across loops and resampling, and not while
// stopped: a clock for what is heard.
TEST(AudioBuffer, FramesPlayedCountTheOutput) {
  AudioFixture f;
  WaveFormat fmt = PcmFormat(2, 16, 22050);
  auto b = f.Buffer(fmt, Tone(fmt, 2205, 1000));  // 100 ms, looped below
  EXPECT_EQ(b->FramesPlayed(), 0u);
  ASSERT_EQ(b->Play(plat::kPlayLooping), ar::kOk);
  f.p.clock.Advance(250);
  // Counted in output frames: 250 ms at 44100 Hz are 11025, although the buffer runs at 22050 Hz
  // and has wrapped twice by then.
  EXPECT_EQ(b->FramesPlayed(), 11025u);
  ASSERT_EQ(b->Stop(), ar::kOk);
  f.p.clock.Advance(100);
  EXPECT_EQ(b->FramesPlayed(), 11025u);
  ASSERT_EQ(b->Play(0), ar::kOk);
  f.p.clock.Advance(10);
  // The count goes on from its old value when play resumes; it does not start again at 0.
  EXPECT_EQ(b->FramesPlayed(), 11025u + 441u);
}

TEST(AudioBuffer, VolumeAndPanAcceptance) {
  AudioFixture f;
  WaveFormat fmt = PcmFormat(1, 8, 22050);
  auto b = f.Buffer(fmt, Tone(fmt, 100, 1000));
  // Each row sets either the pan or the volume. Volume runs from -10000 to 0 and pan from -10000
  // to 10000, both in hundredths of a decibel, so nothing can be made louder than its source.
  struct Case {
    bool pan;
    int32_t value;
    bool accepted;
  } cases[] = {
      {false, 0, true},     {false, -600, true},   {false, -10000, true}, {false, 100, false},
      {false, 1, false},    {false, -10001, false}, {true, 0, true},       {true, -10000, true},
      {true, 10000, true},  {true, 10001, false},  {true, -10001, false}, {true, 2500, true},
  };
  // The last accepted values. A refused call must leave the setting alone: after -10000 is taken
  // and 100 refused, the volume still reads -10000.
  int32_t lastVolume = 0, lastPan = 0;
  for (const Case& c : cases) {
    int32_t result = c.pan ? b->SetPan(c.value) : b->SetVolume(c.value);
    EXPECT_EQ(result == ar::kOk, c.accepted) << c.pan << " " << c.value;
    if (c.accepted) (c.pan ? lastPan : lastVolume) = c.value;
    int32_t volume = 1, pan = 1;
    b->GetVolume(volume);
    b->GetPan(pan);
    EXPECT_EQ(volume, lastVolume);
    EXPECT_EQ(pan, lastPan);
  }
  // A buffer without the controls refuses them.
  plat::BufferDesc bare{0, 100, &fmt};
  std::unique_ptr<SoundBuffer> plain;
  ASSERT_EQ(f.device->CreateSoundBuffer(bare, plain), ar::kOk);
  EXPECT_EQ(plain->SetVolume(-100), ar::kControlUnavailable);
  EXPECT_EQ(plain->SetPan(-100), ar::kControlUnavailable);
}

// Levels of a 1 kHz tone in every source format, at a set of volumes and pans.
TEST(AudioBuffer, GainsOnTheMix) {
  struct Source {
    uint16_t channels, bits;
    uint32_t rate;
  } sources[] = {{1, 16, 44100}, {2, 16, 44100}, {1, 8, 44100}, {2, 8, 44100},
                 {1, 16, 22050}, {2, 8, 22050},  {1, 16, 48000}, {2, 16, 11025}};
  struct Level {
    // The row {0, 0} must stay first, because the others are measured against the level it stores
    // in unity.
    int32_t volume, pan;
  } levels[] = {{0, 0}, {-600, 0}, {-10000, 0}, {0, -600}, {0, 600}, {-600, 10000}, {0, -10000}};
  for (const Source& s : sources) {
    double unity[2] = {0, 0};
    for (const Level& l : levels) {
      // A new platform for each level gives an empty capture and a clock at the start, so the
      // frame numbers below hold for every round.
      AudioFixture f;
      WaveFormat fmt = PcmFormat(s.channels, s.bits, s.rate);
      auto b = f.Buffer(fmt, Tone(fmt, s.rate / 2, 1000));  // half a second
      ASSERT_EQ(b->SetVolume(l.volume), ar::kOk);
      ASSERT_EQ(b->SetPan(l.pan), ar::kOk);
      ASSERT_EQ(b->Play(0), ar::kOk);
      // Shorter than the half second of sound, so the tone lasts through all 17640 frames that are
      // measured.
      f.p.clock.Advance(400);
      ASSERT_GE(f.MixFrames(), 17640u);
      for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(testing::Message() << s.channels << "ch " << s.bits << "bit " << s.rate
                                        << "Hz vol " << l.volume << " pan " << l.pan << " side "
                                        << side);
        // Skips the first 100 ms and takes the next 300, which are 300 whole periods of the tone
        // and so 600 sign changes.
        double measured = Rms(f.Mix(), side, 4410, 13230);
        // Pan only lowers the side it moves away from: a pan of 600 takes 600 from the left and
        // leaves the right alone. With volume -600 and pan 10000 the left comes to -10600 and the
        // right to -600.
        int32_t db = l.volume + std::min(0, side == 0 ? -l.pan : l.pan);
        if (l.volume == 0 && l.pan == 0) {
          // Full level is the source's own, 16000 / sqrt(2); linear interpolation loses a
          // little of a 1 kHz tone from a low rate (2.5 % from 11025 Hz).
          unity[side] = measured;
          double tolerance = s.rate < 22050 ? 0.03 : 0.01;
          EXPECT_NEAR(measured / (16000.0 / std::sqrt(2.0)), 1.0, tolerance);
          // The pitch stays 1 kHz whatever the source rate: 2 sign changes per period.
          EXPECT_NEAR(fixtures::ZeroCrossings(f.Mix(), side, 4410, 13230), 600, 2);
        } else if (db <= -10000) {
          EXPECT_EQ(fixtures::PeakAbs(f.Mix(), side, 0, f.MixFrames()), 0);
        } else {
          // Hundredths of a decibel become a factor by 10 ^ (db / 2000): -600 gives about 0.501.
          EXPECT_NEAR(measured / unity[side], std::pow(10.0, db / 2000.0), 0.002);
        }
      }
    }
  }
}

TEST(AudioBuffer, SamplesReachTheMixExactly) {
  AudioFixture f;
  // 16-bit stereo at the mix rate passes through unchanged.
  WaveFormat stereo = PcmFormat(2, 16, 44100);
  std::vector<uint8_t> pcm;
  for (int i = 0; i < 400; ++i) {
    // Two different ramps, one rising and one falling, so that swapped sides or a shifted frame
    // would show. Both stay within 16 bits: the left ends at 15920, the right at -11994.
    int16_t l = static_cast<int16_t>(i * 80 - 16000), r = static_cast<int16_t>(12345 - i * 61);
    for (int16_t v : {l, r}) {
      // Low byte first, as 16-bit PCM is stored.
      pcm.push_back(static_cast<uint8_t>(v));
      pcm.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
    }
  }
  auto b = f.Buffer(stereo, pcm);
  ASSERT_EQ(b->Play(0), ar::kOk);
  f.p.clock.Advance(10);
  ASSERT_GE(f.MixFrames(), 400u);
  for (int i = 0; i < 400; ++i) {
    ASSERT_EQ(f.Mix()[2 * i], static_cast<int16_t>(i * 80 - 16000)) << i;
    ASSERT_EQ(f.Mix()[2 * i + 1], static_cast<int16_t>(12345 - i * 61)) << i;
  }
  // The first buffer is released before the capture is cleared, so only the next one can be heard
  // in it.
  b.reset();
  // 8-bit samples become (x - 128) << 8, a mono one on both sides.
  f.p.audio.ClearCapture();
  WaveFormat mono8 = PcmFormat(1, 8, 44100);
  std::vector<uint8_t> bytes(256);
  // Every possible 8-bit sample once: 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
  for (int i = 0; i < 256; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  auto b8 = f.Buffer(mono8, bytes);
  ASSERT_EQ(b8->Play(0), ar::kOk);
  f.p.clock.Advance(10);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(f.Mix()[2 * i], (i - 128) * 256) << i;
    ASSERT_EQ(f.Mix()[2 * i + 1], (i - 128) * 256) << i;
  }
}

TEST(AudioBuffer, SumSaturates) {
  AudioFixture f;
  WaveFormat fmt = PcmFormat(1, 16, 44100);
  // Two tones of amplitude 30000 in step add up to 60000 at the peak, well past what 16 bits can
  // hold.
  auto loud = Tone(fmt, 4410, 1000, 30000);
  auto a = f.Buffer(fmt, loud);
  auto b = f.Buffer(fmt, loud);
  a->Play(0);
  b->Play(0);
  f.p.clock.Advance(50);
  int peak = fixtures::PeakAbs(f.Mix(), 0, 0, 2000);
  // The largest absolute value is that of the lowest sample, -32768; the positive side stops at
  // 32767.
  EXPECT_EQ(peak, 32768);
  // Saturated, never wrapped: the sign follows the tone over its first half period.
  for (size_t i = 1; i < 22; ++i) EXPECT_GT(f.Mix()[2 * i], 0) << i;
}

TEST(AudioBuffer, CreationAcceptsOnlyPlayableFormats) {
  AudioFixture f;
  // Returns whether a buffer could be made, and checks on the way that a buffer comes back exactly
  // when the result is success.
  auto Try = [&](WaveFormat fmt, uint32_t bytes) {
    plat::BufferDesc desc{kFlags, bytes, &fmt};
    std::unique_ptr<SoundBuffer> b;
    int32_t r = f.device->CreateSoundBuffer(desc, b);
    EXPECT_EQ(r == ar::kOk, b != nullptr);
    return r == ar::kOk;
  };
  WaveFormat ok = PcmFormat(2, 16, 44100);
  EXPECT_TRUE(Try(ok, 4));
  EXPECT_TRUE(Try(ok, plat::kMaxBufferBytes - 3));
  // Less than one frame, which takes four bytes in 16-bit stereo.
  EXPECT_FALSE(Try(ok, 3));
  EXPECT_FALSE(Try(ok, plat::kMaxBufferBytes + 1));
  // The rate limits are inclusive: 100 and 200000 pass, one step beyond either is refused.
  EXPECT_TRUE(Try(PcmFormat(1, 8, 100), 4));
  EXPECT_TRUE(Try(PcmFormat(1, 8, 200000), 4));
  EXPECT_FALSE(Try(PcmFormat(1, 8, 99), 4));
  EXPECT_FALSE(Try(PcmFormat(1, 8, 200001), 4));
  EXPECT_FALSE(Try(PcmFormat(0, 16, 44100), 4));
  EXPECT_FALSE(Try(PcmFormat(3, 16, 44100), 12));
  EXPECT_FALSE(Try(PcmFormat(1, 24, 44100), 12));
  EXPECT_FALSE(Try(PcmFormat(1, 4, 44100), 12));
  WaveFormat w = ok;
  // Two channels of 16 bits make a frame of 4 bytes, so a block size of 2 contradicts the other
  // fields.
  w.blockAlign = 2;
  EXPECT_FALSE(Try(w, 400));
  w = ok;
  // The byte rate must equal the sample rate times the frame size, here 176400; even a small
  // difference is refused.
  w.avgBytesPerSec += 4;
  EXPECT_FALSE(Try(w, 400));
  w = ok;
  w.formatTag = 2;  // a compressed tag
  EXPECT_FALSE(Try(w, 400));
  w = ok;
  w.formatTag = plat::kWaveFormatExtensible;
  // The extensible form carries 22 more bytes, and its sub-format, not the tag, tells whether the
  // data is PCM.
  w.extraSize = 22;
  std::memcpy(w.subFormat, plat::kPcmSubFormat, 16);
  EXPECT_TRUE(Try(w, 400));
  w.subFormat[0] = 3;  // float sub-format
  EXPECT_FALSE(Try(w, 400));
  EXPECT_FALSE(Try(ok, 0));
  // A buffer that is not the primary one needs a format of its own.
  plat::BufferDesc noFormat{kFlags, 400, nullptr};
  std::unique_ptr<SoundBuffer> b;
  EXPECT_NE(f.device->CreateSoundBuffer(noFormat, b), ar::kOk);
}

TEST(AudioBuffer, PrimaryFixesTheMixFormat) {
  AudioFixture f;
  // The primary buffer stands for the mix itself, so it is created with no size and no format;
  // with a size it is refused, as the end of the test shows.
  plat::BufferDesc desc{plat::buffer_flags::kPrimaryBuffer | plat::buffer_flags::kCtrlVolume |
                            plat::buffer_flags::kCtrlPan,
                        0, nullptr};
  std::unique_ptr<SoundBuffer> primary;
  ASSERT_EQ(f.device->CreateSoundBuffer(desc, primary), ar::kOk);
  // Only the format the mix already has is accepted; anything else fails and leaves the rate at
  // 44100.
  EXPECT_EQ(primary->SetFormat(PcmFormat(2, 16, 44100)), ar::kOk);
  EXPECT_EQ(primary->SetFormat(PcmFormat(2, 16, 22050)), ar::kBadFormat);
  EXPECT_EQ(primary->SetFormat(PcmFormat(1, 16, 44100)), ar::kBadFormat);
  uint32_t rate = 0;
  int32_t volume = 1, pan = 1;
  EXPECT_EQ(primary->GetFrequency(rate), ar::kOk);
  EXPECT_EQ(primary->GetVolume(volume), ar::kOk);
  EXPECT_EQ(primary->GetPan(pan), ar::kOk);
  EXPECT_EQ(rate, 44100u);
  EXPECT_EQ(volume, 0);
  EXPECT_EQ(pan, 0);
  desc.bytes = 100;
  EXPECT_EQ(f.device->CreateSoundBuffer(desc, primary), ar::kInvalidParam);
}

TEST(AudioBuffer, LockRegions) {
  AudioFixture f;
  WaveFormat fmt = PcmFormat(1, 8, 8000);
  plat::BufferDesc desc{kFlags, 1000, &fmt};
  std::unique_ptr<SoundBuffer> b;
  ASSERT_EQ(f.device->CreateSoundBuffer(desc, b), ar::kOk);
  void* p1 = nullptr;
  void* p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  // The range runs past the end and wraps: 1000 - 800 = 200 bytes come first and the other 300
  // from the start of the buffer.
  ASSERT_EQ(b->Lock(800, 500, &p1, &n1, &p2, &n2, 0), ar::kOk);
  EXPECT_EQ(n1, 200u);
  EXPECT_EQ(n2, 300u);
  ASSERT_NE(p2, nullptr);
  // The second region begins at byte 0, so the first lies 800 bytes behind it in memory.
  EXPECT_EQ(static_cast<uint8_t*>(p1) - static_cast<uint8_t*>(p2), 800);
  EXPECT_EQ(static_cast<uint8_t*>(p1)[0], 0x80);  // silence for 8-bit
  EXPECT_EQ(b->Unlock(p1, n1, p2, n2), ar::kOk);
  // Bytes 100 to 599 fit without wrapping, so there is one region and the second pointer is set to
  // null.
  ASSERT_EQ(b->Lock(100, 500, &p1, &n1, &p2, &n2, 0), ar::kOk);
  EXPECT_EQ(n1, 500u);
  EXPECT_EQ(p2, nullptr);
  EXPECT_EQ(n2, 0u);
  EXPECT_EQ(b->Unlock(p1, n1, p2, n2), ar::kOk);
  // The pointer stands at byte 100, so 1000 bytes from there would leave the buffer.
  EXPECT_EQ(b->Unlock(p1, 1000, nullptr, 0), ar::kInvalidParam);
  EXPECT_EQ(b->Lock(1000, 1, &p1, &n1, &p2, &n2, 0), ar::kInvalidParam);
  EXPECT_EQ(b->Lock(0, 1001, &p1, &n1, &p2, &n2, 0), ar::kInvalidParam);
  // A length of 0 is only valid together with the entire-buffer flag.
  EXPECT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, 0), ar::kInvalidParam);
  // The last valid position is 999; the size itself is already outside.
  EXPECT_EQ(b->SetCurrentPosition(1000), ar::kInvalidParam);
  EXPECT_EQ(b->SetCurrentPosition(500), ar::kOk);
  EXPECT_EQ(f.Position(*b), 500u);
}

TEST(AudioBuffer, PositionNotifications) {
  AudioFixture f;
  // A two-second looping buffer notified at its start, its half and its stop, like a stream.
  WaveFormat fmt = PcmFormat(2, 16, 22050);
  // 176400 bytes for two seconds, so the half is reached after exactly one second.
  const uint32_t size = 2 * fmt.avgBytesPerSec;
  plat::BufferDesc desc{kFlags | plat::buffer_flags::kLocDefer, size, &fmt};
  std::unique_ptr<SoundBuffer> b;
  ASSERT_EQ(f.device->CreateSoundBuffer(desc, b), ar::kOk);
  plat::AudioEvents events;
  // The last field is the number that Poll hands back when the position is reached; -1 means
  // nothing is waiting.
  plat::NotifyPosition positions[] = {
      {0, &events, 0}, {size / 2, &events, 1}, {plat::kNotifyOffsetStop, &events, 2}};
  ASSERT_EQ(b->SetNotificationPositions(positions, 3), ar::kOk);
  ASSERT_EQ(b->Play(plat::kPlayLooping), ar::kOk);
  // The positions can only be set while the buffer is stopped.
  EXPECT_EQ(b->SetNotificationPositions(positions, 3), ar::kInvalidCall);
  EXPECT_EQ(events.Poll(), -1);
  f.p.clock.Advance(10);  // starting at offset 0 reaches it
  EXPECT_EQ(events.Poll(), 0);
  EXPECT_EQ(events.Poll(), -1);
  // Now at 990 ms, just short of the half; the next 20 ms carry playback across it.
  f.p.clock.Advance(980);
  EXPECT_EQ(events.Poll(), -1);
  f.p.clock.Advance(20);
  EXPECT_EQ(events.Poll(), 1);
  uint32_t play = 0, write = 0;
  b->GetCurrentPosition(&play, &write);
  EXPECT_GT(write, size / 2);
  // At 2010 ms the loop has come round, so offset 0 is reached a second time.
  f.p.clock.Advance(1000);
  EXPECT_EQ(events.Poll(), 0);
  EXPECT_EQ(events.Poll(), -1);
  ASSERT_EQ(b->Stop(), ar::kOk);
  EXPECT_EQ(events.Poll(), 2);
  ASSERT_EQ(b->Stop(), ar::kOk);  // stopping a stopped buffer signals nothing
  EXPECT_EQ(events.Poll(), -1);

  // A one-shot buffer that ends signals its stop event; a waiting thread wakes.
  ASSERT_EQ(b->SetCurrentPosition(size / 2 + 4), ar::kOk);
  ASSERT_EQ(b->Play(0), ar::kOk);
  std::atomic<int> woke{-1};
  // It makes no difference whether the thread is already waiting when the clock advances, since an
  // event is kept until it is taken.
  std::thread waiter([&] { woke = events.Wait(); });
  f.p.clock.Advance(1100);
  waiter.join();
  EXPECT_EQ(woke.load(), 2);
  EXPECT_EQ(events.Poll(), -1);
}

// Double buffering as a stream does it: each notification that playback entered one half refills
// the other through Lock/Unlock, and the mix carries the source on without a gap.
TEST(AudioBuffer, RefilledHalvesPlayContinuously) {
  AudioFixture f;
  WaveFormat fmt = PcmFormat(1, 16, 44100);
  const uint32_t size = 4410 * 2;  // 100 ms, two halves of 50 ms
  const uint32_t half = size / 2;
  plat::BufferDesc desc{kFlags | plat::buffer_flags::kLocDefer, size, &fmt};
  std::unique_ptr<SoundBuffer> b;
  ASSERT_EQ(f.device->CreateSoundBuffer(desc, b), ar::kOk);
  plat::AudioEvents events;
  plat::NotifyPosition positions[] = {{0, &events, 0}, {half, &events, 1}};
  ASSERT_EQ(b->SetNotificationPositions(positions, 2), ar::kOk);
  // The ramp goes on from one refill to the next, so a stale, skipped or repeated half would show
  // as a jump. It starts low enough to stay within 16 bits for the whole run.
  int16_t next = -30000;  // the source: a ramp, one step per frame
  auto fill = [&](uint32_t which) {
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    // A half never crosses the end of the buffer, so one region holds all of it.
    ASSERT_EQ(b->Lock(which * half, half, &p1, &n1, &p2, &n2, 0), ar::kOk);
    ASSERT_EQ(n1, half);
    for (uint32_t i = 0; i < n1 / 2; ++i, ++next) std::memcpy(static_cast<uint8_t*>(p1) + 2 * i, &next, 2);
    ASSERT_EQ(b->Unlock(p1, n1, p2, n2), ar::kOk);
  };
  fill(0);
  // Half 0 is filled before play starts. The event for offset 0 comes right after the start and
  // asks for half 1.
  uint32_t nextHalf = 1;
  ASSERT_EQ(b->Play(plat::kPlayLooping), ar::kOk);
  for (int step = 0; step < 50; ++step) {
    // Polling every 5 ms leaves most of a 50 ms half to refill the other one in time.
    f.p.clock.Advance(5);
    for (int e = events.Poll(); e >= 0; e = events.Poll()) {
      uint32_t play = 0, write = 0;
      b->GetCurrentPosition(&play, &write);
      // Event 0 means that playback is in the first half and event 1 that it is in the second, so
      // the half being written is never the one being heard.
      EXPECT_EQ(e == 0, write <= half) << step;
      fill(nextHalf);
      nextHalf = 1 - nextHalf;
    }
  }
  ASSERT_GE(f.MixFrames(), 11025u);
  for (size_t i = 1; i < 11025; ++i) {
    // Neighbouring left samples differ by exactly one step of the ramp, also where two halves meet
    // and where the buffer loops.
    ASSERT_EQ(f.Mix()[2 * i] - f.Mix()[2 * i - 2], 1) << i;
  }
}

TEST(AudioOutput, NullOutputRendersOnlyVirtualTime) {
  AudioFixture f;
  EXPECT_EQ(f.p.audio.FramesRendered(), 0u);
  f.p.clock.Advance(1000);
  EXPECT_EQ(f.p.audio.FramesRendered(), 44100u);
  // The half millisecond adds no frames yet: output follows whole milliseconds, and 1009 ms give
  // 44496 frames, rounded down.
  f.p.clock.AdvanceMicros(500);
  f.p.clock.Advance(9);
  EXPECT_EQ(f.p.audio.FramesRendered(), 44100u + 396u);
  plat::Sleep(1);  // the engine's sleeps advance the mix too
  EXPECT_EQ(f.p.audio.FramesRendered(), 44100u + 441u);
  EXPECT_EQ(f.MixFrames(), 44100u + 441u);
  // The limit is in frames and only bounds what is kept, so a full second leaves 100.
  f.p.audio.SetCaptureLimit(100);
  f.p.audio.ClearCapture();
  f.p.clock.Advance(1000);
  EXPECT_EQ(f.MixFrames(), 100u);
}

TEST(AudioOutput, FailuresOnRequest) {
  plat::headless::Platform p;
  std::unique_ptr<plat::SoundDevice> device;
  // Each request fails one call only; the same call right after it succeeds.
  p.audio.FailNextDevice();
  EXPECT_NE(plat::audio().CreateDevice(device), ar::kOk);
  ASSERT_EQ(plat::audio().CreateDevice(device), ar::kOk);
  p.audio.FailNextBuffer();
  plat::BufferDesc desc{plat::buffer_flags::kPrimaryBuffer, 0, nullptr};
  std::unique_ptr<SoundBuffer> b;
  EXPECT_NE(device->CreateSoundBuffer(desc, b), ar::kOk);
  EXPECT_EQ(device->CreateSoundBuffer(desc, b), ar::kOk);
  EXPECT_EQ(device->SetCooperativeLevel(plat::kNoWindow, plat::kCooperativePriority),
            ar::kInvalidParam);
}

TEST(AudioOutput, WavRecordingMatchesTheMix) {
  AudioFixture f;
  TempFolder dir;
  ASSERT_TRUE(f.p.audio.RecordTo(dir.Native("mix.wav")));
  WaveFormat fmt = PcmFormat(1, 16, 22050);
  auto b = f.Buffer(fmt, Tone(fmt, 2205, 1000));
  b->Play(0);
  // 200 ms are 8820 frames. The tone ends after 100 ms, and the silence behind it has to be
  // recorded as well.
  f.p.clock.Advance(200);
  ASSERT_TRUE(f.p.audio.StopRecording());
  auto bytes = fixtures::ReadFile(dir.Native("mix.wav"));
  // A header of 44 bytes, then four bytes for each stereo frame.
  ASSERT_EQ(bytes.size(), 44u + 8820u * 4);
  EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
  EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0);
  auto le32 = [&](size_t at) {
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
  };
  // The RIFF size leaves out its own first 8 bytes, so it is the 36 remaining header bytes plus
  // the data. The rate is at offset 24 and the data size at 40.
  EXPECT_EQ(le32(4), 36u + 8820u * 4);
  EXPECT_EQ(le32(24), 44100u);
  EXPECT_EQ(le32(40), 8820u * 4);
  ASSERT_EQ(f.MixFrames(), 8820u);
  for (size_t i = 0; i < 2 * 8820; ++i) {
    int16_t v = static_cast<int16_t>(bytes[44 + 2 * i] | bytes[45 + 2 * i] << 8);
    ASSERT_EQ(v, f.Mix()[i]) << i;
  }
}

// Buffers made, played and destroyed on one thread while another renders, as with a sound card.
TEST(AudioOutput, ConcurrentRenderAndRelease) {
  plat::Mixer mixer(64);
  auto device = mixer.NewDevice();
  std::atomic<bool> stop{false};
  // Renders without pause, so that every call of the loop below can fall into the middle of a mix.
  std::thread render([&] {
    int16_t out[2 * 512];
    while (!stop) mixer.Render(out, 512);
  });
  WaveFormat fmt = PcmFormat(2, 16, 32000);
  auto pcm = Tone(fmt, 3000, 440);
  // Declared outside the loop, because the buffers signal it from the render thread and it must
  // outlive each of them.
  plat::AudioEvents events;
  for (int i = 0; i < 2000; ++i) {
    plat::BufferDesc desc{kFlags, static_cast<uint32_t>(pcm.size()), &fmt};
    std::unique_ptr<SoundBuffer> b;
    ASSERT_EQ(device->CreateSoundBuffer(desc, b), ar::kOk);
    plat::NotifyPosition at{0, &events, 0};
    b->SetNotificationPositions(&at, 1);
    void* p1;
    uint32_t n1;
    // The second region may be left out here, since locking the entire buffer yields just one.
    b->Lock(0, 0, &p1, &n1, nullptr, nullptr, plat::kLockEntireBuffer);
    std::memcpy(p1, pcm.data(), n1);
    b->Unlock(p1, n1, nullptr, 0);
    // Odd rounds loop and every third round is stopped, so buffers are released in different
    // states, many of them while they are still being mixed.
    b->Play(i % 2 ? plat::kPlayLooping : 0);
    b->SetVolume(-(i % 10000));
    if (i % 3 == 0) b->Stop();
  }
  // The flag must be set before the join, or the render loop would never end; the join in turn
  // comes before the mixer is destroyed.
  stop = true;
  render.join();
}

}  // namespace
