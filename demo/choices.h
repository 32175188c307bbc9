// The demo's choices: a fork in the road picked with the mouse or the keys, then a question
// against the clock with a star that fills as the time runs out.
#pragma once
#include <string>

#include "qsb_assembler.h"

// GAUGE.PNG: the timed choice's gauge, four 32 x 32 cells from green to red.
bool WriteChoiceImages(const std::string& folder);
// The script steps: after the messages, with the message window and the star's layers set up.
void ChoiceSteps(qsb::Assembler& a);
