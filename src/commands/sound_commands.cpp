// The sound commands of the scripts: channels and their records, sound packs, playing, stopping and
// fading, volume shares and the bound pan.
#include "commands/sound_commands.h"

#include <cstring>
#include <string>

#include "base/message_box.h"
#include "base/pack.h"
#include "base/resource.h"
#include "base/startup_config.h"
#include "base/tstring.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "script/command_table.h"
#include "script/qsb_machine.h"
#include "script/text_expansion.h"
#include "shell/window.h"
#include "script/sound_channels.h"
#include "sound/sound_manager.h"

namespace {

int32_t PopInt() { return gScript->Pop().value; }

// A file name operand with its variables expanded; a name too long keeps what fitted.
void PopName(char (&name)[kSoundFileNameSize]) {
  name[0] = '\0';
  ExpandStringOperand(gScript->Pop(), name, sizeof name);
}

// The channel's sound buffer when the channel has a record; null otherwise.
TDSBuffer* LiveChannel(int32_t channel) {
  if (!gSoundChannels.Info(channel) || !gSound) return nullptr;
  return gSound->Channel(channel);
}

void ErrorBox(const char* textUtf8, const char* function) {
  std::string text(SJ(textUtf8));
  text.append(" in ").append(function).append("()");
  ShowBox(MainWindowHandle(), text, "error");
}

void StartFade(int32_t channel, int32_t direction, int32_t ms) {
  if (TSoundFade* fade = gSoundChannels.Fade(channel)) {
    *fade = TSoundFade{1, direction, plat::TickCount(), static_cast<uint32_t>(ms)};
  }
}

// Releases the channel, clears its fade and loads `name`; records the name on success.
bool LoadForPlay(int32_t channel, const char* name, const char* function) {
  ReleaseChannelSound(channel, true);
  if (!LoadSoundFile(TString(name), channel)) {
    ErrorBox("ファイルロードに失敗", function);
    return false;
  }
  TSoundChannelInfo* info = gSoundChannels.Info(channel);
  std::strncpy(info->file, name, sizeof info->file - 1);
  info->file[sizeof info->file - 1] = '\0';
  return true;
}

void StartPlay(TDSBuffer& buffer, int32_t channel, bool loop, const char* function) {
  bool streaming = gSoundChannels.Info(channel)->streaming != 0;
  bool started = streaming ? buffer.PlayStream(false, loop) : buffer.Play(loop);
  if (!started) ErrorBox("サウンド再生に失敗", function);
}

TString ProgramFolder() { return gConfig ? gConfig->programFolder : TString(plat::ProgramFolder()); }

}  // namespace

int32_t CreateDSB() {
  int32_t n = PopInt();
  if (n > 0) {
    // The device keeps the channels of the first call; records past them find no buffer.
    if (gSound) gSound->CreateChannels(n);
    gSoundChannels.Create(n);
  }
  return FinishCommand();
}

int32_t SetDSBPack() {
  int32_t pack = PopInt();
  int32_t channel = PopInt();
  // Stored as given: the packs may be made after the binding, and the lookup passes over an
  // index that names no valid pack.
  if (TSoundChannelInfo* info = gSoundChannels.Info(channel)) info->pack = pack;
  return FinishCommand();
}

int32_t SetDSBStreaming() {
  int32_t flag = PopInt();
  int32_t channel = PopInt();
  if (TSoundChannelInfo* info = gSoundChannels.Info(channel)) info->streaming = flag != 0 ? 1 : 0;
  return FinishCommand();
}

int32_t PlayDSB() {
  bool loop = PopInt() != 0;
  char name[kSoundFileNameSize];
  PopName(name);
  int32_t channel = PopInt();
  TDSBuffer* buffer = LiveChannel(channel);
  if (!buffer || !LoadForPlay(channel, name, "PlayDSB")) return FinishCommand();
  // A fresh buffer sits at 0 and 0: full volume at centre pan needs no set at all.
  ApplyChannelVolume(channel, true);
  ApplyChannelPan(channel, true);
  StartPlay(*buffer, channel, loop, "PlayDSB");
  return FinishCommand();
}

int32_t CreateSoundPacks() {
  int32_t n = PopInt();
  if (n > 0) gSoundPacks.Create(n);
  return FinishCommand();
}

int32_t SetPackFileName() {
  char name[kSoundFileNameSize];
  PopName(name);
  TPack* pack = gSoundPacks.Pack(PopInt());
  if (!pack) return FinishCommand();
  // The resolver keeps the path inside the program folder.
  pack->SetName(ProgramFolder().ConcatText(name));
  if (pack->IsValid()) {
    pack->LoadList();
  } else {
    std::string text(name);
    text.append(SJ("パックファイルがみつかりません (非エラー) in SetPackFileName()"));
    ShowBox(MainWindowHandle(), text, "warning");
  }
  return FinishCommand();
}

int32_t StopDSB() {
  int32_t channel = PopInt();
  if (gSoundChannels.Info(channel)) ReleaseChannelSound(channel, true);
  return FinishCommand();
}

int32_t ApplyDSBVolume() {
  ApplyChannelVolume(PopInt(), false);
  return FinishCommand();
}

int32_t SetDSBVolume() {
  int32_t percent = PopInt();
  int32_t channel = PopInt();
  if (TSoundChannelInfo* info = gSoundChannels.Info(channel)) {
    info->volumePercent = percent > 100 ? 100 : percent < 0 ? 0 : percent;
    ApplyChannelVolume(channel, false);
  }
  return FinishCommand();
}

int32_t FadeInPlayDSB() {
  int32_t ms = PopInt();
  bool loop = PopInt() != 0;
  char name[kSoundFileNameSize];
  PopName(name);
  int32_t channel = PopInt();
  TDSBuffer* buffer = LiveChannel(channel);
  if (!buffer || !LoadForPlay(channel, name, "FadeInPlayDSB")) return FinishCommand();
  // Silent at the new buffer's centre pan; the fade brings the level up.
  buffer->SetVolume(-10000);
  StartPlay(*buffer, channel, loop, "FadeInPlayDSB");
  StartFade(channel, kFadeIn, ms);
  return FinishCommand();
}

int32_t FadeOutDSB() {
  int32_t ms = PopInt();
  StartFade(PopInt(), kFadeOut, ms);
  return FinishCommand();
}

int32_t BindDSBPanVariable() {
  int32_t variable = PopInt();
  if (int32_t* slot = gSoundChannels.PanVariable(PopInt())) *slot = variable;
  return FinishCommand();
}

int32_t ApplyDSBPan() {
  ApplyChannelPan(PopInt(), false);
  return FinishCommand();
}
