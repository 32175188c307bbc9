// The demo's streamed sounds: the music, an Ogg Vorbis file encoded here and streamed looping,
// and a sound pack made by the pack builder that holds the effects and a one-shot jingle, which
// is streamed from the pack.
#pragma once
#include <cstdint>
#include <string>

#include "qsb_assembler.h"

// Channel 3 plays the jingle; it shares the effects' volume setting.
constexpr int32_t kJingleChannel = 3;

// Writes snd/BGM.OGG and the pack snd/se (CHIME.WAV, JINGLE.WAV) into the game folder.
bool WriteStreamedSounds(const std::string& folder);
// After the channels exist: the effects' pack for `effectChannel` and the jingle's channel,
// streaming for `musicChannel` and the jingle's channel.
void SetUpStreamedSound(qsb::Assembler& a, int32_t musicChannel, int32_t effectChannel,
                        int32_t effectVolumeSetting);
// Plays the jingle once.
void PlayJingle(qsb::Assembler& a);
