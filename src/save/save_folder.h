// The folder of the player's files: the common data and the save slots.
#pragma once

#include "base/tstring.h"

// Program folder + the information file's save folder name, or program folder + "sav\" when the
// file names none (engine form, ending with a separator).
TString SaveFolder();
