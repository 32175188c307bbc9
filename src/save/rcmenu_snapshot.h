// The menu snapshot: the script machine and the system buttons as they were when the system
// menu (a button's script or the right-click script) opened, and the save thumbnail of that
// moment. A save from inside the menu records the game before the menu, not the menu itself.
#pragma once
#include <cstdint>
#include <vector>

#include "base/tstring.h"
#include "save/save_body.h"
#include "script/byte_buffer.h"
#include "script/qsb_machine.h"

struct TRCMenuSnapshot {
  TString scriptName;  // whole: a name too long for a saved game is refused by the capture
  TQSBValue operandStack[TQSBMachine::kOperandStackSize] = {};
  int32_t operandTop = 0;
  TQSBCallFrame callFrames[TQSBMachine::kCallStackSize] = {};
  int32_t callTop = 0;
  int32_t pc = 0;
  int32_t counts[kTableCount] = {};
  std::vector<int32_t> intVars;
  std::vector<uint8_t> flags;
  std::vector<TByteBuffer> stringVars;
  uint8_t rclickEnabled = 0;
};

struct TRCMenuButtonSnapshot {
  int32_t count = 0;
  std::vector<TSavedSystemButton> buttons;
  int32_t sourceLayer = 0;
  int32_t spaceButton = 0;
  int32_t wheelButton = 0;
};

extern TRCMenuSnapshot gRCMenuSnapshot;
extern TRCMenuButtonSnapshot gRCMenuButtonSnapshot;

// Both snapshots, then the thumbnail when the scripts set a size: the whole screen scaled for
// the name "SAVETHUMBNAIL_AUTOGENERATE", else the named image at its own size.
void SaveGameStateBeforeRCMenu();
// The script machine and the right-click flag.
void SaveQSBStateBeforeRCMenu();
// The system-button list.
void SaveSystemButtonStateBeforeRCMenu();
