// RIFF/WAVE reader: the format chunk and the sample data of the data chunk, from a file by path or
// from a WAV that begins at an offset of an open file (an entry of a sound pack).
#include "sound/wave_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/little_endian.h"

namespace {

constexpr uint32_t kChunkHeaderBytes = 8;
constexpr uint32_t kRiffHeaderBytes = 12;  // "RIFF", size, form type
constexpr uint32_t kFormatBytes = 16;
constexpr uint32_t kExtensibleFormatBytes = 40;

// The format chunk's fields: tag 0, channels 2, rate 4, bytes per second 8, block 12, bits 14,
// then extra size 16 and, in the extensible header, valid bits 18, channel mask 20, sub-format 24.
constexpr uint32_t kExtraSizeAt = 16;
constexpr uint32_t kSubFormatAt = 24;
static_assert(kExtraSizeAt == kFormatBytes);
static_assert(kSubFormatAt + sizeof plat::kPcmSubFormat == kExtensibleFormatBytes);
static_assert(kExtensibleFormatBytes - kFormatBytes - 2 == 22);  // the extra size it declares

}  // namespace

TWaveReader::~TWaveReader() {
  if (openedByName_ && fd_ >= 0) ::close(fd_);
  fd_ = -1;
  openedByName_ = false;
}

bool TWaveReader::OpenFile(const char* path) {
  // A reader serves one open only, so a descriptor it owns is never overwritten.
  if (fd_ >= 0 || !path) return false;
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  // Ownership is recorded before the header is parsed, so the destructor closes the file even when
  // ReadFormat refuses it.
  fd_ = fd;
  openedByName_ = true;
  base_ = 0;
  limit_ = st.st_size;
  return ReadFormat();
}

bool TWaveReader::OpenHandle(int fd, int64_t offset, int64_t size) {
  if (fd_ >= 0 || fd < 0 || offset < 0) return false;
  struct stat st{};
  if (::fstat(fd, &st) != 0 || offset > st.st_size) return false;
  fd_ = fd;
  openedByName_ = false;
  base_ = offset;
  limit_ = st.st_size;
  // Comparing with the bytes after the offset avoids adding a huge size to it, which could
  // overflow.
  if (size >= 0 && size < limit_ - offset) limit_ = offset + size;
  return ReadFormat();
}

// pread may return less than asked, so this loops until count bytes are in. The end of the file is
// no error: it returns true with got below count, and callers that need all the bytes check got.
bool TWaveReader::ReadAt(int64_t at, uint32_t count, uint8_t* destination, uint32_t& got) {
  got = 0;
  while (got < count) {
    ssize_t n = ::pread(fd_, destination + got, count - got, static_cast<off_t>(at + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<uint32_t>(n);
  }
  return true;
}

void TWaveReader::Silence(uint8_t* destination, uint32_t count) const {
  // 8-bit PCM is unsigned with its middle at 0x80; the wider samples are signed and rest at 0.
  std::memset(destination, hasFormat_ && format_.bitsPerSample == 8 ? 0x80 : 0, count);
}

bool TWaveReader::ReadFormat() {
  if (fd_ < 0 || limit_ - base_ < kRiffHeaderBytes) return false;
  uint8_t h[kRiffHeaderBytes];
  uint32_t got = 0;
  if (!ReadAt(base_, kRiffHeaderBytes, h, got) || got != kRiffHeaderBytes) return false;
  if (std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WAVE", 4) != 0) return false;
  // The declared size leaves out the 8 bytes of id and size: at base 0, a size of 1036 ends the
  // chunk at 1044, or at limit_ if that comes first.
  riffEnd_ = std::min<int64_t>(limit_, base_ + kChunkHeaderBytes + LoadLE32U(h + 4));
  int64_t body = 0;
  uint32_t size = 0;
  if (!FindChunk("fmt ", body, size) || size < kFormatBytes) return false;
  if (body + size > riffEnd_) return false;
  uint8_t f[kExtensibleFormatBytes] = {};
  uint32_t want = std::min(size, kExtensibleFormatBytes);
  if (!ReadAt(body, want, f, got) || got != want) return false;
  plat::WaveFormat w;
  w.formatTag = LoadLE16U(f);
  w.channels = LoadLE16U(f + 2);
  w.samplesPerSec = LoadLE32U(f + 4);
  w.avgBytesPerSec = LoadLE32U(f + 8);
  w.blockAlign = LoadLE16U(f + 12);
  w.bitsPerSample = LoadLE16U(f + 14);
  // A plain 16-byte format chunk has no extra size field, so this needs at least 18 bytes.
  if (size >= kExtraSizeAt + 2) w.extraSize = LoadLE16U(f + kExtraSizeAt);
  if (w.formatTag == plat::kWaveFormatExtensible && size >= kExtensibleFormatBytes &&
      w.extraSize >= 22) {
    w.validBitsPerSample = LoadLE16U(f + 18);
    w.channelMask = LoadLE32U(f + 20);
    std::memcpy(w.subFormat, f + kSubFormatAt, sizeof w.subFormat);
  } else if (w.formatTag == plat::kWaveFormatExtensible) {
    w.extraSize = 0;  // an extensible tag without its fields names no sub-format
  }
  // Only what a buffer can play gets past here; later arithmetic relies on it.
  if (!plat::IsPlayableFormat(w)) return false;
  format_ = w;
  hasFormat_ = true;
  return true;
}

// Each search starts again at the first child, so the order of the chunks does not matter. The
// size comes back as declared, and the caller holds it against riffEnd_. A chunk of 5 bytes moves
// on by 8 + 5 + 1 = 14, in 64 bits so that a huge size cannot wrap.
bool TWaveReader::FindChunk(const char* id, int64_t& body, uint32_t& size) {
  int64_t at = base_ + kRiffHeaderBytes;
  while (at + kChunkHeaderBytes <= riffEnd_) {
    uint8_t h[kChunkHeaderBytes];
    uint32_t got = 0;
    if (!ReadAt(at, kChunkHeaderBytes, h, got) || got != kChunkHeaderBytes) return false;
    uint32_t declared = LoadLE32U(h + 4);
    if (std::memcmp(h, id, 4) == 0) {
      body = at + kChunkHeaderBytes;
      size = declared;
      return true;
    }
    // Chunks are word-aligned: an odd size is followed by a pad byte.
    at += kChunkHeaderBytes + int64_t{declared} + (declared & 1);
  }
  return false;
}

bool TWaveReader::FindData() {
  if (!hasFormat_) return false;
  int64_t body = 0;
  uint32_t size = 0;
  if (!FindChunk("data", body, size)) return false;
  // A size that claims more than the file holds is cut to the bytes present.
  dataOffset_ = body;
  // With riffEnd_ at 1000 and the body at 44, a declared 2000 becomes 956.
  dataSize_ = static_cast<uint32_t>(std::clamp<int64_t>(riffEnd_ - body, 0, size));
  bytesLeft_ = dataSize_;
  position_ = body;
  wrapped_ = false;
  return true;
}

bool TWaveReader::Read(uint32_t count, uint8_t* destination) {
  if (fd_ < 0 || (count > 0 && !destination)) return false;
  int64_t end = dataOffset_ + dataSize_;
  uint32_t available = static_cast<uint32_t>(std::clamp<int64_t>(end - position_, 0, count));
  uint32_t got = 0;
  bool ok = ReadAt(position_, available, destination, got);
  position_ += got;
  Silence(destination + got, count - got);
  return ok;
}

bool TWaveReader::ReadLooped(uint32_t count, uint8_t* destination) {
  if (fd_ < 0 || (count > 0 && !destination)) return false;
  wrapped_ = false;
  uint32_t done = 0;
  bool ok = true;
  while (done < count) {
    // The wrap waits until more bytes are wanted, so a read that ends exactly at the end of the
    // data leaves wrapped_ false. With 100 bytes of data and reads of 60, the second takes 40,
    // wraps, takes 20 and leaves 80.
    if (bytesLeft_ == 0) {
      // Empty data counts as its own end, so that a stream of it can end.
      wrapped_ = true;
      if (dataSize_ == 0) break;
      position_ = dataOffset_;
      bytesLeft_ = dataSize_;
    }
    uint32_t n = std::min(count - done, bytesLeft_);
    uint32_t got = 0;
    ok = ReadAt(position_, n, destination + done, got);
    // Nothing read although bytes are left means that the file has become shorter; without this
    // exit the loop would never end.
    if (!ok || got == 0) break;
    position_ += got;
    bytesLeft_ -= got;
    done += got;
  }
  Silence(destination + done, count - done);
  return ok;
}
