// Sound fixtures made by code: PCM tones, RIFF/WAVE files chunk by chunk (also malformed ones),
// and measurements of a captured mix.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace fixtures {

plat::WaveFormat PcmFormat(uint16_t channels, uint16_t bits, uint32_t rate);

// A sine tone of `frequency` Hz and peak `amplitude` (of full scale 32767) in every channel.
std::vector<uint8_t> Tone(const plat::WaveFormat& format, uint32_t frames, double frequency,
                          double amplitude = 16000.0);

// Builds a RIFF file chunk by chunk; sizes may be set to lie.
class RiffWriter {
 public:
  explicit RiffWriter(const char* form = "WAVE");
  RiffWriter& Chunk(const char* id, const std::vector<uint8_t>& body);
  // A chunk whose size field says `declaredSize` whatever the body holds.
  RiffWriter& ChunkWithSize(const char* id, uint32_t declaredSize, const std::vector<uint8_t>& body);
  RiffWriter& Format(const plat::WaveFormat& format);  // a 16-byte "fmt " chunk, or 40 for extensible
  // The file; the RIFF size is the true size unless `riffSize` is given.
  std::vector<uint8_t> Bytes(int64_t riffSize = -1) const;

 private:
  std::string form_;
  std::vector<uint8_t> body_;
};

// The parts one after the other (a pack file of several entries, say).
std::vector<uint8_t> Concat(const std::vector<std::vector<uint8_t>>& parts);

// The bytes of a plain PCM WAV file.
std::vector<uint8_t> WaveFile(const plat::WaveFormat& format, const std::vector<uint8_t>& data);

// An Ogg Vorbis file of interleaved 16-bit samples, encoded with libvorbisenc at a VBR quality
// (-0.1 .. 1); no samples make a valid stream that decodes to nothing.
std::vector<uint8_t> OggVorbisFile(uint16_t channels, uint32_t rate,
                                   const std::vector<int16_t>& samples, float quality = 0.3f);
// Interleaved 16-bit samples of a PCM byte string (16-bit little-endian).
std::vector<int16_t> Samples16(const std::vector<uint8_t>& pcm);

// Root mean square of one channel (0 left, 1 right) of interleaved stereo frames.
double Rms(const std::vector<int16_t>& stereo, int channel, size_t firstFrame, size_t frames);
int PeakAbs(const std::vector<int16_t>& stereo, int channel, size_t firstFrame, size_t frames);
// Sign changes of one channel in the range.
int ZeroCrossings(const std::vector<int16_t>& stereo, int channel, size_t firstFrame, size_t frames);

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFile(const std::string& path);
// Runs a shell command line built by the test itself (sox and the like); true on exit status 0.
bool Run(const std::string& commandLine);

}  // namespace fixtures
