#include "save/title_data.h"

void SetTitleDataChipName(int32_t, const TString&) {}
