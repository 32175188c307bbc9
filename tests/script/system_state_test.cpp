/*
 * Checks the global system state: its reset, the byte layout of its saved head, and the stack that
 * keeps interrupted commands. gCommand is the command inside gSystemState, so writing to one
 * changes the other, and the tests share these globals. Those that depend on a known start call
 * ResetSystemState first.
 */
#include "script/system_state.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(SystemState, ResetGivesScreenSizeAndEmptyStack) {
  gSystemState.msgBoxCount = 5;
  gSystemState.settings.channelVolumeVars = new int32_t[3];
  ResetSystemState();
  EXPECT_EQ(gSystemState.screenWidth, 800);
  EXPECT_EQ(gSystemState.screenHeight, 600);
  EXPECT_EQ(gSystemState.commandStackTop, -1);
  EXPECT_EQ(gSystemState.msgBoxCount, 0);
  EXPECT_EQ(gSystemState.settings.channelVolumeVars, nullptr);
  EXPECT_EQ(&gCommand, &gSystemState.command);
}

TEST(SystemState, HeadSerialisesFieldByFieldAtItsOffsets) {
  ResetSystemState();
  std::strcpy(gSystemState.windowTitle, "Corvane ver1.0");
  std::strcpy(gSystemState.titleSuffix, "sfx");
  gSystemState.transitionRunning = 1;
  gSystemState.scriptRunsDuringTransition = 1;
  gSystemState.msgBoxCount = 0x01020304;
  gSystemState.channelCount = -2;
  gSystemState.soundPackCount = 7;
  gCommand.commandNumber = 44;
  gCommand.step = 3;
  gCommand.data[15] = 0x0A0B0C0D;
  gCommand.overEffect = 1;
  gSystemState.commandStackTop = 0;
  gCommandStack[7].step = 9;
  gSystemState.settings.skipMode = 1;  // setting slots are not part of the head

  uint8_t bytes[kSystemStateHeadSize];
  // The filler makes a byte that the serialiser skips differ from the zeros expected below.
  std::memset(bytes, 0xEE, sizeof bytes);
  SerializeSystemStateHead(gSystemState, bytes);
  EXPECT_EQ(std::memcmp(bytes, "Corvane ver1.0\0", 15), 0);
  EXPECT_EQ(std::memcmp(bytes + 64, "sfx\0", 4), 0);
  // Little-endian ints: 0x0320 is 800 and 0x0258 is 600. The two transition flags take one byte
  // each, at offsets 140 and 141.
  const uint8_t screen[] = {0x20, 0x03, 0, 0, 0x58, 0x02, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0};
  EXPECT_EQ(std::memcmp(bytes + 128, screen, sizeof screen), 0);
  const uint8_t counts[] = {4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0};
  EXPECT_EQ(std::memcmp(bytes + 144, counts, sizeof counts), 0);
  EXPECT_EQ(bytes[156], 44);
  EXPECT_EQ(bytes[160], 3);
  // The command starts at 156 and takes 76 bytes. Its data begins 8 bytes in, so data[15] lies at
  // 8 + 15 * 4 = 68, followed by overEffect. The stack top is then at 156 + 76 = 232 and the stack
  // at 236.
  const uint8_t lastWord[] = {0x0D, 0x0C, 0x0B, 0x0A, 1, 0, 0, 0};
  EXPECT_EQ(std::memcmp(bytes + 156 + 68, lastWord, sizeof lastWord), 0);
  EXPECT_EQ(bytes[232], 0);
  EXPECT_EQ(bytes[236 + 7 * 76 + 4], 9);

  TSystemState copy{};
  DeserializeSystemStateHead(bytes, copy);
  uint8_t again[kSystemStateHeadSize];
  SerializeSystemStateHead(copy, again);
  EXPECT_EQ(std::memcmp(bytes, again, sizeof bytes), 0);
  EXPECT_EQ(copy.settings.skipMode, 0);
}

TEST(SystemState, UnterminatedSavedTitleIsCut) {
  uint8_t bytes[kSystemStateHeadSize] = {};
  // Fills both 64-byte titles without a NUL; loading must cut each to 63 characters to make room
  // for one.
  std::memset(bytes, 'A', 128);
  TSystemState s{};
  DeserializeSystemStateHead(bytes, s);
  EXPECT_EQ(std::strlen(s.windowTitle), 63u);
  EXPECT_EQ(std::strlen(s.titleSuffix), 63u);
}

TEST(SystemState, CommandStackRefusesOverflowAndUnderflow) {
  ResetSystemState();
  EXPECT_FALSE(PopCommandState());
  for (int i = 0; i < kCommandStackSize; ++i) {
    gCommand.step = i;
    EXPECT_TRUE(PushCommandState());
  }
  EXPECT_FALSE(PushCommandState());
  EXPECT_EQ(gSystemState.commandStackTop, 7);
  // The pop must overwrite 99 with 7, the step of the last push that was accepted; the refused
  // ninth push left nothing behind.
  gCommand.step = 99;
  EXPECT_TRUE(PopCommandState());
  EXPECT_EQ(gCommand.step, 7);
  EXPECT_EQ(gSystemState.commandStackTop, 6);
}

}  // namespace
