/*
 * Makes audio input for tests in memory and measures the sound that comes out. Tone produces raw
 * PCM for a WaveFormat, RiffWriter wraps such bytes in chunks, and WaveFile joins the two steps
 * into a complete file; OggVorbisFile encodes 16-bit samples with libvorbis instead. On the output
 * side, Samples16 turns bytes into samples, and the measuring functions read them as interleaved
 * stereo. The remaining helpers move bytes to and from disk and run shell commands.
 */
#include "sound_fixtures.h"

#include <sys/wait.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace fixtures {
namespace {

// Writes the lowest byte first, whatever the host's byte order: 0x1234 in 2 bytes becomes 34 12.
// Higher bytes that don't fit are dropped.
void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutId(std::vector<uint8_t>& out, const char* id) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(id[i]));
}

}  // namespace

std::vector<uint8_t> OggVorbisFile(uint16_t channels, uint32_t rate,
                                   const std::vector<int16_t>& samples, float quality) {
  std::vector<uint8_t> out;
  vorbis_info info;
  vorbis_info_init(&info);
  // Settings the encoder refuses give an empty result, so callers can tell failure by the size.
  if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
    vorbis_info_clear(&info);
    return out;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1);
  ogg_page page;
  auto append = [&out](const ogg_page& p) {
    out.insert(out.end(), p.header, p.header + p.header_len);
    out.insert(out.end(), p.body, p.body + p.body_len);
  };
  ogg_packet header, commentHeader, codeHeader;
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentHeader);
  // The three headers must enter the stream in this order ahead of any audio. The flush that
  // follows closes their last page, because Vorbis requires audio to begin on a fresh page.
  ogg_stream_packetin(&stream, &codeHeader);
  while (ogg_stream_flush(&stream, &page) != 0) append(page);
  // Samples are interleaved, and an incomplete last frame is dropped by the division.
  const size_t frames = samples.size() / channels;
  size_t at = 0;
  for (;;) {
    // Feeds up to 1024 frames a turn, then makes one more turn with n = 0: 2500 frames go in as
    // 1024, 1024, 452 and 0. That last turn is needed, since it marks the end and drains the
    // blocks still held by the encoder.
    size_t n = std::min<size_t>(1024, frames - at);
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
      for (size_t i = 0; i < n; ++i) {
        for (int c = 0; c < channels; ++c) {
          // The encoder takes one float array per channel, so the samples are separated here and
          // scaled so that -32768 becomes -1.0.
          buffer[c][i] = static_cast<float>(samples[(at + i) * channels + c]) / 32768.0f;
        }
      }
      at += n;
    }
    vorbis_analysis_wrote(&dsp, static_cast<int>(n));  // 0: the end of the stream
    // Blocks don't match the portions fed in: one portion may complete none or several, so every
    // ready block is drained before more samples are given.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) append(page);
      }
    }
    if (n == 0) break;
  }
  while (ogg_stream_flush(&stream, &page) != 0) append(page);
  ogg_stream_clear(&stream);
  // The block and the encoder state refer to info, so info is cleared last.
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

std::vector<int16_t> Samples16(const std::vector<uint8_t>& pcm) {
  // An odd last byte is ignored.
  std::vector<int16_t> out(pcm.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<int16_t>(static_cast<uint16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8)));
  }
  return out;
}

plat::WaveFormat PcmFormat(uint16_t channels, uint16_t bits, uint32_t rate) {
  plat::WaveFormat f;
  f.formatTag = plat::kWaveFormatPcm;
  f.channels = channels;
  f.bitsPerSample = bits;
  f.samplesPerSec = rate;
  // Bytes per frame over all channels: 2 channels of 16 bits give 4, and at 44100 frames a second
  // the next line yields 176400 bytes.
  f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
  f.avgBytesPerSec = rate * f.blockAlign;
  return f;
}

std::vector<uint8_t> Tone(const plat::WaveFormat& format, uint32_t frames, double frequency,
                          double amplitude) {
  std::vector<uint8_t> out;
  const double kTwoPi = 6.283185307179586;
  for (uint32_t i = 0; i < frames; ++i) {
    // The amplitude is on the 16-bit scale for both sample sizes, and every channel of a frame
    // gets the same value.
    double v = amplitude * std::sin(kTwoPi * frequency * i / format.samplesPerSec);
    for (int c = 0; c < format.channels; ++c) {
      if (format.bitsPerSample == 8) {
        // 8-bit PCM is unsigned with silence at 128, so v = 16384 becomes 64 + 128 = 192.
        out.push_back(static_cast<uint8_t>(std::lround(v / 256.0) + 128));
      } else {
        Put(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v))), 2);
      }
    }
  }
  return out;
}

RiffWriter::RiffWriter(const char* form) : form_(form) {}

RiffWriter& RiffWriter::Chunk(const char* id, const std::vector<uint8_t>& body) {
  return ChunkWithSize(id, static_cast<uint32_t>(body.size()), body);
}

// The declared size is written as given and not compared with the body, so a test can build a
// chunk whose header disagrees with its contents.
RiffWriter& RiffWriter::ChunkWithSize(const char* id, uint32_t declaredSize,
                                      const std::vector<uint8_t>& body) {
  PutId(body_, id);
  Put(body_, declaredSize, 4);
  body_.insert(body_.end(), body.begin(), body.end());
  // RIFF chunks start at even offsets. The padding byte depends on the real body and is not part
  // of the declared size: a 3-byte body passed through Chunk declares 3 and occupies 4.
  if (body.size() % 2 != 0) body_.push_back(0);
  return *this;
}

RiffWriter& RiffWriter::Format(const plat::WaveFormat& f) {
  std::vector<uint8_t> b;
  Put(b, f.formatTag, 2);
  Put(b, f.channels, 2);
  Put(b, f.samplesPerSec, 4);
  Put(b, f.avgBytesPerSec, 4);
  Put(b, f.blockAlign, 2);
  Put(b, f.bitsPerSample, 2);
  if (f.formatTag == plat::kWaveFormatExtensible) {
    // 22 is the size of the extension that follows: 2 bytes of valid bits, 4 of channel mask and
    // 16 of sub-format.
    Put(b, 22, 2);
    Put(b, f.validBitsPerSample, 2);
    Put(b, f.channelMask, 4);
    b.insert(b.end(), f.subFormat, f.subFormat + 16);
  }
  return Chunk("fmt ", b);
}

std::vector<uint8_t> RiffWriter::Bytes(int64_t riffSize) const {
  std::vector<uint8_t> out;
  PutId(out, "RIFF");
  // A negative argument means the true size: the 4-byte form plus all chunks with their padding,
  // without the 8 bytes of "RIFF" and this field. Any other value is written unchecked.
  Put(out, riffSize >= 0 ? static_cast<uint32_t>(riffSize) : static_cast<uint32_t>(4 + body_.size()), 4);
  for (char c : form_) out.push_back(static_cast<uint8_t>(c));
  out.insert(out.end(), body_.begin(), body_.end());
  return out;
}

std::vector<uint8_t> Concat(const std::vector<std::vector<uint8_t>>& parts) {
  std::vector<uint8_t> out;
  for (const auto& part : parts) {
    for (uint8_t b : part) out.push_back(b);
  }
  return out;
}

std::vector<uint8_t> WaveFile(const plat::WaveFormat& format, const std::vector<uint8_t>& data) {
  return RiffWriter().Format(format).Chunk("data", data).Bytes();
}

double Rms(const std::vector<int16_t>& stereo, int channel, size_t firstFrame, size_t frames) {
  double sum = 0;
  for (size_t i = firstFrame; i < firstFrame + frames; ++i) {
    // Frame i has its two samples at 2i and 2i + 1. at() throws when the range runs past the
    // recording, so too short an output can't pass as silence.
    double v = stereo.at(2 * i + static_cast<size_t>(channel));
    sum += v * v;
  }
  return frames ? std::sqrt(sum / static_cast<double>(frames)) : 0.0;
}

int PeakAbs(const std::vector<int16_t>& stereo, int channel, size_t firstFrame, size_t frames) {
  int peak = 0;
  for (size_t i = firstFrame; i < firstFrame + frames; ++i) {
    // Widened to int before abs, so -32768 gives 32768.
    peak = std::max(peak, std::abs(int{stereo.at(2 * i + static_cast<size_t>(channel))}));
  }
  return peak;
}

int ZeroCrossings(const std::vector<int16_t>& stereo, int channel, size_t firstFrame,
                  size_t frames) {
  int count = 0;
  // Each frame is compared with the one before it, so the first has no turn, and ranges of 0 or 1
  // frames give 0. Zero counts as positive: -1, 0, 1 is one crossing and 5, 0, 5 none. A pure tone
  // crosses about twice per cycle.
  for (size_t i = firstFrame + 1; i < firstFrame + frames; ++i) {
    int a = stereo.at(2 * (i - 1) + static_cast<size_t>(channel));
    int b = stereo.at(2 * i + static_cast<size_t>(channel));
    if ((a < 0) != (b < 0)) ++count;
  }
  return count;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that can't be opened gives an empty vector.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Run(const std::string& commandLine) {
  int status = std::system(commandLine.c_str());
  // system returns a wait status, not the exit code. A command that could not be started, was
  // killed by a signal or exited with a code other than 0 counts as failed.
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace fixtures
