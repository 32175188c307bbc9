// The save body: field offsets against the layout tables, the size formula, and the refusal of
// short and damaged bodies.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "save/save_body.h"

namespace {

// One scalar or text of the body at its offset, as the layout tables give it.
struct Golden {
  // Counted from the first byte of the whole body, so rows for record fields add R and rows for
  // array elements add the start of their array.
  size_t offset;
  // Held in 64 bits so that one column can carry a negative 32-bit value such as -2 as well as a
  // single byte.
  int64_t value;     // an integer of `width` bytes ...
  // ExpectGolden looks at text first and reads the width only when text is null. A width other
  // than 4 is read there as one byte.
  int width;         // 4 or 1; 0 for a text
  const char* text;  // ... or a text with its zero
};

// The header takes 84 bytes: the size in 4, the version from 4, the title from 20 and the date
// from 69. The fixed record then takes 20596 bytes, which puts the first array at 84 + 20596 =
// 20680.
constexpr size_t R = 84;  // the record starts after the header
// Arrays, with the counts of MakeRich: 2 ints, 1 flag, 2 strings ("ab" and one never set),
// 1 layer, 2 chips, 1 channel, 1 window, 1 backlog entry, 1 button, 2 map entries, 1 choice.
constexpr size_t kInts = 20680, kFlags = 20688, kStrings = 20689, kCurLayers = 20700,
                 kShownLayers = 21080, kCurChips = 21460, kShownChips = 22220, kChannels = 22980,
                 kWindows = 23056, kEntries = 25344, kButtons = 27080, kMap = 27324,
                 kChoices = 27460, kEnd = 27540;

// Builds a command whose sixteen data words all differ. Command(44, 5, 2000) holds 2000 to 2015,
// so the golden rows at R + 164 and R + 224 pin both ends of the array, 15 * 4 = 60 bytes apart.
TCommandState Command(int32_t number, int32_t step, int32_t base) {
  TCommandState c{};
  c.commandNumber = number;
  c.step = step;
  for (int32_t i = 0; i < 16; ++i) c.data[i] = base + i;
  c.overEffect = 1;
  return c;
}

// Fills a save in which neighbouring integers mostly hold different numbers, so that two swapped
// fields break a golden row. Each count set in the record must match the length of the buffer
// allocated for it in s. Changing a count or a string length here moves every later array and so
// the constants above.
void MakeRich(TSaveHeader& h, TSaveRecord& r, TSaveBufferSet& s) {
  // Left at zero on purpose: the golden row at offset 0 expects kEnd, so JoinBody has to write the
  // size it works out and not this value.
  h.bodySize = 0;
  h.version = MakeVersionField(TString("VER1"));
  std::strcpy(h.title, "title");
  std::strcpy(h.date, "03/07 09:05");

  TSystemState& sys = r.system;
  std::strcpy(sys.windowTitle, "window");
  std::strcpy(sys.titleSuffix, "suffix");
  sys.screenWidth = 1001;
  sys.screenHeight = 1002;
  sys.reserved = 1003;
  sys.transitionRunning = 11;
  sys.scriptRunsDuringTransition = 12;
  sys.msgBoxCount = 1;
  sys.channelCount = 1;
  sys.soundPackCount = 1004;
  sys.command = Command(44, 5, 2000);
  // The top is the index of the last live entry, not a count, so 1 means that entries 0 and 1 are
  // in use.
  sys.commandStackTop = 1;
  sys.commandStack[0] = Command(14, 1, 3000);
  sys.commandStack[1] = Command(70, 2, 3100);
  sys.commandStack[7] = Command(9999, 9999, 3700);  // above the top: kept, not checked
  sys.settings.rclickEnabled = 13;
  sys.settings.skipMode = 14;
  std::strcpy(sys.settings.thumbnailName, "thumb");
  sys.settings.voicedMsgBox = 1005;

  r.scene = {1, 2, 1006, 1007, 1008, 1009, 1010};
  TSavedMachine& m = r.machine;
  std::strcpy(m.scriptName, "SCRIPT");
  m.operandStack[0] = {1011, 1012};
  m.operandStack[2047] = {1013, 1014};
  // The highest index the operand stack has. Its entries take 8 bytes, so the last one lies at R +
  // 1032 + 2047 * 8 = R + 17408, directly before this field at R + 17416.
  m.operandTop = 2047;
  std::strcpy(m.callFrames[0].name, "FRAME0");
  m.callFrames[0].returnIndex = 1015;
  m.callFrames[0].restore = 15;
  std::strcpy(m.callFrames[7].name, "FRAME7");
  m.callFrames[7].returnIndex = 1016;
  // Again an index: 7 makes all eight call frames live. A frame takes 136 bytes, the return index
  // lying 128 bytes into it.
  m.callTop = 7;
  m.pc = 1017;
  // Only the first three counts give the lengths of arrays in the body: 2 ints, 1 flag, 2 strings.
  // The values from 1018 on are stored in the record but add no bytes, as kEnd shows.
  const int32_t counts[8] = {2, 1, 2, 1018, 1019, 1020, 1021, 1022};
  std::copy(counts, counts + 8, m.counts);

  TSavedBackLog& log = r.backLog;
  log.count = 1;
  log.displayWindow = 1023;
  log.backgroundLayer = 1024;
  log.iconLayer = 1025;
  log.iconRect[0] = 1026;
  log.iconRect[3] = 1027;
  // Eight is the most the pending voices can hold. The arrays have eight places whatever the
  // count, so element 7 of the volume variables is found at R + 18680 + 7 * 4.
  log.pending.count = 8;
  log.pending.channel[0] = 1028;
  log.pending.volume[0] = 1029;
  log.pending.pan[0] = 1030;
  log.pending.volumeVariable[7] = 1031;
  log.pending.position[7] = {1032, 1033};
  std::strcpy(log.pending.file[7], "pending7");

  r.buttons = {1, 1034, 1035, 1036};
  r.map.count = 2;
  r.map.imageLayer = 1037;
  r.map.hoverChannel = 1038;
  r.map.clickChannel = 1039;
  std::strcpy(r.map.hoverFile, "hover");
  std::strcpy(r.map.clickFile, "click");
  r.choices.count = 1;
  std::strcpy(r.choices.question, "question");
  // Icons 0 and 2 are filled and 1 is left alone, which shows the distance between icons: (20556 -
  // 20476) / 2 = 40 bytes.
  r.waitIcons[0].layer = 1040;
  r.waitIcons[0].interval = 1041;
  r.waitIcons[0].enabled = 16;
  r.waitIcons[2].layer = 1042;
  r.waitIcons[2].frameCount = 1043;
  r.waitIcons[2].enabled = 17;

  s.intVars = std::make_unique<int32_t[]>(2);
  s.intVars[0] = 1044;
  // A negative value checks that the sign survives both the write and the read.
  s.intVars[1] = -2;
  s.flags = std::make_unique<uint8_t[]>(1);
  s.flags[0] = 1;
  s.stringVars = std::make_unique<TByteBuffer[]>(2);
  // The length of 3 counts the closing zero of "ab". The body stores it as a 4-byte length and 3
  // bytes, so the second, never set string has its length at kStrings + 7 and takes just those 4
  // bytes: 7 + 4 = 11 bytes in all.
  s.stringVars[0].Assign(reinterpret_cast<const uint8_t*>("ab"), 3);

  // Makes a layer whose numbers start from base, so that the four layer and chip arrays can be
  // told apart in the body. The frame arrays get their first and last elements only, enough to fix
  // where each begins and ends.
  auto layer = [](int32_t base, const char* name) {
    TSavedLayer l;
    l.chip = base;
    l.x = base + 1;
    l.height = base + 6;
    std::strcpy(l.name, name);
    l.blendMode = base + 7;
    l.blendParameter = base + 8;
    l.visible = 1;
    l.hideWithWindows = 2;
    l.animating = 3;
    l.animationMode = base + 9;
    // The largest frame count accepted, as the frame arrays have 32 places; the refusal test tries
    // 33.
    l.frameCount = 32;
    l.currentFrame = base + 10;
    l.frameInterval = base + 11;
    l.frameSourceX[0] = base + 12;
    l.frameSourceX[31] = base + 13;
    l.frameSourceY[0] = base + 14;
    l.frameSourceY[31] = base + 15;
    l.frameChanged = 4;
    return l;
  };
  s.currentLayers = std::make_unique<TSavedLayer[]>(1);
  s.currentLayers[0] = layer(5000, "LAYER");
  s.shownLayers = std::make_unique<TSavedLayer[]>(1);
  s.shownLayers[0] = layer(5100, "SHOWN");
  s.currentChips = std::make_unique<TSavedLayer[]>(2);
  // Chip 0 keeps its defaults. Filling only the second chip makes its golden rows depend on the
  // 380-byte distance between chips, for instance kCurChips + 380 for its first integer.
  s.currentChips[1] = layer(5200, "CHIP1");
  s.shownChips = std::make_unique<TSavedLayer[]>(2);
  s.shownChips[1] = layer(5300, "SCHIP1");

  s.channels = std::make_unique<TSoundChannelInfo[]>(1);
  s.channels[0] = {1045, 1046, "SE01", 5, 1};

  s.msgBoxes = std::make_unique<TSavedMsgBox[]>(1);
  TSavedMsgBox& b = s.msgBoxes[0];
  // The window's first integer is not set here, and its golden row expects 0. That puts this
  // rectangle at 4 and the last value of the text area at 4 + 16 + 12 = 32.
  b.layerRect[0] = 6000;
  b.textArea[3] = 6001;
  b.penX = 6002;
  b.penY = 6003;
  b.readPosition = 6004;
  b.textLength = 6005;
  b.lineGap = 6006;
  b.charGap = 6007;
  std::strcpy(b.pageText, "page");
  std::strcpy(b.textBuffer, "buffer");
  std::strcpy(b.voiceFile, "voice");
  b.voiceChannel = 6008;
  b.shadowDx = 6009;
  b.shadowDy = 6010;
  b.singleByte = 21;
  b.shadowOn = 22;
  b.bracketIndent = 23;
  b.bracketDepth = 6011;
  b.kinsoku = 24;
  b.backlogRecording = 25;
  b.instant = 26;
  b.textColor[0] = 27;
  b.textColor[2] = 28;
  b.shadowColor[0] = 29;
  b.shadowColor[2] = 30;
  b.keepCallbacks = 6012;
  b.fontHeight = 6013;
  b.fontWeight = 6014;
  std::strcpy(b.faceName, "face");
  b.grayLevels = 1;
  b.placement = 31;
  b.italic = 1;
  b.underline = 1;
  b.strikeOut = 1;

  s.backLog = std::make_unique<TSavedBackLogEntry[]>(1);
  s.backLog[0].window = 7000;
  std::strcpy(s.backLog[0].text, "entry");
  // The entry's voices have the same shape as the pending voices of the record: a count, 4 + 6 *
  // 32 = 196 bytes up to the file names, then eight names of 64 bytes. With 1028 bytes before them
  // the entry takes 1028 + 196 + 512 = 1736.
  s.backLog[0].voices.count = 1;
  std::strcpy(s.backLog[0].voices.file[0], "evoice");

  s.systemButtons = std::make_unique<TSavedSystemButton[]>(1);
  TSavedSystemButton& btn = s.systemButtons[0];
  btn.x = 7100;
  btn.y = 7101;
  btn.source[0] = 7102;
  btn.hit[3] = 7103;
  btn.enabled = 41;
  btn.visible = 42;
  btn.hotkey = 43;
  // Fills 64 bytes and writes no zero. The field runs from 43 to 107 in the button, and the golden
  // row at 43 + 64 checks that the byte after the text is the zero.
  std::memset(btn.script, 'S', 64);
  btn.hoverChannel = 7104;
  btn.clickChannel = 7105;
  std::strcpy(btn.hoverFile, "bhover");
  std::strcpy(btn.clickFile, "bclick");

  s.mapEntries = std::make_unique<TClickableMapEntry[]>(2);
  // As with the chips, only the second entry is filled, so its rows stand 68 bytes after kMap.
  s.mapEntries[1].x = 7200;
  s.mapEntries[1].hitHeight = 7201;
  s.mapEntries[1].chipX = 7202;
  s.mapEntries[1].chipHeight = 7203;
  s.mapEntries[1].enabled = 1;

  s.choices = std::make_unique<TSavedChoiceItem[]>(1);
  s.choices[0] = {7300, 7301, 7302, 7303, "choice"};
}

const std::vector<Golden>& RichGolden() {
  // Offsets within repeated items are written as start + index * size + field, for example R +
  // 17548 + 7 * 136 for the return index of call frame 7. The order of the rows does not matter,
  // since each is looked up by itself.
  static const std::vector<Golden> rows = {
      {0, kEnd, 4, nullptr}, {4, 0, 0, "VER1"}, {20, 0, 0, "title"}, {69, 0, 0, "03/07 09:05"},
      {R + 0, 0, 0, "window"}, {R + 64, 0, 0, "suffix"}, {R + 128, 1001, 4, nullptr},
      {R + 132, 1002, 4, nullptr}, {R + 136, 1003, 4, nullptr}, {R + 140, 11, 1, nullptr},
      {R + 141, 12, 1, nullptr}, {R + 144, 1, 4, nullptr}, {R + 148, 1, 4, nullptr},
      {R + 152, 1004, 4, nullptr}, {R + 156, 44, 4, nullptr}, {R + 160, 5, 4, nullptr},
      {R + 164, 2000, 4, nullptr}, {R + 224, 2015, 4, nullptr}, {R + 228, 1, 1, nullptr},
      {R + 232, 1, 4, nullptr}, {R + 236, 14, 4, nullptr}, {R + 240, 1, 4, nullptr},
      {R + 244, 3000, 4, nullptr}, {R + 312, 70, 4, nullptr}, {R + 236 + 7 * 76, 9999, 4, nullptr},
      {R + 892, 13, 1, nullptr}, {R + 893, 14, 1, nullptr}, {R + 904, 0, 0, "thumb"},
      {R + 936, 1005, 4, nullptr}, {R + 940, 1, 4, nullptr}, {R + 944, 2, 4, nullptr},
      {R + 948, 1006, 4, nullptr}, {R + 952, 1007, 4, nullptr}, {R + 956, 1008, 4, nullptr},
      {R + 960, 1009, 4, nullptr}, {R + 964, 1010, 4, nullptr}, {R + 968, 0, 0, "SCRIPT"},
      {R + 1032, 1011, 4, nullptr}, {R + 1036, 1012, 4, nullptr}, {R + 17408, 1013, 4, nullptr},
      {R + 17412, 1014, 4, nullptr}, {R + 17416, 2047, 4, nullptr}, {R + 17420, 0, 0, "FRAME0"},
      {R + 17548, 1015, 4, nullptr}, {R + 17552, 15, 1, nullptr}, {R + 17420 + 7 * 136, 0, 0, "FRAME7"},
      {R + 17548 + 7 * 136, 1016, 4, nullptr}, {R + 18508, 7, 4, nullptr}, {R + 18512, 1017, 4, nullptr},
      {R + 18516, 2, 4, nullptr}, {R + 18520, 1, 4, nullptr}, {R + 18524, 2, 4, nullptr},
      {R + 18528, 1018, 4, nullptr}, {R + 18544, 1022, 4, nullptr}, {R + 18548, 1, 4, nullptr},
      {R + 18552, 1023, 4, nullptr}, {R + 18556, 1024, 4, nullptr}, {R + 18560, 1025, 4, nullptr},
      {R + 18564, 1026, 4, nullptr}, {R + 18576, 1027, 4, nullptr}, {R + 18580, 8, 4, nullptr},
      {R + 18584, 1028, 4, nullptr}, {R + 18616, 1029, 4, nullptr}, {R + 18648, 1030, 4, nullptr},
      {R + 18680 + 28, 1031, 4, nullptr}, {R + 18712 + 56, 1032, 4, nullptr},
      {R + 18712 + 60, 1033, 4, nullptr}, {R + 18776 + 7 * 64, 0, 0, "pending7"},
      {R + 19288, 1, 4, nullptr}, {R + 19292, 1034, 4, nullptr}, {R + 19296, 1035, 4, nullptr},
      {R + 19300, 1036, 4, nullptr}, {R + 19304, 2, 4, nullptr}, {R + 19308, 1037, 4, nullptr},
      {R + 19312, 1038, 4, nullptr}, {R + 19316, 1039, 4, nullptr}, {R + 19320, 0, 0, "hover"},
      {R + 19384, 0, 0, "click"}, {R + 19448, 1, 4, nullptr}, {R + 19452, 0, 0, "question"},
      {R + 20476, 1040, 4, nullptr}, {R + 20508, 1041, 4, nullptr}, {R + 20512, 16, 1, nullptr},
      {R + 20556, 1042, 4, nullptr}, {R + 20584, 1043, 4, nullptr}, {R + 20592, 17, 1, nullptr},
      {kInts, 1044, 4, nullptr}, {kInts + 4, -2, 4, nullptr}, {kFlags, 1, 1, nullptr},
      {kStrings, 3, 4, nullptr}, {kStrings + 4, 0, 0, "ab"}, {kStrings + 7, 0, 4, nullptr},
      {kCurLayers + 0, 5000, 4, nullptr}, {kCurLayers + 4, 5001, 4, nullptr},
      {kCurLayers + 24, 5006, 4, nullptr}, {kCurLayers + 28, 0, 0, "LAYER"},
      {kCurLayers + 92, 5007, 4, nullptr}, {kCurLayers + 96, 5008, 4, nullptr},
      {kCurLayers + 100, 1, 1, nullptr}, {kCurLayers + 101, 2, 1, nullptr},
      {kCurLayers + 102, 3, 1, nullptr}, {kCurLayers + 104, 5009, 4, nullptr},
      {kCurLayers + 108, 32, 4, nullptr}, {kCurLayers + 112, 5010, 4, nullptr},
      {kCurLayers + 116, 5011, 4, nullptr}, {kCurLayers + 120, 5012, 4, nullptr},
      {kCurLayers + 244, 5013, 4, nullptr}, {kCurLayers + 248, 5014, 4, nullptr},
      {kCurLayers + 372, 5015, 4, nullptr}, {kCurLayers + 376, 4, 1, nullptr},
      {kShownLayers + 28, 0, 0, "SHOWN"}, {kCurChips + 380, 5200, 4, nullptr},
      {kCurChips + 380 + 28, 0, 0, "CHIP1"}, {kShownChips + 380 + 28, 0, 0, "SCHIP1"},
      {kChannels + 0, 1045, 4, nullptr}, {kChannels + 4, 1046, 4, nullptr},
      {kChannels + 8, 0, 0, "SE01"}, {kChannels + 72, 5, 1, nullptr}, {kChannels + 73, 1, 1, nullptr},
      {kWindows + 0, 0, 4, nullptr}, {kWindows + 4, 6000, 4, nullptr}, {kWindows + 32, 6001, 4, nullptr},
      {kWindows + 36, 6002, 4, nullptr}, {kWindows + 40, 6003, 4, nullptr},
      {kWindows + 44, 6004, 4, nullptr}, {kWindows + 48, 6005, 4, nullptr},
      {kWindows + 52, 6006, 4, nullptr}, {kWindows + 56, 6007, 4, nullptr},
      {kWindows + 60, 0, 0, "page"}, {kWindows + 1084, 0, 0, "buffer"}, {kWindows + 2108, 0, 0, "voice"},
      {kWindows + 2172, 6008, 4, nullptr}, {kWindows + 2176, 6009, 4, nullptr},
      {kWindows + 2180, 6010, 4, nullptr}, {kWindows + 2184, 21, 1, nullptr},
      {kWindows + 2185, 22, 1, nullptr}, {kWindows + 2186, 23, 1, nullptr},
      {kWindows + 2188, 6011, 4, nullptr}, {kWindows + 2192, 24, 1, nullptr},
      {kWindows + 2193, 25, 1, nullptr}, {kWindows + 2194, 26, 1, nullptr},
      {kWindows + 2195, 27, 1, nullptr}, {kWindows + 2197, 28, 1, nullptr},
      {kWindows + 2198, 29, 1, nullptr}, {kWindows + 2200, 30, 1, nullptr},
      {kWindows + 2204, 6012, 4, nullptr}, {kWindows + 2208, 6013, 4, nullptr},
      {kWindows + 2212, 6014, 4, nullptr}, {kWindows + 2216, 0, 0, "face"},
      {kWindows + 2280, 1, 1, nullptr}, {kWindows + 2281, 31, 1, nullptr},
      {kWindows + 2282, 1, 1, nullptr}, {kWindows + 2283, 1, 1, nullptr}, {kWindows + 2284, 1, 1, nullptr},
      {kEntries + 0, 7000, 4, nullptr}, {kEntries + 4, 0, 0, "entry"}, {kEntries + 1028, 1, 4, nullptr},
      {kEntries + 1028 + 196, 0, 0, "evoice"}, {kButtons + 0, 7100, 4, nullptr},
      {kButtons + 4, 7101, 4, nullptr}, {kButtons + 8, 7102, 4, nullptr},
      {kButtons + 36, 7103, 4, nullptr}, {kButtons + 40, 41, 1, nullptr}, {kButtons + 41, 42, 1, nullptr},
      {kButtons + 42, 43, 1, nullptr}, {kButtons + 43 + 64, 0, 1, nullptr},
      {kButtons + 108, 7104, 4, nullptr}, {kButtons + 112, 7105, 4, nullptr},
      {kButtons + 116, 0, 0, "bhover"}, {kButtons + 180, 0, 0, "bclick"},
      {kMap + 68 + 0, 7200, 4, nullptr}, {kMap + 68 + 12, 7201, 4, nullptr},
      {kMap + 68 + 32, 7202, 4, nullptr}, {kMap + 68 + 60, 7203, 4, nullptr},
      {kMap + 68 + 64, 1, 1, nullptr}, {kChoices + 0, 7300, 4, nullptr}, {kChoices + 4, 7301, 4, nullptr},
      {kChoices + 8, 7302, 4, nullptr}, {kChoices + 12, 7303, 4, nullptr}, {kChoices + 16, 0, 0, "choice"},
  };
  return rows;
}

// Returns void because ASSERT_LE leaves the function by a plain return. Such a failure ends the
// comparison here, but the calling test runs on.
void ExpectGolden(const std::vector<uint8_t>& body) {
  for (const Golden& g : RichGolden()) {
    // Has to come before the reads, which would otherwise index past the vector when the body is
    // too short. A text needs room for its zero as well.
    ASSERT_LE(g.offset + (g.text ? std::strlen(g.text) + 1 : static_cast<size_t>(g.width)), body.size());
    if (g.text) {
      // The string is read up to the first zero in the body, so a missing terminator fails the
      // comparison too.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(&body[g.offset])), g.text) << "offset " << g.offset;
    } else if (g.width == 4) {
      // Assembled from bytes, since arrays follow each other without alignment: kStrings is 20689,
      // an odd offset.
      EXPECT_EQ(LoadLE32(&body[g.offset]), g.value) << "offset " << g.offset;
    } else {
      EXPECT_EQ(body[g.offset], g.value) << "offset " << g.offset;
    }
  }
}

// Gives the later tests a valid body to damage or cut. The record goes on the heap because it is
// over 20 KB.
std::vector<uint8_t> RichBody() {
  TSaveHeader h;
  auto r = std::make_unique<TSaveRecord>();
  TSaveBufferSet s;
  MakeRich(h, *r, s);
  return JoinBody(h, *r, s);
}

TEST(SaveBody, FieldsLieAtTheirOffsetsAndSplitBack) {
  TSaveHeader h;
  auto r = std::make_unique<TSaveRecord>();
  TSaveBufferSet s;
  MakeRich(h, *r, s);
  EXPECT_EQ(SaveBodySize(*r, s), static_cast<int64_t>(kEnd));
  std::vector<uint8_t> body = JoinBody(h, *r, s);
  // An ASSERT and not an EXPECT, as the offsets below mean nothing in a body of another length.
  ASSERT_EQ(body.size(), kEnd);
  ExpectGolden(body);

  // Fresh objects receive the split, so a field that SplitBody forgets cannot pass by still
  // holding the value set by MakeRich.
  TSaveHeader h2;
  auto r2 = std::make_unique<TSaveRecord>();
  TSaveBufferSet s2;
  size_t consumed = 0;
  ASSERT_EQ(SplitBody(body.data(), body.size(), h2, *r2, s2, &consumed), SaveBodyError::kNone);
  EXPECT_EQ(consumed, kEnd);
  EXPECT_EQ(h2.bodySize, kEnd);
  EXPECT_STREQ(r2->machine.callFrames[7].name, "FRAME7");
  // The last data word of the second stacked command: 3100 + 15.
  EXPECT_EQ(r2->system.commandStack[1].data[15], 3115);
  EXPECT_EQ(s2.stringVars[0].Size(), 3);
  EXPECT_EQ(s2.stringVars[1].Size(), 0);
  // The last element of the last frame array in the second chip, 5200 + 15, which is right only if
  // every field before it was read with its proper width.
  EXPECT_EQ(s2.currentChips[1].frameSourceY[31], 5215);
  EXPECT_EQ(std::string(s2.systemButtons[0].script), std::string(64, 'S'));
  EXPECT_EQ(s2.mapEntries[1].chipHeight, 7203);
  // Joining what was split must give the same bytes, which also covers fields and gaps that have
  // no golden row.
  EXPECT_EQ(JoinBody(h2, *r2, s2), body);
}

TEST(SaveBody, TextsKeepWithinTheirFieldsAndReadBackTerminated) {
  std::vector<uint8_t> body = RichBody();
  // A title field filled to its end with no terminator reads back as its first 48 bytes.
  std::memset(&body[20], 'T', 49);
  TSaveHeader h;
  auto r = std::make_unique<TSaveRecord>();
  TSaveBufferSet s;
  ASSERT_EQ(SplitBody(body.data(), body.size(), h, *r, s), SaveBodyError::kNone);
  EXPECT_EQ(std::string(h.title), std::string(48, 'T'));
  std::vector<uint8_t> again = JoinBody(h, *r, s);
  // Writing it again keeps all 48 characters and puts the zero back in the field's last byte,
  // offset 68.
  EXPECT_EQ(again[20 + 47], 'T');
  EXPECT_EQ(again[20 + 48], 0);
}

// One array's count and buffer, with the bytes they should add to the fixed 20680.
struct CountCase {
  const char* name;
  // Must set the count and allocate the matching buffer together, apart from the case where
  // negative counts need none.
  std::function<void(TSaveRecord&, TSaveBufferSet&)> set;
  // Written out by hand from the element sizes and not taken from SaveBodySize, so the formula is
  // checked against separate numbers.
  int64_t arrayBytes;
};

TEST(SaveBody, SizeFormulaJoinAndSplitAgreeForEachArray) {
  const std::vector<CountCase> cases = {
      {"all zero", [](TSaveRecord&, TSaveBufferSet&) {}, 0},
      {"ints", [](TSaveRecord& r, TSaveBufferSet& s) {
         r.machine.counts[kTableIntVars] = 3;
         s.intVars = std::make_unique<int32_t[]>(3);
       }, 12},
      {"flags", [](TSaveRecord& r, TSaveBufferSet& s) {
         r.machine.counts[kTableFlags] = 5;
         s.flags = std::make_unique<uint8_t[]>(5);
       }, 5},
      {"never-set string", [](TSaveRecord& r, TSaveBufferSet& s) {
         r.machine.counts[kTableStringVars] = 1;
         s.stringVars = std::make_unique<TByteBuffer[]>(1);
       }, 4},
      {"strings", [](TSaveRecord& r, TSaveBufferSet& s) {
         r.machine.counts[kTableStringVars] = 2;
         s.stringVars = std::make_unique<TByteBuffer[]>(2);
         // The first string stays empty and costs its 4-byte length; the second costs 4 + 10.
         s.stringVars[1].Allocate(10);
       }, 4 + 4 + 10},
      {"layers", [](TSaveRecord& r, TSaveBufferSet& s) {
         r.scene.layerCount = 3;
         s.currentLayers = std::make_unique<TSavedLayer[]>(3);
         s.shownLayers = std::make_unique<TSavedLayer[]>(3);
       }, 2 * 380 * 3},
      {"chips", [](TSaveRecord& r, TSaveBufferSet& s) {
         r.scene.chipCount = 2;
         s.currentChips = std::make_unique<TSavedLayer[]>(2);
         s.shownChips = std::make_unique<TSavedLayer[]>(2);
       }, 2 * 380 * 2},
      {"negative counts take nothing", [](TSaveRecord& r, TSaveBufferSet&) {
         // No buffers are allocated: the size, the join and the split must all treat a count below
         // zero as zero. INT32_MIN is included because negating it would overflow.
         r.scene.layerCount = -4;
         r.system.channelCount = -1;
         r.map.count = INT32_MIN;
       }, 0},
      {"channels", [](TSaveRecord& r, TSaveBufferSet& s) {
         r.system.channelCount = 4;
         s.channels = std::make_unique<TSoundChannelInfo[]>(4);
       }, 76 * 4},
      {"1023-byte page", [](TSaveRecord& r, TSaveBufferSet& s) {
         r.system.msgBoxCount = 1;
         s.msgBoxes = std::make_unique<TSavedMsgBox[]>(1);
         // The longest text that leaves room for a zero in a 1024-byte field. The window still
         // takes 2288 bytes, since its texts have a fixed width and do not grow or shrink the
         // body.
         std::memset(s.msgBoxes[0].pageText, 'p', 1023);
         std::memset(s.msgBoxes[0].textBuffer, 'b', 1023);
       }, 2288},
      {"backlog", [](TSaveRecord& r, TSaveBufferSet& s) {
         r.backLog.count = 2;
         s.backLog = std::make_unique<TSavedBackLogEntry[]>(2);
       }, 1736 * 2},
      {"buttons", [](TSaveRecord& r, TSaveBufferSet& s) {
         r.buttons.count = 1;
         s.systemButtons = std::make_unique<TSavedSystemButton[]>(1);
       }, 244},
      {"map", [](TSaveRecord& r, TSaveBufferSet& s) {
         r.map.count = 3;
         s.mapEntries = std::make_unique<TClickableMapEntry[]>(3);
       }, 68 * 3},
      {"choices", [](TSaveRecord& r, TSaveBufferSet& s) {
         r.choices.count = 2;
         s.choices = std::make_unique<TSavedChoiceItem[]>(2);
       }, 80 * 2},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.name);
    TSaveHeader h;
    auto r = std::make_unique<TSaveRecord>();
    // An index of -1 marks a stack as empty. Zero would make entry 0 live and subject to the
    // checks on live entries.
    r->system.commandStackTop = -1;
    r->machine.operandTop = -1;
    r->machine.callTop = -1;
    TSaveBufferSet s;
    c.set(*r, s);
    const int64_t size = SaveBodySize(*r, s);
    EXPECT_EQ(size, 20680 + c.arrayBytes);
    std::vector<uint8_t> body = JoinBody(h, *r, s);
    EXPECT_EQ(static_cast<int64_t>(body.size()), size);
    EXPECT_EQ(LoadLE32U(body.data()), static_cast<uint32_t>(size));
    body.resize(body.size() + 7, 0xEE);  // trailing bytes are ignored
    // Must come back as the size without the 7 added bytes, so that a caller can tell where the
    // body ended.
    size_t consumed = 0;
    TSaveBufferSet split;
    // The record that was joined is also the target here; that works because the body already
    // holds its values.
    ASSERT_EQ(SplitBody(body.data(), body.size(), h, *r, split, &consumed), SaveBodyError::kNone);
    EXPECT_EQ(static_cast<int64_t>(consumed), size);
  }
}

TEST(SaveBody, EveryProperPrefixIsRefusedAndChangesNothing) {
  const std::vector<uint8_t> body = RichBody();
  TSaveHeader h;
  auto r = std::make_unique<TSaveRecord>();
  TSaveBufferSet s;
  // The body's own title is "title", so a header filled before the refusal would lose this text.
  std::strcpy(h.title, "kept");
  for (size_t n = 0; n < body.size(); ++n) {
    // An ASSERT stops at the first bad length and prints it; with EXPECT a fault could report up
    // to 27540 failures.
    ASSERT_EQ(SplitBody(body.data(), n, h, *r, s), SaveBodyError::kShort) << n;
  }
  EXPECT_STREQ(h.title, "kept");
  // Prefixes longer than 20688 bytes contain both ints in full, yet the buffers must stay unset
  // until the whole body has been accepted.
  EXPECT_EQ(s.intVars, nullptr);
}

// A change to a body that must make it refused.
struct Hostile {
  const char* name;
  // Must be the start of a 4-byte field, because the test overwrites four bytes there.
  size_t offset;
  int32_t value;
};

TEST(SaveBody, HostileValuesAreRefusedWithoutLargeAllocations) {
  // The offsets fit the body of MakeRich. A count of INT32_MAX layers would need 380 * 2147483647
  // bytes for each array, which does not fit in 32 bits, and 1000 map entries need 68000 bytes in
  // a body of 27540. The stack cases go one past each end: -1 is a valid empty stack, so -2 is
  // tried. Stack entry 0 holds command 14, whose steps are 0 and 1.
  const std::vector<Hostile> cases = {
      {"INT32_MAX layers", R + 940, INT32_MAX},
      {"INT32_MAX windows", R + 144, INT32_MAX},
      {"INT32_MAX strings", R + 18524, INT32_MAX},
      {"string length -1", kStrings, -1},
      {"string past the end", kStrings, INT32_MAX},
      {"map entries past the end", R + 19304, 1000},
      {"33 frames", kShownChips + 380 + 108, 33},
      {"negative frames", kCurLayers + 108, -1},
      {"9 pending voices", R + 18580, 9},
      {"9 voices in an entry", kEntries + 1028, 9},
      {"operand top 2048", R + 17416, 2048},
      {"operand top -2", R + 17416, -2},
      {"call top 8", R + 18508, 8},
      {"command stack top 8", R + 232, 8},
      {"command stack top -2", R + 232, -2},
      {"command 147", R + 156, 147},
      {"command -1", R + 156, -1},
      {"command 147 on the stack", R + 236 + 76, 147},
      {"step 9 of a two-step command", R + 236 + 4, 9},
      {"step 2 of a two-step command", R + 236 + 4, 2},
  };
  const std::vector<uint8_t> good = RichBody();
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.name);
    // A new copy for each case, so that a refusal can only come from the one value changed.
    std::vector<uint8_t> body = good;
    StoreLE32(&body[c.offset], static_cast<uint32_t>(c.value));
    TSaveHeader h;
    auto r = std::make_unique<TSaveRecord>();
    TSaveBufferSet s;
    // Any error will do, since the cases mix bodies that turn out too short with values that are
    // out of range.
    EXPECT_NE(SplitBody(body.data(), body.size(), h, *r, s), SaveBodyError::kNone);
    // The undamaged body has two strings, so a null pointer shows that no buffers were handed
    // over.
    EXPECT_EQ(s.stringVars, nullptr);
  }
  // A one-step command recorded at step 1 is as damaged as a step past a table.
  std::vector<uint8_t> body = good;
  // Replaces the current command, 44 at step 5, by command 12 at step 1. Command 12 has step 0
  // only, and here the error must be kDamaged, because the body has its full length.
  StoreLE32(&body[R + 156], 12);
  StoreLE32(&body[R + 160], 1);
  TSaveHeader h;
  auto r = std::make_unique<TSaveRecord>();
  TSaveBufferSet s;
  EXPECT_EQ(SplitBody(body.data(), body.size(), h, *r, s), SaveBodyError::kDamaged);
}

}  // namespace
