// What the scripts asked of each sound channel, next to gSound's channels: the record (sound
// pack, streaming, volume share, last file), the fade, and the persistent ints bound to the
// channel's volume and pan. Levels are never set by value: every start or adjustment reads the
// bound variables and converts them to hundredths of a decibel.
//
// One table owns everything per channel: the records, the fades and the two binding arrays of
// gSystemState.settings are created, resized and freed together, and every access goes through
// an index check against that one count. gSystemState.channelCount mirrors it for the saved state.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

class TDSBuffer;
class TString;
class TPack;

constexpr size_t kSoundFileNameSize = 64;

struct TSoundChannelInfo {
  int32_t pack = -1;            // index into gSoundPacks, -1 for none
  int32_t volumePercent = 100;  // the channel's share of its bound volume
  char file[kSoundFileNameSize] = {};  // the sound last loaded by the play commands
  uint8_t streaming = 0;        // sounds are opened as streams at the next load
  uint8_t looping = 0;          // only meaningful in a saved record
};

struct TSoundFade {
  uint8_t active = 0;
  int32_t direction = 0;  // kFadeIn or kFadeOut
  uint32_t start = 0;     // millisecond clock at the start
  uint32_t length = 0;    // milliseconds
};
constexpr int32_t kFadeIn = 0;
constexpr int32_t kFadeOut = 1;

// The per-channel records and fades (`gSoundChannels` and `gSoundFades` of one owner).
class TSoundChannelTable {
 public:
  // n records (pack -1, 100 %, no file, not streaming), n inactive fades, n volume bindings -1
  // and n pan bindings 0; the channel count of gSystemState = n. Replaces what was there.
  void Create(int32_t n);
  // Frees the records, the fades and the bindings; the count becomes 0.
  void Release();
  bool Exists() const { return records_ != nullptr; }
  int32_t Count() const { return count_; }

  // Null for an index outside the table.
  TSoundChannelInfo* Info(int32_t channel);
  TSoundFade* Fade(int32_t channel);
  int32_t* VolumeVariable(int32_t channel);
  int32_t* PanVariable(int32_t channel);

 private:
  bool InRange(int32_t channel) const { return records_ && channel >= 0 && channel < count_; }
  std::unique_ptr<TSoundChannelInfo[]> records_;
  std::unique_ptr<TSoundFade[]> fades_;
  int32_t count_ = 0;
};
extern TSoundChannelTable gSoundChannels;

// The sound packs the scripts name; gSystemState.soundPackCount mirrors the count.
class TSoundPackTable {
 public:
  TSoundPackTable();
  ~TSoundPackTable();
  TSoundPackTable(const TSoundPackTable&) = delete;
  TSoundPackTable& operator=(const TSoundPackTable&) = delete;

  // n empty, not valid packs; replaces the old ones.
  void Create(int32_t n);
  void Release();
  bool Exists() const { return created_; }
  int32_t Count() const { return static_cast<int32_t>(packs_.size()); }
  // Null for an index outside the table.
  TPack* Pack(int32_t index);

 private:
  std::vector<std::unique_ptr<TPack>> packs_;
  bool created_ = false;
};
extern TSoundPackTable gSoundPacks;

// A volume of a out of b, and a pan a in -b..b, in hundredths of a decibel. Unclamped: a volume
// above b is positive and a negative one is not a number; both are refused when set.
double VolumeToDB(int64_t a, int64_t b);
double PanToDB(int64_t a, int64_t b);

// The channel's level out of 100: the persistent int of its volume binding times its volume
// percent, over 100. An unbound or bad binding shows the access-violation box and reads 0.
int64_t ChannelVolumeLevel(int32_t channel);
// The persistent int of the channel's pan binding (same box when it is bad).
int64_t ChannelPanValue(int32_t channel);
// Reads the persistent int `variable` through the checked accessor.
int64_t PersistentValue(int32_t variable);

// Sets a volume in hundredths of a decibel on the buffer. A value that is not a finite number in
// the int32 range is refused like any value the buffer refuses: false, the volume unchanged.
bool SetBufferVolume(TDSBuffer& buffer, double db);
// The channel's bound volume (or pan); with `compare`, set only when it differs from the
// buffer's remembered value, as after a load. False when nothing was set.
bool ApplyChannelVolume(int32_t channel, bool compare);
bool ApplyChannelPan(int32_t channel, bool compare);

// Stops and empties the channel for a new sound; a stream that held its pack's file handle makes
// the pack forget the handle, so that the pack opens again. The fade is cleared when asked.
void ReleaseChannelSound(int32_t channel, bool clearFade);

// Loads `file` into the channel for an on-screen control (a map's or a button's sound): the old
// sound released, the fade switched off when asked, the name recorded, the bound volume and pan
// set where they differ. False when the channel has no record (nothing happens) or the load
// failed, after the box "ファイルロードに失敗 in FUNCTION()".
bool LoadControlSound(int32_t channel, const TString& file, const char* function, bool clearFade);
// Plays the channel's sound once from where it stands; nothing for a channel without a record.
void PlayChannelOnce(int32_t channel);

// The fade step of every frame: levels of running fades, ends of the fades that are due.
void StepSoundFades();

// Shutdown: the sound packs, then the channel records and fades.
void ReleaseSoundPacks();
void ReleaseSoundChannels();
