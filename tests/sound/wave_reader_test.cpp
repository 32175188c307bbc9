// The WAV reader on files made by sox and ffmpeg at test time and on malformed ones of our own.
#include "sound/wave_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <string>

#include "file_fixture.h"
#include "sound_fixtures.h"

namespace {

using fixtures::PcmFormat;
using fixtures::RiffWriter;
using fixtures::Tone;

// Writes WAV files into a temporary folder, made by outside tools or assembled chunk by chunk, and
// checks what TWaveReader accepts and which bytes it returns. The order of calls is the same
// throughout: OpenFile or OpenHandle judges the header and format, FindData goes to the samples
// and settles their size, and then Read or ReadLooped delivers them. Sizes written in a file are
// claims that the reader has to cut to what is really there. The numbers put into file names keep
// the cases of one test from overwriting each other.
std::string Numbered(const char* stem, int n, const char* extension) {
  std::ostringstream name;
  name << stem << n << extension;
  return name.str();
}

// Needs a successful FindData first, as the size comes from there, and no read in between if the
// result is to be the whole data. A failed read is reported but does not stop the test, since
// ASSERT cannot be used in a function that returns a value.
std::vector<uint8_t> ReadAll(TWaveReader& r) {
  std::vector<uint8_t> out(r.DataSize());
  EXPECT_TRUE(r.Read(r.DataSize(), out.data()));
  return out;
}

// Every playable combination, converted from our own raw PCM by sox, reads back unchanged.
TEST(WaveReader, FilesMadeBySox) {
  TempFolder dir;
  int n = 0;
  for (uint16_t bits : {8, 16}) {
    for (uint16_t channels : {1, 2}) {
      for (uint32_t rate : {22050u, 44100u}) {
        SCOPED_TRACE(testing::Message() << bits << "bit " << channels << "ch " << rate);
        plat::WaveFormat fmt = PcmFormat(channels, bits, rate);
        // A tenth of a second and one frame more: 2206 or 4411 frames. At 8 bits, mono and 44100
        // Hz that makes 4411 bytes, an odd chunk that RIFF pads to even length, and the pad byte
        // must not count as data.
        auto pcm = Tone(fmt, rate / 10 + 1, 1000);
        std::string raw = dir.Native(Numbered("in", n, ".raw"));
        // The number goes up only here, so the raw input and the WAV made from it share one.
        std::string wav = dir.Native(Numbered("out", n++, ".wav"));
        ASSERT_TRUE(fixtures::WriteFile(raw, pcm));
        std::ostringstream command;
        // Raw input has no header, so sox must be told all of its format. WAV keeps 8-bit samples
        // unsigned and 16-bit ones signed; our PCM follows the same rule and can be compared byte
        // for byte.
        command << "sox -t raw -r " << rate << " -e " << (bits == 8 ? "unsigned" : "signed")
                << " -b " << bits << " -c " << channels << " '" << raw << "' -t wav '" << wav
                << "'";
        ASSERT_TRUE(fixtures::Run(command.str()));
        TWaveReader r;
        ASSERT_TRUE(r.OpenFile(wav.c_str()));
        ASSERT_NE(r.Format(), nullptr);
        EXPECT_EQ(r.Format()->formatTag, plat::kWaveFormatPcm);
        EXPECT_EQ(r.Format()->channels, channels);
        EXPECT_EQ(r.Format()->bitsPerSample, bits);
        EXPECT_EQ(r.Format()->samplesPerSec, rate);
        EXPECT_EQ(r.Format()->blockAlign, fmt.blockAlign);
        ASSERT_TRUE(r.FindData());
        EXPECT_EQ(r.DataSize(), pcm.size());
        EXPECT_EQ(ReadAll(r), pcm);
      }
    }
  }
}

// The extensible header with the PCM sub-format, as ffmpeg writes it for a mono stream with a
// named speaker and for rates above 48 kHz.
TEST(WaveReader, ExtensibleFromFfmpeg) {
  TempFolder dir;
  struct Case {
    const char* args;
    uint16_t channels;
    uint32_t rate;
  } cases[] = {{"-ar 22050 -af aformat=channel_layouts=FL", 1, 22050},
               {"-ar 96000 -ac 2", 2, 96000}};
  int n = 0;
  for (const Case& c : cases) {
    std::string wav = dir.Native(Numbered("ext", n++, ".wav"));
    std::ostringstream command;
    command << "ffmpeg -loglevel error -y -f lavfi -i sine=f=1000:d=0.2 " << c.args
            << " -c:a pcm_s16le '" << wav << "'";
    ASSERT_TRUE(fixtures::Run(command.str()));
    auto bytes = fixtures::ReadFile(wav);
    ASSERT_GT(bytes.size(), 40u);
    // The format tag lies at byte 20, after 12 bytes of RIFF header and 8 of chunk header, low
    // byte first. Without this check a tool that wrote a plain header would let the test pass
    // without trying the extensible one.
    ASSERT_EQ(bytes[20] | bytes[21] << 8, plat::kWaveFormatExtensible) << c.args;
    TWaveReader r;
    ASSERT_TRUE(r.OpenFile(wav.c_str())) << c.args;
    EXPECT_EQ(r.Format()->channels, c.channels);
    EXPECT_EQ(r.Format()->samplesPerSec, c.rate);
    ASSERT_TRUE(r.FindData());
    // 0.2 s of 16-bit samples: 22050 / 5 x 2 x 1 = 8820 bytes, and 96000 / 5 x 2 x 2 = 76800.
    EXPECT_EQ(r.DataSize(), c.rate / 5 * 2 * c.channels);
  }
  // Our own extensible file reads back its samples exactly.
  plat::WaveFormat fmt = PcmFormat(2, 8, 11025);
  fmt.formatTag = plat::kWaveFormatExtensible;
  fmt.validBitsPerSample = 8;
  // Front left and front right, one bit each.
  fmt.channelMask = 3;
  std::memcpy(fmt.subFormat, plat::kPcmSubFormat, 16);
  auto pcm = Tone(fmt, 300, 500);
  std::string path = dir.Native("own.wav");
  ASSERT_TRUE(fixtures::WriteFile(path, RiffWriter().Format(fmt).Chunk("data", pcm).Bytes()));
  TWaveReader r;
  ASSERT_TRUE(r.OpenFile(path.c_str()));
  EXPECT_EQ(r.Format()->channelMask, 3u);
  ASSERT_TRUE(r.FindData());
  EXPECT_EQ(ReadAll(r), pcm);
}

// One file and what the reader should make of it. Where findsData is set, the samples must all be
// 0x11, because the loop that uses these cases compares against that value.
struct Malformed {
  const char* name;
  std::vector<uint8_t> bytes;
  bool opens;     // the header and format are accepted
  bool findsData;
  // The size after cutting to the file and to the RIFF size, not the one the chunk claims; not
  // looked at when findsData is false.
  uint32_t dataSize;
};

// Builds the 16 bytes of a plain fmt body, low byte first: 44100 as four bytes is 44 AC 00 00.
// Nothing is checked or derived, so a case can pass values that contradict each other, such as a
// block size of 0 for 16-bit samples.
std::vector<uint8_t> Fmt16(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t avg,
                           uint16_t align, uint16_t bits) {
  std::vector<uint8_t> b;
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  put(tag, 2);
  put(channels, 2);
  put(rate, 4);
  put(avg, 4);
  put(align, 2);
  put(bits, 2);
  return b;
}

TEST(WaveReader, MalformedFilesFailCleanly) {
  plat::WaveFormat good = PcmFormat(1, 16, 22050);
  std::vector<uint8_t> data(400, 0x11);
  std::vector<uint8_t> junk(10, 0xEE);
  plat::WaveFormat floatSub = PcmFormat(1, 16, 22050);
  floatSub.formatTag = plat::kWaveFormatExtensible;
  std::memcpy(floatSub.subFormat, plat::kPcmSubFormat, 16);
  // The first byte of the sub-format tells PCM (1) from float (3); the other 15 stay the same, so
  // the reader has to look at this one.
  floatSub.subFormat[0] = 3;
  std::vector<uint8_t> shortFmt = Fmt16(1, 1, 22050, 44100, 2, 16);
  // Two bytes short of the full 16, which cuts off the bits per sample.
  shortFmt.resize(14);
  auto plain = RiffWriter().Format(good).Chunk("data", data).Bytes();
  // The fmt body takes up bytes 20 to 35, so a cut at 30 falls inside it.
  std::vector<uint8_t> truncatedHeader(plain.begin(), plain.begin() + 30);
  std::vector<uint8_t> notRiff = plain;
  notRiff[0] = 'X';

  // The RIFF size counts from behind its own field: 4 for "WAVE", 24 for the fmt chunk, 8 for the
  // data header, then samples. With 4 + 24 + 8 + 100 only 100 of the 400 samples' bytes belong to
  // the file, with 4 + 24 the data chunk lies outside, and with 0 even "WAVE" does. Sizes that are
  // too large are cut instead of refused. The "fact" and "junk" chunks have odd lengths, 3 and 1,
  // to test the step to the next chunk.
  std::vector<Malformed> cases = {
      {"plain", plain, true, true, 400},
      {"not RIFF", notRiff, false, false, 0},
      {"not WAVE", RiffWriter("AVI ").Format(good).Chunk("data", data).Bytes(), false, false, 0},
      {"empty file", {}, false, false, 0},
      {"truncated header", truncatedHeader, false, false, 0},
      {"no fmt", RiffWriter().Chunk("data", data).Bytes(), false, false, 0},
      {"fmt of 14 bytes", RiffWriter().Chunk("fmt ", shortFmt).Chunk("data", data).Bytes(), false, false, 0},
      {"fmt past the end", RiffWriter().ChunkWithSize("fmt ", 400, Fmt16(1, 1, 22050, 44100, 2, 16)).Bytes(), false, false, 0},
      {"zero channels", RiffWriter().Chunk("fmt ", Fmt16(1, 0, 22050, 0, 0, 16)).Chunk("data", data).Bytes(), false, false, 0},
      {"three channels", RiffWriter().Chunk("fmt ", Fmt16(1, 3, 22050, 132300, 6, 16)).Chunk("data", data).Bytes(), false, false, 0},
      {"zero rate", RiffWriter().Chunk("fmt ", Fmt16(1, 1, 0, 0, 2, 16)).Chunk("data", data).Bytes(), false, false, 0},
      {"4 bits", RiffWriter().Chunk("fmt ", Fmt16(1, 1, 22050, 11025, 0, 4)).Chunk("data", data).Bytes(), false, false, 0},
      {"zero block", RiffWriter().Chunk("fmt ", Fmt16(1, 1, 22050, 44100, 0, 16)).Chunk("data", data).Bytes(), false, false, 0},
      {"ADPCM tag", RiffWriter().Chunk("fmt ", Fmt16(2, 1, 22050, 11100, 512, 4)).Chunk("data", data).Bytes(), false, false, 0},
      {"MP3 tag", RiffWriter().Chunk("fmt ", Fmt16(0x55, 2, 44100, 16000, 1, 0)).Chunk("data", data).Bytes(), false, false, 0},
      {"float sub-format", RiffWriter().Format(floatSub).Chunk("data", data).Bytes(), false, false, 0},
      {"extensible without fields", RiffWriter().Chunk("fmt ", Fmt16(0xFFFE, 1, 22050, 44100, 2, 16)).Chunk("data", data).Bytes(), false, false, 0},
      {"no data chunk", RiffWriter().Format(good).Chunk("LIST", junk).Bytes(), true, false, 0},
      {"data size lies", RiffWriter().Format(good).ChunkWithSize("data", 0x7FFFFFF0, data).Bytes(), true, true, 400},
      {"RIFF size too big", RiffWriter().Format(good).Chunk("data", data).Bytes(0x7FFFFFFF), true, true, 400},
      {"RIFF size cuts the data", RiffWriter().Format(good).Chunk("data", data).Bytes(4 + 24 + 8 + 100), true, true, 100},
      {"RIFF size cuts before data", RiffWriter().Format(good).Chunk("data", data).Bytes(4 + 24), true, false, 0},
      {"RIFF size zero", RiffWriter().Format(good).Chunk("data", data).Bytes(0), false, false, 0},
      {"chunks before data", RiffWriter().Format(good).Chunk("LIST", junk).Chunk("fact", {1, 2, 3}).Chunk("data", data).Bytes(), true, true, 400},
      {"fmt after a chunk", RiffWriter().Chunk("junk", {9}).Format(good).Chunk("data", data).Bytes(), true, true, 400},
      {"empty data", RiffWriter().Format(good).Chunk("data", {}).Bytes(), true, true, 0},
  };
  TempFolder dir;
  int n = 0;
  for (const Malformed& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.Native(Numbered("m", n++, ".wav"));
    ASSERT_TRUE(fixtures::WriteFile(path, c.bytes));
    TWaveReader r;
    EXPECT_EQ(r.OpenFile(path.c_str()), c.opens);
    // Called after a refused open too, where it must return false.
    EXPECT_EQ(r.FindData(), c.findsData);
    if (!c.findsData) continue;
    EXPECT_EQ(r.DataSize(), c.dataSize);
    // A region longer than the data reads the data and silence, never what follows it.
    std::vector<uint8_t> region(c.dataSize + 64, 0x55);
    // Asking for 64 bytes too many still succeeds. The region starts out as 0x55, so a byte the
    // reader left untouched fails the check as well.
    EXPECT_TRUE(r.Read(static_cast<uint32_t>(region.size()), region.data()));
    for (size_t i = 0; i < region.size(); ++i) {
      // In the case cut to 100 bytes the file goes on with 0x11, yet bytes 100 to 163 of the
      // region must be zero.
      ASSERT_EQ(region[i], i < c.dataSize ? 0x11 : 0x00) << i;
    }
  }
  TWaveReader missing;
  EXPECT_FALSE(missing.OpenFile(dir.Native("absent.wav").c_str()));
  // On POSIX systems a folder can be opened for reading, so a successful open alone does not prove
  // that there is a file.
  EXPECT_FALSE(missing.OpenFile(dir.Path().c_str()));  // a folder
  EXPECT_FALSE(missing.FindData());
}

TEST(WaveReader, LoopedReads) {
  TempFolder dir;
  plat::WaveFormat fmt = PcmFormat(1, 8, 8000);
  std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // A chunk after the data must never be read as samples.
  std::string path = dir.Native("loop.wav");
  ASSERT_TRUE(fixtures::WriteFile(
      path, RiffWriter().Format(fmt).Chunk("data", data).Chunk("LIST", std::vector<uint8_t>(40, 0xEE)).Bytes()));
  TWaveReader r;
  ASSERT_TRUE(r.OpenFile(path.c_str()));
  ASSERT_TRUE(r.FindData());
  uint8_t out[64];
  // One byte is one frame here, so the counts below are also positions: 4 of 10 read leaves 6.
  ASSERT_TRUE(r.ReadLooped(4, out));
  EXPECT_FALSE(r.Wrapped());
  EXPECT_EQ(r.BytesLeft(), 6u);
  // Exactly the bytes left: no wrap, nothing left.
  ASSERT_TRUE(r.ReadLooped(6, out));
  EXPECT_FALSE(r.Wrapped());
  EXPECT_EQ(r.BytesLeft(), 0u);
  EXPECT_EQ(out[5], 10);
  // The next read wraps at once.
  ASSERT_TRUE(r.ReadLooped(3, out));
  EXPECT_TRUE(r.Wrapped());
  EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(r.BytesLeft(), 7u);
  // A read longer than the whole data wraps as often as needed, staying inside it.
  ASSERT_TRUE(r.ReadLooped(27, out));
  EXPECT_TRUE(r.Wrapped());
  // The read starts at position 3 and takes 7 + 10 + 10 = 27 bytes, so it wraps twice and stops
  // exactly at the end. Byte 0 is 4, byte 7 is 1 again and byte 26 is 10.
  for (int i = 0; i < 27; ++i) EXPECT_EQ(out[i], (3 + i) % 10 + 1) << i;
  EXPECT_EQ(r.BytesLeft(), 0u);
}

// A WAV inside a larger file, as in a sound pack: chunk positions are the file's, looping goes
// back to this entry's data, and the caller's descriptor stays open and unmoved.
TEST(WaveReader, EntryInsideAPack) {
  TempFolder dir;
  plat::WaveFormat fmt = PcmFormat(1, 8, 8000);
  std::vector<uint8_t> data = {10, 20, 30, 40, 50, 60};
  // Both sizes in this entry claim far more than its 6 bytes of data, so only the size given to
  // OpenHandle can keep the reader out of the next entry.
  auto entry = RiffWriter().Format(fmt).ChunkWithSize("data", 1000, data).Bytes(0x7FFFFFFF);
  auto next = RiffWriter().Format(fmt).Chunk("data", std::vector<uint8_t>(100, 0xCD)).Bytes();
  auto pack = fixtures::Concat({std::vector<uint8_t>(1234, 0xAB), entry, next});
  std::string path = dir.Native("pack.dat");
  ASSERT_TRUE(fixtures::WriteFile(path, pack));
  int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // An arbitrary mark, checked again once the reader is gone. A duplicated descriptor shares its
  // position with the original, so a plain seek and read on a duplicate would move it too.
  ASSERT_EQ(::lseek(fd, 17, SEEK_SET), 17);
  {
    TWaveReader r;
    ASSERT_TRUE(r.OpenHandle(fd, 1234, static_cast<int64_t>(entry.size())));
    ASSERT_TRUE(r.FindData());
    EXPECT_EQ(r.DataSize(), 6u);  // the lying size is cut at the entry's end
    uint8_t out[9];
    ASSERT_TRUE(r.ReadLooped(9, out));
    EXPECT_TRUE(r.Wrapped());
    EXPECT_EQ(std::vector<uint8_t>(out, out + 9),
              (std::vector<uint8_t>{10, 20, 30, 40, 50, 60, 10, 20, 30}));
  }
  // The reader went out of scope at the brace above; fcntl would return -1 had it closed the
  // descriptor.
  EXPECT_NE(::fcntl(fd, F_GETFD), -1);
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 17);
  {
    // Without a size the entry runs to the end of the file.
    TWaveReader r;
    ASSERT_TRUE(r.OpenHandle(fd, 1234));
    ASSERT_TRUE(r.FindData());
    // The claimed 1000 bytes are now cut at the end of the pack: 1428 - 1234 - 44 = 150, which is
    // this entry's 6 bytes and the 144 of the next entry.
    EXPECT_EQ(r.DataSize(), pack.size() - 1234 - 44);
  }
  TWaveReader outside;
  EXPECT_FALSE(outside.OpenHandle(fd, static_cast<int64_t>(pack.size()) + 1));
  TWaveReader offsetOfJunk;
  // The pack starts with filler, so there is no RIFF header at 0.
  EXPECT_FALSE(offsetOfJunk.OpenHandle(fd, 0));
  ::close(fd);
  TWaveReader badFd;
  EXPECT_FALSE(badFd.OpenHandle(-1, 0));
}

}  // namespace
