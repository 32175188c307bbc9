// The resident chips of the normal scene, which a loaded game loads again by name.
#pragma once
#include <cstdint>

#include "base/tstring.h"

constexpr int32_t kResidentChipCount = 32;
// Names of the resident chips, by chip index: after a saved game is loaded these chips are loaded
// again from their names.
extern TString gResidentNames[kResidentChipCount];
