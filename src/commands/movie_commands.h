// The movie command.
#pragma once
#include <cstdint>

// 101: name. Pushes 0 when the movie ended or could not open or start, 1 when it was skipped.
int32_t PlayMovie();
