// The sound device and its channels. `gSound` owns the device, the primary buffer (which fixes
// the 44100 Hz, 16-bit stereo mix) and an array of channels; a channel (`TDSBuffer`) holds at
// most one sound, a static buffer with the whole sound in PCM. Everything that makes a sound
// addresses a channel by its index through `TDirectSoundManager::Channel`, which checks it.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/audio.h"
#include "platform/types.h"

class TWaveReader;

class TDSBuffer {
 public:
  TDSBuffer() { Init(); }
  ~TDSBuffer() { Unload(); }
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
  // Ogg Vorbis decoding and streaming channels are not in the engine yet: these fail like a
  // sound that cannot be decoded, and the caller reports the failed load.
  bool LoadOggFile(const char* path, plat::SoundDevice* device);
  bool LoadOggHandle(std::FILE* file, uint32_t size, plat::SoundDevice* device);
  bool OpenWaveStreamFile(const char* path, plat::SoundDevice* device);
  bool OpenWaveStreamHandle(int fd, int64_t offset, plat::SoundDevice* device, int64_t size = -1);
  bool OpenOggStreamFile(const char* path, plat::SoundDevice* device);
  bool PlayStream(bool noPrefill, bool loop);

  // An empty channel plays nothing and succeeds.
  bool Play(bool loop);
  // False for an empty channel.
  bool Stop();
  // The buffer's status bits (playing 1, lost 2, looping 4); 0 for an empty channel.
  uint32_t GetStatus();
  // Passed on unclamped; remembered only when the buffer accepts the value.
  bool SetVolume(int32_t volume);
  bool SetPan(int32_t pan);
  // Stops and frees what the channel holds; harmless on an empty channel.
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
