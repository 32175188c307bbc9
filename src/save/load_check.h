// The check a saved game passes before a load applies any of it: a body that split cleanly may
// still hold values that no running game can have (a program counter off the host calls of its
// script, a quit command to resume, a screen of another size, a window font the glyph source
// cannot draw). Such a body is refused like a damaged file, while the game goes on unchanged.
//
// Counts and indices that the restore or their users already keep inside the live tables (the
// channel count, layer indices of buttons and maps, a window's voice channel, a layer's frame)
// are not refused here; neither is the stack discipline of the script, which only running it
// shows.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "save/save_body.h"

// Window positions farther from the screen than this are refused; every layout sum of them and
// of the bounded sizes and gaps stays far inside int32.
constexpr int32_t kMaxSavedWindowCoordinate = 1 << 20;

struct TLoadLimits {
  // The opcodes of a script by name, in instruction order; false when it cannot be loaded, which
  // the load reports in its own step (a position in that script is then not judged).
  std::function<bool(std::string_view name, std::vector<int32_t>& opcodes)> scriptOpcodes;
  // The screen, made once at start-up: a game of another size is not this game's.
  int32_t screenWidth = 0;
  int32_t screenHeight = 0;
};

// The limits of the running engine: scripts as the resource lookup loads them, and its screen.
TLoadLimits LiveLoadLimits();

// True when the record and its arrays can be applied and played on.
bool SavedGameFits(const TSaveRecord& record, const TSaveBufferSet& set, const TLoadLimits& limits);
