// The demo's opening movie: a two-second MPEG-1 picture with MP2 sound that the build makes with
// ffmpeg into the game folder (demo/CMakeLists.txt); a click, Return or Shift skips it.
#pragma once

#include "qsb_assembler.h"

// The movie's file name in the game folder.
constexpr const char* kOpeningMovie = "OPENING.MPG";

// Plays the opening movie and goes on when it ends or is skipped.
void PlayOpeningMovie(qsb::Assembler& a);
