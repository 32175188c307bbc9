// The demo is built twice. The player's build waits for the player on every page and offers
// its extras (the backlog, the question, the name entry, the maps) as choices. The build for
// the tests' unattended runs turns its pages in auto mode and leaves the offers out, so that it
// ends by itself.
#pragma once
#include <functional>

#include "qsb_assembler.h"

bool Unattended();
void SetUnattended(bool unattended);

// A page in window 0 that asks `question`, with the choices `take` and "先へ進む"; `body` runs
// only when the player takes it. The unattended build leaves the offer out.
void Offer(qsb::Assembler& a, const char8_t* question, const char8_t* take, const std::function<void()>& body);

// A page of its own in window 0 marked read with persistent flag `readMark` (0 none); with
// `waits` it ends at a page wait, else once it is laid out (before a choice or a map).
void Say(qsb::Assembler& a, const char8_t* utf8, int32_t readMark, bool waits);
