// The commands that shape a save: its title, the thumbnail size and the thumbnail name.
#include "commands/save_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../script/command_fixture.h"
#include "base/message_box.h"

namespace {

constexpr const char* kTitleBox = "QSBタイトル文字列の長さが不正です。正しくは１～４８byteの範囲です。";

TEST_F(CommandTest, TheSaveTitleTakesOneTo48Bytes) {
  const std::string title48(48, 'a');
  const std::string title49(49, 'b');
  qsb::Assembler a;
  a.Call(93, {qsb::Text("first")}).Pop();
  a.Call(93, {qsb::Text(title48)}).Pop();
  a.Call(93, {qsb::Text(title49)}).Pop();
  a.Call(93, {qsb::Text("")}).Pop().End();
  Load(qsb::QsiSpec{}, a);
  Run();
  // Longer than 48 and empty: the box, and the title stays.
  EXPECT_EQ(std::string(machine.saveTitle.View()), title48);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{SJ(kTitleBox), SJ(kTitleBox)}));
  for (const auto& box : platform.boxes.Boxes()) EXPECT_EQ(box.caption, "error");
  EXPECT_EQ(machine.operandTop, -1);
}

TEST_F(CommandTest, TheThumbnailSizeIsStoredAsItComes) {
  qsb::Assembler a;
  a.Call(94, {qsb::Int(160), qsb::Int(-3)}).Pop().End();
  Load(qsb::QsiSpec{}, a);
  Run();
  EXPECT_EQ(gSystemState.settings.thumbnailWidth, 160);
  EXPECT_EQ(gSystemState.settings.thumbnailHeight, -3);
  EXPECT_TRUE(platform.boxes.Boxes().empty());
}

TEST_F(CommandTest, TheThumbnailNameKeepsAtMost31BytesAndAZeroTail) {
  const std::string name = "SAVETHUMBNAIL_AUTOGENERATE";
  const std::string tooLong = std::string(30, 'x') + "\x82\xa0" + "yyyy";  // a pair across byte 31
  qsb::Assembler a;
  a.Call(136, {qsb::Text(name)}).Pop().Call(12, {}).Pop();
  a.Call(136, {qsb::Text(tooLong)}).Pop().End();
  Load(qsb::QsiSpec{}, a);
  std::string seen;
  Run(1000, [&] {
    if (gCommand.commandNumber == 12) seen = gSystemState.settings.thumbnailName;
  });
  EXPECT_EQ(seen, name);
  const char* stored = gSystemState.settings.thumbnailName;
  EXPECT_EQ(std::string(stored), std::string(30, 'x'));
  for (size_t i = 30; i < sizeof gSystemState.settings.thumbnailName; ++i) EXPECT_EQ(stored[i], 0) << i;
}

// A saved game may hold the load's second step as its command; with no body in hand it ends.
TEST_F(CommandTest, TheLoadsSecondStepWithoutABodyJustEnds) {
  machine.pc = 7;
  EXPECT_EQ(LoadDataSet(), 1);
  EXPECT_EQ(machine.pc, 8);
  ASSERT_EQ(machine.operandTop, 0);
  EXPECT_EQ(machine.operandStack[0].value, 0);
}

}  // namespace
