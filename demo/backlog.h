// The demo's backlog: a second message window over a dimmed layer, where the player reads the
// pages again and replays their voices.
#pragma once
#include <cstdint>
#include <string>

#include "qsb_assembler.h"

// The dimming layer, its mask and the replay icon's two looks with their mask.
bool WriteBackLogImages(const std::string& folder);

// Opens the viewer; while it is open (the LOG button, its key or the wheel pressed in it) the
// same press shows an older page instead of opening a second viewer over the first.
void OpenBackLog(qsb::Assembler& a);

// An empty page in window 0 before the first message: the pen moves to the text area's corner,
// where the first voice is then registered, so that its replay button sits beside its page.
void StartFirstPage(qsb::Assembler& a);

// Sets the viewer up on window 1 (voices replay on `voiceChannel`) with layer `firstLayer` as its
// background and the next layer as its icon, masked by chips `firstChip` and the next; then a
// hint in window 0 and a few seconds in which a click opens the viewer. Without a click the demo
// goes on.
void OfferBackLog(qsb::Assembler& a, int32_t firstLayer, int32_t firstChip, int32_t voiceChannel);
