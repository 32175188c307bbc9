// Ogg Vorbis to 16-bit signed little-endian PCM, in one of two modes.
#include "sound/ogg_decoder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>

namespace {

constexpr int kLittleEndian = 0;
constexpr int kSixteenBit = 2;
constexpr int kSigned = 1;
// Reads of a source whose size cannot be known beforehand (a pipe) grow the image by this much.
constexpr uint32_t kGrowBytes = 64 * 1024;

TOggDecoder* Decoder(void* source) { return static_cast<TOggDecoder*>(source); }

// Bytes that a regular file still holds after its current position; -1 when it is not one.
int64_t BytesRemaining(std::FILE* file) {
  struct stat st{};
  if (::fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  long at = std::ftell(file);
  if (at < 0) return -1;
  return std::max<int64_t>(0, int64_t{st.st_size} - at);
}

}  // namespace

size_t OggMemRead(void* destination, size_t elementSize, size_t count, void* source) {
  TOggDecoder* d = Decoder(source);
  if (!d || elementSize == 0 || d->readPosition_ >= d->imageSize_) return 0;
  size_t available = d->imageSize_ - d->readPosition_;
  size_t n = count > available / elementSize ? available : elementSize * count;
  std::memcpy(destination, d->image_ + d->readPosition_, n);
  d->readPosition_ += static_cast<uint32_t>(n);
  return n / elementSize;
}

int OggMemSeek(void* source, ogg_int64_t offset, int origin) {
  TOggDecoder* d = Decoder(source);
  if (!d) return -1;
  // Positions are 32-bit; one outside the image reads nothing.
  uint32_t low = static_cast<uint32_t>(offset);
  switch (origin) {
    case SEEK_SET: d->readPosition_ = low; break;
    case SEEK_CUR: d->readPosition_ += low; break;
    case SEEK_END: d->readPosition_ = d->imageSize_ + low; break;
    default: return -1;
  }
  return 0;
}

int OggMemClose(void* source) {
  TOggDecoder* d = Decoder(source);
  if (!d) return -1;
  d->FreeImage();
  return -1;  // ignored by the library
}

long OggMemTell(void* source) {
  TOggDecoder* d = Decoder(source);
  return d ? static_cast<long>(d->readPosition_) : -1;
}

TOggDecoder::TOggDecoder() { std::memset(&vorbis_, 0, sizeof vorbis_); }

void TOggDecoder::FreeImage() {
  delete[] image_;
  image_ = nullptr;
  imageSize_ = 0;
}

bool TOggDecoder::LoadFile(const char* path) {
  if (!path) return false;
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  int64_t size = BytesRemaining(file);
  bool ok = size >= 0 && size <= UINT32_MAX && LoadFromHandle(file, static_cast<uint32_t>(size));
  std::fclose(file);
  return ok;
}

bool TOggDecoder::LoadFromHandle(std::FILE* file, uint32_t size) {
  Close();
  if (!file) return false;
  int64_t remaining = BytesRemaining(file);
  if (remaining >= 0) {
    // A regular file: refuse a size it cannot hold before allocating anything.
    if (remaining < size) return false;
    image_ = new (std::nothrow) uint8_t[size > 0 ? size : 1];
    if (!image_) return false;
    imageSize_ = size;
    if (size > 0 && std::fread(image_, size, 1, file) != 1) {
      Close();
      return false;
    }
  } else {
    // A pipe: grow the image as bytes arrive, never beyond what was read.
    while (imageSize_ < size) {
      uint32_t want = std::min(kGrowBytes, size - imageSize_);
      uint8_t* grown = new (std::nothrow) uint8_t[imageSize_ + want];
      if (!grown) break;
      if (image_) std::memcpy(grown, image_, imageSize_);
      delete[] image_;
      image_ = grown;
      size_t got = std::fread(image_ + imageSize_, 1, want, file);
      imageSize_ += static_cast<uint32_t>(got);
      if (got < want) break;
    }
    if (imageSize_ < size) {
      Close();
      return false;
    }
  }
  readPosition_ = 0;
  ov_callbacks callbacks{OggMemRead, OggMemSeek, OggMemClose, OggMemTell};
  if (ov_open_callbacks(this, &vorbis_, nullptr, 0, callbacks) != 0) {
    Close();
    return false;
  }
  libraryOpen_ = true;
  if (!ReadInfo()) {
    Close();
    return false;
  }
  // Exact: the sample count times the bytes of one sample frame.
  ogg_int64_t samples = ov_pcm_total(&vorbis_, -1);
  if (samples < 0 || samples > int64_t{INT32_MAX} / format_.blockAlign) {
    Close();
    return false;
  }
  total_ = static_cast<uint32_t>(samples * format_.blockAlign);
  return true;
}

bool TOggDecoder::ReadInfo() {
  vorbis_info* info = ov_info(&vorbis_, -1);
  if (!info || info->channels < 1 || info->channels > 2 || info->rate < long{plat::kMinRate} ||
      info->rate > long{plat::kMaxRate}) {
    return false;
  }
  format_ = plat::WaveFormat{};
  format_.formatTag = plat::kWaveFormatPcm;
  format_.channels = static_cast<uint16_t>(info->channels);
  format_.samplesPerSec = static_cast<uint32_t>(info->rate);
  format_.bitsPerSample = 16;
  format_.blockAlign = static_cast<uint16_t>(2 * info->channels);
  format_.avgBytesPerSec = format_.blockAlign * format_.samplesPerSec;
  open_ = true;
  return true;
}

bool TOggDecoder::OpenStream(const char* path) {
  if (file_ || libraryOpen_ || !path) return false;
  file_ = std::fopen(path, "rb");
  if (!file_) return false;
  if (ov_open(file_, &vorbis_, nullptr, 0) != 0) {
    Close();
    return false;
  }
  libraryOpen_ = true;
  libraryOwnsFile_ = true;
  if (!ReadInfo()) {
    Close();
    return false;
  }
  streaming_ = true;
  return true;
}

long TOggDecoder::ReadOnce(uint8_t* destination, uint32_t length) {
  int want = static_cast<int>(std::min<uint32_t>(length, INT_MAX));
  for (;;) {
    int section = 0;
    long got = ov_read(&vorbis_, reinterpret_cast<char*>(destination), want, kLittleEndian,
                       kSixteenBit, kSigned, &section);
    if (got == OV_HOLE) continue;  // a gap in the data: the library goes on after it
    // The library never returns more than asked; the bound keeps a fault from writing past.
    return std::min<long>(got, want);
  }
}

bool TOggDecoder::DecodeAll(uint8_t* destination, uint32_t length) {
  if (!libraryOpen_ || !destination) return true;
  uint32_t done = 0;
  while (done < length) {
    long got = ReadOnce(destination + done, length - done);
    if (got <= 0) break;  // the end, or damage that ends the decode
    done += static_cast<uint32_t>(got);
  }
  return true;
}

bool TOggDecoder::StreamRead(uint8_t* destination, uint32_t length) {
  if (!streaming_ || !destination) return false;
  wrapped_ = false;
  endOffset_ = 0;
  uint32_t done = 0;
  uint32_t sinceStart = 1;  // bytes since the last going back; the first read counts as sound
  while (done < length) {
    long got = ReadOnce(destination + done, length - done);
    if (got > 0) {
      done += static_cast<uint32_t>(got);
      sinceStart += static_cast<uint32_t>(got);
      continue;
    }
    // The end of the stream (or damage that ends it): go back to time 0.
    if (!wrapped_) endOffset_ = done;
    wrapped_ = true;
    if (sinceStart == 0 || ov_time_seek(&vorbis_, 0.0) != 0) {
      exhausted_ = true;
      std::memset(destination + done, 0, length - done);
      return true;
    }
    sinceStart = 0;
  }
  return true;
}

void TOggDecoder::Close() {
  if (libraryOpen_) ov_clear(&vorbis_);
  if (file_ && !libraryOwnsFile_) std::fclose(file_);
  FreeImage();
  file_ = nullptr;
  std::memset(&vorbis_, 0, sizeof vorbis_);
  libraryOwnsFile_ = false;
  libraryOpen_ = false;
  readPosition_ = 0;
  total_ = 0;
  format_ = plat::WaveFormat{};
  open_ = false;
  streaming_ = false;
  wrapped_ = false;
  exhausted_ = false;
  endOffset_ = 0;
}
