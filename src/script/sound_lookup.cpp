// The sound loaders that resource lookup starts with: gSound's channels, with the packs and
// streaming flags of the script's channel records.
#include <string>

#include "base/resource.h"
#include "platform/paths.h"
#include "script/sound_channels.h"
#include "sound/sound_manager.h"

namespace {

// A loader of a loose sound file: gSound's channel, given the file's native path.
template <typename Load>
std::function<bool(int32_t, const TString&)> LooseLoader(Load load) {
  // Captures just the member pointer; gSound and its device are looked up at each call, so a
  // loader may be built before gSound exists.
  return [load](int32_t channel, const TString& path) {
    TDSBuffer* buffer = gSound ? gSound->Channel(channel) : nullptr;
    std::string native;
    if (!buffer || !plat::ResolvePath(path.View(), plat::PathUse::kReadFile, native)) return false;
    return (buffer->*load)(native.c_str(), gSound->device.get());
  };
}

// The same for a sound inside an open file, given by handle, offset and size. The device goes
// between offset and size in the buffer's methods, so the arguments are reordered here.
template <typename Load>
std::function<bool(int32_t, plat::FileHandle, uint32_t, int32_t)> HandleLoader(Load load) {
  return [load](int32_t channel, plat::FileHandle handle, uint32_t offset, int32_t size) {
    TDSBuffer* buffer = gSound ? gSound->Channel(channel) : nullptr;
    return buffer && (buffer->*load)(handle, offset, gSound->device.get(), size);
  };
}

}  // namespace

// Each loader reads the global tables when it is called, so changes to a channel's record count
// from the next load on.
TSoundLoaders DefaultSoundLoaders() {
  TSoundLoaders s;
  s.soundPackIndex = [](int32_t channel) {
    const TSoundChannelInfo* info = gSoundChannels.Info(channel);
    // A channel without a record counts as having no pack, and below as not streaming; soundPack
    // answers -1 with null.
    return info ? info->pack : -1;
  };
  s.isStreaming = [](int32_t channel) {
    const TSoundChannelInfo* info = gSoundChannels.Info(channel);
    return info && info->streaming != 0;
  };
  s.soundPack = [](int32_t index) { return gSoundPacks.Pack(index); };
  s.loadOggFile = LooseLoader(&TDSBuffer::LoadOggFile);
  s.openOggStreamFile = LooseLoader(&TDSBuffer::OpenOggStreamFile);
  s.loadWaveFile = LooseLoader(&TDSBuffer::LoadWaveFile);
  s.openWaveStreamFile = LooseLoader(&TDSBuffer::OpenWaveStreamFile);
  s.loadOggHandle = [](int32_t channel, std::FILE* stream, int32_t size) {
    TDSBuffer* buffer = gSound ? gSound->Channel(channel) : nullptr;
    // A negative size is refused before the cast, which would turn -1 into 4294967295. This loader
    // takes a stream and no offset, so HandleLoader does not fit it.
    return buffer && size >= 0 && buffer->LoadOggHandle(stream, static_cast<uint32_t>(size), gSound->device.get());
  };
  s.loadWaveHandle = HandleLoader(&TDSBuffer::LoadWaveHandle);
  s.openWaveStreamHandle = HandleLoader(&TDSBuffer::OpenWaveStreamHandle);
  return s;
}
