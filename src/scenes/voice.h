// Voices of message windows: a voice plays once on its window's voice channel, at the channel's
// bound volume and pan, or at a volume scaled by a persistent int of its own.
//
// The message command (44) calls these at its steps:
//   step 0, on a message with a voice:  LoadVoice, then (unless the message is skipped)
//                                       StartVoice; the registration goes to the backlog's
//                                       AddVoice with the window's pen position;
//   the page wait in auto mode:         AutoDeadline with the voice's start time (word 5);
//   the end of the message:             StopVoiceAtEnd.
// The backlog replays a voice through SetVoiceVolume when the voice had its own variable.
// ReplayMsgBoxVoice replays a window's last voice for command 112 (its voice file name, on its
// voice channel, both kept in gMsgBoxes).
//
// A window outside gMsgBoxes, or a channel outside the channel tables (a window never given a
// voice channel has -1), makes every operation do nothing. Main thread only.
#pragma once
#include <cstdint>

#include "script/sound_channels.h"

class TMsgBox;

// What the backlog keeps of a voice: the file, the channel, and the channel's volume and pan
// right after the load (hundredths of a decibel).
struct TVoiceRegistration {
  char file[kSoundFileNameSize] = {};
  int32_t channel = -1;
  int32_t volume = 0;
  int32_t pan = 0;
  int32_t volumeVariable = -1;  // the voice's own volume variable, -1 for none
};

// Loads the voice `name` into `channel` and, when it loaded, sets the channel's bound volume and
// pan where they differ from the buffer's. A voice that fails to load leaves the channel empty,
// so that it never plays the channel's previous sound. Either way `registration` describes the
// voice (the name cut to 63 bytes on a character boundary). Returns whether the voice loaded.
bool LoadVoice(int32_t channel, const char* name, int32_t volumeVariable,
               TVoiceRegistration& registration);

// Replays a voice the backlog kept: loads `file` into `channel`, sets the channel's bound volume
// and the kept pan where they differ, then the voice's own variable (-1 none), and plays it once.
// A channel outside the tables or a file that does not load plays nothing, without a message.
void ReplayVoice(const char* file, int32_t channel, int32_t pan, int32_t volumeVariable);

// Starts the loaded voice once. With the voice-stop value 0 the channel is stopped first; in
// voice mode 2 the volume is set from the voice's own variable (SetVoiceVolume). Returns the
// millisecond clock at the start (the message's voice start), 0 when there is no such channel.
uint32_t StartVoice(int32_t channel, int64_t voiceStopValue, int32_t voiceMode,
                    int32_t volumeVariable);

// The end of a voiced message: the voice-stop value 1 stops the channel.
void StopVoiceAtEnd(int32_t channel, int64_t voiceStopValue);

// Sets the channel's volume to v x w / 100 out of 100, v the channel's bound volume variable and
// w the persistent int `volumeVariable`; the channel's volume percent is not applied and the
// value is set without comparing. False when nothing was set.
bool SetVoiceVolume(int32_t channel, int32_t volumeVariable);

// The auto-mode page deadline: now + charTime, or, while a voice started at `voiceStart` (0 for
// none) on an audible channel runs longer than that, the voice's end plus one second.
uint32_t AutoDeadline(uint32_t now, uint32_t charTime, int32_t channel, uint32_t voiceStart);

// Replays the window's last voice on its channel at the channel's bound levels (or scaled by the
// variable of the voiced message a menu interrupted); a window without a voice, or a voice that
// does not load, plays nothing. False only when the loaded voice failed to start.
bool ReplayMsgBoxVoice(const TMsgBox& box);
