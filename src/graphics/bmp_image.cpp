// BMP reading. The file is untrusted: every header field is checked before anything is allocated
// or read past it.
//
// Accepted: a "BM" file header; a 40-, 108- or 124-byte info header; 16, 24 or 32 bits per pixel,
// uncompressed, or with bit-field masks that are the surface's own (5-5-5 at 16 bits, 8-8-8 at 32
// bits; an alpha mask is ignored); rows bottom-up or top-down. With a 40-byte header the pixel rows
// follow the header (and its masks) and the file's pixel offset is not used; with the larger headers
// they begin at the pixel offset, which must lie behind the header. Anything else is refused.
#include <cstdint>
#include <cstdio>

#include "base/little_endian.h"
#include "graphics/dib_surface.h"

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kV4HeaderSize = 108;
constexpr uint32_t kV5HeaderSize = 124;

// Offsets inside the info header.
constexpr size_t kWidthAt = 4;
constexpr size_t kHeightAt = 8;
constexpr size_t kBitCountAt = 14;
constexpr size_t kCompressionAt = 16;
constexpr size_t kMasksAt = 40;  // red, green, blue (and alpha) in the larger headers
// Offset inside the file header.
constexpr size_t kPixelOffsetAt = 10;

static_assert(kMasksAt == kInfoHeaderSize, "the masks of the larger headers follow the 40 bytes");
static_assert(kMasksAt + 16 <= kV4HeaderSize, "four masks fit the version 4 header");

bool ReadAll(std::FILE* stream, void* to, size_t size) {
  return std::fread(to, 1, size, stream) == size;
}

// Reads and drops `count` bytes.
bool Skip(std::FILE* stream, uint64_t count) {
  uint8_t scratch[4096];
  while (count > 0) {
    size_t step = count < sizeof scratch ? static_cast<size_t>(count) : sizeof scratch;
    if (!ReadAll(stream, scratch, step)) return false;
    count -= step;
  }
  return true;
}

}  // namespace

bool TDIBSurface::LoadBMP(std::FILE* stream) {
  Release();
  if (!stream) return false;
  uint8_t file[kFileHeaderSize];
  if (!ReadAll(stream, file, sizeof file) || file[0] != 'B' || file[1] != 'M') return false;
  uint8_t info[kV5HeaderSize];
  if (!ReadAll(stream, info, 4)) return false;
  uint32_t infoSize = LoadLE32U(info);
  if (infoSize != kInfoHeaderSize && infoSize != kV4HeaderSize && infoSize != kV5HeaderSize)
    return false;
  if (!ReadAll(stream, info + 4, infoSize - 4)) return false;

  int32_t width = LoadLE32(info + kWidthAt);
  int32_t height = LoadLE32(info + kHeightAt);
  int32_t bitCount = LoadLE16U(info + kBitCountAt);
  uint32_t compression = LoadLE32U(info + kCompressionAt);
  bool topDown = height < 0;
  if (width <= 0 || width > kMaxImageSide || height == 0 || height < -kMaxImageSide ||
      height > kMaxImageSide)
    return false;
  if (topDown) height = -height;
  if (bitCount != 16 && bitCount != 24 && bitCount != 32) return false;
  if (compression != kBiRgb && !(compression == kBiBitfields && bitCount != 24)) return false;

  uint64_t consumed = kFileHeaderSize + infoSize;
  if (compression == kBiBitfields) {
    uint8_t masks[12];
    const uint8_t* at = info + kMasksAt;
    if (infoSize == kInfoHeaderSize) {
      if (!ReadAll(stream, masks, sizeof masks)) return false;
      consumed += sizeof masks;
      at = masks;
    }
    uint32_t red = LoadLE32U(at), green = LoadLE32U(at + 4), blue = LoadLE32U(at + 8);
    bool own = bitCount == 16 ? red == 0x7C00 && green == 0x03E0 && blue == 0x001F
                              : red == 0xFF0000 && green == 0x00FF00 && blue == 0x0000FF;
    if (!own) return false;
  }
  if (infoSize != kInfoHeaderSize) {
    uint32_t pixelOffset = LoadLE32U(file + kPixelOffsetAt);
    if (pixelOffset < consumed || !Skip(stream, pixelOffset - consumed)) return false;
  }

  if (!Create(width, height, bitCount)) return false;
  if (!topDown) return ReadAll(stream, bits_, header_.sizeImage);
  for (int32_t row = 0; row < height; ++row)
    if (!ReadAll(stream, PixelAt(0, row), static_cast<size_t>(stride_))) return false;
  return true;
}
