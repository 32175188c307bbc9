// What the scripts asked of each sound channel, next to gSound's channels.
#include "script/sound_channels.h"

#include <cmath>
#include <cstring>
#include <string>

#include "base/message_box.h"
#include "base/pack.h"
#include "base/resource.h"
#include "base/tstring.h"
#include "platform/platform.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "shell/window.h"
#include "sound/sound_manager.h"

// Turns the persistent ints bound to a sound channel into the volume and pan of its buffer in
// gSound, and runs fades over them. A level goes from the binding through PersistentValue and the
// percent share to VolumeToDB or PanToDB, and ToHundredths then decides whether the buffer can
// take it. The records and fades sit in the table, but the binding arrays live in
// gSystemState.settings. Create has to come before the lookups: without records they return null
// and the channel functions set no level.
TSoundChannelTable gSoundChannels;
TSoundPackTable gSoundPacks;

namespace {

// Stands for level 0, whose logarithm would be minus infinity; ToHundredths would refuse that and
// the channel would keep its old volume.
constexpr double kSilence = -10000.0;

// A level in hundredths of a decibel as the buffer takes it: truncated toward zero. False for
// a value with no int32 form (not a number, infinite, out of range).
bool ToHundredths(double db, int32_t& out) {
  // The bounds lie just outside int32 because the cast drops the fraction: -2147483648.5 still
  // becomes -2147483648. Converting a value beyond them would be undefined behaviour.
  if (!std::isfinite(db) || db <= -2147483649.0 || db >= 2147483648.0) return false;
  out = static_cast<int32_t>(db);
  return true;
}

TDSBuffer* Buffer(int32_t channel) { return gSound ? gSound->Channel(channel) : nullptr; }

}  // namespace

// ---- the tables -----------------------------------------------------------------------------

void TSoundChannelTable::Create(int32_t n) {
  // Has to run before the new arrays are stored, since the binding pointers are raw and
  // overwriting them would leak the old ones. It also makes Create(0) leave an empty table.
  Release();
  if (n <= 0) return;
  records_ = std::make_unique<TSoundChannelInfo[]>(static_cast<size_t>(n));
  fades_ = std::make_unique<TSoundFade[]>(static_cast<size_t>(n));
  TSettingSlots& slots = gSystemState.settings;
  slots.channelVolumeVars = new int32_t[static_cast<size_t>(n)];
  slots.channelPanVars = new int32_t[static_cast<size_t>(n)];
  for (int32_t i = 0; i < n; ++i) {
    slots.channelVolumeVars[i] = -1;
    slots.channelPanVars[i] = 0;
  }
  count_ = n;
  gSystemState.channelCount = n;
}

void TSoundChannelTable::Release() {
  records_.reset();
  fades_.reset();
  // Sets both pointers to null after freeing, so a second Release, or one after ResetSystemState,
  // deletes nothing twice.
  FreeChannelSettings();
  count_ = 0;
  gSystemState.channelCount = 0;
}

TSoundChannelInfo* TSoundChannelTable::Info(int32_t channel) {
  return InRange(channel) ? &records_[static_cast<size_t>(channel)] : nullptr;
}

TSoundFade* TSoundChannelTable::Fade(int32_t channel) {
  return InRange(channel) ? &fades_[static_cast<size_t>(channel)] : nullptr;
}

int32_t* TSoundChannelTable::VolumeVariable(int32_t channel) {
  int32_t* vars = gSystemState.settings.channelVolumeVars;
  // The index check alone is not enough: ResetSystemState frees the binding arrays while the table
  // keeps its records and count.
  return InRange(channel) && vars ? &vars[channel] : nullptr;
}

int32_t* TSoundChannelTable::PanVariable(int32_t channel) {
  int32_t* vars = gSystemState.settings.channelPanVars;
  return InRange(channel) && vars ? &vars[channel] : nullptr;
}

// Defined here, where TPack is a complete type; the header only declares it, and destroying a
// unique_ptr needs the full type.
TSoundPackTable::TSoundPackTable() = default;
TSoundPackTable::~TSoundPackTable() = default;

void TSoundPackTable::Create(int32_t n) {
  Release();
  if (n <= 0) return;
  packs_.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) packs_.push_back(std::make_unique<TPack>());
  created_ = true;
  gSystemState.soundPackCount = n;
}

void TSoundPackTable::Release() {
  packs_.clear();
  created_ = false;
  gSystemState.soundPackCount = 0;
}

TPack* TSoundPackTable::Pack(int32_t index) {
  // Also turns the -1 of a record without a pack into null.
  if (index < 0 || index >= Count()) return nullptr;
  return packs_[static_cast<size_t>(index)].get();
}

// ---- levels ---------------------------------------------------------------------------------

double VolumeToDB(int64_t a, int64_t b) {
  if (a == 0) return kSilence;
  // With a = 50 and b = 100 this is log10(0.5) * 2000, about -602; a = b gives 0.
  return std::log10(static_cast<double>(a) / static_cast<double>(b)) * 20 * 100;
}

// The sign of a picks the side: with b = 100, -50 gives about -602 and 50 about 602. Both ends are
// handled apart because the logarithm of 0 is infinite. Beyond them, as with a = 150, the result
// is not a number, and ToHundredths refuses it.
double PanToDB(int64_t a, int64_t b) {
  double da = static_cast<double>(a);
  double db = static_cast<double>(b);
  if (a < 0) {
    if (a + b == 0) return -10000.0;
    return std::log10((da + db) / db) * 20 * 100;
  }
  if (a == 0) return 0.0;
  if (b - a == 0) return 10000.0;
  return -(std::log10((db - da) / db) * 20 * 100);
}

int64_t PersistentValue(int32_t variable) {
  // Without a script machine a binding reads 0, which is silence as a volume and the centre as a
  // pan.
  if (!gScript) return 0;
  return gScript->GetPersistentInt(variable);
}

int64_t ChannelVolumeLevel(int32_t channel) {
  const int32_t* variable = gSoundChannels.VolumeVariable(channel);
  const TSoundChannelInfo* info = gSoundChannels.Info(channel);
  if (!variable || !info) return 0;
  // 64 bits: any persistent int times a share of at most 100 stays exact.
  return PersistentValue(*variable) * info->volumePercent / 100;
}

int64_t ChannelPanValue(int32_t channel) {
  const int32_t* variable = gSoundChannels.PanVariable(channel);
  return variable ? PersistentValue(*variable) : 0;
}

bool SetBufferVolume(TDSBuffer& buffer, double db) {
  int32_t value = 0;
  return ToHundredths(db, value) && buffer.SetVolume(value);
}

namespace {

// Sets a channel's volume or pan from its binding; with `compare`, only a changed value.
bool ApplyLevel(int32_t channel, double db, int32_t TDSBuffer::*remembered,
                bool (TDSBuffer::*set)(int32_t), bool compare) {
  TDSBuffer* buffer = Buffer(channel);
  int32_t value = 0;
  if (!buffer || !ToHundredths(db, value)) return false;
  // An unchanged value returns false just as a refused one does, so false alone does not mean
  // failure. `remembered` and `set` must name the same property.
  if (compare && value == buffer->*remembered) return false;
  return (buffer->*set)(value);
}

}  // namespace

bool ApplyChannelVolume(int32_t channel, bool compare) {
  // A channel without a record would read as level 0, and its buffer, if gSound has one, would be
  // silenced.
  if (!gSoundChannels.Info(channel)) return false;
  return ApplyLevel(channel, VolumeToDB(ChannelVolumeLevel(channel), 100), &TDSBuffer::volume,
                    &TDSBuffer::SetVolume, compare);
}

bool ApplyChannelPan(int32_t channel, bool compare) {
  if (!gSoundChannels.Info(channel)) return false;
  return ApplyLevel(channel, PanToDB(ChannelPanValue(channel), 100), &TDSBuffer::pan,
                    &TDSBuffer::SetPan, compare);
}

void ReleaseChannelSound(int32_t channel, bool clearFade) {
  TDSBuffer* buffer = Buffer(channel);
  if (buffer) {
    buffer->Stop();
    buffer->Unload();
  }
  TSoundFade* fade = gSoundChannels.Fade(channel);
  // A fade left active goes on in StepSoundFades and scales whatever sound is loaded next.
  if (clearFade && fade) fade->active = 0;
}

bool LoadControlSound(int32_t channel, const TString& file, const char* function, bool clearFade) {
  TSoundChannelInfo* info = gSoundChannels.Info(channel);
  if (!info) return false;
  // The old sound goes before the load is tried, so a failure leaves the channel empty. The fade
  // is kept here, since it is cleared only once the load has succeeded.
  ReleaseChannelSound(channel, false);
  if (!LoadSoundFile(file, channel)) {
    ShowBox(MainWindowHandle(), std::string(SJ("ファイルロードに失敗")).append(" in ").append(function).append("()"),
            "error");
    return false;
  }
  // Needs no null check: Info found a record for this channel, and Fade applies the same range
  // check.
  if (clearFade) gSoundChannels.Fade(channel)->active = 0;
  // strncpy writes no terminator when the name has 63 bytes or more, so the last byte is set by
  // hand and longer names are cut.
  std::strncpy(info->file, file.CStr(), sizeof info->file - 1);
  info->file[sizeof info->file - 1] = '\0';
  ApplyChannelVolume(channel, true);
  ApplyChannelPan(channel, true);
  return true;
}

void PlayChannelOnce(int32_t channel) {
  if (!gSoundChannels.Info(channel)) return;
  if (TDSBuffer* buffer = Buffer(channel)) buffer->Play(false);
}

// ---- fades ----------------------------------------------------------------------------------

void StepSoundFades() {
  if (!gSound) return;
  for (int32_t i = 0; i < gSoundChannels.Count(); ++i) {
    TSoundFade* fade = gSoundChannels.Fade(i);
    if (!fade || !fade->active) continue;
    uint32_t elapsed = plat::TickCount() - fade->start;  // wraps with the clock
    // At elapsed == length the fade still takes a step, which reaches the exact end level. Testing
    // for length 0 first also keeps the division below from dividing by zero.
    if (fade->length == 0 || elapsed > fade->length) {
      // A fade-in keeps the level of its last step; a fade-out frees the channel.
      fade->active = 0;
      if (fade->direction == kFadeOut) ReleaseChannelSound(i, false);
      continue;
    }
    // The full level is read anew each step, so a changed setting shows at the next frame.
    int64_t full = ChannelVolumeLevel(i);
    // Multiplies before dividing, as elapsed / length alone would be 0 until the end. With full
    // 80, length 1000 and elapsed 250, reached is 20: a fade-in is then at 20, a fade-out at 60.
    int64_t reached = int64_t{elapsed} * full / int64_t{fade->length};
    int64_t level = fade->direction == kFadeOut ? full - reached : reached;
    if (TDSBuffer* buffer = Buffer(i)) SetBufferVolume(*buffer, VolumeToDB(level, 100));
  }
}

// ---- shutdown -------------------------------------------------------------------------------

void ReleaseSoundPacks() { gSoundPacks.Release(); }

// Frees the binding arrays too; afterwards the count is 0 and StepSoundFades finds no channel to
// step.
void ReleaseSoundChannels() { gSoundChannels.Release(); }
