// Resource lookup: a name given by a script, without folder and extension, becomes a loaded image
// or sound; the scripts load on the same lookup through script/script_files.
#include "base/resource.h"

#include <climits>
#include <string>
#include <utility>

#include "base/message_box.h"
#include "base/pack.h"
#include "base/startup_config.h"

namespace {

struct Seams {
  TImageReaders images;
  TSoundLoaders sounds = DefaultSoundLoaders();
  std::function<plat::WindowHandle()> mainWindow;
};

Seams& Installed() {
  static Seams seams;
  return seams;
}

// ---- images ---------------------------------------------------------------------------------------

constexpr const char* kImageExtensions[] = {".PNG", ".BMP"};

bool ReadImage(std::FILE* stream, bool png, TDIBSurface* surface) {
  const auto& reader = png ? Installed().images.loadPNG : Installed().images.loadBMP;
  return reader && reader(stream, surface);
}

// Loads the first of base + ".PNG", base + ".BMP" that exists; false in `found` when neither does.
bool LoadLooseImage(const TString& base, TDIBSurface* surface, bool& found) {
  for (const char* extension : kImageExtensions) {
    TString path = base.ConcatText(extension);
    if (!FileExists(path)) continue;
    found = true;
    std::FILE* stream = plat::OpenFile(path.View(), "rb");
    if (!stream) return false;
    bool ok = ReadImage(stream, extension == kImageExtensions[0], surface);
    std::fclose(stream);
    return ok;
  }
  found = false;
  return false;
}

// ---- sounds ---------------------------------------------------------------------------------------

bool LoadLooseSound(const TString& base, int32_t channel, bool& found) {
  const TSoundLoaders& s = Installed().sounds;
  bool streaming = s.isStreaming && s.isStreaming(channel);
  const char* extensions[] = {".OGG", ".WAV"};
  for (int i = 0; i < 2; ++i) {
    TString path = base.ConcatText(extensions[i]);
    if (!FileExists(path)) continue;
    found = true;
    const auto& load = i == 0 ? (streaming ? s.openOggStreamFile : s.loadOggFile)
                              : (streaming ? s.openWaveStreamFile : s.loadWaveFile);
    return load && load(channel, path);
  }
  found = false;
  return false;
}

TPack* ChannelSoundPack(int32_t channel) {
  const TSoundLoaders& s = Installed().sounds;
  if (!s.soundPackIndex || !s.soundPack) return nullptr;
  int32_t index = s.soundPackIndex(channel);
  TPack* pack = index >= 0 ? s.soundPack(index) : nullptr;
  return pack && pack->IsValid() ? pack : nullptr;
}

}  // namespace

// ---- file helpers ---------------------------------------------------------------------------------

TString ResourceFolder() { return gConfig ? gConfig->programFolder : TString(plat::ProgramFolder()); }

TPack* MainPack(int32_t index) { return gPacks[index] && gPacks[index]->IsValid() ? gPacks[index] : nullptr; }

void ShowNotFound(const TString& text) { ShowBox(plat::kNoWindow, text.View(), SJ("error")); }

bool FileExists(const TString& path) {
  plat::FileHandle handle = plat::OpenFileHandle(path.View());
  plat::CloseFileHandle(handle);
  return handle != plat::kNoFile;
}

int32_t GetFileSizeByName(const TString& path) {
  plat::FileHandle handle = plat::OpenFileHandle(path.View());
  if (handle == plat::kNoFile) return -1;
  int64_t size = plat::FileHandleSize(handle);
  plat::CloseFileHandle(handle);
  return size < 0 || size > INT32_MAX ? -1 : static_cast<int32_t>(size);
}

// ---- images ---------------------------------------------------------------------------------------

bool LoadImageFromPack(const TString& name, TDIBSurface* surface, TPack* pack) {
  if (!pack || !pack->FindEither(name, kPackTypePNG, kPackTypeBMP)) return false;
  if (!pack->Open(TPack::kStdioStream)) return false;
  bool ok = pack->Seek() && ReadImage(pack->Stream(), pack->CurrentType() == kPackTypePNG, surface);
  pack->Close();
  return ok;
}

bool LoadImageFile(const TString& name, TDIBSurface* surface) {
  TString folder = ResourceFolder();
  bool found = false;
  bool ok = LoadLooseImage(folder.Concat(name), surface, found);
  if (found) return ok;
  if (MainPack(0)) {
    // A pack that holds the image but cannot deliver it passes on to the next one.
    for (int i = 0; i < 3; ++i) {
      if (LoadImageFromPack(name, surface, MainPack(i))) return true;
    }
  }
  ok = LoadLooseImage(folder.ConcatText("grp\\").Concat(name), surface, found);
  if (found) return ok;
  ShowNotFound(name.ConcatText(SJ(u8".PNG&BMPが見つかりません")));
  return false;
}

// ---- sounds ---------------------------------------------------------------------------------------

bool LoadSoundFromPack(const TString& name, int32_t channel) {
  TPack* pack = ChannelSoundPack(channel);
  if (!pack || !pack->FindEither(name, kPackTypeOgg, kPackTypeWAV)) return false;
  const TSoundLoaders& s = Installed().sounds;
  bool streaming = s.isStreaming && s.isStreaming(channel);
  int32_t size = pack->GetSize();
  if (pack->CurrentType() == kPackTypeOgg) {
    if (!pack->Open(TPack::kStdioStream)) return false;
    if (!pack->Seek()) {
      pack->Close();
      return false;
    }
    if (streaming) {
      plat::WindowHandle owner = Installed().mainWindow ? Installed().mainWindow() : plat::kNoWindow;
      ShowBox(owner, SJ(u8"Packfile中のOggのストリーミング再生はできません"), SJ("err"));
      pack->Close();
      return false;
    }
    bool ok = s.loadOggHandle && s.loadOggHandle(channel, pack->Stream(), size);
    pack->Close();
    return ok;
  }
  // A WAV entry: the channel positions the handle itself.
  if (size < 0 || !pack->Open(TPack::kHandleStream)) return false;
  if (streaming) {
    bool ok = s.openWaveStreamHandle && s.openWaveStreamHandle(channel, pack->Handle(), pack->CurrentOffset(), size);
    if (ok) {
      pack->HandOverHandle();
    } else {
      pack->Close();
    }
    return ok;
  }
  bool ok = s.loadWaveHandle && s.loadWaveHandle(channel, pack->Handle(), pack->CurrentOffset(), size);
  pack->Close();
  return ok;
}

bool LoadSoundFile(const TString& name, int32_t channel) {
  TString folder = ResourceFolder();
  bool found = false;
  bool ok = LoadLooseSound(folder.Concat(name), channel, found);
  if (found) return ok;
  if (ChannelSoundPack(channel)) return LoadSoundFromPack(name, channel);
  ok = LoadLooseSound(folder.ConcatText("snd\\").Concat(name), channel, found);
  return found && ok;
}

// ---- seams ----------------------------------------------------------------------------------------

void SetImageReaders(TImageReaders readers) { Installed().images = std::move(readers); }
void SetSoundLoaders(TSoundLoaders loaders) { Installed().sounds = std::move(loaders); }
void SetMainWindowLookup(std::function<plat::WindowHandle()> lookup) {
  Installed().mainWindow = std::move(lookup);
}
