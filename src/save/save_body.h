// The save body: one block of bytes that holds a whole game state. An 84-byte header, a fixed
// record of 20,596 bytes, then up to thirteen arrays whose lengths follow from counts in the
// record:
//
//   0       84      TSaveHeader
//   84      20,596  TSaveRecord
//   20,680  ...     the arrays in TSaveBufferSet order; a count of 0 or less takes no bytes
//
// Every field is written at its offset, little-endian (save_body.cpp names each offset); padding,
// reserved words and the places where a pointer once stood are written 0 and ignored on reading.
// A text field of width n holds at most n - 1 bytes and a zero tail.
//
// In memory the body is three objects: the header, the record and the set of arrays. The record
// and the header own nothing; the set owns the arrays and holds no counts (the record does).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/layer_set.h"
#include "save/save_version.h"
#include "scenes/backlog.h"
#include "scenes/clickable_map.h"
#include "scenes/wait_icons.h"
#include "script/byte_buffer.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "script/sound_channels.h"

constexpr size_t kSaveHeaderSize = 84;
constexpr size_t kSaveRecordSize = 20596;
constexpr size_t kSaveFixedSize = kSaveHeaderSize + kSaveRecordSize;

constexpr size_t kSavedLayerSize = 380;
constexpr size_t kSavedChannelSize = 76;
constexpr size_t kSavedMsgBoxSize = 2288;
constexpr size_t kSavedBackLogEntrySize = 1736;
constexpr size_t kSavedSystemButtonSize = 244;
constexpr size_t kSavedMapEntrySize = 68;
constexpr size_t kSavedChoiceItemSize = 80;
constexpr size_t kSavedWaitIconSize = 40;
constexpr size_t kBackLogVoicesSize = 708;

constexpr size_t kSaveTitleSize = 49;
constexpr size_t kSaveDateSize = 12;
constexpr size_t kSavedNameSize = 64;
constexpr size_t kSavedPageSize = 1024;

struct TSaveHeader {
  uint32_t bodySize = 0;  // informational: the reader takes the extent from the file
  VersionField version{};
  char title[kSaveTitleSize] = {};
  char date[kSaveDateSize] = {};  // "MM/DD hh:mm"
};

// A layer or chip record without its image.
struct TSavedLayer {
  int32_t chip = 0;
  int32_t x = 0, y = 0;
  int32_t sourceX = 0, sourceY = 0;
  int32_t width = 0, height = 0;
  char name[kSavedNameSize] = {};
  int32_t blendMode = 0;
  int32_t blendParameter = 0;
  uint8_t visible = 0;
  uint8_t hideWithWindows = 0;
  uint8_t animating = 0;
  int32_t animationMode = 0;
  int32_t frameCount = 0;  // 0..32
  int32_t currentFrame = 0;
  int32_t frameInterval = 0;
  int32_t frameSourceX[kMaxAnimationFrames] = {};
  int32_t frameSourceY[kMaxAnimationFrames] = {};
  uint8_t frameChanged = 0;
};

// A message window without its images, text-speed timer and operations.
struct TSavedMsgBox {
  int32_t layerRect[4] = {};  // x, y, width, height
  int32_t textArea[4] = {};
  int32_t penX = 0, penY = 0;
  int32_t readPosition = 0;
  int32_t textLength = 0;
  int32_t lineGap = 0;
  int32_t charGap = 0;
  char pageText[kSavedPageSize] = {};
  char textBuffer[kSavedPageSize] = {};
  char voiceFile[kSavedNameSize] = {};
  int32_t voiceChannel = 0;
  int32_t shadowDx = 0, shadowDy = 0;
  uint8_t singleByte = 0;
  uint8_t shadowOn = 0;
  uint8_t bracketIndent = 0;
  int32_t bracketDepth = 0;
  uint8_t kinsoku = 0;
  uint8_t backlogRecording = 0;
  uint8_t instant = 0;
  uint8_t textColor[3] = {};
  uint8_t shadowColor[3] = {};
  int32_t keepCallbacks = 0;
  int32_t fontHeight = 0;
  int32_t fontWeight = 0;
  char faceName[kSavedNameSize] = {};  // at most 31 bytes, the font record's width
  uint8_t grayLevels = 0;  // 1 grey-level glyphs, anything else one-bit
  uint8_t placement = 0;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strikeOut = 0;
};

struct TSavedBackLogEntry {
  int32_t window = 0;
  char text[kSavedPageSize] = {};
  TBackLogVoices voices;
};

struct TSavedSystemButton {
  int32_t x = 0, y = 0;
  int32_t source[4] = {};  // x, y, width, height
  int32_t hit[4] = {};
  uint8_t enabled = 0;
  uint8_t visible = 0;
  uint8_t hotkey = 0;
  char script[65] = {};
  int32_t hoverChannel = 0;
  int32_t clickChannel = 0;
  char hoverFile[kSavedNameSize] = {};
  char clickFile[kSavedNameSize] = {};
};

struct TSavedChoiceItem {
  int32_t x = 0, y = 0, width = 0, height = 0;
  char text[kSavedNameSize] = {};
};

struct TSavedWaitIcon {
  int32_t layer = 0;
  int32_t x = 0, y = 0;
  int32_t sourceX = 0, sourceY = 0;
  int32_t width = 0, height = 0;
  int32_t frameCount = 0;
  int32_t interval = 0;
  uint8_t enabled = 0;
};

struct TSavedScene {
  int32_t layerCount = 0;  // arrays 4 and 5
  int32_t chipCount = 0;   // arrays 6 and 7
  int32_t brightnessFlag = 0;
  int32_t brightnessDelta = 0;
  int32_t shownBrightnessFlag = 0;
  int32_t shownBrightnessDelta = 0;
  int32_t effectInterval = 0;
};

struct TSavedMachine {
  char scriptName[kSavedNameSize] = {};
  TQSBValue operandStack[TQSBMachine::kOperandStackSize] = {};
  int32_t operandTop = 0;
  TQSBCallFrame callFrames[TQSBMachine::kCallStackSize] = {};
  int32_t callTop = 0;
  int32_t pc = 0;
  int32_t counts[kTableCount] = {};  // arrays 1, 2 and 3 are the first three
};

struct TSavedBackLog {
  int32_t count = 0;  // array 10
  int32_t displayWindow = 0;
  int32_t backgroundLayer = 0;
  int32_t iconLayer = 0;
  int32_t iconRect[4] = {};  // x, y, width, height in the icon layer's image
  TBackLogVoices pending;
};

struct TSavedSystemButtons {
  int32_t count = 0;  // array 11
  int32_t sourceLayer = 0;
  int32_t spaceButton = 0;
  int32_t wheelButton = 0;
};

struct TSavedClickableMap {
  int32_t count = 0;  // array 12; the settings below only when it is above 0
  int32_t imageLayer = 0;
  int32_t hoverChannel = 0;
  int32_t clickChannel = 0;
  char hoverFile[kSavedNameSize] = {};
  char clickFile[kSavedNameSize] = {};
};

struct TSavedChoiceMenu {
  int32_t count = 0;  // array 13
  char question[kSavedPageSize] = {};
};

// The fixed record. `system` holds the saved head of the system state (its window and channel
// counts are those of arrays 9 and 8) and, of the setting slots, only the right-click and skip
// flags, the thumbnail name and the voiced window; its channel arrays stay null.
struct TSaveRecord {
  TSystemState system{};
  TSavedScene scene;
  TSavedMachine machine;
  TSavedBackLog backLog;
  TSavedSystemButtons buttons;
  TSavedClickableMap map;
  TSavedChoiceMenu choices;
  TSavedWaitIcon waitIcons[kWaitIconCount];
};

// The thirteen arrays, in body order; each is null when its count is 0 or less.
class TSaveBufferSet {
 public:
  // Makes every array absent. A held array is freed, never dropped.
  void Clear() { FreeAll(); }
  // Frees every array, the string variables' buffers with them.
  void FreeAll();

  std::unique_ptr<int32_t[]> intVars;
  std::unique_ptr<uint8_t[]> flags;
  std::unique_ptr<TByteBuffer[]> stringVars;
  std::unique_ptr<TSavedLayer[]> currentLayers;
  std::unique_ptr<TSavedLayer[]> shownLayers;
  std::unique_ptr<TSavedLayer[]> currentChips;
  std::unique_ptr<TSavedLayer[]> shownChips;
  std::unique_ptr<TSoundChannelInfo[]> channels;
  std::unique_ptr<TSavedMsgBox[]> msgBoxes;
  std::unique_ptr<TSavedBackLogEntry[]> backLog;
  std::unique_ptr<TSavedSystemButton[]> systemButtons;
  std::unique_ptr<TClickableMapEntry[]> mapEntries;
  std::unique_ptr<TSavedChoiceItem[]> choices;
};

// The body size of a record and its set: the header, the record and every array its counts
// announce (the string variables with their lengths), in 64-bit arithmetic.
int64_t SaveBodySize(const TSaveRecord& record, const TSaveBufferSet& set);

// The body's bytes; the header's size field is written as the size of the joined bytes.
std::vector<uint8_t> JoinBody(const TSaveHeader& header, const TSaveRecord& record,
                              const TSaveBufferSet& set);

// The header alone from the body's first kSaveHeaderSize bytes, for readers of titles and dates.
void ReadSaveHeader(const uint8_t* bytes, TSaveHeader& header);

// Why a body was refused.
enum class SaveBodyError {
  kNone,
  kShort,    // shorter than the header and record, or than the arrays its counts announce
  kDamaged,  // a value outside what a running game can hold
};

// Splits a body into the three objects. The whole body is checked before any array is made: a
// refused body leaves the three objects as they were. Bytes after the last array are ignored.
// `consumed`, when given, receives the bytes the body took.
SaveBodyError SplitBody(const uint8_t* bytes, size_t size, TSaveHeader& header,
                        TSaveRecord& record, TSaveBufferSet& set, size_t* consumed = nullptr);
