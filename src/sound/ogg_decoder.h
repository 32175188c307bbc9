// Ogg Vorbis to 16-bit signed little-endian PCM, in one of two modes. Whole mode holds the
// complete file in memory and decodes it through the memory callbacks below (static loads, from
// a file or from a pack's stdio stream). Streaming mode lets the library read a file opened by
// path, piece by piece, starting again at time 0 at its end (a streaming channel's refill thread).
//
// Files are untrusted: only formats that a sound buffer plays are accepted, an image is never
// larger than the bytes really present, and damaged parts of a stream never move the write
// position backwards or out of the destination.
#pragma once
#include <vorbis/vorbisfile.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/audio.h"

class TOggDecoder {
 public:
  TOggDecoder();
  ~TOggDecoder() { Close(); }
  TOggDecoder(const TOggDecoder&) = delete;
  TOggDecoder& operator=(const TOggDecoder&) = delete;

  // Whole mode from a file by native path.
  bool LoadFile(const char* path);
  // Whole mode from `size` bytes at the current position of `file`, which stays the caller's.
  // Fewer bytes than `size` fail.
  bool LoadFromHandle(std::FILE* file, uint32_t size);
  // Decodes from the start into `destination`; bytes the stream does not fill keep what they
  // held. Always true.
  bool DecodeAll(uint8_t* destination, uint32_t length);
  // Streaming mode on a file by native path; false when a stream is open already.
  bool OpenStream(const char* path);
  // The next `length` bytes of a stream, going on from time 0 at its end. A stream that yields
  // nothing after going back, or that cannot go back, gives silence for the rest and counts as
  // exhausted. False when not streaming.
  bool StreamRead(uint8_t* destination, uint32_t length);
  // Clears the library state (which closes the stream file it took over), closes a stream file
  // it did not take over, frees the image and zeroes everything.
  void Close();

  // Null before a successful load or open.
  const plat::WaveFormat* Format() const { return open_ ? &format_ : nullptr; }
  // PCM bytes of the whole sound (whole mode): the library's sample count x block alignment.
  uint32_t Total() const { return total_; }
  bool Streaming() const { return streaming_; }
  // Whether the last streaming read reached the end and went on from time 0; EndOffset is then
  // the byte of that read at which the end came.
  bool Wrapped() const { return wrapped_; }
  uint32_t EndOffset() const { return endOffset_; }
  // Whether the stream could not start again with sound (empty, or no seek back).
  bool Exhausted() const { return exhausted_; }

  // The image the memory callbacks read (whole mode).
  const uint8_t* Image() const { return image_; }
  uint32_t ImageSize() const { return imageSize_; }
  uint32_t ReadPosition() const { return readPosition_; }

 private:
  friend size_t OggMemRead(void* destination, size_t elementSize, size_t count, void* source);
  friend int OggMemSeek(void* source, ogg_int64_t offset, int origin);
  friend int OggMemClose(void* source);
  friend long OggMemTell(void* source);

  // Format from the library's stream information; false for one no buffer plays.
  bool ReadInfo();
  // One ov_read into destination, at most `length` bytes; below 0 only for damage, never OV_HOLE.
  long ReadOnce(uint8_t* destination, uint32_t length);
  void FreeImage();

  std::FILE* file_ = nullptr;
  OggVorbis_File vorbis_;
  bool libraryOwnsFile_ = false;
  bool libraryOpen_ = false;
  uint8_t* image_ = nullptr;
  uint32_t imageSize_ = 0;
  uint32_t readPosition_ = 0;
  uint32_t total_ = 0;
  plat::WaveFormat format_;
  bool open_ = false;
  bool streaming_ = false;
  bool wrapped_ = false;
  bool exhausted_ = false;
  uint32_t endOffset_ = 0;
};

// The library's callbacks in whole mode; `source` is the decoder.
size_t OggMemRead(void* destination, size_t elementSize, size_t count, void* source);
int OggMemSeek(void* source, ogg_int64_t offset, int origin);
int OggMemClose(void* source);
long OggMemTell(void* source);
