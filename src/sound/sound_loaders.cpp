// The resource lookup's view of the sound channels.
#include <string>

#include "base/resource.h"
#include "platform/paths.h"
#include "sound/sound_manager.h"

namespace {

TDSBuffer* ChannelOf(int32_t channel) { return gSound ? gSound->Channel(channel) : nullptr; }

plat::SoundDevice* Device() { return gSound ? gSound->device.get() : nullptr; }

// Runs `load` on the channel with the native path of an engine path.
template <typename Load>
bool ByPath(int32_t channel, const TString& path, Load load) {
  TDSBuffer* ch = ChannelOf(channel);
  std::string native;
  if (!ch || !plat::ResolvePath(path.View(), plat::PathUse::kReadFile, native)) return false;
  return (ch->*load)(native.c_str(), Device());
}

}  // namespace

void InstallSoundLoaders() {
  TSoundLoaders s;
  s.loadWaveFile = [](int32_t channel, const TString& path) {
    return ByPath(channel, path, &TDSBuffer::LoadWaveFile);
  };
  s.openWaveStreamFile = [](int32_t channel, const TString& path) {
    return ByPath(channel, path, &TDSBuffer::OpenWaveStreamFile);
  };
  s.loadOggFile = [](int32_t channel, const TString& path) {
    return ByPath(channel, path, &TDSBuffer::LoadOggFile);
  };
  s.openOggStreamFile = [](int32_t channel, const TString& path) {
    return ByPath(channel, path, &TDSBuffer::OpenOggStreamFile);
  };
  s.loadOggHandle = [](int32_t channel, std::FILE* stream, int32_t size) {
    TDSBuffer* ch = ChannelOf(channel);
    return ch && size >= 0 && ch->LoadOggHandle(stream, static_cast<uint32_t>(size), Device());
  };
  // The entry's size bounds the WAV, so a lying header never reads into the next entry.
  s.loadWaveHandle = [](int32_t channel, plat::FileHandle handle, uint32_t offset, int32_t size) {
    TDSBuffer* ch = ChannelOf(channel);
    return ch && size >= 0 && ch->LoadWaveHandle(handle, offset, Device(), size);
  };
  s.openWaveStreamHandle = [](int32_t channel, plat::FileHandle handle, uint32_t offset,
                              int32_t size) {
    TDSBuffer* ch = ChannelOf(channel);
    return ch && size >= 0 && ch->OpenWaveStreamHandle(handle, offset, Device(), size);
  };
  SetSoundLoaders(std::move(s));
}
