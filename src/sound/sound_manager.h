// The sound device and its channels. `gSound` owns the device, the primary buffer (which fixes
// the 44100 Hz, 16-bit stereo mix) and an array of channels; a channel (`TDSBuffer`) holds at
// most one sound: a static buffer with the whole sound in PCM, or a stream, a buffer of two
// seconds that a refill thread of its own fills one half ahead of playback from a WAV reader or
// an Ogg Vorbis decoder. Everything that makes a sound addresses a channel by its index through
// `TDirectSoundManager::Channel`, which checks it.
//
// Threads. The main thread opens, starts, releases and loads whole sounds. The audio callback
// (headless: the thread advancing the virtual clock) only runs the mixer's Render. Each started
// stream has one refill thread (real-time scheduling where the system grants it), which waits on
// the stream's events and decodes straight into the half not playing. Everything it reads (the
// buffer, the sizes, the loop flag, the source, the events) is written before it starts; it alone
// then uses the source and the fill state, and the main thread uses only the buffer's own calls
// (atomic in the mixer) until Unload has joined it. No lock is shared; the join holds none.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <thread>

#include "platform/audio.h"
#include "platform/types.h"

class TWaveReader;
class TOggDecoder;

class TDSBuffer {
 public:
  TDSBuffer();
  ~TDSBuffer();
  TDSBuffer(const TDSBuffer&) = delete;
  TDSBuffer& operator=(const TDSBuffer&) = delete;

  // Every field zero or empty, except loop and next half, which are 1.
  void Init();

  bool CreatePrimary(uint32_t rate, plat::SoundDevice* device);
  // A static buffer from a reader positioned at its data chunk.
  bool CreateFromWave(TWaveReader& reader, plat::SoundDevice* device);
  // A WAV file by native path into a static buffer.
  bool LoadWaveFile(const char* path, plat::SoundDevice* device);
  // A WAV that begins at `offset` of the open file `fd` (an entry of a sound pack); the file
  // stays open and stays the caller's. `size` bounds the entry, -1 for the rest of the file.
  bool LoadWaveHandle(int fd, int64_t offset, plat::SoundDevice* device, int64_t size = -1);
  // A static buffer from a decoder loaded whole.
  bool CreateFromOgg(TOggDecoder& decoder, plat::SoundDevice* device);
  // An Ogg Vorbis file by native path, decoded whole into a static buffer.
  bool LoadOggFile(const char* path, plat::SoundDevice* device);
  // `size` bytes of Ogg Vorbis from the current position of `file` (a pack entry), decoded whole;
  // the stream stays the caller's.
  bool LoadOggHandle(std::FILE* file, uint32_t size, plat::SoundDevice* device);

  // Streams. Each open releases the channel first; a failure leaves what it made for the next
  // release.
  bool OpenWaveStreamFile(const char* path, plat::SoundDevice* device);
  // On success the channel owns `fd` (a pack's data file) and closes it when released.
  bool OpenWaveStreamHandle(int fd, int64_t offset, plat::SoundDevice* device, int64_t size = -1);
  bool OpenOggStreamFile(const char* path, plat::SoundDevice* device);
  // The stream buffer of `size` bytes in the source's format, notifying at 0, at the half and
  // at stop.
  bool CreateWaveStream(uint32_t size, plat::SoundDevice* device);
  bool CreateOggStream(uint32_t size, plat::SoundDevice* device);
  // Fills half 0, plays from 0 looped and starts the refill thread; once per opened stream.
  // `loop` false ends the stream after the whole source and a half of silence.
  bool PlayStream(bool noPrefill, bool loop);
  // The refill thread's body, and its fills of half n.
  void WaveStreamLoop();
  void OggStreamLoop();
  void FillWaveHalf(int32_t n);
  void FillOggHalf(int32_t n);

  // An empty channel plays nothing and succeeds. A stream not yet started starts as
  // PlayStream(false, loop); a started one is left as it is.
  bool Play(bool loop);
  // False for an empty channel.
  bool Stop();
  // The buffer's status bits (playing 1, lost 2, looping 4); 0 for an empty channel.
  uint32_t GetStatus();
  // Passed on unclamped; remembered only when the buffer accepts the value.
  bool SetVolume(int32_t volume);
  bool SetPan(int32_t pan);
  // Stops and frees what the channel holds; harmless on an empty channel. A stream's thread is
  // told to end and joined before anything it uses goes.
  void Unload();

  bool IsEmpty() const { return !buffer; }

  std::unique_ptr<plat::SoundBuffer> buffer;  // null: the channel is empty
  int32_t frequency;
  int32_t volume;  // hundredths of a decibel, as last set successfully
  int32_t pan;
  uint8_t streaming;
  uint8_t loop;
  int32_t bufferSize;
  int32_t halfSize;
  int32_t nextHalf;
  uint32_t length;  // milliseconds of a static sound
  std::unique_ptr<TWaveReader> waveSource;  // a streamed WAV
  std::unique_ptr<TOggDecoder> oggSource;   // a streamed Ogg Vorbis file
  // Event 0: the start of the buffer reached; 1: its half reached; 2: stopped (or end now).
  std::unique_ptr<plat::AudioEvents> events;
  std::thread thread;
  int fileHandle;  // a pack's data file that a stream owns, else -1

 private:
  // A static buffer of `bytes` in `format`, filled through fill(first, bytes, second, bytes).
  template <typename Fill>
  bool CreateStatic(const plat::WaveFormat* format, uint32_t bytes, uint32_t lengthMs,
                    plat::SoundDevice* device, Fill fill);
  // Reads one region of the stream from its source; sets the end flags below.
  using SourceRead = void (TDSBuffer::*)(uint8_t* destination, uint32_t bytes);
  void ReadWave(uint8_t* destination, uint32_t bytes);
  void ReadOgg(uint8_t* destination, uint32_t bytes);
  void FillHalf(int32_t n, SourceRead read);
  void StreamLoop(void (TDSBuffer::*fill)(int32_t));
  bool CreateStream(const plat::WaveFormat* format, uint32_t size, plat::SoundDevice* device);
  // Locks bytes from offset (the whole buffer with kLockEntireBuffer), restoring a lost buffer
  // once.
  int32_t LockRegion(uint32_t offset, uint32_t bytes, uint32_t flags, void** first,
                     uint32_t* firstBytes, void** second, uint32_t* secondBytes);
  void Silence(uint8_t* destination, uint32_t bytes) const;

  // The fill state: written by PlayStream before the thread starts, then the thread's alone.
  bool sourceEnded_;   // a fill reached the end of a source that is not to start again
  bool tailSilent_;    // a half of pure silence follows the end: the next acting wake stops
};

class TDirectSoundManager {
 public:
  TDirectSoundManager() = default;
  ~TDirectSoundManager();
  TDirectSoundManager(const TDirectSoundManager&) = delete;
  TDirectSoundManager& operator=(const TDirectSoundManager&) = delete;

  // The device on the audio system of the installed backend, at priority level on the window.
  bool Create(plat::WindowHandle window);
  // Once: the primary buffer at the given rate, 2 channels, 16 bits.
  bool CreatePrimary(uint32_t rate);
  // Once: n empty channels.
  bool CreateChannels(int32_t n);
  // Channel `index`, or null when the index is outside the channel array.
  TDSBuffer* Channel(int32_t index);

  std::unique_ptr<plat::SoundDevice> device;
  std::unique_ptr<TDSBuffer> primary;
  std::unique_ptr<std::unique_ptr<TDSBuffer>[]> channels;
  int32_t count = 0;
};

extern TDirectSoundManager* gSound;

// Start-up's step: makes `gSound` on the main window with the 44100 Hz primary buffer. A failure
// shows its box ("DirectSoundマネージャ生成に失敗" or "PrimaryDirectSoundBuffer生成に失敗", caption
// "error") and returns false; `gSound` then stays for the release.
bool CreateSoundManager(plat::WindowHandle window);
// Shutdown's step: deletes `gSound` (every channel, the primary, the device).
void ReleaseSoundManager();
