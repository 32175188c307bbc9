// The demo's backlog: a second message window over a dimmed layer, where the player reads the
// pages again and replays their voices.
#pragma once
#include <cstdint>
#include <string>

#include "qsb_assembler.h"

// The dimming layer with the viewer's heading and hint, its mask and the replay icon's two looks
// with their mask.
bool WriteBackLogImages(const std::string& folder);
// An empty page in window 0 before the first message: the pen moves to the text area's corner,
// where the first voice is then registered, so that its replay button sits beside its page.
void StartFirstPage(qsb::Assembler& a);
// Sets the viewer up on window 1 (voices replay on `voiceChannel`) with layer `firstLayer` as its
// background and the next layer as its icon, masked by chips `firstChip` and the next.
void SetUpBackLog(qsb::Assembler& a, int32_t firstLayer, int32_t firstChip, int32_t voiceChannel);
// Opens the viewer with the system buttons hidden, and shows them again after it; while it is open
// (the LOG button's key or the wheel pressed in it) the same press shows an older page instead.
void OpenBackLog(qsb::Assembler& a);
// A page that tells how the viewer opens, and offers to open it.
void OfferBackLog(qsb::Assembler& a);
