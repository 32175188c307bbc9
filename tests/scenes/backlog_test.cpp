// The backlog's record of pages and voices.
#include "scenes/backlog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

TVoiceRegistration Voice(const std::string& file, int32_t channel = 2) {
  TVoiceRegistration v;
  std::strncpy(v.file, file.c_str(), sizeof v.file - 1);
  v.channel = channel;
  v.volume = -300;
  v.pan = 150;
  v.volumeVariable = 5;
  return v;
}

// The number makes each page's text distinct, so a check can tell which page sits at an index. The
// trailing \x03 is the new-page code that ends a page.
std::string Page(int i) { return "page " + std::to_string(i) + "\x03"; }

// act fills a fresh backlog and check gets it as const, so a check that needs to move the cursor
// has to work on a copy.
struct BackLogCase {
  const char* name;
  std::function<void(TBackLog&)> act;
  std::function<void(const TBackLog&)> check;
};

const BackLogCase kCases[] = {
    {"the 51st page drops the oldest",
     [](TBackLog& b) {
       // With room for 50 pages and index 0 as the newest, page 51 ends at index 0, page 2 at
       // index 49, and page 1 is gone.
       for (int i = 1; i <= 51; ++i) b.Add(0, TString(Page(i).c_str()));
     },
     [](const TBackLog& b) {
       EXPECT_EQ(b.Count(), 50);
       EXPECT_STREQ(b.GetAt(0)->text, Page(51).c_str());
       EXPECT_STREQ(b.GetAt(49)->text, Page(2).c_str());
       TBackLog copy = b;
       EXPECT_TRUE(copy.SeekTo(49));
       EXPECT_STREQ(copy.Cursor()->text, Page(2).c_str());
       // CursorIndex is one more than the index sought, 49 giving 50, which leaves 0 for no
       // cursor. The two refused seeks below must not change it.
       EXPECT_EQ(copy.CursorIndex(), 50);
       EXPECT_FALSE(copy.SeekTo(50));
       EXPECT_FALSE(copy.SeekTo(-1));
       EXPECT_EQ(copy.CursorIndex(), 50);
     }},
    {"a page of only the new-page code is not kept and the voices stay pending",
     [](TBackLog& b) {
       b.AddVoice(10, 0, Voice("V1"));
       b.Add(1, TString("\x03"));
     },
     [](const TBackLog& b) {
       EXPECT_EQ(b.Count(), 0);
       EXPECT_EQ(b.pending.count, 1);
     }},
    {"pending voices go with the next page, which empties them",
     [](TBackLog& b) {
       b.AddVoice(10, 0, Voice("V1"));
       // Channel 3 differs from the helper's default of 2, so a mix-up between the two voice slots
       // would show.
       b.AddVoice(40, 26, Voice("V2", 3));
       b.Add(1, TString("two voices\x03"));
     },
     [](const TBackLog& b) {
       const TBackLogVoices& v = b.GetAt(0)->voices;
       EXPECT_EQ(b.GetAt(0)->window, 1);
       ASSERT_EQ(v.count, 2);
       EXPECT_STREQ(v.file[1], "V2");
       EXPECT_EQ(v.channel[1], 3);
       EXPECT_EQ(v.volume[1], -300);
       EXPECT_EQ(v.pan[1], 150);
       EXPECT_EQ(v.volumeVariable[1], 5);
       EXPECT_EQ(v.position[1].x, 40);
       EXPECT_EQ(v.position[1].y, 26);
       EXPECT_EQ(v.position[2].x, -1);  // unused slots stay empty
       EXPECT_EQ(b.pending.count, 0);
       EXPECT_EQ(b.pending.position[0].y, -1);
       EXPECT_STREQ(b.pending.file[0], "");
     }},
    {"the ninth pending voice is refused",
     [](TBackLog& b) {
       for (int i = 0; i < 8; ++i) EXPECT_TRUE(b.AddVoice(0, 0, Voice("V" + std::to_string(i))));
       EXPECT_FALSE(b.AddVoice(0, 0, Voice("LAST")));
     },
     [](const TBackLog& b) {
       EXPECT_EQ(b.pending.count, 8);
       EXPECT_STREQ(b.pending.file[7], "V7");
     }},
    {"a page over 1023 bytes is cut before a pair that would be split",
     [](TBackLog& b) { b.Add(0, TString((std::string(1022, 'a') + "\x82\xa0\x03").c_str())); },
     [](const TBackLog& b) { EXPECT_EQ(std::strlen(b.GetAt(0)->text), 1022u); }},
    {"a voice name over 63 bytes is cut before a pair that would be split",
     [](TBackLog& b) {
       TVoiceRegistration v;
       // The pair 82 A0 would take bytes 63 and 64. A plain cut at 63 would keep the lead byte 82
       // alone, so the name stops at 62.
       LoadVoice(-1, (std::string(62, 'N') + "\x82\xa0.WAV").c_str(), -1, v);  // no such channel
       b.AddVoice(0, 0, v);
     },
     [](const TBackLog& b) { EXPECT_EQ(std::strlen(b.pending.file[0]), 62u); }},
    {"Clear empties entries, cursor and pending voices",
     [](TBackLog& b) {
       b.Add(0, TString(Page(1).c_str()));
       // Puts the cursor on the page, so that the 0 and null checked afterwards come from Clear
       // and not from a cursor that was never set.
       b.SeekTo(0);
       b.AddVoice(0, 0, Voice("V"));
       b.Clear();
     },
     [](const TBackLog& b) {
       EXPECT_EQ(b.Count(), 0);
       EXPECT_EQ(b.CursorIndex(), 0);
       EXPECT_EQ(b.Cursor(), nullptr);
       EXPECT_EQ(b.pending.count, 0);
     }},
};

TEST(BackLog, RecordsPagesAndVoices) {
  for (const BackLogCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TBackLog b;
    b.Create();
    c.act(b);
    c.check(b);
  }
}

TEST(BackLog, AddDoesNotMoveTheCursor) {
  TBackLog b;
  b.Create();
  b.Add(0, TString(Page(1).c_str()));
  b.Add(0, TString(Page(2).c_str()));
  ASSERT_TRUE(b.SeekTo(1));
  // Page 1, sought at index 1, moves to index 2 when page 3 arrives, yet CursorIndex stays at 2:
  // the cursor keeps its number and does not follow the page.
  b.Add(0, TString(Page(3).c_str()));
  EXPECT_EQ(b.CursorIndex(), 2);
}

TEST(BackLog, ButtonsWithoutAFileReplayNothing) {
  TBackLogVoiceButtons buttons;
  buttons.Add(TSurfaceRect{1, 2, 3, 4}, "V", 2, -100, 50, 3);
  // A null file overrides the channel 2 and volume variable 3 passed with it: both are stored as
  // -1 and the name as empty. The button still counts and keeps its index.
  buttons.Add(TSurfaceRect{5, 6, 7, 8}, nullptr, 2, -100, 50, 3);
  // Set by hand so that the -1 after Clear proves a reset.
  buttons.selected = 1;
  ASSERT_EQ(buttons.Count(), 2);
  EXPECT_EQ(buttons.GetAt(1)->channel, -1);
  EXPECT_EQ(buttons.GetAt(1)->volumeVariable, -1);
  EXPECT_STREQ(buttons.GetAt(1)->file, "");
  EXPECT_EQ(buttons.GetAt(2), nullptr);
  buttons.Clear();
  EXPECT_EQ(buttons.Count(), 0);
  EXPECT_EQ(buttons.selected, -1);
}

}  // namespace
