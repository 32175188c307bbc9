// The names of the resident chips.
#include "scenes/resident_chips.h"

TString gResidentNames[kResidentChipCount];
