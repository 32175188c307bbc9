// The sound card through SDL2.
#include "platform/sdl/audio_sdl.h"

#include <cstdio>

#include "platform/platform.h"

namespace plat::sdl {

SdlAudio::~SdlAudio() {
  // Closing waits for a callback in progress; afterwards the mixer is never entered again.
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
  silent_.reset();
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::Open() {
  // Set before the attempt, so a failed open is not retried by later CreateDevice calls.
  tried_ = true;
  subsystem_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (subsystem_) {
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(kMixRate);
    want.format = AUDIO_S16SYS;
    want.channels = kMixChannels;
    want.samples = 1024;
    want.callback = &SdlAudio::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts our format for the hardware.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  }
  if (device_ != 0) {
    // SDL opens a device paused; the callback starts only after this.
    SDL_PauseAudioDevice(device_, 0);
    return;
  }
  std::fprintf(stderr, "no sound device (%s): running silent\n", SDL_GetError());
  silent_ = std::make_unique<OfflineAudio>(plat::clock());
  silent_->SetCapture(false);
  silent_->Pump();
  silent_->StartPumpThread();
}

int32_t SdlAudio::CreateDevice(std::unique_ptr<SoundDevice>& device) {
  if (!tried_) Open();
  if (silent_) return silent_->CreateDevice(device);
  device = mixer_.NewDevice();
  return audio_result::kOk;
}

void SdlAudio::Callback(void* self, Uint8* stream, int bytes) {
  // One stereo frame is 2 channels of 2 bytes, so a 4096-byte buffer asks for 1024 frames.
  static_cast<SdlAudio*>(self)->mixer_.Render(reinterpret_cast<int16_t*>(stream),
                                              static_cast<uint32_t>(bytes) / 4);
}

std::unique_ptr<AudioSystem> CreateAudioSystem() { return std::make_unique<SdlAudio>(); }

}  // namespace plat::sdl
