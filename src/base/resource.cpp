/*
 * Finds scripts, images and sounds by name and hands their bytes to the script machine, an image
 * reader or a sound channel. A loose file in the program folder comes first, then the packs, then
 * a sub folder, though for scripts and sounds a valid pack ends the search. Pack loads make an
 * entry current with a find, open the pack's kept stream, and close it or hand it over before
 * returning. Image and sound decoding goes through replaceable functions held in one shared set,
 * which must be installed before a load needs them.
 */
#include "base/resource.h"

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "base/message_box.h"
#include "base/pack.h"
#include "base/startup_config.h"
#include "script/qsb_machine.h"
#include "sound/sound_channels.h"
#include "sound/sound_manager.h"

namespace {

// The sound loaders start out working on the engine's own channels, while the image readers and
// the window lookup stay empty until set. Users of this struct therefore test a function before
// calling it.
struct Seams {
  TImageReaders images;
  TSoundLoaders sounds = DefaultSoundLoaders();
  std::function<plat::WindowHandle()> mainWindow;
};

// A function-local static is built on first use, so a setter may run before this file's other
// globals are initialised.
Seams& Installed() {
  static Seams seams;
  return seams;
}

// Falls back to the platform's program folder while no configuration exists. Callers append names
// directly, so the folder has to end in its separator.
TString Folder() { return gConfig ? gConfig->programFolder : TString(plat::ProgramFolder()); }

// Turns a pack that was never made and one that is not valid into the same null, so callers need a
// single test.
TPack* MainPack(int i) { return gPacks[i] && gPacks[i]->IsValid() ? gPacks[i] : nullptr; }

void ShowNotFound(const TString& text) { ShowBox(plat::kNoWindow, text.View(), SJ("error")); }

// ---- scripts --------------------------------------------------------------------------------------

constexpr const char kInfoFile[] = "VOLAMEM.QSI";

// A compiled script (or, with `info`, the script information) from a loose file into `machine`.
bool LoadScriptFile(TQSBMachine* machine, const TString& path, bool info) {
  // A missing file gives -1 and an empty one 0, so the test below refuses both before anything is
  // opened.
  int32_t size = GetFileSizeByName(path);
  if (!machine || size <= 0) return false;
  std::FILE* stream = plat::OpenFile(path.View(), "rb");
  if (!stream) return false;
  bool ok = info ? machine->ReadQSI(stream, size) : machine->ReadQSB(stream, size);
  std::fclose(stream);
  return ok;
}

bool LoadScriptFromPack(TQSBMachine* machine, const TString& name, bool info) {
  TPack* pack = MainPack(0);
  if (!machine || !pack || !pack->Find(name, kPackTypeScript)) return false;
  int32_t size = pack->GetSize();
  // An entry that cannot be read reports -1, which as a size_t would ask the vector for an
  // enormous buffer.
  if (size < 0) return false;
  std::vector<uint8_t> image(static_cast<size_t>(size));
  if (!pack->Read(image.data())) return false;
  return info ? machine->SetQSI(image.data(), image.size()) : machine->SetQSB(image.data(), image.size());
}

// The compiled script `name` into `machine`, from the first place that has it; `scriptFolder`
// receives the folder it came from, `found` whether any place had it (no box is shown here).
bool FindAndLoadQSB(TQSBMachine* machine, const TString& name, TString& scriptFolder, bool& found) {
  TString folder = Folder();
  TString path = folder.Concat(name).ConcatText(".QSB");
  scriptFolder = folder;
  // Stays true for a loose file or a valid first pack even if loading then fails; only the sub
  // folder search can clear it. LoadQSBFile shows its box only when it is cleared.
  found = true;
  if (FileExists(path)) return LoadScriptFile(machine, path, false);
  // The first pack decides: a script missing from it is not looked for in the sub folder.
  if (MainPack(0)) return LoadScriptFromPack(machine, name, false);
  scriptFolder = folder.ConcatText("qsb\\");
  path = scriptFolder.Concat(name).ConcatText(".QSB");
  found = FileExists(path);
  return found && LoadScriptFile(machine, path, false);
}

// ---- images ---------------------------------------------------------------------------------------

constexpr const char* kImageExtensions[] = {".PNG", ".BMP"};

// With no reader installed for the format, the image counts as failed.
bool ReadImage(std::FILE* stream, bool png, TDIBSurface* surface) {
  const auto& reader = png ? Installed().images.loadPNG : Installed().images.loadBMP;
  return reader && reader(stream, surface);
}

// Loads the first of base + ".PNG", base + ".BMP" that exists; false in `found` when neither does.
bool LoadLooseImage(const TString& base, TDIBSurface* surface, bool& found) {
  // The first file that exists decides: if both X.PNG and X.BMP are there and the PNG fails to
  // decode, the BMP is not tried.
  for (const char* extension : kImageExtensions) {
    TString path = base.ConcatText(extension);
    if (!FileExists(path)) continue;
    found = true;
    std::FILE* stream = plat::OpenFile(path.View(), "rb");
    if (!stream) return false;
    // This compares pointers, not text. It works because extension is copied from the table, and
    // it relies on ".PNG" staying the first element.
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
  // The channel, not the file, decides between streaming and loading whole; the extension then
  // picks the decoder, with i == 0 meaning Ogg.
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
  // A negative index means that the channel has no pack, and the lookup is then skipped.
  int32_t index = s.soundPackIndex(channel);
  TPack* pack = index >= 0 ? s.soundPack(index) : nullptr;
  return pack && pack->IsValid() ? pack : nullptr;
}

}  // namespace

// ---- file helpers ---------------------------------------------------------------------------------

bool FileExists(const TString& path) {
  // Existence is tested by opening for reading, so a file that is there but cannot be opened
  // counts as missing and the search moves on.
  plat::FileHandle handle = plat::OpenFileHandle(path.View());
  plat::CloseFileHandle(handle);
  return handle != plat::kNoFile;
}

int32_t GetFileSizeByName(const TString& path) {
  plat::FileHandle handle = plat::OpenFileHandle(path.View());
  if (handle == plat::kNoFile) return -1;
  int64_t size = plat::FileHandleSize(handle);
  plat::CloseFileHandle(handle);
  // Sizes are int32_t throughout the loaders, so a 3 GiB file is reported as -1, just like a
  // missing one.
  return size < 0 || size > INT32_MAX ? -1 : static_cast<int32_t>(size);
}

// ---- scripts --------------------------------------------------------------------------------------

bool LoadQSBFromFile(const TString& path) { return LoadScriptFile(gScript, path, false); }
bool LoadQSBFromPack(const TString& name) { return LoadScriptFromPack(gScript, name, false); }
bool LoadVOLAMEMFromFile(const TString& path) { return LoadScriptFile(gScript, path, true); }
// Pack entries are named without extension, so the file VOLAMEM.QSI is looked up as "VOLAMEM".
bool LoadVOLAMEMFromPack() { return LoadScriptFromPack(gScript, TString(plat::StripExtension(kInfoFile)), true); }

bool LoadQSBFile(const TString& name) {
  if (!gScript) return false;
  TString scriptFolder;
  bool found = false;
  bool ok = FindAndLoadQSB(gScript, name, scriptFolder, found);
  if (!found) {
    ShowNotFound(name.ConcatText(SJ(u8".QSBが見つかりません")));
    return false;
  }
  // Recorded even when the load itself failed; only a script that was not found leaves the
  // previous folder and name in place.
  gScript->scriptFolder = scriptFolder;
  gScript->scriptName = name;
  return ok;
}

// Loads into the caller's machine with the same search order, but shows no not-found box and does
// not record the folder or name in the machine.
bool LoadQSBQuietly(TQSBMachine& machine, const TString& name) {
  TString scriptFolder;
  bool found = false;
  return FindAndLoadQSB(&machine, name, scriptFolder, found);
}

bool LoadVOLAMEMFile() {
  TString folder = Folder();
  TString path = folder.ConcatText(kInfoFile);
  if (FileExists(path)) return LoadVOLAMEMFromFile(path);
  // As with compiled scripts, a valid first pack decides: if the information is missing from it,
  // the sub folder is not searched.
  if (MainPack(0)) return LoadVOLAMEMFromPack();
  path = folder.ConcatText("qsb\\").ConcatText(kInfoFile);
  if (FileExists(path)) return LoadVOLAMEMFromFile(path);
  ShowNotFound(TString(kInfoFile).ConcatText(SJ(u8"が見つかりません")));
  return false;
}

// ---- images ---------------------------------------------------------------------------------------

bool LoadImageFromPack(const TString& name, TDIBSurface* surface, TPack* pack) {
  if (!pack || !pack->FindEither(name, kPackTypePNG, kPackTypeBMP)) return false;
  if (!pack->Open(TPack::kStdioStream)) return false;
  // The reader gets the stream at the entry's first byte but not the entry's size, so it has to
  // find the end from the image format itself; the next resource follows directly.
  bool ok = pack->Seek() && ReadImage(pack->Stream(), pack->CurrentType() == kPackTypePNG, surface);
  // Needed after a failed seek or decode too, because Open refuses a kind of stream that is still
  // recorded.
  pack->Close();
  return ok;
}

bool LoadImageFile(const TString& name, TDIBSurface* surface) {
  TString folder = Folder();
  bool found = false;
  bool ok = LoadLooseImage(folder.Concat(name), surface, found);
  if (found) return ok;
  // The first pack gates all three: without it the image packs are not searched either. An invalid
  // later pack arrives as null and is refused by LoadImageFromPack.
  if (MainPack(0)) {
    // A pack that holds the image but cannot deliver it passes on to the next one.
    for (int i = 0; i < 3; ++i) {
      if (LoadImageFromPack(name, surface, MainPack(i))) return true;
    }
  }
  // Unlike scripts and sounds, an image that the packs did not deliver is still looked for in the
  // sub folder.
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
  // May be -1. The WAV branch checks for that itself, while the Ogg branch passes it on and the
  // default Ogg loader refuses it.
  int32_t size = pack->GetSize();
  if (pack->CurrentType() == kPackTypeOgg) {
    if (!pack->Open(TPack::kStdioStream)) return false;
    if (!pack->Seek()) {
      pack->Close();
      return false;
    }
    // Ogg streaming is supported from loose files only. For a pack entry the user is told so, and
    // the stream is closed so that the pack can be opened again.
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
      // The channel goes on reading from this handle after the return, so closing it here would
      // cut off playback. On failure ownership has not passed, and the pack closes it.
      pack->HandOverHandle();
    } else {
      pack->Close();
    }
    return ok;
  }
  bool ok = s.loadWaveHandle && s.loadWaveHandle(channel, pack->Handle(), pack->CurrentOffset(), size);
  // The handle is closed as soon as the loader returns, so a non-streaming loader must have read
  // all it needs by then.
  pack->Close();
  return ok;
}

bool LoadSoundFile(const TString& name, int32_t channel) {
  TString folder = Folder();
  bool found = false;
  bool ok = LoadLooseSound(folder.Concat(name), channel, found);
  if (found) return ok;
  // A valid pack for the channel has the last word: a sound missing from it fails without trying
  // the sub folder. No path here shows a not-found box.
  if (ChannelSoundPack(channel)) return LoadSoundFromPack(name, channel);
  ok = LoadLooseSound(folder.ConcatText("snd\\").Concat(name), channel, found);
  return found && ok;
}

// ---- seams ----------------------------------------------------------------------------------------

namespace {

// A loader of a loose sound file: gSound's channel, given the file's native path.
template <typename Load>
std::function<bool(int32_t, const TString&)> LooseLoader(Load load) {
  // Only the member pointer is captured. gSound is looked up on each call, so these loaders can be
  // built before the sound manager exists and simply fail while it is null.
  return [load](int32_t channel, const TString& path) {
    TDSBuffer* buffer = gSound ? gSound->Channel(channel) : nullptr;
    std::string native;
    if (!buffer || !plat::ResolvePath(path.View(), plat::PathUse::kReadFile, native)) return false;
    return (buffer->*load)(native.c_str(), gSound->device.get());
  };
}

// The same for a WAV inside an open pack handle. The member functions take the device before the
// size, so the arguments change order here.
template <typename Load>
std::function<bool(int32_t, plat::FileHandle, uint32_t, int32_t)> HandleLoader(Load load) {
  return [load](int32_t channel, plat::FileHandle handle, uint32_t offset, int32_t size) {
    TDSBuffer* buffer = gSound ? gSound->Channel(channel) : nullptr;
    return buffer && (buffer->*load)(handle, offset, gSound->device.get(), size);
  };
}

}  // namespace

TSoundLoaders DefaultSoundLoaders() {
  TSoundLoaders s;
  s.soundPackIndex = [](int32_t channel) {
    const TSoundChannelInfo* info = gSoundChannels.Info(channel);
    // An unknown channel gives -1, which ChannelSoundPack reads as having no pack.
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
    // The size is checked before the cast, since -1 would become 4294967295.
    return buffer && size >= 0 && buffer->LoadOggHandle(stream, static_cast<uint32_t>(size), gSound->device.get());
  };
  s.loadWaveHandle = HandleLoader(&TDSBuffer::LoadWaveHandle);
  s.openWaveStreamHandle = HandleLoader(&TDSBuffer::OpenWaveStreamHandle);
  return s;
}

void SetImageReaders(TImageReaders readers) { Installed().images = std::move(readers); }
// Replaces the whole set: a loader left empty makes its loads fail rather than fall back to the
// default, and an empty isStreaming makes every channel non-streaming.
void SetSoundLoaders(TSoundLoaders loaders) { Installed().sounds = std::move(loaders); }
void SetMainWindowLookup(std::function<plat::WindowHandle()> lookup) {
  Installed().mainWindow = std::move(lookup);
}
