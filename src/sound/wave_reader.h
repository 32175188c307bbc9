// RIFF/WAVE reader: the format chunk and the sample data of the data chunk, from a file by path
// or from a WAV that begins at an offset of an open file (an entry of a sound pack).
//
// Files are untrusted: the RIFF chunk is bounded by the bytes really present, the format must be
// one that a sound buffer plays (validated before any arithmetic on it), and the data size is
// clamped to the bytes present, so no read ever runs past the data chunk. Offsets are 64-bit.
// Reads use positioned I/O, so a caller's file keeps its own position.
#pragma once
#include <cstdint>

#include "platform/audio.h"

class TWaveReader {
 public:
  TWaveReader() = default;
  ~TWaveReader();
  TWaveReader(const TWaveReader&) = delete;
  TWaveReader& operator=(const TWaveReader&) = delete;

  // A native path. The reader owns the file and closes it once, when destroyed.
  bool OpenFile(const char* path);
  // The RIFF header begins at `offset` of the open file `fd`, which stays the caller's; `size`
  // bounds the WAV (an entry's size), -1 for the rest of the file.
  bool OpenHandle(int fd, int64_t offset, int64_t size = -1);
  // The last step of every open: the RIFF/WAVE header and the format chunk.
  bool ReadFormat();
  // Positions at the first sample byte of the data chunk and sets the bytes left to its size.
  bool FindData();
  // Reads count bytes from the current position; what the data chunk does not hold is filled
  // with silence. False only on a read error. The bytes left do not change.
  bool Read(uint32_t count, uint8_t* destination);
  // Reads count bytes, going on from the start of the data whenever its end is reached.
  bool ReadLooped(uint32_t count, uint8_t* destination);

  // Null until the format has been read.
  const plat::WaveFormat* Format() const { return hasFormat_ ? &format_ : nullptr; }
  uint32_t DataSize() const { return dataSize_; }
  uint32_t BytesLeft() const { return bytesLeft_; }
  // Whether the last looped read reached the end of the data and went on from its start (or,
  // for empty data, reached its end at once).
  bool Wrapped() const { return wrapped_; }

 private:
  bool ReadAt(int64_t at, uint32_t count, uint8_t* destination, uint32_t& got);
  void Silence(uint8_t* destination, uint32_t count) const;
  // Finds the chunk `id` among the RIFF chunk's children; sets its body offset and size.
  bool FindChunk(const char* id, int64_t& body, uint32_t& size);

  int fd_ = -1;
  bool openedByName_ = false;
  int64_t base_ = 0;     // the RIFF header
  int64_t limit_ = 0;    // one past the last byte that belongs to the WAV
  int64_t riffEnd_ = 0;  // one past the RIFF chunk, within limit_
  plat::WaveFormat format_;
  bool hasFormat_ = false;
  int64_t dataOffset_ = 0;
  uint32_t dataSize_ = 0;
  uint32_t bytesLeft_ = 0;
  int64_t position_ = 0;
  bool wrapped_ = false;
};
