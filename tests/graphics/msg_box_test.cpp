// Message-window layout and drawing on a glyph source with fixed metrics (fake_glyph_source.h).
#include "graphics/msg_box.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/message_box.h"
#include "fake_glyph_source.h"
#include "platform/encoding.h"

namespace {

// A 320 x 240 screen with one window: layer (10, 10, 300, 200), a text area of four full-width
// characters by three lines, the default 24-pixel font with the (1, 1) shadow.
struct Window {
  FakeGlyphSource source;
  TDIBSurface screen;
  TMsgBox box;

  // The box keeps a plain pointer to this object's own screen, so a Window must stay where it was
  // built: a copy would still draw on the first one's surface. The background is one grey level
  // for the three channels; a test picks one that it can tell from ink and shadow.
  explicit Window(uint8_t background = 0) {
    EXPECT_TRUE(screen.Create(320, 240, 24));
    screen.FillRect(0, 0, 320, 240, background, background, background);
    box.target = &screen;
    box.layerRect = TSurfaceRect{10, 10, 300, 200};
    // Given in target coordinates, like the pen, while the mask counts from the layer's corner.
    // With the 1-pixel shadow a full-width character takes 24 + 1 = 25 pixels, so 100 x 75 holds
    // four by three.
    box.textArea = TSurfaceRect{20, 20, 100, 75};
  }
};

// The windows read Shift-JIS while the literals here are UTF-8. A hex escape swallows hex digits
// that follow it, so a text with a digit or a letter from A to F right after \x03 has to be split
// into two literals.
std::string Sjis(const char* utf8) { return plat::Utf8ToSjis(utf8); }

// Runs a window as the message flow does and writes what happened: "x,y" for each character laid
// out (the pen before it), NL and NP for new lines and pages (NL* when the new line turned the
// page itself), cN for other control bytes, and the final pen after "|".
std::string Layout(TMsgBox& box) {
  std::string out;
  // The cap turns a layout that never reaches its end into a wrong trace instead of a hanging
  // test.
  for (int steps = 0; steps < 10000; ++steps) {
    // Read before the call, because OnNextChar moves the pen past the character it lays out.
    int32_t x = box.penX, y = box.penY;
    int32_t r = box.OnNextChar();
    if (r == kNextCharEnd) break;
    if (r == kNextCharDrawn) {
      out += std::to_string(x) + "," + std::to_string(y) + " ";
    } else if (r == kNextCharNewLine) {
      // A wrap leaves the character unread: OnNextChar reports the new line first and lays the
      // same character out on the call after it. Leaving out OnNewLine here would keep the pen on
      // the full line.
      out += box.OnNewLine() ? "NL* " : "NL ";
    } else if (r == kNextCharNewPage) {
      box.OnNewPage();
      out += "NP ";
    } else {
      out += "c" + std::to_string(r) + " ";
    }
  }
  return out + "| " + std::to_string(box.penX) + "," + std::to_string(box.penY);
}

// The area's right edge is 20 + 100 = 120. Four characters end exactly there, and a fifth at pen x
// 120 would end at 145, so it wraps unless kinsoku lets it hang. From y 45 a new line still fits,
// as 45 + 2 x 25 = 95 is the bottom edge; from y 70 it would need 120, so the page turns instead.
TEST(MsgBoxLayout, Table) {
  const struct {
    const char* name;
    const char* text;
    TSurfaceRect area = {20, 20, 100, 75};
    uint8_t kinsoku = 1;
    // With this on, lines wrapped inside an open bracket start one full-width advance further in,
    // at 20 + 25 = 45. That holds for a single-byte bracket too, though the bracket itself moves
    // the pen by just 13.
    uint8_t indent = 1;
    uint8_t shadow = 1;
    int32_t charGap = 0;
    int32_t lineGap = 0;
    // Written in the notation of Layout. It has no default, so a case that leaves it out hands a
    // null pointer to the comparison.
    const char* trace;
  } cases[] = {
      {.name = "advances: 25 full, 13 half, spaces too",
       .text = "\x03あAｱ 　",
       .trace = "NP 20,20 45,20 58,20 71,20 84,20 | 109,20"},
      {.name = "gaps without shadow",
       .text = "\x03あA\x01い",
       .shadow = 0,
       .charGap = 2,
       .lineGap = 3,
       .trace = "NP 20,20 46,20 NL 20,47 | 46,47"},
      {.name = "no new page code: from the target's corner",
       .text = "あい",
       .trace = "0,0 25,0 | 50,0"},
      {.name = "line break",
       .text = "\x03ああああい",
       .trace = "NP 20,20 45,20 70,20 95,20 NL 20,45 | 45,45"},
      {.name = "kinsoku: a full stop hangs beyond the edge",
       .text = "\x03ああああ。い",
       .trace = "NP 20,20 45,20 70,20 95,20 120,20 NL 20,45 | 45,45"},
      {.name = "kinsoku: closing marks in a row all hang",
       .text = "\x03ああああ」。",
       .trace = "NP 20,20 45,20 70,20 95,20 120,20 145,20 | 170,20"},
      {.name = "kinsoku: a single-byte ) hangs",
       .text = "\x03ああああ)",
       .trace = "NP 20,20 45,20 70,20 95,20 120,20 | 133,20"},
      {.name = "kinsoku off: they wrap",
       .text = "\x03ああああ。)",
       .kinsoku = 0,
       .trace = "NP 20,20 45,20 70,20 95,20 NL 20,45 45,45 | 58,45"},
      {.name = "kinsoku: a mark that may begin a line wraps",
       .text = "\x03ああああー",
       .trace = "NP 20,20 45,20 70,20 95,20 NL 20,45 | 45,45"},
      {.name = "kinsoku: an opening bracket never hangs",
       .text = "\x03ああああ「",
       .trace = "NP 20,20 45,20 70,20 95,20 NL 20,45 | 45,45"},
      {.name = "brackets indent wrapped lines until they close",
       .text = "\x03「ああああああ」ああ",
       .trace = "NP 20,20 45,20 70,20 95,20 NL 45,45 70,45 95,45 120,45 NL 20,70 45,70 | 70,70"},
      {.name = "bracket indent off",
       .text = "\x03「あああああ",
       .indent = 0,
       .trace = "NP 20,20 45,20 70,20 95,20 NL 20,45 45,45 | 70,45"},
      {.name = "a closing bracket without an opening one",
       .text = "\x03」あああああ",
       .trace = "NP 20,20 45,20 70,20 95,20 NL 20,45 45,45 | 70,45"},
      {.name = "single-byte brackets",
       .text = "\x03(ああああ)ああああ",
       .trace = "NP 20,20 33,20 58,20 83,20 NL 45,45 70,45 83,45 NL 20,70 45,70 70,70 | 95,70"},
      {.name = "page overflow",
       .text = "\x03ああああいいいいううううえ",
       .trace = "NP 20,20 45,20 70,20 95,20 NL 20,45 45,45 70,45 95,45 NL 20,70 45,70 70,70 "
                "95,70 NP 20,20 | 45,20"},
      {.name = "control codes: 1 new line, 2 passed on, 3 new page; the last line turns the page",
       .text = "\x03あ\x02\x01い\x01\x01う\x03え",
       .trace = "NP 20,20 c2 NL 20,45 NL NL* 20,20 NP 20,20 | 45,20"},
      {.name = "a lone lead byte at the end is a single byte",
       .text = "\x03\x82",
       .trace = "NP 20,20 | 33,20"},
      {.name = "guard: a text area narrower than a character takes one per line",
       .text = "\x03ああ",
       .area = {20, 20, 10, 100},
       .trace = "NP 20,20 NL 20,45 | 45,45"},
      {.name = "guard: and lower than a line, one per page",
       .text = "\x03あいう",
       .area = {20, 20, 10, 10},
       .trace = "NP 20,20 NP 20,20 NP 20,20 | 45,20"},
      {.name = "guard: an indented line start takes one too",
       .text = "\x03「あい",
       .area = {20, 20, 30, 200},
       .trace = "NP 20,20 45,20 NL 45,45 | 70,45"},
  };
  // A new window for each case, so that no pen, open bracket or page text carries over from the
  // case before.
  for (const auto& c : cases) {
    Window w;
    w.box.textArea = c.area;
    w.box.kinsoku = c.kinsoku;
    w.box.bracketIndent = c.indent;
    w.box.shadowOn = c.shadow;
    w.box.charGap = c.charGap;
    w.box.lineGap = c.lineGap;
    ASSERT_TRUE(w.box.SetText(Sjis(c.text).c_str())) << c.name;
    EXPECT_EQ(Layout(w.box), c.trace) << c.name;
  }
}

// Callers that do not turn the page on 3 (slot labels) or that put the pen back after a new
// line (choice items) still come to the end of their text.
TEST(MsgBoxLayout, CallersThatIgnoreACodeStillFinish) {
  // Once a code for a full line or page has been returned, the next call lays the character out
  // wherever the pen is, without testing the fit again. Otherwise a caller that ignores the 3 at
  // (120, 70), or puts the pen back to x 100 where 100 + 25 passes the edge at 120, would get the
  // same code forever.
  const struct {
    const char* name;
    int32_t startX;
    bool penBack;
    const char* trace;
  } cases[] = {
      {"page codes ignored", 20, false,
       "20,20 45,20 70,20 95,20 c1 NL 20,45 45,45 70,45 95,45 c1 NL 20,70 45,70 70,70 95,70 "
       "c3 120,70 c3 145,70 | 170,70"},
      {"pen put back after new lines", 100, true,
       "c1 NL 100,45 c1 NL 100,70 c3 125,70 c3 150,70 c3 175,70 c3 200,70 | 225,70"},
  };
  for (const auto& c : cases) {
    Window w;
    // These texts carry no page code, so the pen is brought to the corner of the text area by
    // hand; without this it would start at (0, 0).
    w.box.DefaultNewPage();
    w.box.penX = c.startX;
    ASSERT_TRUE(w.box.SetText(Sjis(c.penBack ? "ああああああ" : "ああああいいいいううううえお").c_str()));
    std::string out;
    for (int steps = 0; steps < 1000; ++steps) {
      int32_t x = w.box.penX, y = w.box.penY;
      int32_t r = w.box.OnNextChar();
      if (r == kNextCharEnd) break;
      if (r == kNextCharDrawn) {
        out += std::to_string(x) + "," + std::to_string(y) + " ";
        continue;
      }
      out += "c" + std::to_string(r) + " ";
      if (r == kNextCharNewLine) {
        out += w.box.OnNewLine() ? "NL* " : "NL ";
        // Has to follow OnNewLine, which moves the pen to the start of the line itself.
        if (c.penBack) w.box.penX = c.startX;
      }
    }
    EXPECT_EQ(out + "| " + std::to_string(w.box.penX) + "," + std::to_string(w.box.penY), c.trace)
        << c.name;
  }
}

TEST(MsgBoxLayout, CheckFitAtTheRightEdge) {
  Window w;
  w.box.textArea = TSurfaceRect{0, 0, 250, 100};
  // 240 + 25 = 265 is beyond the right edge at 250. The pen is away from the line start, where a
  // character is accepted even if it does not fit.
  w.box.penX = 240;
  w.box.singleByte = 0;
  EXPECT_EQ(w.box.CheckFit(), kNextCharNewLine);
  w.box.penY = 51;  // 51 + 2 x 25 > 100: the next line would leave the area
  EXPECT_EQ(w.box.CheckFit(), kNextCharNewPage);
  // 50 + 2 x 25 = 100 just reaches the bottom edge, which still counts as inside.
  w.box.penY = 50;
  EXPECT_EQ(w.box.CheckFit(), kNextCharNewLine);
  // 225 + 25 = 250: ending exactly on the edge fits.
  w.box.penX = 225;
  EXPECT_EQ(w.box.CheckFit(), 0);
  // A single-byte character takes 12 + 1 = 13, and 237 + 13 = 250 fits exactly, where a full-width
  // one would not.
  w.box.penX = 237;
  w.box.singleByte = 1;
  EXPECT_EQ(w.box.CheckFit(), 0);
}

TEST(MsgBoxLayout, PageTextCountsAndTheEnd) {
  Window w;
  // Nine bytes: three control bytes and three characters of two bytes. The 9 among the read
  // positions further down is therefore the first position past the text.
  std::string text = Sjis("\x03あ\x02い\x03う");
  ASSERT_TRUE(w.box.SetText(text.c_str()));
  EXPECT_EQ(w.box.textLength, static_cast<int32_t>(text.size()));
  EXPECT_EQ(w.box.OnNextChar(), 3);
  w.box.OnNewPage();
  EXPECT_EQ(w.box.OnNextChar(), 0);
  // The 2 is handed to the caller but also stored in the page text, so a page laid out again from
  // that text meets it at the same place.
  EXPECT_EQ(w.box.OnNextChar(), 2);
  EXPECT_EQ(w.box.drawnCount, 1);  // control bytes are not counted
  EXPECT_EQ(w.box.OnNextChar(), 0);
  EXPECT_EQ(w.box.drawnCount, 2);
  EXPECT_EQ(std::string(w.box.pageText.CStr()), Sjis("あ\x02い"));
  EXPECT_EQ(w.box.OnNextChar(), 3);  // consumed: the page text keeps it until the new page
  // The count falls to zero as soon as the 3 is read, before OnNewPage runs, while the page text
  // is emptied by OnNewPage. Between the two calls the count and the page text do not match.
  EXPECT_EQ(w.box.drawnCount, 0);
  EXPECT_EQ(std::string(w.box.pageText.CStr()), Sjis("あ\x02い\x03"));
  w.box.OnNewPage();
  EXPECT_TRUE(w.box.pageText.IsEmpty());
  EXPECT_EQ(w.box.OnNextChar(), 0);
  // Reaching the end is a lasting state: further calls neither move on nor count anything.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(w.box.OnNextChar(), kNextCharEnd);
  EXPECT_EQ(w.box.drawnCount, 1);

  // Read positions outside the text are its end.
  for (int32_t position : {-1, -100000, 9, 1023, 5000}) {
    w.box.readPosition = position;
    EXPECT_EQ(w.box.OnNextChar(), kNextCharEnd) << position;
  }
  TMsgBox fresh;
  // -1 stands for a window that has not been given a text, and it reads as the end.
  EXPECT_EQ(fresh.readPosition, -1);
  EXPECT_EQ(fresh.OnNextChar(), kNextCharEnd);
}

TEST(MsgBoxLayout, SetTextTakesAtMost1023Bytes) {
  TMsgBox box;
  std::string full(1023, 'a');
  ASSERT_TRUE(box.SetText("xy"));
  // Values that a rewind would overwrite, so the checks below show that a refused text leaves the
  // old one and its progress untouched. An accepted text sets both back to 0.
  box.readPosition = 1;
  box.drawnCount = 5;
  EXPECT_FALSE(box.SetText((full + "b").c_str()));
  EXPECT_EQ(box.textLength, 2);
  EXPECT_EQ(box.readPosition, 1);
  EXPECT_EQ(box.drawnCount, 5);
  EXPECT_STREQ(box.textBuffer, "xy");
  EXPECT_TRUE(box.SetText(full.c_str()));
  EXPECT_EQ(box.textLength, 1023);
  EXPECT_EQ(box.readPosition, 0);
  EXPECT_EQ(box.drawnCount, 0);
}

TEST(MsgBoxLayout, ResetGivesTheDefaults) {
  TMsgBox box;
  // Fields are moved off their defaults first; otherwise the checks would pass on what the
  // constructor left, even if Reset did nothing.
  box.penX = 5;
  box.shadowOn = 0;
  box.textColor[1] = 3;
  box.glyph.font.height = 40;
  box.pageText.Assign("page");
  box.layerRect = TSurfaceRect{1, 2, 3, 4};
  // Makes the mask, so that Reset has an image to release.
  box.CreateSurfaces();
  box.Reset();
  EXPECT_EQ(box.penX, 0);
  EXPECT_EQ(box.readPosition, -1);
  EXPECT_EQ(box.voiceChannel, -1);
  EXPECT_EQ(box.shadowDx, 1);
  EXPECT_EQ(box.shadowDy, 1);
  EXPECT_EQ(box.shadowOn, 1);
  EXPECT_EQ(box.bracketIndent, 1);
  EXPECT_EQ(box.kinsoku, 1);
  EXPECT_EQ(box.backlogRecording, 1);
  EXPECT_EQ(box.instant, 0);
  EXPECT_EQ(box.textColor[1], 255);
  EXPECT_EQ(box.shadowColor[0], 0);
  EXPECT_EQ(box.glyph.font.height, 24);
  EXPECT_EQ(box.layerRect.w, 0);
  EXPECT_TRUE(box.pageText.IsEmpty());
  EXPECT_FALSE(box.maskImage);
  EXPECT_EQ(box.target, nullptr);
  EXPECT_EQ(box.keepCallbacks, 0);
}

TEST(MsgBoxDraw, BeforeTheImagesExistThePenStillMoves) {
  Window w(77);
  ASSERT_TRUE(w.box.SetText(Sjis("\x03あいA").c_str()));
  EXPECT_EQ(Layout(w.box), "NP 20,20 45,20 70,20 | 83,20");
  // The source notes the glyphs it is asked for. None are requested, so the advances come from the
  // font settings alone and layout can run ahead of CreateSurfaces.
  EXPECT_TRUE(w.source.codes.empty());
  for (int32_t y = 0; y < 240; ++y)
    for (int32_t x = 0; x < 320; ++x) ASSERT_EQ(w.screen.PixelAt(x, y)[0], 77);
  // With no images, both ways of presenting leave the screen alone; 77 would show ink (255) as
  // well as shadow (0).
  w.box.Present(320, 240);
  w.box.PresentRect(10, 10, 50, 50);
  EXPECT_EQ(w.screen.PixelAt(25, 30)[0], 77);
}

TEST(MsgBoxDraw, GlyphIntoTheMaskAndOntoTheTarget) {
  Window w(128);
  w.box.CreateSurfaces();
  ASSERT_TRUE(w.box.SetText(Sjis("\x03あ").c_str()));
  Layout(w.box);
  // The fake box: 22 x 20 at (pen x + 1, pen y + 24 - 18) = (21, 26) on the target.
  std::string mask, screen;
  for (int32_t y = 24; y < 49; y += 1) {
    for (int32_t x = 19; x < 46; ++x) {
      // The layer starts at (10, 10), so target pixel (21, 26) is mask pixel (11, 16). Ink is 0 in
      // the mask and paper 255.
      mask += w.box.maskImage->PixelAt(x - 10, y - 10)[0] == 0 ? '#' : '.';
      uint8_t v = w.screen.PixelAt(x, y)[1];
      // Any other shade becomes '?', which the expected picture never contains, so blended or
      // misplaced pixels fail the comparison.
      screen += v == 255 ? 'T' : v == 0 ? 's' : v == 128 ? '.' : '?';
    }
    mask += '\n';
    screen += '\n';
  }
  std::string expectedMask, expectedScreen;
  for (int32_t y = 24; y < 49; ++y)
    for (int32_t x = 19; x < 47; ++x) {
      // Column 46 lies outside the compared area and just ends the row, which keeps both pictures
      // at 27 columns.
      if (x == 46) {
        expectedMask += '\n';
        expectedScreen += '\n';
        continue;
      }
      bool text = x >= 21 && x < 43 && y >= 26 && y < 46;
      bool shadow = x >= 22 && x < 44 && y >= 27 && y < 47;
      expectedMask += text ? '#' : '.';
      // Text is tested before shadow because the glyph covers its shadow wherever the two overlap.
      expectedScreen += text ? 'T' : shadow ? 's' : '.';
    }
  EXPECT_EQ(mask, expectedMask);
  EXPECT_EQ(screen, expectedScreen);
  // The mask is white everywhere else.
  EXPECT_EQ(w.box.maskImage->PixelAt(0, 0)[0], 255);
  EXPECT_EQ(w.box.maskImage->PixelAt(299, 199)[2], 255);

  // A new page whitens the mask and empties the page text; the drawn count stays.
  EXPECT_EQ(w.box.drawnCount, 1);
  w.box.DefaultNewPage();
  // Mask (15, 20) is target (25, 30), inside the glyph just drawn, so it was 0 before the new
  // page.
  EXPECT_EQ(w.box.maskImage->PixelAt(15, 20)[0], 255);
  EXPECT_TRUE(w.box.pageText.IsEmpty());
  EXPECT_EQ(w.box.drawnCount, 1);
}

void Paint(Window& w) {
  // Three different values, so that swapped channels show up. Colours are given as red, green,
  // blue but pixels are stored blue first: byte 0 of a text pixel is 230 and byte 2 is 250.
  w.box.textColor[0] = 250;
  w.box.textColor[1] = 240;
  w.box.textColor[2] = 230;
  w.box.shadowColor[0] = w.box.shadowColor[1] = w.box.shadowColor[2] = 100;
  w.box.CreateSurfaces();
}

TEST(MsgBoxDraw, PresentRepeatsThePage) {
  // Over black, the white mask leaves the target as it is, so presenting the page on a cleared
  // screen gives exactly what drawing it glyph by glyph gave.
  Window w(0);
  Paint(w);
  // The closing bracket hangs past the edge and the next character wraps, so the comparison also
  // covers ink outside the text area and a second line.
  ASSERT_TRUE(w.box.SetText(Sjis("\x03「あいう」えA1").c_str()));
  Layout(w.box);
  std::vector<uint8_t> drawn(w.screen.Bits(), w.screen.Bits() + w.screen.Stride() * 240);
  w.screen.FillRect(0, 0, 320, 240, 0, 0, 0);
  w.box.Present(320, 240);
  std::vector<uint8_t> presented(w.screen.Bits(), w.screen.Bits() + w.screen.Stride() * 240);
  EXPECT_EQ(presented, drawn);
  EXPECT_EQ(w.screen.PixelAt(22, 27)[0], 230);  // blue byte of the text colour
  // The first glyph covers x 21 to 42 and y 26 to 45. Its shadow, one further, ends at (43, 46),
  // which no text covers.
  EXPECT_EQ(w.screen.PixelAt(43, 46)[0], 100);  // the shadow's corner
}

TEST(MsgBoxDraw, PresentCutsTheShadowAtTheScreenEdges) {
  const struct {
    int32_t width, height;
    uint8_t right, below;
  } cases[] = {{300, 240, 0, 0}, {320, 260, 100, 100}};
  for (const auto& c : cases) {
    Window w(0);
    // The surface is larger than the size passed to Present in the first case, so the pixels just
    // past that size can be examined.
    ASSERT_TRUE(w.screen.Create(320, 260, 24));
    w.screen.FillRect(0, 0, 320, 260, 0, 0, 0);
    // Set before Paint, whose CreateSurfaces sizes the mask from this rectangle. The layer covers
    // x 100 to 299 and y 190 to 239, so its shadow reaches column 300 and row 240: cut at 300 x
    // 240, shown at 320 x 260.
    w.box.layerRect = TSurfaceRect{100, 190, 200, 50};  // touches (300, 240)
    Paint(w);
    w.box.maskImage->FillRect(0, 0, 200, 50, 0, 0, 0);  // all ink
    w.box.Present(c.width, c.height);
    EXPECT_EQ(w.screen.PixelAt(299, 200)[0], 230);
    EXPECT_EQ(w.screen.PixelAt(300, 200)[0], c.right);
    EXPECT_EQ(w.screen.PixelAt(150, 240)[0], c.below);
    EXPECT_EQ(w.screen.PixelAt(100, 190)[0], 230);
    EXPECT_EQ(w.screen.PixelAt(99, 200)[0], 0);
  }
}

TEST(MsgBoxDraw, PresentRectTouchesOnlyItsRectangle) {
  Window w(0);
  Paint(w);
  w.box.maskImage->FillRect(0, 0, 300, 200, 0, 0, 0);
  // The rectangle is in target coordinates: text fills 150 to 159 across, and the shadow adds
  // column 160 and row 110.
  w.box.PresentRect(150, 100, 10, 10);
  EXPECT_EQ(w.screen.PixelAt(150, 100)[0], 230);
  EXPECT_EQ(w.screen.PixelAt(159, 109)[0], 230);
  EXPECT_EQ(w.screen.PixelAt(160, 110)[0], 100);  // the shadow, one further
  EXPECT_EQ(w.screen.PixelAt(161, 105)[0], 0);
  EXPECT_EQ(w.screen.PixelAt(149, 100)[0], 0);
  w.box.shadowOn = 0;
  // Well clear of the first rectangle, so a shadow left there cannot be taken for a new one.
  w.box.PresentRect(200, 100, 10, 10);
  EXPECT_EQ(w.screen.PixelAt(210, 110)[0], 0);
}

TEST(MsgBoxDraw, CopySettingsFromLaysThePageOutAgain) {
  Window a(0);
  Paint(a);
  // Settings away from their defaults: one that was not copied would shift the second layout and
  // show in the pen or the mask.
  a.box.charGap = 1;
  a.box.glyph.font.height = 20;
  a.box.glyph.placement = 1;
  ASSERT_TRUE(a.box.SetText(Sjis("\x03「ああ\x02ああ」ああA").c_str()));
  Layout(a.box);
  a.box.keepCallbacks = 0;

  TDIBSurface other;
  ASSERT_TRUE(other.Create(320, 240, 24));
  TMsgBox scratch;
  scratch.CopySettingsFrom(a.box);
  scratch.target = &other;
  EXPECT_EQ(scratch.penX, 20);
  EXPECT_EQ(scratch.penY, 20);
  // The copy takes the page text, not the whole text: 18 bytes here, without the leading 3. It
  // also starts a page itself, which is why the pen is already at (20, 20).
  EXPECT_EQ(scratch.textLength, a.box.pageText.Length());
  EXPECT_EQ(scratch.glyph.font.height, 20);
  EXPECT_EQ(scratch.glyph.placement, 1);
  Layout(scratch);
  EXPECT_EQ(scratch.penX, a.box.penX);
  EXPECT_EQ(scratch.penY, a.box.penY);
  ASSERT_TRUE(scratch.maskImage);
  std::vector<uint8_t> am(a.box.maskImage->Bits(),
                          a.box.maskImage->Bits() + a.box.maskImage->Stride() * 200);
  std::vector<uint8_t> sm(scratch.maskImage->Bits(),
                          scratch.maskImage->Bits() + scratch.maskImage->Stride() * 200);
  EXPECT_EQ(sm, am);
  EXPECT_EQ(scratch.textImage->PixelAt(0, 0)[2], 250);
}

int gEnds = 0;
int32_t CountEnd(TMsgBox&) { return ++gEnds; }

TEST(MsgBoxDraw, CallbacksKeptOnRequestAndEndRunOnDestruction) {
  TMsgBox source;
  source.pageText.Assign("a");
  TMsgBox scratch;
  scratch.callbacks.OnEnd = CountEnd;
  scratch.CopySettingsFrom(source);
  // The flag is read from the source, not from the window copied into: while it is 0, the callback
  // set on scratch is replaced.
  EXPECT_NE(scratch.callbacks.OnEnd, CountEnd);
  scratch.callbacks.OnEnd = CountEnd;
  source.keepCallbacks = 1;
  scratch.CopySettingsFrom(source);
  EXPECT_EQ(scratch.callbacks.OnEnd, CountEnd);
  EXPECT_EQ(scratch.keepCallbacks, 1);

  // Zeroed here so that the three windows alone are counted. scratch still holds CountEnd, but it
  // is destroyed after the check.
  gEnds = 0;
  gMsgBoxes = std::vector<TMsgBox>(3);
  for (TMsgBox& box : gMsgBoxes) box.callbacks.OnEnd = CountEnd;
  gMsgBoxes.clear();
  EXPECT_EQ(gEnds, 3);
}

TEST(MsgBoxDraw, LongPageTextIsCutOnACharacter) {
  const struct {
    std::string page;
    int32_t kept;
  } cases[] = {
      {std::string(1022, 'a') + "\x82\xa0", 1022},  // the pair would end at byte 1024
      {std::string(1021, 'a') + "\x82\xa0", 1023},
      {std::string(1500, 'a'), 1023},
  };
  // SetText refuses a text over 1023 bytes, whereas this copy shortens it. In the first case byte
  // 1023 would be half of a two-byte character, so the cut falls back to 1022; in the second the
  // pair ends exactly at 1023 and stays.
  for (const auto& c : cases) {
    TMsgBox source;
    source.pageText.Assign(c.page.c_str());
    TMsgBox scratch;
    scratch.CopySettingsFrom(source);
    EXPECT_EQ(scratch.textLength, c.kept);
    // Checks that the terminator sits right at the cut.
    EXPECT_EQ(std::strlen(scratch.textBuffer), static_cast<size_t>(c.kept));
    EXPECT_EQ(std::string(scratch.textBuffer), c.page.substr(0, static_cast<size_t>(c.kept)));
  }
}

TEST(MsgBoxDraw, CopySettingsFromAnEmptyPage) {
  TMsgBox source, copy;
  copy.CopySettingsFrom(source);
  EXPECT_EQ(copy.textLength, 0);
  EXPECT_STREQ(copy.textBuffer, "");
}

// An exit() that skips the normal release (an ending forced from outside) destroys the windows
// left after the tables their destructors use were made: that must stay clean.
TEST(MsgBoxLifetimeDeathTest, ExitWithWindowsLeftIsClean) {
  // The block runs in a child process, so its windows and its exit do not touch this one. Statics
  // are destroyed in reverse order of construction: a table first made by the SJ call goes before
  // gMsgBoxes, whose destructors must manage without it. A crash there would end the child with
  // something other than exit code 0.
  EXPECT_EXIT(
      {
        gMsgBoxes = std::vector<TMsgBox>(2);
        SJ("あ");
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
