// The demo's name entry: when the player takes the offer, they type a family and a given name,
// and a page greets them by it.
#pragma once
#include <cstdint>

#include "qsb_assembler.h"

// The names go into string variables `family` and `given`; the greeting is marked read with
// persistent flag `readMark`.
void OfferNameEntry(qsb::Assembler& a, int32_t family, int32_t given, int32_t readMark);
