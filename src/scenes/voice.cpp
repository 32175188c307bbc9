// Voices of message windows: a voice plays once on its window's voice channel, at the channel's
// bound volume and pan, or at a volume scaled by a persistent int of its own.
#include "scenes/voice.h"

#include <cstring>
#include <string>
#include <string_view>

#include "base/resource.h"
#include "graphics/msg_box.h"
#include "platform/platform.h"
#include "script/system_state.h"
#include "sound/sound_manager.h"

namespace {

constexpr int32_t kMessageCommand = 44;
constexpr int32_t kVoiceWithVariable = 2;
constexpr int kVoiceModeWord = 1;
constexpr int kVolumeVariableWord = 6;

TDSBuffer* VoiceChannel(int32_t channel) {
  if (!gSoundChannels.Info(channel) || !gSound) return nullptr;
  return gSound->Channel(channel);
}

// Loads `name` and sets the bound volume and pan where they differ; a failed load empties the
// channel.
bool LoadAtBoundLevels(int32_t channel, const char* name) {
  if (!LoadSoundFile(TString(name), channel)) {
    ReleaseChannelSound(channel, false);
    return false;
  }
  ApplyChannelVolume(channel, true);
  ApplyChannelPan(channel, true);
  return true;
}

// The interrupted command on top of the saved-command stack, when it is a message whose voice
// has its own volume variable.
const TCommandState* InterruptedVoicedMessage() {
  int32_t top = gSystemState.commandStackTop;
  if (top < 0 || top >= kCommandStackSize) return nullptr;
  const TCommandState& entry = gCommandStack[top];
  if (entry.commandNumber != kMessageCommand || entry.data[kVoiceModeWord] != kVoiceWithVariable) {
    return nullptr;
  }
  return &entry;
}

}  // namespace

bool LoadVoice(int32_t channel, const char* name, int32_t volumeVariable,
               TVoiceRegistration& registration) {
  registration = TVoiceRegistration{};
  std::string_view whole(name);
  size_t n = SJISPrefixLength(whole, sizeof registration.file - 1);
  std::memcpy(registration.file, whole.data(), n);
  registration.channel = channel;
  registration.volumeVariable = volumeVariable;
  TDSBuffer* buffer = VoiceChannel(channel);
  if (!buffer) return false;
  bool loaded = LoadAtBoundLevels(channel, name);
  registration.volume = buffer->volume;
  registration.pan = buffer->pan;
  return loaded;
}

void ReplayVoice(const char* file, int32_t channel, int32_t pan, int32_t volumeVariable) {
  TDSBuffer* buffer = VoiceChannel(channel);
  if (!buffer || !LoadSoundFile(TString(file), channel)) return;
  ApplyChannelVolume(channel, true);
  if (buffer->pan != pan) buffer->SetPan(pan);
  if (volumeVariable != -1) SetVoiceVolume(channel, volumeVariable);
  buffer->Play(false);
}

uint32_t StartVoice(int32_t channel, int64_t voiceStopValue, int32_t voiceMode,
                    int32_t volumeVariable) {
  TDSBuffer* buffer = VoiceChannel(channel);
  if (!buffer) return 0;
  if (voiceStopValue == 0) buffer->Stop();
  if (voiceMode == kVoiceWithVariable) SetVoiceVolume(channel, volumeVariable);
  buffer->Play(false);
  return plat::TickCount();
}

void StopVoiceAtEnd(int32_t channel, int64_t voiceStopValue) {
  TDSBuffer* buffer = VoiceChannel(channel);
  if (buffer && voiceStopValue == 1) buffer->Stop();
}

bool SetVoiceVolume(int32_t channel, int32_t volumeVariable) {
  const int32_t* bound = gSoundChannels.VolumeVariable(channel);
  TDSBuffer* buffer = VoiceChannel(channel);
  if (!bound || !buffer) return false;
  int64_t level = PersistentValue(*bound) * PersistentValue(volumeVariable) / 100;
  return SetBufferVolume(*buffer, VolumeToDB(level, 100));
}

uint32_t AutoDeadline(uint32_t now, uint32_t charTime, int32_t channel, uint32_t voiceStart) {
  uint32_t deadline = now + charTime;
  TDSBuffer* buffer = VoiceChannel(channel);
  if (voiceStart == 0 || !buffer || buffer->volume <= -10000) return deadline;
  uint32_t played = now - voiceStart;
  if (buffer->length > played + charTime) deadline = now + (buffer->length - played) + 1000;
  return deadline;
}

bool ReplayMsgBoxVoice(const TMsgBox& box) {
  int32_t channel = box.voiceChannel;
  TDSBuffer* buffer = VoiceChannel(channel);
  if (box.voiceFileName.IsEmpty() || !buffer) return true;
  if (!LoadAtBoundLevels(channel, box.voiceFileName.CStr())) return true;
  // While a menu has interrupted a message whose voice has its own variable, that variable
  // scales the replay as it scaled the voice.
  if (const TCommandState* message = InterruptedVoicedMessage()) {
    SetVoiceVolume(channel, message->data[kVolumeVariableWord]);
  }
  return buffer->Play(false);
}
