// The sound card through SDL2. The mixer runs in SDL's audio callback, at 44100 Hz, 16-bit
// stereo, SDL converting for the hardware. The device opens when the engine creates its sound
// device; when none can be opened (a machine without sound), the engine runs silent on the null
// output, which keeps buffers playing in real time, and says so once on standard error.
//
// Threads: the callback only calls Mixer::Render, which takes no lock (see mixer.h); SDL's own
// audio lock is never taken by the engine, so there is no lock order between the main thread,
// stream refill threads and the callback.
#pragma once
#include <SDL.h>

#include <memory>
#include <string>

#include "platform/audio.h"
#include "platform/posix/mixer.h"
#include "platform/posix/offline_audio.h"

namespace plat::sdl {

class SdlAudio final : public AudioSystem {
 public:
  SdlAudio() = default;
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  int32_t CreateDevice(std::unique_ptr<SoundDevice>& device) override;

  // Whether the device is open (false before the first CreateDevice and when running silent).
  bool DeviceOpen() const { return device_ != 0; }
  bool Silent() const { return silent_ != nullptr; }

 private:
  void Open();
  static void Callback(void* self, Uint8* stream, int bytes);

  Mixer mixer_;
  std::unique_ptr<OfflineAudio> silent_;
  SDL_AudioDeviceID device_ = 0;
  bool tried_ = false;
  bool subsystem_ = false;
};

std::unique_ptr<AudioSystem> CreateAudioSystem();

}  // namespace plat::sdl
