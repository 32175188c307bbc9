// The choice menu's layout of its items in a message window, and its drawing when the items do
// not fit the text area.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../graphics/fake_glyph_source.h"
#include "graphics/msg_box.h"
#include "scenes/message_windows.h"
#include "msg_box_layout.h"
#include "scenes/choice_menu.h"
#include "script/system_state.h"

namespace {

struct Rect {
  int32_t x, y, w, h;
  bool operator==(const Rect&) const = default;
};

struct Window {
  int32_t fontHeight = 16;
  int32_t charGap = 0;
  int32_t lineGap = 4;
  int32_t shadowDx = 1, shadowDy = 1;
  uint8_t shadowOn = 1;
  TSurfaceRect area{100, 400, 200, 100};
  int32_t penY = 420;
};

struct LayoutCase {
  const char* name;
  Window window;
  std::vector<std::string> texts;
  std::vector<Rect> expected;
};

class ChoiceLayout : public testing::Test {
 protected:
  void SetUp() override {
    gMsgBoxes = std::vector<TMsgBox>(1);
    gSystemState.msgBoxCount = 1;
  }
  void TearDown() override {
    gChoiceMenu.Clear();
    ReleaseMsgBoxes();
  }
};

TEST_F(ChoiceLayout, ItemRectanglesFollowTheWindowsMetrics) {
  // Base metrics: a double-byte advance of 17 (shadow 1 + gap 0 + 16), a single-byte one of 9;
  // items start at x 117 and are 183 wide.
  Window narrow;  // 36 wide items: exactly four single bytes
  narrow.area.w = 17 + 36;
  Window tiny;  // 5 wide items: no character fits
  tiny.area.w = 17 + 5;
  Window shadowOff;
  shadowOff.shadowOn = 0;
  shadowOff.shadowDx = 3;
  shadowOff.shadowDy = 2;
  Window gapped;
  gapped.charGap = 2;
  gapped.area.w = 19 + 33;  // advances 19 and 11: three single bytes make 33
  const LayoutCase cases[] = {
      {"one line", {}, {"AB"}, {{117, 420, 183, 17}}},
      {"a 0x01 makes two lines and a line gap", {}, {"A\x01" "B"}, {{117, 420, 183, 38}}},
      {"a wrap at exactly the width", narrow, {"ABCD"}, {{117, 420, 36, 38}}},
      {"just short of the width", narrow, {"ABC"}, {{117, 420, 36, 17}}},
      {"a pair counts a double advance", narrow, {"\x82\xa0\x82\xa0" "A"}, {{117, 420, 36, 38}}},
      {"a lone lead byte at the end is a single byte", narrow, {"ABC\x82"}, {{117, 420, 36, 38}}},
      {"a lead byte inside is a pair", narrow, {"AB\x82\xa0"}, {{117, 420, 36, 17}}},
      // The last advance starts at 0: a lone last byte that does not fit leaves p at 0.
      {"nothing fits, one byte", tiny, {"A"}, {{117, 420, 5, 38}}},
      // A byte before the end sets the last advance, so the next line is full at once as well.
      {"nothing fits, two bytes", tiny, {"AB"}, {{117, 420, 5, 59}}},
      {"control bytes take no room", narrow, {"AB\x02\x03" "CD"}, {{117, 420, 36, 38}}},
      {"shadow offsets count with the shadow off", shadowOff, {"A"}, {{119, 420, 181, 18}}},
      {"the character gap", gapped, {"ABC", "AB"}, {{119, 420, 33, 38}, {119, 462, 33, 17}}},
      {"items chained below each other",
       {},
       {"A", "B\x01" "C", ""},
       {{117, 420, 183, 17}, {117, 441, 183, 38}, {117, 483, 183, 17}}},
  };
  for (const LayoutCase& c : cases) {
    TMsgBox& box = gMsgBoxes[0];
    box.glyph.font.height = c.window.fontHeight;
    box.charGap = c.window.charGap;
    box.lineGap = c.window.lineGap;
    box.shadowDx = c.window.shadowDx;
    box.shadowDy = c.window.shadowDy;
    box.shadowOn = c.window.shadowOn;
    box.textArea = c.window.area;
    box.penY = c.window.penY;
    gChoiceMenu.SetCount(static_cast<int32_t>(c.texts.size()));
    gChoiceMenu.window = 0;
    std::vector<Rect> got;
    for (size_t i = 0; i < c.texts.size(); ++i) {
      gChoiceMenu.SetItem(static_cast<int32_t>(i), c.texts[i].c_str());
      const TChoiceItem& item = *gChoiceMenu.ItemAt(static_cast<int32_t>(i));
      got.push_back({item.x, item.y, item.width, item.height});
      EXPECT_EQ(std::string(item.text.CStr()), c.texts[i]) << c.name;
    }
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST_F(ChoiceLayout, WithoutItsWindowTheMenuKeepsTextsAndDrawsNothing) {
  gChoiceMenu.SetCount(2);
  gChoiceMenu.window = 1;  // outside the windows
  gChoiceMenu.SetItem(0, "A");
  gChoiceMenu.SetItem(5, "X");  // outside the items: ignored
  EXPECT_STREQ(gChoiceMenu.ItemAt(0)->text.CStr(), "A");
  EXPECT_EQ(gChoiceMenu.ItemAt(0)->height, 0);
  EXPECT_FALSE(gChoiceMenu.DrawItem(0));
  gChoiceMenu.DrawAll();
  EXPECT_EQ(ChoiceMenuItemCount(), 2);
  EXPECT_EQ(ChoiceMenuMsgBox(), 1);
  gChoiceMenu.Clear();
  EXPECT_EQ(ChoiceMenuItemCount(), 0);
  EXPECT_EQ(ChoiceMenuMsgBox(), -1);
}

// A text area of two lines: the question's line and one more. An item whose second line would
// leave the area stops the drawing instead of turning the window's page over the question.
TEST_F(ChoiceLayout, AMenuTooTallForItsAreaKeepsTheQuestionAndTheMask) {
  FakeGlyphSource glyphs;
  TDIBSurface target;
  ASSERT_TRUE(target.Create(400, 300, 24));
  TMsgBox& box = gMsgBoxes[0];
  box.layerRect = {0, 0, 400, 300};
  box.textArea = {20, 20, 300, 38};
  box.glyph.font.height = 16;
  box.lineGap = 4;
  box.target = &target;
  box.CreateSurfaces();
  ASSERT_TRUE(LayOutText(box, "Q\x01"));
  ASSERT_EQ(box.penY, 41);
  const std::vector<std::string> texts = {"A", "B\x01" "C", "D"};
  auto start = [&] {
    gChoiceMenu.SetCount(3);
    gChoiceMenu.window = 0;
    gChoiceMenu.question = TString("Q\x01");
    for (int32_t i = 0; i < 3; ++i) gChoiceMenu.SetItem(i, texts[static_cast<size_t>(i)].c_str());
  };
  auto maskAt = [&](int32_t x, int32_t y) { return box.maskImage->PixelAt(x, y)[0]; };
  start();
  EXPECT_TRUE(gChoiceMenu.DrawItem(0));
  EXPECT_FALSE(gChoiceMenu.DrawItem(1));  // B is drawn, then C would need a third line
  // The question, A and B stay in the mask and the page; the pen stays on B's line.
  EXPECT_EQ(maskAt(23, 30), 0);   // Q
  EXPECT_EQ(maskAt(40, 52), 0);   // A
  EXPECT_EQ(maskAt(40, 72), 0);   // B
  EXPECT_EQ(std::string(box.pageText.CStr()), "Q\x01" "AB\x01");
  EXPECT_EQ(box.penY, 62);

  gChoiceMenu.DrawAll();  // from a new page: the question, A, B and no more
  EXPECT_EQ(maskAt(23, 30), 0);
  EXPECT_EQ(maskAt(40, 52), 0);
  EXPECT_EQ(maskAt(40, 72), 0);
  EXPECT_EQ(maskAt(40, 115), 255);  // D is not drawn
  EXPECT_EQ(std::string(box.pageText.CStr()), "Q\x01" "AB\x01");

  // A question that alone fills the area leaves out every item.
  box.textArea.h = 17;
  gChoiceMenu.DrawAll();
  EXPECT_EQ(maskAt(23, 30), 0);
  EXPECT_EQ(maskAt(40, 52), 255);
}

}  // namespace
