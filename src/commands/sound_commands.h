// The sound commands of the scripts: channels and their records, sound packs, playing, stopping
// and fading, volume shares and the bound pan. Each finishes in one frame with the result 0.
// Channel and pack operands outside the live tables make a command only finish.
#pragma once
#include <cstdint>

int32_t CreateDSB();           // 45: n
int32_t SetDSBPack();          // 46: channel, pack
int32_t SetDSBStreaming();     // 47: channel, flag
int32_t PlayDSB();             // 48: channel, name, loop
int32_t CreateSoundPacks();    // 49: n
int32_t SetPackFileName();     // 50: pack, name
int32_t StopDSB();             // 51: channel
int32_t ApplyDSBVolume();      // 67: channel
int32_t SetDSBVolume();        // 72: channel, percent
int32_t FadeInPlayDSB();       // 124: channel, name, loop, ms
int32_t FadeOutDSB();          // 125: channel, ms
int32_t BindDSBPanVariable();  // 131: channel, variable
int32_t ApplyDSBPan();         // 132: channel
