// The pack builder behind the crvnpack tool: packs files named on a command line.
#pragma once
#include <cstdio>

// crvnpack DATAFILE FILE...: writes DATAFILE and DATAFILE.lst from the files, typed by their
// extension (.QSB and the script information .QSI as scripts, .BMP, .PNG, .WAV, .OGG), and reports
// each packed file to `out`. Returns 0 on success, 1 on a failure, 2 for a wrong command line;
// messages go to `err`.
int RunPackBuilder(int argc, const char* const* argv, std::FILE* out, std::FILE* err);
