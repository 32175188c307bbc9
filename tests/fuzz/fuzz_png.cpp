// Feeds arbitrary bytes to the PNG reader, from a stream and from memory, which must agree. The
// input follows the signature, and the checksum of every whole chunk is recomputed first, so that
// the fuzzer reaches the decoder instead of stopping at checksums.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "graphics/dib_surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> file(kSignature, kSignature + 8);
  file.insert(file.end(), data, data + size);
  for (size_t i = 8; i + 12 <= file.size();) {
    size_t length = (size_t(file[i]) << 24) | (size_t(file[i + 1]) << 16) |
                    (size_t(file[i + 2]) << 8) | file[i + 3];
    if (length > file.size() - i - 12) break;
    uint32_t crc = uint32_t(crc32(0, file.data() + i + 4, uInt(length + 4)));
    uint8_t* at = file.data() + i + 8 + length;
    at[0] = uint8_t(crc >> 24), at[1] = uint8_t(crc >> 16), at[2] = uint8_t(crc >> 8);
    at[3] = uint8_t(crc);
    i += 12 + length;
  }
  std::FILE* stream = fmemopen(file.data(), file.size(), "rb");
  if (!stream) return 0;
  TDIBSurface surface;
  bool loaded = surface.LoadPNG(stream);
  TDIBSurface fromMemory;
  if (fromMemory.LoadPNG(file.data(), file.size()) != loaded) __builtin_trap();
  if (loaded && (fromMemory.Header().sizeImage != surface.Header().sizeImage ||
                 std::memcmp(fromMemory.Bits(), surface.Bits(), surface.Header().sizeImage) != 0))
    __builtin_trap();
  if (loaded) {
    std::vector<char> out(64 << 10);
    std::FILE* sink = fmemopen(out.data(), out.size(), "wb");
    if (sink) {
      surface.SavePNG(sink);
      std::fclose(sink);
    }
  }
  std::fclose(stream);
  return 0;
}
