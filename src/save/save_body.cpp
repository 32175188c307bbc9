// The save body: one block of bytes that holds a whole game state.
#include "save/save_body.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "base/little_endian.h"
#include "graphics/glyph_renderer.h"
#include "script/command_table.h"

// Turns a header, a record and a set of arrays into one little-endian block of bytes and back.
// VisitArrays takes the arrays in one fixed order for four visitors, so measuring, writing,
// checking and reading agree on the layout. JoinBody measures first, then writes header, record
// and arrays into a buffer of that size. SplitBody reads the fixed part, tests the record, lets
// Check walk the arrays and only then has Reader allocate them. The array lengths are counts held
// in the record, so the record must be filled before the arrays are visited. FreeAll empties a set
// before SplitBody moves new arrays into it.
void TSaveBufferSet::FreeAll() {
  intVars.reset();
  flags.reset();
  stringVars.reset();
  currentLayers.reset();
  shownLayers.reset();
  currentChips.reset();
  shownChips.reset();
  channels.reset();
  msgBoxes.reset();
  backLog.reset();
  systemButtons.reset();
  mapEntries.reset();
  choices.reset();
}

namespace {

// Layout checks: the fields of a group, with its padding and reserved bytes, follow one another
// without gap or overlap and fill the group exactly.
struct Span {
  // Counted from the same origin as the begin and end given to Tiles.
  size_t offset;
  size_t size;
};
// Spans must be listed in offset order. For the header the running position goes 0, 4, 20, 69, 81
// and ends at 84, the header size; a hole, an overlap or a wrong total gives false and stops the
// build at the static_assert.
constexpr bool Tiles(std::initializer_list<Span> spans, size_t begin, size_t end) {
  size_t at = begin;
  for (const Span& s : spans) {
    if (s.offset != at) return false;
    at += s.size;
  }
  return at == end;
}

// ---- Offsets, from the start of each element or group.

namespace header {
// Padding has an offset only for the layout check. WalkHeader passes over it, so it stays zero in
// a joined body and is ignored in a split one.
constexpr size_t kSize = 0, kVersion = 4, kTitle = 20, kDate = 69, kPadding = 81;
static_assert(Tiles({{kSize, 4}, {kVersion, 16}, {kTitle, kSaveTitleSize}, {kDate, kSaveDateSize},
                     {kPadding, 3}}, 0, kSaveHeaderSize));
}  // namespace header

// The record's groups, from the start of the record.
namespace record {
// The system state's head fills the first 844 bytes and has its own serializer; WalkRecordTail
// handles the fields behind it.
constexpr size_t kSystemHead = 0;
// WalkRecordTail passes over the variable slots, the two places after them, the auto mode and the
// thumbnail size. Their names keep the room in the layout, so the fields behind them stay at their
// offsets.
constexpr size_t kVariableSlots = 844, kVolumeVarsPlace = 884, kPanVarsPlace = 888,
                 kRClickEnabled = 892, kSkipMode = 893, kAutoMode = 894, kThumbnailSize = 896,
                 kThumbnailName = 904, kVoicedMsgBox = 936;
constexpr size_t kLayerCount = 940, kChipCount = 944, kBrightnessFlag = 948,
                 kBrightnessDelta = 952, kShownBrightnessFlag = 956, kShownBrightnessDelta = 960,
                 kEffectInterval = 964;
// Both stacks are stored at full depth, which keeps every later offset constant: 1032 + 8 * 2048 =
// 17416 for the operand top, and 17420 + 136 * 8 = 18508 for the call top.
constexpr size_t kScriptName = 968, kOperandStack = 1032, kOperandTop = 17416,
                 kCallFrames = 17420, kCallTop = 18508, kPc = 18512, kCounts = 18516;
// The pending voices take 708 bytes, the same layout as in a back-log entry, so 18580 + 708 =
// 19288 is where the button group begins.
constexpr size_t kBackLogCount = 18548, kBackLogWindow = 18552, kBackLogLayer = 18556,
                 kBackLogIconLayer = 18560, kBackLogIconRect = 18564, kBackLogPending = 18580;
constexpr size_t kButtonCount = 19288, kButtonLayer = 19292, kSpaceButton = 19296,
                 kWheelButton = 19300;
constexpr size_t kMapCount = 19304, kMapImageLayer = 19308, kMapHoverChannel = 19312,
                 kMapClickChannel = 19316, kMapHoverFile = 19320, kMapClickFile = 19384;
constexpr size_t kChoiceCount = 19448, kChoiceQuestion = 19452;
constexpr size_t kWaitIcons = 20476;
constexpr size_t kCallFrameSize = 136;

// Each group is checked up to the first offset of the next one, so together these assertions cover
// the record from byte 0 to its end. Changing a field's size means moving every offset behind it,
// or the build stops.
static_assert(Tiles({{kSystemHead, kSystemStateHeadSize}}, 0, kVariableSlots));
static_assert(Tiles({{kVariableSlots, 40}, {kVolumeVarsPlace, 4}, {kPanVarsPlace, 4},
                     {kRClickEnabled, 1}, {kSkipMode, 1}, {kAutoMode, 2}, {kThumbnailSize, 8},
                     {kThumbnailName, 32}, {kVoicedMsgBox, 4}}, kVariableSlots, kLayerCount));
static_assert(Tiles({{kLayerCount, 4}, {kChipCount, 4}, {kBrightnessFlag, 4}, {kBrightnessDelta, 4},
                     {kShownBrightnessFlag, 4}, {kShownBrightnessDelta, 4}, {kEffectInterval, 4}},
                    kLayerCount, kScriptName));
static_assert(Tiles({{kScriptName, kSavedNameSize}, {kOperandStack, 8 * TQSBMachine::kOperandStackSize},
                     {kOperandTop, 4}, {kCallFrames, kCallFrameSize * TQSBMachine::kCallStackSize},
                     {kCallTop, 4}, {kPc, 4}, {kCounts, 4 * kTableCount}},
                    kScriptName, kBackLogCount));
static_assert(Tiles({{kBackLogCount, 4}, {kBackLogWindow, 4}, {kBackLogLayer, 4},
                     {kBackLogIconLayer, 4}, {kBackLogIconRect, 16}, {kBackLogPending, kBackLogVoicesSize}},
                    kBackLogCount, kButtonCount));
static_assert(Tiles({{kButtonCount, 4}, {kButtonLayer, 4}, {kSpaceButton, 4}, {kWheelButton, 4}},
                    kButtonCount, kMapCount));
static_assert(Tiles({{kMapCount, 4}, {kMapImageLayer, 4}, {kMapHoverChannel, 4}, {kMapClickChannel, 4},
                     {kMapHoverFile, kSavedNameSize}, {kMapClickFile, kSavedNameSize}},
                    kMapCount, kChoiceCount));
static_assert(Tiles({{kChoiceCount, 4}, {kChoiceQuestion, kSavedPageSize}}, kChoiceCount, kWaitIcons));
// The icons close the record. A change of kWaitIconCount must go with a change of kSaveRecordSize,
// and it makes older bodies unreadable, because the arrays start right behind the record.
static_assert(Tiles({{kWaitIcons, kSavedWaitIconSize * kWaitIconCount}}, kWaitIcons, kSaveRecordSize));
}  // namespace record

namespace frame {
constexpr size_t kName = 0, kReturnIndex = 128, kRestore = 132, kPadding = 133;
static_assert(Tiles({{kName, 128}, {kReturnIndex, 4}, {kRestore, 1}, {kPadding, 3}}, 0,
                    record::kCallFrameSize));
}  // namespace frame

namespace voices {
// Stored field by field, not voice by voice: all eight channels, then all eight volumes, and so
// on. Voice 3 has its channel at 4 + 12 = 16, its volume at 36 + 12 = 48 and its file at 196 + 3 *
// 64 = 388.
constexpr size_t kCount = 0, kChannel = 4, kVolume = 36, kPan = 68, kVolumeVariable = 100,
                 kPosition = 132, kFile = 196;
static_assert(Tiles({{kCount, 4}, {kChannel, 32}, {kVolume, 32}, {kPan, 32}, {kVolumeVariable, 32},
                     {kPosition, 64}, {kFile, kBackLogVoiceCount * kBackLogFileSize}},
                    0, kBackLogVoicesSize));
}  // namespace voices

namespace layer {
// The two frame tables have 32 entries of 4 bytes each, so they run from 120 to 248 and from 248
// to 376.
constexpr size_t kChip = 0, kX = 4, kY = 8, kSourceX = 12, kSourceY = 16, kWidth = 20, kHeight = 24,
                 kName = 28, kBlendMode = 92, kBlendParameter = 96, kVisible = 100,
                 kHideWithWindows = 101, kAnimating = 102, kPadding1 = 103, kAnimationMode = 104,
                 kFrameCount = 108, kCurrentFrame = 112, kFrameInterval = 116,
                 kFrameSourceX = 120, kFrameSourceY = 248, kFrameChanged = 376, kPadding2 = 377;
static_assert(Tiles({{kChip, 4}, {kX, 4}, {kY, 4}, {kSourceX, 4}, {kSourceY, 4}, {kWidth, 4},
                     {kHeight, 4}, {kName, kSavedNameSize}, {kBlendMode, 4}, {kBlendParameter, 4},
                     {kVisible, 1}, {kHideWithWindows, 1}, {kAnimating, 1}, {kPadding1, 1},
                     {kAnimationMode, 4}, {kFrameCount, 4}, {kCurrentFrame, 4}, {kFrameInterval, 4},
                     {kFrameSourceX, 4 * kMaxAnimationFrames}, {kFrameSourceY, 4 * kMaxAnimationFrames},
                     {kFrameChanged, 1}, {kPadding2, 3}}, 0, kSavedLayerSize));
}  // namespace layer

namespace channel {
constexpr size_t kPack = 0, kVolumePercent = 4, kFile = 8, kStreaming = 72, kLooping = 73,
                 kPadding = 74;
static_assert(Tiles({{kPack, 4}, {kVolumePercent, 4}, {kFile, kSoundFileNameSize}, {kStreaming, 1},
                     {kLooping, 1}, {kPadding, 2}}, 0, kSavedChannelSize));
}  // namespace channel

namespace msgbox {
// The first 4 bytes are only a place in the layout: WalkMsgBox starts at the layer rectangle, so
// they are written as zero and not read back.
constexpr size_t kPointerPlace = 0, kLayerRect = 4, kTextArea = 20, kPenX = 36, kPenY = 40,
                 kReadPosition = 44, kTextLength = 48, kLineGap = 52, kCharGap = 56,
                 kPageText = 60, kTextBuffer = 1084, kVoiceFile = 2108, kVoiceChannel = 2172,
                 kShadowDx = 2176, kShadowDy = 2180, kSingleByte = 2184, kShadowOn = 2185,
                 kBracketIndent = 2186, kPadding1 = 2187, kBracketDepth = 2188, kKinsoku = 2192,
                 kBackLog = 2193, kInstant = 2194, kTextColor = 2195, kShadowColor = 2198,
                 kPadding2 = 2201, kKeepCallbacks = 2204, kFontHeight = 2208, kFontWeight = 2212,
                 kFaceName = 2216, kGrayLevels = 2280, kPlacement = 2281, kItalic = 2282,
                 kUnderline = 2283, kStrikeOut = 2284, kPadding3 = 2285;
static_assert(Tiles({{kPointerPlace, 4}, {kLayerRect, 16}, {kTextArea, 16}, {kPenX, 4}, {kPenY, 4},
                     {kReadPosition, 4}, {kTextLength, 4}, {kLineGap, 4}, {kCharGap, 4},
                     {kPageText, kSavedPageSize}, {kTextBuffer, kSavedPageSize},
                     {kVoiceFile, kSavedNameSize}, {kVoiceChannel, 4}, {kShadowDx, 4}, {kShadowDy, 4},
                     {kSingleByte, 1}, {kShadowOn, 1}, {kBracketIndent, 1}, {kPadding1, 1},
                     {kBracketDepth, 4}, {kKinsoku, 1}, {kBackLog, 1}, {kInstant, 1}, {kTextColor, 3},
                     {kShadowColor, 3}, {kPadding2, 3}, {kKeepCallbacks, 4}, {kFontHeight, 4},
                     {kFontWeight, 4}, {kFaceName, kSavedNameSize}, {kGrayLevels, 1},
                     {kPlacement, 1}, {kItalic, 1}, {kUnderline, 1}, {kStrikeOut, 1}, {kPadding3, 3}},
                    0, kSavedMsgBoxSize));
}  // namespace msgbox

namespace entry {
constexpr size_t kWindow = 0, kText = 4, kVoices = 1028;
static_assert(Tiles({{kWindow, 4}, {kText, kSavedPageSize}, {kVoices, kBackLogVoicesSize}}, 0,
                    kSavedBackLogEntrySize));
}  // namespace entry

namespace button {
// The script text has 65 bytes, from 43 to 108, which brings the following integers back to a
// multiple of 4.
constexpr size_t kX = 0, kY = 4, kSource = 8, kHit = 24, kEnabled = 40, kVisible = 41, kHotkey = 42,
                 kScript = 43, kHoverChannel = 108, kClickChannel = 112, kHoverFile = 116,
                 kClickFile = 180;
static_assert(Tiles({{kX, 4}, {kY, 4}, {kSource, 16}, {kHit, 16}, {kEnabled, 1}, {kVisible, 1},
                     {kHotkey, 1}, {kScript, 65}, {kHoverChannel, 4}, {kClickChannel, 4},
                     {kHoverFile, kSavedNameSize}, {kClickFile, kSavedNameSize}},
                    0, kSavedSystemButtonSize));
}  // namespace button

namespace mapentry {
constexpr size_t kRects = 0, kEnabled = 64, kPadding = 65;
static_assert(Tiles({{kRects, 64}, {kEnabled, 1}, {kPadding, 3}}, 0, kSavedMapEntrySize));
}  // namespace mapentry

namespace choice {
constexpr size_t kRect = 0, kText = 16;
static_assert(Tiles({{kRect, 16}, {kText, kSavedNameSize}}, 0, kSavedChoiceItemSize));
}  // namespace choice

namespace icon {
constexpr size_t kLayer = 0, kX = 4, kY = 8, kSourceX = 12, kSourceY = 16, kWidth = 20, kHeight = 24,
                 kFrameCount = 28, kInterval = 32, kEnabled = 36, kPadding = 37;
static_assert(Tiles({{kLayer, 4}, {kX, 4}, {kY, 4}, {kSourceX, 4}, {kSourceY, 4}, {kWidth, 4},
                     {kHeight, 4}, {kFrameCount, 4}, {kInterval, 4}, {kEnabled, 1}, {kPadding, 3}},
                    0, kSavedWaitIconSize));
}  // namespace icon

// ---- Field access. Each element has one walk over its fields that serves both directions: with
// a Put it writes the element into zeroed bytes, with a Get it reads it back.

class Put {
 public:
  // Holds a bare pointer with no length and owns nothing; the caller must provide zeroed bytes
  // that reach past the last offset used.
  explicit Put(uint8_t* base) : base_(base) {}
  // Moves the origin, so that a nested element can use its own offsets from 0.
  Put At(size_t offset) const { return Put(base_ + offset); }
  void I32(size_t offset, int32_t value) const { U32(offset, static_cast<uint32_t>(value)); }
  void U32(size_t offset, uint32_t value) const { StoreLE32(base_ + offset, value); }
  void U8(size_t offset, uint8_t value) const { base_[offset] = value; }
  void I32s(size_t offset, const int32_t* values, size_t n) const {
    for (size_t i = 0; i < n; ++i) I32(offset + 4 * i, values[i]);
  }
  void U8s(size_t offset, const uint8_t* values, size_t n) const { std::memcpy(base_ + offset, values, n); }
  // The text up to its zero, at most width - 1 bytes; the rest of the field stays zero.
  void Text(size_t offset, const char* field, size_t width) const {
    // Nothing is written behind the text, so the closing zero comes from the buffer being zeroed.
    // In a field of 64 bytes at most 63 are copied.
    std::memcpy(base_ + offset, field, strnlen(field, width - 1));
  }

 private:
  uint8_t* base_;
};

// Mirrors Put method for method, with references in place of values, so the same walk template
// compiles for both. It does not check lengths either: the caller must have made sure that the
// bytes are there.
class Get {
 public:
  explicit Get(const uint8_t* base) : base_(base) {}
  Get At(size_t offset) const { return Get(base_ + offset); }
  void I32(size_t offset, int32_t& value) const { value = LoadLE32(base_ + offset); }
  void U32(size_t offset, uint32_t& value) const { value = LoadLE32U(base_ + offset); }
  void U8(size_t offset, uint8_t& value) const { value = base_[offset]; }
  void I32s(size_t offset, int32_t* values, size_t n) const {
    for (size_t i = 0; i < n; ++i) I32(offset + 4 * i, values[i]);
  }
  void U8s(size_t offset, uint8_t* values, size_t n) const { std::memcpy(values, base_ + offset, n); }
  // Stops at the first zero or at width - 1 bytes; the field's tail is zero.
  void Text(size_t offset, char* field, size_t width) const {
    const char* text = reinterpret_cast<const char*>(base_ + offset);
    // A field filled to its last byte without a zero is cut there: of 64 bytes 63 are kept, and
    // the last becomes the zero.
    size_t n = strnlen(text, width - 1);
    std::memcpy(field, text, n);
    // Clears what the target held before, and closes the text.
    std::memset(field + n, 0, width - n);
  }

 private:
  const uint8_t* base_;
};

// The second type is deduced, const when writing with Put and changeable when reading with Get. A
// field added here is therefore saved and loaded together, at the same offset.
template <class Access, class Voices>
void WalkVoices(const Access& a, Voices& v) {
  a.I32(voices::kCount, v.count);
  a.I32s(voices::kChannel, v.channel, kBackLogVoiceCount);
  a.I32s(voices::kVolume, v.volume, kBackLogVoiceCount);
  a.I32s(voices::kPan, v.pan, kBackLogVoiceCount);
  a.I32s(voices::kVolumeVariable, v.volumeVariable, kBackLogVoiceCount);
  // All eight slots are walked whatever the count says, which keeps the size fixed. Voice 2 has
  // its position at 132 + 16 = 148 and 152, and its file at 196 + 128 = 324.
  for (int32_t i = 0; i < kBackLogVoiceCount; ++i) {
    a.I32(voices::kPosition + 8 * i, v.position[i].x);
    a.I32(voices::kPosition + 8 * i + 4, v.position[i].y);
    a.Text(voices::kFile + kBackLogFileSize * i, v.file[i], kBackLogFileSize);
  }
}

// Serves the layers and the chips, current and shown, since all four arrays share this element
// form.
template <class Access, class Layer>
void WalkLayer(const Access& a, Layer& l) {
  a.I32(layer::kChip, l.chip);
  a.I32(layer::kX, l.x);
  a.I32(layer::kY, l.y);
  a.I32(layer::kSourceX, l.sourceX);
  a.I32(layer::kSourceY, l.sourceY);
  a.I32(layer::kWidth, l.width);
  a.I32(layer::kHeight, l.height);
  a.Text(layer::kName, l.name, kSavedNameSize);
  a.I32(layer::kBlendMode, l.blendMode);
  a.I32(layer::kBlendParameter, l.blendParameter);
  a.U8(layer::kVisible, l.visible);
  a.U8(layer::kHideWithWindows, l.hideWithWindows);
  a.U8(layer::kAnimating, l.animating);
  a.I32(layer::kAnimationMode, l.animationMode);
  a.I32(layer::kFrameCount, l.frameCount);
  a.I32(layer::kCurrentFrame, l.currentFrame);
  a.I32(layer::kFrameInterval, l.frameInterval);
  // The whole tables are stored, not just the first frameCount entries, because VisitArrays steps
  // through the elements with a constant size.
  a.I32s(layer::kFrameSourceX, l.frameSourceX, kMaxAnimationFrames);
  a.I32s(layer::kFrameSourceY, l.frameSourceY, kMaxAnimationFrames);
  a.U8(layer::kFrameChanged, l.frameChanged);
}

template <class Access, class Channel>
void WalkChannel(const Access& a, Channel& c) {
  a.I32(channel::kPack, c.pack);
  a.I32(channel::kVolumePercent, c.volumePercent);
  a.Text(channel::kFile, c.file, kSoundFileNameSize);
  a.U8(channel::kStreaming, c.streaming);
  a.U8(channel::kLooping, c.looping);
}

// Page text and text buffer are cut at 1023 bytes by Text. The read position and text length are
// copied as plain numbers; they are not compared with the texts here.
template <class Access, class Box>
void WalkMsgBox(const Access& a, Box& b) {
  a.I32s(msgbox::kLayerRect, b.layerRect, 4);
  a.I32s(msgbox::kTextArea, b.textArea, 4);
  a.I32(msgbox::kPenX, b.penX);
  a.I32(msgbox::kPenY, b.penY);
  a.I32(msgbox::kReadPosition, b.readPosition);
  a.I32(msgbox::kTextLength, b.textLength);
  a.I32(msgbox::kLineGap, b.lineGap);
  a.I32(msgbox::kCharGap, b.charGap);
  a.Text(msgbox::kPageText, b.pageText, kSavedPageSize);
  a.Text(msgbox::kTextBuffer, b.textBuffer, kSavedPageSize);
  a.Text(msgbox::kVoiceFile, b.voiceFile, kSavedNameSize);
  a.I32(msgbox::kVoiceChannel, b.voiceChannel);
  a.I32(msgbox::kShadowDx, b.shadowDx);
  a.I32(msgbox::kShadowDy, b.shadowDy);
  a.U8(msgbox::kSingleByte, b.singleByte);
  a.U8(msgbox::kShadowOn, b.shadowOn);
  a.U8(msgbox::kBracketIndent, b.bracketIndent);
  a.I32(msgbox::kBracketDepth, b.bracketDepth);
  a.U8(msgbox::kKinsoku, b.kinsoku);
  a.U8(msgbox::kBackLog, b.backlogRecording);
  a.U8(msgbox::kInstant, b.instant);
  a.U8s(msgbox::kTextColor, b.textColor, 3);
  a.U8s(msgbox::kShadowColor, b.shadowColor, 3);
  a.I32(msgbox::kKeepCallbacks, b.keepCallbacks);
  a.I32(msgbox::kFontHeight, b.fontHeight);
  a.I32(msgbox::kFontWeight, b.fontWeight);
  // Uses the font record's own face-name size as the width, since the saved field may be wider;
  // the layout check counts the whole field, and the rest of it stays zero.
  a.Text(msgbox::kFaceName, b.faceName, sizeof(TLogFont::faceName));
  a.U8(msgbox::kGrayLevels, b.grayLevels);
  a.U8(msgbox::kPlacement, b.placement);
  a.U8(msgbox::kItalic, b.italic);
  a.U8(msgbox::kUnderline, b.underline);
  a.U8(msgbox::kStrikeOut, b.strikeOut);
}

// The voice set starts at byte 1028, and its count is its first field. Check reads that count
// straight from the bytes before any entry is made.
template <class Access, class Entry>
void WalkBackLogEntry(const Access& a, Entry& e) {
  a.I32(entry::kWindow, e.window);
  a.Text(entry::kText, e.text, kSavedPageSize);
  WalkVoices(a.At(entry::kVoices), e.voices);
}

template <class Access, class Button>
void WalkButton(const Access& a, Button& b) {
  a.I32(button::kX, b.x);
  a.I32(button::kY, b.y);
  a.I32s(button::kSource, b.source, 4);
  a.I32s(button::kHit, b.hit, 4);
  a.U8(button::kEnabled, b.enabled);
  a.U8(button::kVisible, b.visible);
  a.U8(button::kHotkey, b.hotkey);
  a.Text(button::kScript, b.script, sizeof b.script);
  a.I32(button::kHoverChannel, b.hoverChannel);
  a.I32(button::kClickChannel, b.clickChannel);
  a.Text(button::kHoverFile, b.hoverFile, kSavedNameSize);
  a.Text(button::kClickFile, b.clickFile, kSavedNameSize);
}

// Sixteen integers in two runs of eight: the plain fields fill bytes 0 to 31, the chip fields
// bytes 32 to 63, and the enabled byte follows at 64.
template <class Access, class Entry>
void WalkMapEntry(const Access& a, Entry& e) {
  a.I32(mapentry::kRects + 0, e.x);
  a.I32(mapentry::kRects + 4, e.y);
  a.I32(mapentry::kRects + 8, e.hitWidth);
  a.I32(mapentry::kRects + 12, e.hitHeight);
  a.I32(mapentry::kRects + 16, e.sourceX);
  a.I32(mapentry::kRects + 20, e.sourceY);
  a.I32(mapentry::kRects + 24, e.width);
  a.I32(mapentry::kRects + 28, e.height);
  a.I32(mapentry::kRects + 32, e.chipX);
  a.I32(mapentry::kRects + 36, e.chipY);
  a.I32(mapentry::kRects + 40, e.chipHitWidth);
  a.I32(mapentry::kRects + 44, e.chipHitHeight);
  a.I32(mapentry::kRects + 48, e.chipSourceX);
  a.I32(mapentry::kRects + 52, e.chipSourceY);
  a.I32(mapentry::kRects + 56, e.chipWidth);
  a.I32(mapentry::kRects + 60, e.chipHeight);
  a.U8(mapentry::kEnabled, e.enabled);
}

template <class Access, class Item>
void WalkChoice(const Access& a, Item& c) {
  a.I32(choice::kRect + 0, c.x);
  a.I32(choice::kRect + 4, c.y);
  a.I32(choice::kRect + 8, c.width);
  a.I32(choice::kRect + 12, c.height);
  a.Text(choice::kText, c.text, kSavedNameSize);
}

template <class Access, class Icon>
void WalkWaitIcon(const Access& a, Icon& i) {
  a.I32(icon::kLayer, i.layer);
  a.I32(icon::kX, i.x);
  a.I32(icon::kY, i.y);
  a.I32(icon::kSourceX, i.sourceX);
  a.I32(icon::kSourceY, i.sourceY);
  a.I32(icon::kWidth, i.width);
  a.I32(icon::kHeight, i.height);
  a.I32(icon::kFrameCount, i.frameCount);
  a.I32(icon::kInterval, i.interval);
  a.U8(icon::kEnabled, i.enabled);
}

// The version is copied as raw bytes, zeros included, while title and date end at their first
// zero. The size is written as the header holds it, and JoinBody then overwrites it.
template <class Access, class Header>
void WalkHeader(const Access& a, Header& h) {
  a.U32(header::kSize, h.bodySize);
  a.U8s(header::kVersion, h.version.data(), kVersionFieldSize);
  a.Text(header::kTitle, h.title, kSaveTitleSize);
  a.Text(header::kDate, h.date, kSaveDateSize);
}

// The record after its system-state head.
template <class Access, class Record>
void WalkRecordTail(const Access& a, Record& r) {
  // With auto& the reference is const when the record is, so the same line serves writing and
  // reading.
  auto& settings = r.system.settings;
  a.U8(record::kRClickEnabled, settings.rclickEnabled);
  a.U8(record::kSkipMode, settings.skipMode);
  a.Text(record::kThumbnailName, settings.thumbnailName, sizeof settings.thumbnailName);
  a.I32(record::kVoicedMsgBox, settings.voicedMsgBox);

  auto& scene = r.scene;
  a.I32(record::kLayerCount, scene.layerCount);
  a.I32(record::kChipCount, scene.chipCount);
  a.I32(record::kBrightnessFlag, scene.brightnessFlag);
  a.I32(record::kBrightnessDelta, scene.brightnessDelta);
  a.I32(record::kShownBrightnessFlag, scene.shownBrightnessFlag);
  a.I32(record::kShownBrightnessDelta, scene.shownBrightnessDelta);
  a.I32(record::kEffectInterval, scene.effectInterval);

  auto& m = r.machine;
  a.Text(record::kScriptName, m.scriptName, kSavedNameSize);
  // Every slot is stored, also those above the top, at 8 bytes each: slot 2 has its type at 1032 +
  // 16 = 1048 and its value at 1052.
  for (int32_t i = 0; i < TQSBMachine::kOperandStackSize; ++i) {
    a.I32(record::kOperandStack + 8 * i, m.operandStack[i].type);
    a.I32(record::kOperandStack + 8 * i + 4, m.operandStack[i].value);
  }
  a.I32(record::kOperandTop, m.operandTop);
  for (int32_t i = 0; i < TQSBMachine::kCallStackSize; ++i) {
    // Frame offsets count from the frame's own start. Frame 1 starts at 17420 + 136 = 17556, so
    // its return index stands at 17556 + 128 = 17684.
    auto f = a.At(record::kCallFrames + record::kCallFrameSize * i);
    f.Text(frame::kName, m.callFrames[i].name, sizeof m.callFrames[i].name);
    f.I32(frame::kReturnIndex, m.callFrames[i].returnIndex);
    f.U8(frame::kRestore, m.callFrames[i].restore);
  }
  a.I32(record::kCallTop, m.callTop);
  a.I32(record::kPc, m.pc);
  // Three of these counts give the lengths of the variable arrays, so a split must have read them
  // before it visits the arrays.
  a.I32s(record::kCounts, m.counts, kTableCount);

  auto& log = r.backLog;
  a.I32(record::kBackLogCount, log.count);
  a.I32(record::kBackLogWindow, log.displayWindow);
  a.I32(record::kBackLogLayer, log.backgroundLayer);
  a.I32(record::kBackLogIconLayer, log.iconLayer);
  a.I32s(record::kBackLogIconRect, log.iconRect, 4);
  WalkVoices(a.At(record::kBackLogPending), log.pending);

  a.I32(record::kButtonCount, r.buttons.count);
  a.I32(record::kButtonLayer, r.buttons.sourceLayer);
  a.I32(record::kSpaceButton, r.buttons.spaceButton);
  a.I32(record::kWheelButton, r.buttons.wheelButton);

  a.I32(record::kMapCount, r.map.count);
  a.I32(record::kMapImageLayer, r.map.imageLayer);
  a.I32(record::kMapHoverChannel, r.map.hoverChannel);
  a.I32(record::kMapClickChannel, r.map.clickChannel);
  a.Text(record::kMapHoverFile, r.map.hoverFile, kSavedNameSize);
  a.Text(record::kMapClickFile, r.map.clickFile, kSavedNameSize);

  a.I32(record::kChoiceCount, r.choices.count);
  a.Text(record::kChoiceQuestion, r.choices.question, kSavedPageSize);

  // Every icon slot is stored, enabled or not; icon 1 starts 40 bytes after icon 0.
  for (int32_t i = 0; i < kWaitIconCount; ++i) {
    WalkWaitIcon(a.At(record::kWaitIcons + kSavedWaitIconSize * i), r.waitIcons[i]);
  }
}

// The element count of an array: a count of 0 or less is an empty array.
size_t ArrayCount(int32_t count) { return count > 0 ? static_cast<size_t>(count) : 0; }

// The arrays in body order, with the walk of each element, for joining and splitting alike.
template <class Visitor, class Record, class Set>
void VisitArrays(Visitor& v, Record& r, Set& s) {
  // One count serves two arrays: the current and the shown layers must have the same length, and
  // so must the two chip arrays.
  const size_t layers = ArrayCount(r.scene.layerCount);
  const size_t chips = ArrayCount(r.scene.chipCount);
  // The order of these calls is the order in the body, and each visitor moves its position by
  // them. Swapping or inserting one changes the format for writing and reading alike, and bodies
  // saved before would be split at the wrong places.
  v.Ints(s.intVars, ArrayCount(r.machine.counts[kTableIntVars]));
  v.Flags(s.flags, ArrayCount(r.machine.counts[kTableFlags]));
  v.Strings(s.stringVars, ArrayCount(r.machine.counts[kTableStringVars]));
  auto layerWalk = [](const auto& a, auto& e) { WalkLayer(a, e); };
  v.Elements(s.currentLayers, layers, kSavedLayerSize, layerWalk);
  v.Elements(s.shownLayers, layers, kSavedLayerSize, layerWalk);
  v.Elements(s.currentChips, chips, kSavedLayerSize, layerWalk);
  v.Elements(s.shownChips, chips, kSavedLayerSize, layerWalk);
  v.Elements(s.channels, ArrayCount(r.system.channelCount), kSavedChannelSize,
             [](const auto& a, auto& e) { WalkChannel(a, e); });
  v.Elements(s.msgBoxes, ArrayCount(r.system.msgBoxCount), kSavedMsgBoxSize,
             [](const auto& a, auto& e) { WalkMsgBox(a, e); });
  v.Elements(s.backLog, ArrayCount(r.backLog.count), kSavedBackLogEntrySize,
             [](const auto& a, auto& e) { WalkBackLogEntry(a, e); });
  v.Elements(s.systemButtons, ArrayCount(r.buttons.count), kSavedSystemButtonSize,
             [](const auto& a, auto& e) { WalkButton(a, e); });
  v.Elements(s.mapEntries, ArrayCount(r.map.count), kSavedMapEntrySize,
             [](const auto& a, auto& e) { WalkMapEntry(a, e); });
  v.Elements(s.choices, ArrayCount(r.choices.count), kSavedChoiceItemSize,
             [](const auto& a, auto& e) { WalkChoice(a, e); });
}

// Sums the bytes of the arrays.
struct Measure {
  // 64 bits wide, because a count near the int32 limit times an element size does not fit in 32.
  int64_t bytes = 0;
  template <class P>
  void Ints(const P&, size_t n) { bytes += 4 * static_cast<int64_t>(n); }
  template <class P>
  void Flags(const P&, size_t n) { bytes += static_cast<int64_t>(n); }
  // Each string takes a 4-byte length and then its bytes: sizes 3 and 0 add 7 + 4 = 11. An absent
  // array still adds 4 for each counted string, to match the zero lengths that Writer stores.
  void Strings(const std::unique_ptr<TByteBuffer[]>& strings, size_t n) {
    for (size_t i = 0; i < n; ++i) bytes += 4 + (strings ? strings[i].Size() : 0);
  }
  template <class P, class Walk>
  void Elements(const P&, size_t n, size_t size, Walk&&) { bytes += static_cast<int64_t>(n * size); }
};

// Writes the arrays after the fixed part; an absent array is written as zero elements.
struct Writer {
  // The next byte to write. There is no end to test against: the buffer must have been sized by
  // Measure with the same record and set.
  uint8_t* at;
  template <class P>
  void Ints(const P& ints, size_t n) {
    if (ints) Put(at).I32s(0, ints.get(), n);
    // Moves on even when the array is absent. The record still states n elements, and Reader will
    // step over that many.
    at += 4 * n;
  }
  template <class P>
  void Flags(const P& flags, size_t n) {
    if (flags) Put(at).U8s(0, flags.get(), n);
    at += n;
  }
  void Strings(const std::unique_ptr<TByteBuffer[]>& strings, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      // An empty string stores only its length of 0, and the copy is skipped.
      int32_t size = strings ? strings[i].Size() : 0;
      StoreLE32(at, static_cast<uint32_t>(size));
      if (size > 0) std::memcpy(at + 4, strings[i].Data(), static_cast<size_t>(size));
      at += 4 + static_cast<size_t>(size);
    }
  }
  // The walk fills one element from its own offset 0, while the step is the element's full size,
  // so padding at its end stays zero.
  template <class P, class Walk>
  void Elements(const P& elements, size_t n, size_t size, Walk&& walk) {
    if (elements) {
      for (size_t i = 0; i < n; ++i) walk(Put(at + size * i), elements[i]);
    }
    at += n * size;
  }
};

// Walks the arrays of a body without making any, checking that each fits in the bytes left and
// that the values a running game must hold in bounds are in bounds.
struct Check {
  const uint8_t* at;
  // Bytes from the current position to the end of the input; Take keeps both in step.
  size_t left;
  bool ok = true;
  bool damaged = false;  // refused for a value, not for missing bytes

  // Comparing with the bytes left before moving keeps the pointer inside the input: with 10 left,
  // a request for 12 fails and moves nothing. After one failure every later Take fails too, so the
  // remaining visits do no harm and the result is read once at the end.
  bool Take(uint64_t n) {
    if (!ok || n > left) return ok = false;
    at += n;
    left -= static_cast<size_t>(n);
    return true;
  }
  void Refuse() {
    ok = false;
    damaged = true;
  }
  // Widened before multiplying: a count of 2147483647 asks for about 8 GB and fails the
  // comparison, where a 32-bit product could wrap to a small number.
  template <class P>
  void Ints(const P&, size_t n) { Take(4 * static_cast<uint64_t>(n)); }
  template <class P>
  void Flags(const P&, size_t n) { Take(n); }
  void Strings(const std::unique_ptr<TByteBuffer[]>&, size_t n) {
    // Each round takes at least 4 bytes, so even a huge count ends as soon as the input does.
    for (size_t i = 0; i < n && ok; ++i) {
      if (!Take(4)) return;
      // Take has already moved past the length, which therefore lies 4 bytes back.
      int32_t size = LoadLE32(at - 4);
      // Must come before the cast, which would turn a negative size into a huge one and report
      // missing bytes instead of a damaged value.
      if (size < 0) return Refuse();
      Take(static_cast<uint64_t>(size));
    }
  }
  template <class P, class Walk>
  void Elements(const P&, size_t n, size_t size, Walk&&) {
    // Kept because Take moves the position past the whole array, and the elements are looked at
    // afterwards.
    const uint8_t* first = at;
    // The whole array is taken first, so the reads in the loop stay inside the input.
    if (!Take(static_cast<uint64_t>(n) * size)) return;
    for (size_t i = 0; i < n && ok; ++i) {
      if (!ElementInBounds(first + size * i, size)) Refuse();
    }
  }
  // Frame and voice counts index fixed tables of the live records.
  static bool ElementInBounds(const uint8_t* element, size_t size) {
    // The kind of element is told by its size alone: 380 bytes is a layer or chip, 1736 a back-log
    // entry, and the other kinds have no value tested here. A new kind with one of these two sizes
    // would be tested as the wrong one, so sizes must stay distinct.
    if (size == kSavedLayerSize) {
      int32_t frames = LoadLE32(element + layer::kFrameCount);
      // The upper limit is included, as this is a count and not an index: 32 frames use entries 0
      // to 31.
      return frames >= 0 && frames <= kMaxAnimationFrames;
    }
    if (size == kSavedBackLogEntrySize) return VoiceCountInBounds(element + entry::kVoices);
    return true;
  }
  static bool VoiceCountInBounds(const uint8_t* voiceSet) {
    int32_t count = LoadLE32(voiceSet + voices::kCount);
    return count >= 0 && count <= kBackLogVoiceCount;
  }
};

// Makes and fills the arrays of a body that Check accepted.
struct Reader {
  // Moves without looking for the end, so it must run over the same bytes and the same record that
  // Check has passed.
  const uint8_t* at;
  template <class T>
  void Ints(std::unique_ptr<T[]>& ints, size_t n) {
    // A count of 0 leaves a null pointer, the same absent array that the writing side accepts.
    ints = n > 0 ? std::make_unique<T[]>(n) : nullptr;
    if (n > 0) Get(at).I32s(0, ints.get(), n);
    at += 4 * n;
  }
  template <class T>
  void Flags(std::unique_ptr<T[]>& flags, size_t n) {
    flags = n > 0 ? std::make_unique<T[]>(n) : nullptr;
    if (n > 0) Get(at).U8s(0, flags.get(), n);
    at += n;
  }
  // Uses each stored length as it stands; Check has already refused negative ones and those that
  // run past the input.
  void Strings(std::unique_ptr<TByteBuffer[]>& strings, size_t n) {
    strings = n > 0 ? std::make_unique<TByteBuffer[]>(n) : nullptr;
    for (size_t i = 0; i < n; ++i) {
      int32_t size = LoadLE32(at);
      strings[i].Assign(at + 4, size);
      at += 4 + static_cast<size_t>(size);
    }
  }
  // The new elements start out value-initialized, and the walk then fills their fields; bytes that
  // no walk names, such as padding, are dropped.
  template <class T, class Walk>
  void Elements(std::unique_ptr<T[]>& elements, size_t n, size_t size, Walk&& walk) {
    elements = n > 0 ? std::make_unique<T[]>(n) : nullptr;
    for (size_t i = 0; i < n; ++i) walk(Get(at + size * i), elements[i]);
    at += n * size;
  }
};

bool CommandInBounds(const TCommandState& c) {
  // The number is tested first, and the && chain stops there, so CommandStepCount is asked only
  // about numbers in the table. A command with 3 steps allows step 0, 1 or 2.
  return c.commandNumber >= 0 && c.commandNumber < kCommandCount && c.step >= 0 &&
         c.step < CommandStepCount(c.commandNumber);
}

// The values of the record that index fixed tables or the command table.
bool RecordInBounds(const TSaveRecord& r) {
  const TSystemState& s = r.system;
  // The top is the index of the last entry, so -1 means an empty stack. It must be tested before
  // the loop below, which uses it as its limit.
  if (s.commandStackTop < -1 || s.commandStackTop >= kCommandStackSize) return false;
  if (!CommandInBounds(s.command)) return false;
  for (int32_t i = 0; i <= s.commandStackTop; ++i) {
    if (!CommandInBounds(s.commandStack[i])) return false;
  }
  const TSavedMachine& m = r.machine;
  // The same rule for the script's stacks: with 2048 operand slots the top runs from -1 to 2047,
  // and with 8 call frames from -1 to 7.
  if (m.operandTop < -1 || m.operandTop >= TQSBMachine::kOperandStackSize) return false;
  if (m.callTop < -1 || m.callTop >= TQSBMachine::kCallStackSize) return false;
  // The entries of the back log have their voice counts tested by Check; this set lies in the
  // record itself and is tested here.
  return r.backLog.pending.count >= 0 && r.backLog.pending.count <= kBackLogVoiceCount;
}

}  // namespace

// Follows the counts in the record, not the arrays present, and the result is exactly what
// JoinBody writes.
int64_t SaveBodySize(const TSaveRecord& record, const TSaveBufferSet& set) {
  Measure measure;
  VisitArrays(measure, record, set);
  return static_cast<int64_t>(kSaveFixedSize) + measure.bytes;
}

std::vector<uint8_t> JoinBody(const TSaveHeader& header, const TSaveRecord& record,
                              const TSaveBufferSet& set) {
  // The vector starts as zeros, and the writing relies on it: padding, the ends of texts and
  // absent arrays are left untouched. Reusing an old buffer would let its bytes into the save.
  std::vector<uint8_t> body(static_cast<size_t>(SaveBodySize(record, set)));
  WalkHeader(Put(body.data()), header);
  // The size field always tells the bytes joined.
  Put(body.data()).U32(header::kSize, static_cast<uint32_t>(body.size()));
  uint8_t* fixed = body.data() + kSaveHeaderSize;
  // The head goes through its own serializer, and the walk below adds the rest of the record
  // without touching these bytes.
  SerializeSystemStateHead(record.system, fixed + record::kSystemHead);
  WalkRecordTail(Put(fixed), record);
  Writer writer{fixed + kSaveRecordSize};
  VisitArrays(writer, record, set);
  return body;
}

// Needs the 84 header bytes to be present and judges none of the values. It serves a caller that
// wants the header without splitting the body.
void ReadSaveHeader(const uint8_t* bytes, TSaveHeader& header) { WalkHeader(Get(bytes), header); }

// Works on local objects and hands them over at the end, so a refused body leaves header, record
// and set as they were. Bytes behind the body are allowed; consumed, which may be null, tells
// where it ended.
SaveBodyError SplitBody(const uint8_t* bytes, size_t size, TSaveHeader& header, TSaveRecord& record,
                        TSaveBufferSet& set, size_t* consumed) {
  // The header and the record are read below without length tests, so this line has to come first.
  if (size < kSaveFixedSize) return SaveBodyError::kShort;
  TSaveHeader newHeader;
  WalkHeader(Get(bytes), newHeader);
  // Kept on the heap because a record is large: over 20 KB in its saved form, most of it the
  // operand stack.
  auto newRecord = std::make_unique<TSaveRecord>();
  const uint8_t* fixed = bytes + kSaveHeaderSize;
  DeserializeSystemStateHead(fixed + record::kSystemHead, newRecord->system);
  WalkRecordTail(Get(fixed), *newRecord);
  // The array counts are not judged here; Check measures them against the bytes left.
  if (!RecordInBounds(*newRecord)) return SaveBodyError::kDamaged;

  TSaveBufferSet newSet;
  // This pass allocates nothing, so a count far too large for the input is refused before Reader
  // would try to make such an array.
  Check check{fixed + kSaveRecordSize, size - kSaveFixedSize};
  VisitArrays(check, *newRecord, newSet);
  // A refused value counts as damage and running out of bytes as a short body; the flag in Check
  // tells the two apart.
  if (!check.ok) return check.damaged ? SaveBodyError::kDamaged : SaveBodyError::kShort;
  Reader reader{fixed + kSaveRecordSize};
  VisitArrays(reader, *newRecord, newSet);

  // Nothing is refused from here on, so the outputs are replaced together.
  header = newHeader;
  record = *newRecord;
  set.FreeAll();
  set = std::move(newSet);
  // What Check left over lies behind the last array: 30000 bytes given and 100 left make a body of
  // 29900.
  if (consumed) *consumed = size - check.left;
  return SaveBodyError::kNone;
}
