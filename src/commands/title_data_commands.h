// The title data commands: storing the running game as the title data, and returning to it.
#pragma once
#include <cstdint>

int32_t StoreTitleData();  // 91
int32_t TitleBack();       // 92
// The two steps of TitleBack.
int32_t TitleBackReady();
int32_t TitleBackSetTitleData();
