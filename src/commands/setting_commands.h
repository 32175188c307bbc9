// Binding the user's settings to persistent ints, and switching the engine's mode flags.
#pragma once
#include <cstdint>

int32_t BindScreenModeVariable();   // 62: variable
int32_t BindEffectVariable();       // 63: variable
int32_t BindInstantTextVariable();  // 64: variable
int32_t BindDSBVolumeVariable();    // 65: channel, variable
int32_t EnableRClickProcess();      // 73: on/off
int32_t BindSkipUnreadVariable();   // 74: variable
int32_t SkipModeOn();               // 76
int32_t SetMsgBoxOverEffect();      // 86: on/off
int32_t BindRClickHideVariable();   // 103: variable
int32_t BindAutoWaitVariable();     // 119: variable
int32_t BindReservedVariable();     // 120: variable
int32_t AutoModeOn();               // 121
int32_t AutoModeOff();              // 122
int32_t BindVoiceStopVariable();    // 140: variable
int32_t BindLayerDiffVariable();    // 143: variable
int32_t BindLayerVisibleVariable(); // 145: variable
