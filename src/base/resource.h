// Resource lookup: a name given by a script, without folder and extension, becomes a loaded
// script, the script information, an image or a sound. Candidates are tried in a fixed order: a
// loose file in the program folder, the packs, then the kind's sub folder ("qsb\", "grp\",
// "snd\"). The first candidate that exists decides, except that an image found in a pack that fails
// to load moves on to the next pack and then to "grp\".
//
// The image readers and the sound channels plug in through the seams at the end.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>

#include "base/tstring.h"
#include "platform/paths.h"
#include "platform/types.h"

class TDIBSurface;
class TPack;
class TQSBMachine;

// True when the file can be opened for reading.
bool FileExists(const TString& path);
// The file's size; -1 when it cannot be opened or is 2 GiB or larger.
int32_t GetFileSizeByName(const TString& path);

// The compiled script `name` into gScript; also sets gScript's script folder and name.
bool LoadQSBFile(const TString& name);
// The compiled script `name` into `machine`, found and checked as LoadQSBFile finds it, but with
// no box when it is nowhere; the machine's script folder and name are left as they are.
bool LoadQSBQuietly(TQSBMachine& machine, const TString& name);
// The script information "VOLAMEM.QSI" into gScript.
bool LoadVOLAMEMFile();
bool LoadImageFile(const TString& name, TDIBSurface* surface);
// A sound into channel `channel`: whole, or opened as a stream when the channel streams.
bool LoadSoundFile(const TString& name, int32_t channel);

// The steps the lookups use.
bool LoadQSBFromFile(const TString& path);
bool LoadQSBFromPack(const TString& name);
bool LoadVOLAMEMFromFile(const TString& path);
bool LoadVOLAMEMFromPack();
bool LoadImageFromPack(const TString& name, TDIBSurface* surface, TPack* pack);
bool LoadSoundFromPack(const TString& name, int32_t channel);

// ---- seams ----------------------------------------------------------------------------------------

// Image readers on a stdio stream positioned at the image; the lookup closes the stream.
struct TImageReaders {
  std::function<bool(std::FILE* stream, TDIBSurface* surface)> loadPNG;
  std::function<bool(std::FILE* stream, TDIBSurface* surface)> loadBMP;
};
void SetImageReaders(TImageReaders readers);

// The sound channels as the lookup sees them. Loose files are named by engine path. Pack entries
// come as the pack's stdio stream, positioned at the entry, with the entry's size (Ogg Vorbis), or
// as the pack's file handle with the entry's offset and size (WAV). loadWaveHandle only reads
// through the handle. openWaveStreamHandle takes the handle over when it
// succeeds (the channel then closes it when it is released, and the pack no longer does); when it
// fails it must neither keep nor close the handle, and the lookup closes it.
struct TSoundLoaders {
  std::function<int32_t(int32_t channel)> soundPackIndex;  // -1 for none
  std::function<bool(int32_t channel)> isStreaming;
  std::function<TPack*(int32_t index)> soundPack;  // null when there is no such pack
  std::function<bool(int32_t channel, const TString& path)> loadOggFile;
  std::function<bool(int32_t channel, const TString& path)> openOggStreamFile;
  std::function<bool(int32_t channel, const TString& path)> loadWaveFile;
  std::function<bool(int32_t channel, const TString& path)> openWaveStreamFile;
  std::function<bool(int32_t channel, std::FILE* stream, int32_t size)> loadOggHandle;
  std::function<bool(int32_t channel, plat::FileHandle handle, uint32_t offset, int32_t size)> loadWaveHandle;
  std::function<bool(int32_t channel, plat::FileHandle handle, uint32_t offset, int32_t size)> openWaveStreamHandle;
};
// The loaders of gSound's channels (TDSBuffer) with the channel records' sound packs and
// streaming flags (gSoundChannels, gSoundPacks), installed from the start.
TSoundLoaders DefaultSoundLoaders();
void SetSoundLoaders(TSoundLoaders loaders);

// The main window, owner of the box that refuses streaming an Ogg Vorbis entry of a pack.
void SetMainWindowLookup(std::function<plat::WindowHandle()> lookup);
