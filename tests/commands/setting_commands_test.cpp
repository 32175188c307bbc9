/*
 * Runs assembled scripts of setting commands and checks what they leave in gSystemState.settings
 * and gCommand. Binding commands store the index of a persistent int, not its value, while mode
 * commands store a byte of 0 or 1. Each script is loaded with a spec and run to its end; state is
 * read afterwards or, for the modes, between frames.
 */
#include "commands/setting_commands.h"

#include <gtest/gtest.h>

#include <vector>

#include "../script/command_fixture.h"
#include "script/sound_channels.h"

namespace {

struct BindCase {
  int32_t command;
  int32_t TSettingSlots::*slot;
};

TEST_F(CommandTest, EachBindingKeepsItsPersistentIntIndex) {
  const BindCase cases[] = {
      {62, &TSettingSlots::fullScreenVar},  {63, &TSettingSlots::effectVar},
      {64, &TSettingSlots::instantTextVar}, {74, &TSettingSlots::skipUnreadVar},
      {103, &TSettingSlots::rclickHideVar}, {119, &TSettingSlots::autoWaitVar},
      {120, &TSettingSlots::reservedVar},   {140, &TSettingSlots::voiceStopVar},
  };
  qsb::Assembler a;
  // Indexes 3 to 10 are handed out in table order, so 62 gets 3 and 140 gets 10. As they all
  // differ, a command that writes another's slot shows up.
  int32_t index = 3;
  for (const BindCase& c : cases) a.Call(c.command, {qsb::PersistentInt(index++)}).Pop();
  a.End();
  qsb::QsiSpec spec;
  spec.persistentInts = 16;
  Load(spec, a);
  Run();
  index = 3;
  for (const BindCase& c : cases) EXPECT_EQ(gSystemState.settings.*c.slot, index++) << c.command;
  EXPECT_TRUE(platform.boxes.Boxes().empty());
  EXPECT_EQ(machine.operandTop, -1);  // every command pushed its result and the script popped it
}

TEST_F(CommandTest, ChannelVolumeBindingWritesOnlyExistingChannels) {
  // Two channels make 0 and 1 the valid indexes. The calls for 2 and -1 must change nothing, and
  // slot 0 keeps its unbound value of -1.
  gSoundChannels.Create(2);
  qsb::Assembler a;
  a.Call(65, {qsb::Int(1), qsb::PersistentInt(4)}).Pop();
  a.Call(65, {qsb::Int(2), qsb::PersistentInt(5)}).Pop();
  a.Call(65, {qsb::Int(-1), qsb::PersistentInt(6)}).Pop().End();
  qsb::QsiSpec spec;
  spec.persistentInts = 8;
  Load(spec, a);
  Run();
  EXPECT_EQ(gSystemState.settings.channelVolumeVars[0], -1);
  EXPECT_EQ(gSystemState.settings.channelVolumeVars[1], 4);
  EXPECT_TRUE(QuitRequested());
}

TEST_F(CommandTest, ChannelVolumeBindingBeforeAnyChannelIsDropped) {
  qsb::Assembler a;
  a.Call(65, {qsb::Int(0), qsb::PersistentInt(1)}).Pop().End();
  qsb::QsiSpec spec;
  spec.persistentInts = 2;
  Load(spec, a);
  Run();
  // With no channels created there is no array to index; the quit below shows that the script ran
  // on past the dropped binding.
  EXPECT_EQ(gSystemState.settings.channelVolumeVars, nullptr);
  EXPECT_TRUE(QuitRequested());
}

// The mode bytes are read at each no-operation call (12) that follows a command.
TEST_F(CommandTest, ModeCommandsFlipTheirBytes) {
  qsb::Assembler a;
  a.Call(76, {}).Pop().Call(12, {}).Pop();              // skip on
  a.Call(121, {}).Pop().Call(12, {}).Pop();             // auto on
  a.Call(122, {}).Pop().Call(12, {}).Pop();             // auto off
  a.Call(73, {qsb::Int(5)}).Pop().Call(12, {}).Pop();   // right click on
  a.Call(73, {qsb::Int(0)}).Pop().Call(12, {}).Pop();   // right click off
  a.Call(86, {qsb::Int(-1)}).Pop().Call(12, {}).Pop();  // over effect on
  a.Call(122, {}).Pop().Call(12, {}).Pop();             // auto off when already off
  a.End();
  qsb::QsiSpec spec;
  Load(spec, a);
  struct Modes {
    uint8_t skip, autoMode, rclick, overEffect;
    bool operator==(const Modes&) const = default;
  };
  std::vector<Modes> seen;
  // This loop has no frame limit: the script's End is what stops it.
  while (!QuitRequested()) {
    RunFrame();
    if (gCommand.commandNumber == 12) {
      const TSettingSlots& s = gSystemState.settings;
      seen.push_back({s.skipMode, s.autoMode, s.rclickEnabled, gCommand.overEffect});
    }
  }
  // One row for each 12, in script order. The arguments 5 and -1 both store 1, and skip stays 1
  // through all later commands.
  const std::vector<Modes> expected = {
      {1, 0, 0, 0}, {1, 1, 0, 0}, {1, 0, 0, 0}, {1, 0, 1, 0},
      {1, 0, 0, 0}, {1, 0, 0, 1}, {1, 0, 0, 1},
  };
  EXPECT_TRUE(seen == expected);
}

// overEffect sits in gCommand beside the current command's number, yet it has to outlast the
// commands that follow.
TEST_F(CommandTest, OverEffectSurvivesLaterCommands) {
  qsb::Assembler a;
  a.Call(86, {qsb::Int(1)}).Pop();
  a.Call(12, {}).Pop().Call(13, {}).Pop().Call(14, {qsb::Int(5)}).Pop().Call(122, {}).Pop();
  a.End();
  qsb::QsiSpec spec;
  Load(spec, a);
  Run();
  EXPECT_TRUE(QuitRequested());
  EXPECT_EQ(gCommand.overEffect, 1);
}

TEST_F(CommandTest, OverEffectOffAgain) {
  qsb::Assembler a;
  a.Call(86, {qsb::Int(1)}).Pop().Call(86, {qsb::Int(0)}).Pop().End();
  qsb::QsiSpec spec;
  Load(spec, a);
  Run();
  EXPECT_EQ(gCommand.overEffect, 0);
}

}  // namespace
