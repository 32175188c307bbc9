// Limits for the load check without a game folder: every named script exists, its length and
// the places of its host calls following from its name, and the screen is 800 x 600. An empty
// name is a script that cannot be loaded.
#pragma once
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/glyphs.h"
#include "save/load_check.h"
#include "script/qsb_machine.h"

inline TLoadLimits FuzzLoadLimits() {
  return {[](std::string_view name, std::vector<int32_t>& opcodes) {
            if (name.empty()) return false;
            opcodes.assign(name.size() * 4, OpNop);
            for (size_t i = 0; i < opcodes.size(); i += static_cast<uint8_t>(name[0]) % 3 + 1) opcodes[i] = OpHostCommand;
            return true;
          },
          800, 600};
}

// What an accepted body promises the restore: the program counter inside its script, a window
// font the glyph source can be asked for. Traps when a promise is broken.
inline void ExpectFits(const TSaveRecord& record, const TSaveBufferSet& set) {
  std::vector<int32_t> opcodes;
  std::string_view name(record.machine.scriptName, strnlen(record.machine.scriptName, sizeof record.machine.scriptName));
  if (FuzzLoadLimits().scriptOpcodes(name, opcodes) &&
      (record.machine.pc < 0 || static_cast<size_t>(record.machine.pc) >= opcodes.size())) {
    __builtin_trap();
  }
  for (int32_t i = 0; set.msgBoxes && i < record.system.msgBoxCount; ++i) {
    const int32_t height = set.msgBoxes[i].fontHeight;
    if (height < -plat::kMaxGlyphHeight || height > plat::kMaxGlyphHeight) __builtin_trap();
  }
}
