// The Ogg Vorbis decoder in whole and streaming mode, and the static Ogg loads of a channel.
#include "sound/ogg_decoder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "base/pack.h"
#include "headless/headless.h"
#include "file_fixture.h"
#include "sound/sound_manager.h"
#include "sound_fixtures.h"

namespace {

// A tone of `frames` frames in every channel.
std::vector<int16_t> ToneSamples(uint16_t channels, uint32_t rate, uint32_t frames) {
  // The tone is generated as 16-bit PCM bytes and then regrouped into samples, the form that the
  // Vorbis encoder helper takes.
  plat::WaveFormat f = fixtures::PcmFormat(channels, 16, rate);
  return fixtures::Samples16(fixtures::Tone(f, frames, 440.0));
}

// Encodes the tone, writes it under the folder and returns the native path. A failed write is
// recorded with EXPECT because ASSERT cannot be used in a function that returns a value.
std::string WriteOgg(const TempFolder& dir, const std::string& name, uint16_t channels,
                     uint32_t rate, uint32_t frames) {
  std::string path = dir.Native(name);
  EXPECT_TRUE(fixtures::WriteFile(
      path, fixtures::OggVorbisFile(channels, rate, ToneSamples(channels, rate, frames))));
  return path;
}

// The whole decode of a file, through whole mode.
std::vector<uint8_t> DecodeWhole(const std::string& path) {
  // An empty result means the load failed, so callers compare the size with an expected one before
  // trusting the contents.
  TOggDecoder d;
  if (!d.LoadFile(path.c_str())) return {};
  std::vector<uint8_t> pcm(d.Total());
  d.DecodeAll(pcm.data(), d.Total());
  return pcm;
}

// The state a decoder must show after Close and after a failed load or open: no format, no sizes,
// no file image and no streaming mode.
void ExpectZeroed(const TOggDecoder& d) {
  EXPECT_EQ(d.Format(), nullptr);
  EXPECT_EQ(d.Total(), 0u);
  EXPECT_EQ(d.Image(), nullptr);
  EXPECT_EQ(d.ImageSize(), 0u);
  EXPECT_FALSE(d.Streaming());
}

// Runs `body` on a thread of its own; fails the test when it does not end within 10 s.
template <typename Body>
void WithinWatchdog(Body body) {
  // The explicit async policy matters: a deferred task would not start until get, and wait_for
  // would report it as deferred, not ready.
  auto done = std::async(std::launch::async, body);
  ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "hangs";
  // Rethrows here anything that the body threw on its thread.
  done.get();
}

// Total is frames times channels times two bytes: 463050 * 2 * 2 = 1852200 for the stereo case and
// 22050 * 1 * 2 = 44100 for the mono one. The byte rate is the sample rate times the block size,
// 44100 * 4 = 176400.
TEST(OggDecoder, SizesAndFormats) {
  TempFolder dir;
  struct Case {
    uint16_t channels;
    uint32_t rate;
    uint32_t frames;
    uint32_t total;
    uint16_t block;
    uint32_t perSecond;
  } cases[] = {
      {2, 44100, 463050, 1852200, 4, 176400},  // 10.5 s
      {1, 22050, 22050, 44100, 2, 44100},
  };
  for (const Case& c : cases) {
    std::string path = WriteOgg(dir, "t.ogg", c.channels, c.rate, c.frames);
    TOggDecoder d;
    ASSERT_TRUE(d.LoadFile(path.c_str()));
    ASSERT_NE(d.Format(), nullptr);
    EXPECT_EQ(d.Total(), c.total);
    EXPECT_EQ(d.Format()->formatTag, plat::kWaveFormatPcm);
    EXPECT_EQ(d.Format()->channels, c.channels);
    EXPECT_EQ(d.Format()->samplesPerSec, c.rate);
    EXPECT_EQ(d.Format()->bitsPerSample, 16);
    EXPECT_EQ(d.Format()->blockAlign, c.block);
    EXPECT_EQ(d.Format()->avgBytesPerSec, c.perSecond);
    EXPECT_FALSE(d.Streaming());
    d.Close();
    ExpectZeroed(d);
  }
}

TEST(OggDecoder, StaticLoadOnAChannel) {
  plat::headless::Platform p;
  TempFolder dir;
  ASSERT_TRUE(CreateSoundManager(7));
  ASSERT_TRUE(gSound->CreateChannels(1));
  TDSBuffer& ch = *gSound->Channel(0);
  std::string path = WriteOgg(dir, "long.ogg", 2, 44100, 463050);
  ASSERT_TRUE(ch.LoadOggFile(path.c_str(), gSound->device.get()));
  // Length is in milliseconds: 463050 frames / 44100 per second = 10.5 s.
  EXPECT_EQ(ch.length, 10500u);
  EXPECT_EQ(ch.streaming, 0);
  EXPECT_EQ(ch.frequency, 44100);
  // The buffer holds the whole decode.
  std::vector<uint8_t> whole = DecodeWhole(path);
  void* at = nullptr;
  uint32_t bytes = 0;
  // The flag asks for the entire buffer, so the offset and size are passed as 0 and no second
  // region is needed.
  ASSERT_EQ(ch.buffer->Lock(0, 0, &at, &bytes, nullptr, nullptr, plat::kLockEntireBuffer), 0);
  // Must hold before memcmp, which reads that many bytes from both sides.
  ASSERT_EQ(bytes, whole.size());
  EXPECT_EQ(std::memcmp(at, whole.data(), bytes), 0);
  ch.buffer->Unlock(at, bytes, nullptr, 0);
  ReleaseSoundManager();
}

TEST(OggDecoder, FilesThatAreNotOggVorbisFailZeroed) {
  TempFolder dir;
  plat::WaveFormat f = fixtures::PcmFormat(2, 16, 44100);
  std::string wave = dir.Native("WAVE.OGG");
  ASSERT_TRUE(fixtures::WriteFile(wave, fixtures::WaveFile(f, fixtures::Tone(f, 44100, 440.0))));
  std::string empty = dir.Native("EMPTY.OGG");
  ASSERT_TRUE(fixtures::WriteFile(empty, {}));
  // A wave file under an Ogg name, an empty file, an absent one and a folder. One decoder tries
  // both modes in turn, so the failed load must leave nothing behind that shows after the failed
  // open.
  for (const std::string& path : {wave, empty, dir.Native("ABSENT.OGG"), dir.Path()}) {
    TOggDecoder d;
    EXPECT_FALSE(d.LoadFile(path.c_str())) << path;
    ExpectZeroed(d);
    EXPECT_FALSE(d.OpenStream(path.c_str())) << path;
    ExpectZeroed(d);
  }
  // Six channels decode, but no buffer plays them.
  std::string six = dir.Native("six.ogg");
  std::string sixWave = dir.Native("six.wav");
  // Needs the sox and oggenc programs on the machine that runs the tests.
  ASSERT_TRUE(fixtures::Run("sox -q -n -r 44100 -c 6 -b 16 '" + sixWave + "' synth 0.1 sine 440"));
  ASSERT_TRUE(fixtures::Run("oggenc -Q -o '" + six + "' '" + sixWave + "'"));
  TOggDecoder d;
  EXPECT_FALSE(d.LoadFile(six.c_str()));
  ExpectZeroed(d);
}

TEST(OggDecoder, LoadFromHandleTakesOnlyTheBytesPresent) {
  TempFolder dir;
  std::string path = WriteOgg(dir, "t.ogg", 1, 22050, 2205);
  std::vector<uint8_t> bytes = fixtures::ReadFile(path);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  TOggDecoder d;
  // A size past the end of the file fails before anything is allocated for it.
  EXPECT_FALSE(d.LoadFromHandle(file, 0xFFFFFF00u));
  ExpectZeroed(d);
  // One byte too many is refused as well. The exact size then succeeds on the same FILE, so a
  // refused load must not spoil the stream for the next one.
  EXPECT_FALSE(d.LoadFromHandle(file, static_cast<uint32_t>(bytes.size() + 1)));
  ExpectZeroed(d);
  ASSERT_TRUE(d.LoadFromHandle(file, static_cast<uint32_t>(bytes.size())));
  EXPECT_EQ(d.Total(), 4410u);
  std::fclose(file);  // the stream stays the caller's

  // The callbacks: whole elements only, nothing for an element size of 0 or past the end.
  TOggDecoder m;
  file = std::fopen(path.c_str(), "rb");
  ASSERT_TRUE(m.LoadFromHandle(file, static_cast<uint32_t>(bytes.size())));
  std::fclose(file);
  uint8_t into[16];
  // The file is already closed, so the callbacks serve the image held by the decoder. Seeking to
  // the start makes the test independent of where loading left the position.
  ASSERT_EQ(OggMemSeek(&m, 0, SEEK_SET), 0);
  EXPECT_EQ(OggMemRead(into, 0, 4, &m), 0u);
  // Two elements of three bytes: the return value counts elements, while the position advances by
  // 6 bytes.
  EXPECT_EQ(OggMemRead(into, 3, 2, &m), 2u);
  EXPECT_EQ(std::memcmp(into, bytes.data(), 6), 0);
  EXPECT_EQ(OggMemTell(&m), 6);
  ASSERT_EQ(OggMemSeek(&m, -5, SEEK_END), 0);
  EXPECT_EQ(OggMemRead(into, 2, 8, &m), 2u);  // 5 bytes left: two whole elements
  // The fifth byte, too short for an element of two, was used up by the read before, so even
  // single-byte reads now get nothing.
  EXPECT_EQ(OggMemRead(into, 1, 8, &m), 0u);
  // Seeking far past the end is accepted; it is the following read that returns nothing.
  ASSERT_EQ(OggMemSeek(&m, 1000000, SEEK_CUR), 0);
  EXPECT_EQ(OggMemRead(into, 1, 8, &m), 0u);
  // An unknown origin is an error, and so is a null decoder in the calls below.
  EXPECT_EQ(OggMemSeek(&m, 0, 7), -1);
  EXPECT_EQ(OggMemSeek(nullptr, 0, SEEK_SET), -1);
  EXPECT_EQ(OggMemTell(nullptr), -1);
  EXPECT_EQ(OggMemRead(into, 1, 1, nullptr), 0u);
}

TEST(OggDecoder, StreamingReadsWrapAtTheEnd) {
  TempFolder dir;
  std::string path = WriteOgg(dir, "t.ogg", 1, 22050, 22050);  // 44100 bytes
  std::vector<uint8_t> whole = DecodeWhole(path);
  ASSERT_EQ(whole.size(), 44100u);
  TOggDecoder d;
  ASSERT_TRUE(d.OpenStream(path.c_str()));
  EXPECT_TRUE(d.Streaming());
  EXPECT_FALSE(d.OpenStream(path.c_str()));  // the first stays open
  EXPECT_TRUE(d.Streaming());
  std::vector<uint8_t> got(44100);
  ASSERT_TRUE(d.StreamRead(got.data(), 44100));  // exactly the whole: no wrap yet
  // Reaching the last byte is not a wrap; that takes a read that still wants bytes once the end is
  // reached.
  EXPECT_FALSE(d.Wrapped());
  EXPECT_EQ(got, whole);
  ASSERT_TRUE(d.StreamRead(got.data(), 1000));
  EXPECT_TRUE(d.Wrapped());
  // EndOffset is the place in the destination where the file's data ran out. The stream already
  // stood at its end, so that is 0 and all 1000 bytes come from the start.
  EXPECT_EQ(d.EndOffset(), 0u);
  EXPECT_EQ(std::memcmp(got.data(), whole.data(), 1000), 0);
  ASSERT_TRUE(d.StreamRead(got.data(), 44100));  // 1000 bytes before the end, then the start
  EXPECT_TRUE(d.Wrapped());
  // The stream stood at byte 1000, so 44100 - 1000 = 43100 bytes remained, and the last 1000 of
  // the destination repeat the opening of the file.
  EXPECT_EQ(d.EndOffset(), 43100u);
  EXPECT_EQ(std::memcmp(got.data() + 43100, whole.data(), 1000), 0);
  EXPECT_FALSE(d.Exhausted());
  TOggDecoder whole_mode;
  ASSERT_TRUE(whole_mode.LoadFile(path.c_str()));
  // A decoder loaded in whole mode refuses streaming reads.
  EXPECT_FALSE(whole_mode.StreamRead(got.data(), 10));
}

TEST(OggDecoder, StreamsWithoutSamplesOrSeekEndTheirReads) {
  TempFolder dir;
  std::string silent = dir.Native("none.ogg");
  ASSERT_TRUE(fixtures::WriteFile(silent, fixtures::OggVorbisFile(2, 44100, {})));
  WithinWatchdog([&] {
    TOggDecoder d;
    ASSERT_TRUE(d.OpenStream(silent.c_str()));
    // Filled with a nonzero pattern so that the zeros expected below must have been written by the
    // read.
    std::vector<uint8_t> got(8192, 0x55);
    // The read succeeds even with no samples to give; Exhausted is what tells the caller that the
    // silence is not decoded sound.
    EXPECT_TRUE(d.StreamRead(got.data(), 8192));
    EXPECT_TRUE(d.Wrapped());
    EXPECT_TRUE(d.Exhausted());
    EXPECT_EQ(got, std::vector<uint8_t>(8192, 0));
  });
  // A pipe cannot seek back to the start: the read after its end gives silence and ends.
  std::vector<uint8_t> bytes = fixtures::OggVorbisFile(1, 22050, ToneSamples(1, 22050, 2205));
  std::string fifo = dir.Native("pipe.ogg");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a pipe blocks until its other end is opened too, so the writer needs its own thread,
  // started before OpenStream.
  std::thread writer([&] {
    std::FILE* w = std::fopen(fifo.c_str(), "wb");
    if (!w) return;
    std::fwrite(bytes.data(), 1, bytes.size(), w);
    std::fclose(w);
  });
  WithinWatchdog([&] {
    TOggDecoder d;
    ASSERT_TRUE(d.OpenStream(fifo.c_str()));
    std::vector<uint8_t> got(20000, 0x55);
    EXPECT_TRUE(d.StreamRead(got.data(), 20000));
    EXPECT_TRUE(d.Wrapped());
    // 2205 mono frames of two bytes give 4410 bytes of sound; the rest of the 20000 is silence.
    EXPECT_EQ(d.EndOffset(), 4410u);
    EXPECT_TRUE(d.Exhausted());
    EXPECT_EQ(got[19999], 0);
  });
  // A failed ASSERT inside the watchdog returns only from there, so this join is still reached;
  // destroying a joinable thread would terminate the process.
  writer.join();
}

// Damaged files: every decode stays inside its destination (the sanitizer build checks).
TEST(OggDecoder, FlippedBytesNeverWriteOutside) {
  std::vector<uint8_t> good = fixtures::OggVorbisFile(2, 22050, ToneSamples(2, 22050, 11025));
  TempFolder dir;
  std::string path = dir.Native("bad.ogg");
  // A fixed seed makes each run damage the same bytes, so a failure can be repeated.
  uint32_t seed = 1;
  int loaded = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> bad = good;
    // From one to eight flips a round. The upper bits of the seed choose the byte and its low
    // three bits the bit: the first seed is 1103527590, which is 6 modulo 8, so bit 6 is flipped.
    for (int k = 0; k < 1 + round % 8; ++k) {
      seed = seed * 1103515245u + 12345u;
      bad[(seed >> 8) % bad.size()] ^= static_cast<uint8_t>(1u << (seed % 8));
    }
    ASSERT_TRUE(fixtures::WriteFile(path, bad));
    TOggDecoder d;
    if (d.LoadFile(path.c_str())) {
      ++loaded;
      // Sized to exactly Total, so a write of even one byte more falls outside the allocation.
      std::vector<uint8_t> pcm(d.Total());
      EXPECT_TRUE(d.DecodeAll(pcm.data(), d.Total()));
    }
    TOggDecoder s;
    if (s.OpenStream(path.c_str())) {
      std::vector<uint8_t> pcm(30000);
      EXPECT_TRUE(s.StreamRead(pcm.data(), 30000));
    }
  }
  // Guards against a vacuous pass in which every damaged file was refused and DecodeAll never ran.
  EXPECT_GT(loaded, 0);
}

TEST(OggDecoder, APackEntryEqualsTheFile) {
  plat::headless::Platform p;
  TempFolder dir;
  dir.UseAsProgramFolder();
  std::vector<uint8_t> ogg = fixtures::OggVorbisFile(2, 44100, ToneSamples(2, 44100, 30000));
  dir.Write("A.WAV", "RIFF0000WAVE");  // another entry before it
  dir.Write("MUSIC.OGG", std::string(ogg.begin(), ogg.end()));
  ASSERT_TRUE(BuildPack("sounds", {{"A.WAV", kPackTypeWAV}, {"MUSIC.OGG", kPackTypeOgg}}));
  TPack pack(TString(std::string(plat::ProgramFolder()) + "sounds"));
  ASSERT_TRUE(pack.LoadList());
  ASSERT_TRUE(pack.Find(TString("MUSIC"), kPackTypeOgg));
  ASSERT_TRUE(pack.Open(TPack::kStdioStream));
  // LoadOggHandle is given only a stream and a size, so the pack must first be positioned at the
  // entry. Find selects the entry and Open provides the stream, which fixes the order of these
  // calls.
  ASSERT_TRUE(pack.Seek());
  ASSERT_TRUE(CreateSoundManager(7));
  ASSERT_TRUE(gSound->CreateChannels(2));
  TDSBuffer& fromPack = *gSound->Channel(0);
  TDSBuffer& fromFile = *gSound->Channel(1);
  ASSERT_TRUE(fromPack.LoadOggHandle(pack.Stream(), static_cast<uint32_t>(pack.GetSize()),
                                     gSound->device.get()));
  // Closed before the buffers are compared, so the channel's sound cannot depend on the pack
  // staying open.
  pack.Close();
  ASSERT_TRUE(fromFile.LoadOggFile(dir.Native("MUSIC.OGG").c_str(), gSound->device.get()));
  void* a = nullptr;
  void* b = nullptr;
  uint32_t na = 0, nb = 0;
  ASSERT_EQ(fromPack.buffer->Lock(0, 0, &a, &na, nullptr, nullptr, plat::kLockEntireBuffer), 0);
  ASSERT_EQ(fromFile.buffer->Lock(0, 0, &b, &nb, nullptr, nullptr, plat::kLockEntireBuffer), 0);
  // 30000 stereo frames of four bytes each.
  ASSERT_EQ(na, 120000u);
  ASSERT_EQ(na, nb);
  EXPECT_EQ(std::memcmp(a, b, na), 0);
  fromPack.buffer->Unlock(a, na, nullptr, 0);
  fromFile.buffer->Unlock(b, nb, nullptr, 0);
  ReleaseSoundManager();
}

}  // namespace
