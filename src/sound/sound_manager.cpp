#include "sound/sound_manager.h"

#include "base/message_box.h"
#include "platform/platform.h"
#include "sound/wave_reader.h"

TDirectSoundManager* gSound = nullptr;

namespace {

constexpr uint32_t kStaticFlags =
    plat::buffer_flags::kCtrlFrequency | plat::buffer_flags::kCtrlPan |
    plat::buffer_flags::kCtrlVolume | plat::buffer_flags::kCtrlPositionNotify |
    plat::buffer_flags::kGlobalFocus | plat::buffer_flags::kGetCurrentPosition2;

bool Succeeded(int32_t result) { return result >= 0; }

// Reads back what the buffer was created with.
void ReadBack(TDSBuffer& b) {
  uint32_t rate = 0;
  int32_t value = 0;
  if (Succeeded(b.buffer->GetFrequency(rate))) b.frequency = static_cast<int32_t>(rate);
  if (Succeeded(b.buffer->GetVolume(value))) b.volume = value;
  if (Succeeded(b.buffer->GetPan(value))) b.pan = value;
}

}  // namespace

// ---- channels -------------------------------------------------------------------------------

void TDSBuffer::Init() {
  buffer.reset();
  frequency = 0;
  volume = 0;
  pan = 0;
  streaming = 0;
  loop = 1;
  bufferSize = 0;
  halfSize = 0;
  nextHalf = 1;
  length = 0;
}

bool TDSBuffer::CreatePrimary(uint32_t rate, plat::SoundDevice* device) {
  if (!device) return false;
  plat::BufferDesc desc{plat::buffer_flags::kPrimaryBuffer | plat::buffer_flags::kCtrlVolume |
                            plat::buffer_flags::kCtrlPan,
                        0, nullptr};
  if (device->CreateSoundBuffer(desc, buffer) != plat::audio_result::kOk) return false;
  plat::WaveFormat format;
  format.formatTag = plat::kWaveFormatPcm;
  format.channels = 2;
  format.samplesPerSec = rate;
  format.bitsPerSample = 16;
  format.blockAlign = 4;
  format.avgBytesPerSec = rate * 4;
  if (!Succeeded(buffer->SetFormat(format))) return false;
  ReadBack(*this);
  return true;
}

bool TDSBuffer::CreateFromWave(TWaveReader& reader, plat::SoundDevice* device) {
  const plat::WaveFormat* format = reader.Format();
  if (!device || !format) return false;
  if (buffer) Unload();
  // The reader admits only playable formats, so the divisors are not zero; 64 bits keep long
  // sounds from wrapping.
  uint64_t bytesPerFrame = uint64_t{format->bitsPerSample / 8u} * format->channels;
  length = static_cast<uint32_t>(uint64_t{reader.DataSize()} * 1000 / format->samplesPerSec /
                                 bytesPerFrame);
  plat::BufferDesc desc{kStaticFlags, reader.DataSize(), format};
  if (device->CreateSoundBuffer(desc, buffer) != plat::audio_result::kOk) {
    buffer.reset();
    length = 0;
    return false;
  }
  ReadBack(*this);
  void* first = nullptr;
  void* second = nullptr;
  uint32_t firstBytes = 0, secondBytes = 0;
  int32_t locked = buffer->Lock(0, 0, &first, &firstBytes, &second, &secondBytes,
                                plat::kLockEntireBuffer);
  if (locked == plat::audio_result::kBufferLost) {
    buffer->Restore();
    locked = buffer->Lock(0, 0, &first, &firstBytes, &second, &secondBytes,
                          plat::kLockEntireBuffer);
  }
  if (!Succeeded(locked)) return false;
  bool read = reader.Read(firstBytes, static_cast<uint8_t*>(first));
  if (second) read = reader.Read(secondBytes, static_cast<uint8_t*>(second)) && read;
  if (!Succeeded(buffer->Unlock(first, firstBytes, second, secondBytes)) || !read) return false;
  streaming = 0;
  return true;
}

bool TDSBuffer::LoadWaveFile(const char* path, plat::SoundDevice* device) {
  TWaveReader reader;
  return reader.OpenFile(path) && reader.FindData() && CreateFromWave(reader, device);
}

bool TDSBuffer::LoadWaveHandle(int fd, int64_t offset, plat::SoundDevice* device, int64_t size) {
  TWaveReader reader;
  return reader.OpenHandle(fd, offset, size) && reader.FindData() &&
         CreateFromWave(reader, device);
}

bool TDSBuffer::LoadOggFile(const char*, plat::SoundDevice*) {
  Unload();
  return false;
}

bool TDSBuffer::LoadOggHandle(std::FILE*, uint32_t, plat::SoundDevice*) {
  Unload();
  return false;
}

bool TDSBuffer::OpenWaveStreamFile(const char*, plat::SoundDevice*) {
  Unload();
  return false;
}

bool TDSBuffer::OpenWaveStreamHandle(int, int64_t, plat::SoundDevice*, int64_t) {
  Unload();
  return false;
}

bool TDSBuffer::OpenOggStreamFile(const char*, plat::SoundDevice*) {
  Unload();
  return false;
}

bool TDSBuffer::PlayStream(bool, bool) { return false; }

bool TDSBuffer::Play(bool loopPlay) {
  if (!buffer) return true;
  return Succeeded(buffer->Play(loopPlay ? plat::kPlayLooping : 0));
}

bool TDSBuffer::Stop() {
  if (!buffer) return false;
  return Succeeded(buffer->Stop());
}

uint32_t TDSBuffer::GetStatus() {
  if (!buffer) return 0;
  uint32_t status = 0;
  if (!Succeeded(buffer->GetStatus(status))) return 0;
  return status;
}

bool TDSBuffer::SetVolume(int32_t value) {
  if (!buffer || !Succeeded(buffer->SetVolume(value))) return false;
  volume = value;
  return true;
}

bool TDSBuffer::SetPan(int32_t value) {
  if (!buffer || !Succeeded(buffer->SetPan(value))) return false;
  pan = value;
  return true;
}

void TDSBuffer::Unload() {
  if (buffer && (GetStatus() & plat::buffer_status::kPlaying) != 0) buffer->Stop();
  buffer.reset();
  Init();
}

// ---- the manager ----------------------------------------------------------------------------

TDirectSoundManager::~TDirectSoundManager() {
  for (int32_t i = 0; i < count; ++i) {
    if (channels[static_cast<size_t>(i)]) channels[static_cast<size_t>(i)]->Unload();
    channels[static_cast<size_t>(i)].reset();
  }
  channels.reset();
  count = 0;
  if (primary) primary->Unload();
  primary.reset();
  device.reset();
}

bool TDirectSoundManager::Create(plat::WindowHandle window) {
  plat::AudioSystem* audio = plat::Current().audio;
  if (!audio || device) return false;
  if (audio->CreateDevice(device) != plat::audio_result::kOk) {
    device.reset();
    return false;
  }
  return device->SetCooperativeLevel(window, plat::kCooperativePriority) == plat::audio_result::kOk;
}

bool TDirectSoundManager::CreatePrimary(uint32_t rate) {
  if (primary) return false;
  primary = std::make_unique<TDSBuffer>();
  return primary->CreatePrimary(rate, device.get());
}

bool TDirectSoundManager::CreateChannels(int32_t n) {
  if (channels || n < 0) return false;
  channels = std::make_unique<std::unique_ptr<TDSBuffer>[]>(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) channels[static_cast<size_t>(i)] = std::make_unique<TDSBuffer>();
  count = n;
  return true;
}

TDSBuffer* TDirectSoundManager::Channel(int32_t index) {
  if (!channels || index < 0 || index >= count) return nullptr;
  return channels[static_cast<size_t>(index)].get();
}

bool CreateSoundManager(plat::WindowHandle window) {
  if (!gSound) gSound = new TDirectSoundManager;
  if (!gSound->Create(window)) {
    ShowBox(plat::kNoWindow, SJ("DirectSoundマネージャ生成に失敗"), "error");
    return false;
  }
  if (!gSound->CreatePrimary(44100)) {
    ShowBox(plat::kNoWindow, SJ("PrimaryDirectSoundBuffer生成に失敗"), "error");
    return false;
  }
  return true;
}

void ReleaseSoundManager() {
  delete gSound;
  gSound = nullptr;
}
