// The engine-wide state block: window title, screen size, transition flags, object counts, the
// running host command with the stack of interrupted ones, and the setting slots.
//
// The first 844 bytes (everything before the setting slots) are part of every saved game in this
// layout; SerializeSystemStateHead writes exactly those bytes, little-endian.
#pragma once
#include <cstddef>
#include <cstdint>

struct TCommandState {
  int32_t commandNumber;  // index into the command table; 0 runs the script
  int32_t step;           // index into the command's step table
  int32_t data[16];       // the running step's working values
  uint8_t overEffect;     // redraw the message windows over transition frames
  uint8_t padding[3];
};
static_assert(sizeof(TCommandState) == 76);
static_assert(offsetof(TCommandState, data) == 8);
static_assert(offsetof(TCommandState, overEffect) == 72);

constexpr int kCommandStackSize = 8;

// Indices of persistent ints that hold the user's settings, and the engine's mode flags.
struct TSettingSlots {
  int32_t fullScreenVar;
  int32_t effectVar;
  int32_t instantTextVar;
  int32_t skipUnreadVar;
  int32_t autoWaitVar;
  int32_t reservedVar;
  int32_t rclickHideVar;
  int32_t voiceStopVar;
  int32_t layerVisibleVar;
  int32_t layerDiffVar;
  int32_t* channelVolumeVars;  // one per sound channel, -1 when unbound; owned
  int32_t* channelPanVars;     // one per sound channel, 0 when unbound; owned
  uint8_t rclickEnabled;
  uint8_t skipMode;
  uint8_t autoMode;
  uint8_t padding;
  int32_t thumbnailWidth;
  int32_t thumbnailHeight;
  char thumbnailName[32];
  int32_t voicedMsgBox;  // window whose message carries a voice, -1 when none
};

struct TSystemState {
  char windowTitle[64];
  char titleSuffix[64];
  int32_t screenWidth;
  int32_t screenHeight;
  int32_t reserved;
  uint8_t transitionRunning;
  uint8_t scriptRunsDuringTransition;
  uint8_t padding[2];
  int32_t msgBoxCount;
  int32_t channelCount;
  int32_t soundPackCount;
  TCommandState command;
  int32_t commandStackTop;  // -1 when empty
  TCommandState commandStack[kCommandStackSize];
  TSettingSlots settings;
};
static_assert(offsetof(TSystemState, titleSuffix) == 64);
static_assert(offsetof(TSystemState, screenWidth) == 128);
static_assert(offsetof(TSystemState, screenHeight) == 132);
static_assert(offsetof(TSystemState, reserved) == 136);
static_assert(offsetof(TSystemState, transitionRunning) == 140);
static_assert(offsetof(TSystemState, scriptRunsDuringTransition) == 141);
static_assert(offsetof(TSystemState, msgBoxCount) == 144);
static_assert(offsetof(TSystemState, channelCount) == 148);
static_assert(offsetof(TSystemState, soundPackCount) == 152);
static_assert(offsetof(TSystemState, command) == 156);
static_assert(offsetof(TSystemState, commandStackTop) == 232);
static_assert(offsetof(TSystemState, commandStack) == 236);
constexpr size_t kSystemStateHeadSize = 844;
// The saved head ends with the command stack; the setting slots follow it in memory only.
static_assert(offsetof(TSystemState, commandStack) + sizeof(TCommandState) * kCommandStackSize ==
              kSystemStateHeadSize);

extern TSystemState gSystemState;
// The live command and the saved ones, inside gSystemState.
extern TCommandState& gCommand;
extern TCommandState (&gCommandStack)[kCommandStackSize];

// Zeroes the block (freeing the per-channel arrays), then screen 800 x 600 and an empty stack.
void ResetSystemState();
// Frees the per-channel setting arrays.
void FreeChannelSettings();

// The 844 saved bytes, field by field, little-endian.
void SerializeSystemStateHead(const TSystemState& state, uint8_t out[kSystemStateHeadSize]);
void DeserializeSystemStateHead(const uint8_t in[kSystemStateHeadSize], TSystemState& state);

// Saving and restoring the live command on the stack of interrupted commands. A push onto a full
// stack is refused (false), so the caller must not interrupt; a pop of an empty stack is refused.
bool PushCommandState();
bool PopCommandState();
