// The demo's question: when the player takes the offer, a Yes/No box asks them, and a second box
// says which answer came back.
#pragma once
#include <cstdint>

#include "qsb_assembler.h"

// Int variable `answer` holds the answer.
void OfferQuestion(qsb::Assembler& a, int32_t answer);
