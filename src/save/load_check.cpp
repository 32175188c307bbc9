// The check of a split saved game against what the running engine can hold.
#include "save/load_check.h"

#include <cstring>
#include <memory>

#include "graphics/dib_surface.h"
#include "platform/glyphs.h"
#include "script/qsb_machine.h"
#include "script/script_files.h"
#include "script/system_state.h"

namespace {

constexpr int32_t kQuitCommand = 1;

bool Within(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

std::string_view FieldText(const char* field, size_t width) { return {field, strnlen(field, width - 1)}; }

// Quitting ends the program in the pass it runs, so no save ever records it as running.
bool ResumableCommand(const TCommandState& c) { return c.commandNumber != kQuitCommand; }

bool SystemStateFits(const TSystemState& s, const TLoadLimits& limits) {
  if (s.screenWidth != limits.screenWidth || s.screenHeight != limits.screenHeight) return false;
  if (!ResumableCommand(s.command)) return false;
  for (int32_t i = 0; i <= s.commandStackTop; ++i) {
    if (!ResumableCommand(s.commandStack[i])) return false;
  }
  return true;
}

// Where a saved position can stand in a script: a resumed command's own host call, or, for the
// return of a plain call, anywhere up to the script's end.
enum class Position { kHostCall, kReturn };

bool PositionFits(const TLoadLimits& limits, const char* script, size_t width, int32_t at, Position kind) {
  std::vector<int32_t> opcodes;
  if (!limits.scriptOpcodes(FieldText(script, width), opcodes)) return true;
  const auto length = static_cast<int64_t>(opcodes.size());
  if (kind == Position::kReturn) return at >= 0 && at <= length;
  return at >= 0 && at < length && opcodes[static_cast<size_t>(at)] == OpHostCommand;
}

// The program counter stands on the host call of the command that was running at the snapshot;
// a call frame returns past its call, or, when it resumes an interrupted command, to that
// command's host call.
bool MachineFits(const TSavedMachine& m, const TLoadLimits& limits) {
  if (!PositionFits(limits, m.scriptName, sizeof m.scriptName, m.pc, Position::kHostCall)) return false;
  for (int32_t i = 0; i <= m.callTop; ++i) {
    const TQSBCallFrame& f = m.callFrames[i];
    if (!PositionFits(limits, f.name, sizeof f.name, f.returnIndex, f.restore ? Position::kHostCall : Position::kReturn)) {
      return false;
    }
  }
  return true;
}

bool CoordinateFits(int32_t v) { return Within(v, -kMaxSavedWindowCoordinate, kMaxSavedWindowCoordinate); }
bool ExtentFits(int32_t v) { return Within(v, -kMaxImageSide, kMaxImageSide); }

// What the window's renderer can draw: a font height the glyph source serves, images it can
// make, and positions, gaps and shadow offsets whose layout sums cannot overflow.
bool MsgBoxFits(const TSavedMsgBox& b) {
  if (!Within(b.fontHeight, -plat::kMaxGlyphHeight, plat::kMaxGlyphHeight)) return false;
  if (b.layerRect[2] > kMaxImageSide || b.layerRect[3] > kMaxImageSide) return false;
  for (int32_t v : {b.layerRect[0], b.layerRect[1], b.layerRect[2], b.layerRect[3], b.textArea[0], b.textArea[1],
                    b.textArea[2], b.textArea[3], b.penX, b.penY}) {
    if (!CoordinateFits(v)) return false;
  }
  for (int32_t v : {b.lineGap, b.charGap, b.shadowDx, b.shadowDy}) {
    if (!ExtentFits(v)) return false;
  }
  return true;
}

}  // namespace

TLoadLimits LiveLoadLimits() {
  return {[](std::string_view name, std::vector<int32_t>& opcodes) {
    auto scratch = std::make_unique<TQSBMachine>();
    if (!LoadQSBQuietly(*scratch, TString(name))) return false;
    opcodes.resize(static_cast<size_t>(scratch->instructionCount));
    for (size_t i = 0; i < opcodes.size(); ++i) opcodes[i] = scratch->instructions[i].opcode;
    return true;
  }, gSystemState.screenWidth, gSystemState.screenHeight};
}

bool SavedGameFits(const TSaveRecord& record, const TSaveBufferSet& set, const TLoadLimits& limits) {
  if (!SystemStateFits(record.system, limits) || !MachineFits(record.machine, limits)) return false;
  const int32_t windows = set.msgBoxes ? record.system.msgBoxCount : 0;
  for (int32_t i = 0; i < windows; ++i) {
    if (!MsgBoxFits(set.msgBoxes[i])) return false;
  }
  return true;
}
