// Whole-mode Ogg Vorbis decoding of damaged files: the input is a list of edits, each three
// bytes (a position in 1/65536 of the file, then a value XORed in there, 0 cutting the file
// there), applied to a small valid file made at start-up.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "sound/ogg_decoder.h"
#include "sound_fixtures.h"

namespace {

std::vector<uint8_t>& ValidFile() {
  static std::vector<uint8_t> file;
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  plat::WaveFormat format = fixtures::PcmFormat(2, 16, 22050);
  ValidFile() = fixtures::OggVorbisFile(2, 22050, fixtures::Samples16(fixtures::Tone(format, 5000, 440.0)));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file = ValidFile();
  for (size_t i = 0; i + 3 <= size && !file.empty(); i += 3) {
    size_t at = ((data[i] | size_t{data[i + 1]} << 8) * file.size()) >> 16;
    if (data[i + 2] == 0) {
      file.resize(at);
    } else {
      file[at] ^= data[i + 2];
    }
  }
  int fd = ::memfd_create("ogg", MFD_CLOEXEC);
  if (fd < 0) return 0;
  std::FILE* stream = ::fdopen(fd, "w+b");
  if (!stream) {
    ::close(fd);
    return 0;
  }
  if (std::fwrite(file.data(), 1, file.size(), stream) == file.size() && std::fseek(stream, 0, SEEK_SET) == 0) {
    TOggDecoder decoder;
    if (decoder.LoadFromHandle(stream, static_cast<uint32_t>(file.size()))) {
      // A damaged length may claim far more than the file holds; a bounded buffer shows the
      // same faults.
      std::vector<uint8_t> pcm(std::min<uint32_t>(decoder.Total(), 1u << 22));
      decoder.DecodeAll(pcm.data(), static_cast<uint32_t>(pcm.size()));
    }
  }
  std::fclose(stream);
  return 0;
}
