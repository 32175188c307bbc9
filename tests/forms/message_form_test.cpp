// Boxes drawn in the game window: layout, drawing, answers, stacking and the picture put back,
// on the headless backend with its form feed on.
#include "forms/message_form.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../graphics/fake_glyph_source.h"
#include "base/message_box.h"
#include "engine_harness.h"
#include "graphics/dib_surface.h"
#include "graphics/layer_set.h"
#include "platform/encoding.h"
#include "platform/glyphs.h"
#include "shell/window.h"

namespace {

using plat::BoxAnswer;
using plat::BoxButtons;
using plat::ModalEvent;
using plat::ModalEventType;

ModalEvent Key(uint8_t key, bool down = true) {
  ModalEvent e;
  e.type = ModalEventType::kKey;
  e.key = key;
  e.down = down;
  return e;
}

void Pattern(TDIBSurface& s) {
  for (int32_t y = 0; y < s.Height(); ++y)
    for (int32_t x = 0; x < s.Width(); ++x) {
      uint8_t* p = s.PixelAt(x, y);
      p[0] = static_cast<uint8_t>(x * 7 + y);
      p[1] = static_cast<uint8_t>(x ^ y);
      p[2] = static_cast<uint8_t>(y * 3);
    }
}

uint64_t Fnv1a(const uint8_t* bytes, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}

// An engine started on an empty script, its screen image patterned and shown, forms on.
struct FormTest : testing::Test {
  EngineHarness h;
  void SetUp() override {
    h.Qsi({.intVars = 1});
    h.Script("INIT", qsb::Assembler().Call(15, {qsb::Int(0)}).Pop().End());
    ASSERT_TRUE(h.Start());
    h.platform.boxes.SetEcho(false);
    Pattern(*gScreen);
    gScreen->BltToDC(MainWindowHandle(), 0, 0, 800, 600, 0, 0);
    h.platform.UseModalPump(true);
  }
  std::vector<uint8_t> Client() const { return h.platform.windows.Find(MainWindowHandle())->framebuffer; }
  void Queue(const ModalEvent& e) { h.platform.windows.QueueModalEvent(e); }
};

TEST_F(FormTest, KeysAnswerAndThePictureIsPutBackExactly) {
  FakeGlyphSource glyphs;
  const std::vector<uint8_t> before = Client();
  const size_t pending = h.platform.windows.PendingEvents();
  struct Case {
    BoxButtons buttons;
    std::vector<ModalEvent> events;
    BoxAnswer answer;
  };
  ModalEvent repeatedReturn = Key(plat::key::kReturn);
  repeatedReturn.repeat = true;
  const Case cases[] = {
      {BoxButtons::kYesNo, {Key(plat::key::kReturn)}, BoxAnswer::kYes},
      {BoxButtons::kYesNo, {Key(plat::key::kNumpadEnter)}, BoxAnswer::kYes},
      {BoxButtons::kYesNo, {Key(0x15)}, BoxAnswer::kYes},  // Y
      {BoxButtons::kYesNo, {Key(0x31)}, BoxAnswer::kNo},   // N
      {BoxButtons::kYesNo, {Key(plat::key::kEscape)}, BoxAnswer::kNo},
      // A repeat, a release and other keys do nothing; a close request neither.
      {BoxButtons::kYesNo, {repeatedReturn, Key(plat::key::kReturn, false), Key(0x1E),
                            ModalEvent{.type = ModalEventType::kClose}, Key(0x15)}, BoxAnswer::kYes},
      {BoxButtons::kOk, {Key(0x31), Key(plat::key::kEscape)}, BoxAnswer::kOk},
      {BoxButtons::kOk, {Key(plat::key::kReturn)}, BoxAnswer::kOk},
  };
  for (const Case& c : cases) {
    for (const ModalEvent& e : c.events) Queue(e);
    EXPECT_EQ(ShowBox(MainWindowHandle(), "text", "caption", c.buttons), c.answer);
    EXPECT_EQ(h.platform.windows.PendingModalEvents(), 0u);
    EXPECT_TRUE(Client() == before);
  }
  EXPECT_TRUE(h.platform.boxes.Boxes().empty());
  EXPECT_EQ(h.platform.windows.InputForgets(), std::size(cases));
  EXPECT_EQ(h.platform.windows.PendingEvents(), pending);  // nothing reached the main loop
}

TEST_F(FormTest, ClicksAnswerOnTheButtonPressedAndReleased) {
  FakeGlyphSource glyphs;
  TMessageForm probe("q", "c", BoxButtons::kYesNo, 800, 600);
  ASSERT_EQ(probe.ButtonRects().size(), 2u);
  auto at = [](const TSurfaceRect& r, bool down, int32_t dx = 0) {
    ModalEvent e;
    e.type = ModalEventType::kMouseButton;
    e.down = down;
    e.x = r.x + dx;
    e.y = r.y + r.h;  // the far edge counts
    return e;
  };
  const TSurfaceRect yes = probe.ButtonRects()[0], no = probe.ButtonRects()[1];
  Queue(at(yes, true));
  Queue(at(yes, false, yes.w));
  EXPECT_EQ(ShowBox(MainWindowHandle(), "q", "c", BoxButtons::kYesNo), BoxAnswer::kYes);
  // Pressed on Yes and released on No is no click; the click on No then answers.
  Queue(at(yes, true));
  Queue(at(no, false));
  Queue(at(no, true));
  Queue(at(no, false));
  EXPECT_EQ(ShowBox(MainWindowHandle(), "q", "c", BoxButtons::kYesNo), BoxAnswer::kNo);
}

TEST_F(FormTest, TerminateAnswersTheDefaultAndReachesTheMainLoop) {
  FakeGlyphSource glyphs;
  Queue(ModalEvent{.type = ModalEventType::kTerminate});
  EXPECT_EQ(ShowBox(MainWindowHandle(), "q", "c", BoxButtons::kYesNo), BoxAnswer::kNo);
  h.RunUntilQuit(10);
  EXPECT_TRUE(h.Ended());
}

TEST_F(FormTest, WithoutAFaceThePlatformBoxAnswers) {
  FakeGlyphSource glyphs;
  glyphs.failing = true;
  h.platform.boxes.QueueAnswer(BoxAnswer::kYes);
  EXPECT_EQ(ShowBox(MainWindowHandle(), "q", "c", BoxButtons::kYesNo), BoxAnswer::kYes);
  EXPECT_EQ(h.platform.boxes.Boxes().size(), 1u);
}

TEST_F(FormTest, ABoxOverAFormRedrawsTheFormWhenItCloses) {
  FakeGlyphSource glyphs;
  // A plain form that opens a box on any key and closes on Escape.
  struct Panel final : TForm {
    TSurfaceRect Bounds() const override { return {100, 100, 600, 400}; }
    void Draw(TDIBSurface& canvas) override { canvas.FillRect(100, 100, 600, 400, 0x10, 0x20, 0x30); ++draws; }
    bool Handle(const ModalEvent& e) override {
      if (e.type != ModalEventType::kKey) return false;
      if (e.key == plat::key::kEscape) {
        Close();
      } else {
        nestedAnswer = ShowBox(MainWindowHandle(), "nested", "c", BoxButtons::kYesNo);
        formsDuringBox = OpenFormCount();
      }
      return false;
    }
    void Terminate() override { Close(); }
    int draws = 0;
    int32_t formsDuringBox = 0;
    BoxAnswer nestedAnswer = BoxAnswer::kOk;
  } panel;
  const std::vector<uint8_t> before = Client();
  Queue(Key(0x1E));
  Queue(Key(0x15));  // answers the nested box
  Queue(Key(plat::key::kEscape));
  ASSERT_TRUE(RunForm(panel));
  EXPECT_EQ(panel.nestedAnswer, BoxAnswer::kYes);
  EXPECT_EQ(panel.draws, 2);  // opened, and again when the box closed
  EXPECT_TRUE(Client() == before);
  EXPECT_EQ(OpenFormCount(), 0);
  // The game's input forgets its keys once, when the last form closes.
  EXPECT_EQ(h.platform.windows.InputForgets(), 1u);

  // A terminate in the box closes every form, each with its default.
  Queue(Key(0x1E));
  Queue(ModalEvent{.type = ModalEventType::kTerminate});
  Queue(Key(0x1E));  // never read: the panel closes without waiting for more
  Panel second;
  ASSERT_TRUE(RunForm(second));
  EXPECT_EQ(second.nestedAnswer, BoxAnswer::kNo);
  EXPECT_TRUE(second.Closed());
  EXPECT_EQ(h.platform.windows.PendingModalEvents(), 1u);
  EXPECT_TRUE(Client() == before);
}

TEST(MessageFormLayout, WrapsAtLineFeedsAndWidthAndCutsWithAnEllipsis) {
  FakeGlyphSource glyphs;  // full-width 16 pixels, half-width 8
  std::string three = std::string(SJ("一行目")) + "\n" + SJ("二行目") + "\r\n" + SJ("三行目");
  TMessageForm small(three, "c", BoxButtons::kOk, 800, 600);
  ASSERT_EQ(small.Lines().size(), 3u);
  EXPECT_EQ(small.Lines()[2].width, 48);
  const TSurfaceRect b = small.Bounds();
  EXPECT_EQ(b.x * 2 + b.w, 800);  // centred
  EXPECT_EQ(b.y * 2 + b.h, 600);

  // 100 full-width characters wrap at 712 pixels: 44 a line.
  std::string long1;
  for (int i = 0; i < 100; ++i) long1 += SJ("あ");
  TMessageForm wrapped(long1, "c", BoxButtons::kOk, 800, 600);
  ASSERT_EQ(wrapped.Lines().size(), 3u);
  EXPECT_EQ(wrapped.Lines()[0].glyphs.size(), 44u);
  EXPECT_EQ(wrapped.Lines()[2].glyphs.size(), 12u);

  // Far too many lines: 20 fit, the last ends with "…", and the buttons stay inside the window.
  std::string many;
  for (int i = 0; i < 60; ++i) many += long1.substr(0, 88) + "\n";
  TMessageForm cut(many, "c", BoxButtons::kYesNo, 800, 600);
  ASSERT_EQ(cut.Lines().size(), 20u);
  const TMessageForm::Line& last = cut.Lines().back();
  EXPECT_EQ(last.glyphs.back().code, 0x8163);
  EXPECT_LE(last.width, 712);
  for (const TSurfaceRect& r : cut.ButtonRects()) {
    EXPECT_GE(r.y, 0);
    EXPECT_LE(r.y + r.h, 600);
  }
  EXPECT_GE(cut.Bounds().y, 0);
  EXPECT_LE(cut.Bounds().y + cut.Bounds().h, 600);
}

// The real face: a three-line Japanese box drawn over a patterned screen.
TEST(MessageFormLayout, JapaneseBoxInIPAPGothicMatchesItsRecordedPicture) {
  plat::ResolvedFace face = plat::ResolveFace(SJ("ＭＳ Ｐゴシック"));
  if (face.family != "IPAPGothic") GTEST_SKIP() << "IPAPGothic is not installed";
  std::string text = std::string(SJ("セーブデータが壊れています。")) + "\n" +
                     SJ("最初から始めますか？") + "\n" + SJ("（いいえで終了します）");
  TMessageForm form(text, SJ("確認"), BoxButtons::kYesNo, 800, 600);
  ASSERT_TRUE(form.HasFace());
  ASSERT_EQ(form.Lines().size(), 3u);
  TDIBSurface canvas;
  ASSERT_TRUE(canvas.Create(800, 600, 24));
  Pattern(canvas);
  form.Draw(canvas);
  const uint64_t hash = Fnv1a(canvas.Bits(), static_cast<size_t>(canvas.Stride()) * 600);
  EXPECT_EQ(hash, 0x968177d1ce1724e3u) << std::hex << hash;
}

}  // namespace
