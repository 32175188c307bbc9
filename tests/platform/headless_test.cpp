/*
 * Drives the plat:: interfaces as a program would while a headless Platform is installed, then
 * checks the outcome through that object's own members. Constructing the Platform puts its clock,
 * windows, boxes, input and shell behind the global accessors, and its destructor takes them out
 * again, so it must be alive around the calls under test. Conditions are set up through control
 * calls such as QueueAnswer, TurnWheel or FailCall, and their effect is observed through the
 * ordinary interface. The encoding test uses conversion functions only and needs no Platform.
 */
#include "headless/headless.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/encoding.h"

namespace {

using plat::headless::Platform;

// Ticks start at 1, not 0, so a sleep of 5000 ms ends at 5001. The exact comparisons hold only if
// no real time leaks into the clock.
TEST(HeadlessClock, SleepAdvancesVirtualTime) {
  Platform p;
  EXPECT_EQ(plat::TickCount(), 1u);
  plat::Sleep(5000);
  EXPECT_EQ(plat::TickCount(), 5001u);
  int64_t f = 0, c = 0;
  ASSERT_TRUE(plat::clock().PerformanceFrequency(f));
  ASSERT_TRUE(plat::clock().PerformanceCounter(c));
  // The performance counter starts at 0, unlike the tick count, so it holds just the slept time in
  // units of f. With f = 1000000, for example, 5000 ms would give 5000000.
  EXPECT_EQ(c, 5000 * f / 1000);
  EXPECT_EQ(p.clock.TotalSleptMs(), 5000u);
  p.clock.SetPerformanceCounterAvailable(false);
  EXPECT_FALSE(plat::clock().PerformanceFrequency(f));
}

// The previous clock must come back by address. Without a Platform the windows pointer is null, so
// it is read through Current() instead of through windows().
TEST(HeadlessClock, InstallAndRestore) {
  plat::Clock* before = &plat::clock();
  {
    Platform p;
    EXPECT_EQ(&plat::clock(), &p.clock);
    EXPECT_EQ(&plat::windows(), &p.windows);
  }
  EXPECT_EQ(&plat::clock(), before);
  EXPECT_EQ(plat::Current().windows, nullptr);
}

TEST(HeadlessBoxes, LogAndScriptedAnswers) {
  Platform p;
  // Keeps the box texts out of the test's own output; only the log is checked here.
  p.boxes.SetEcho(false);
  p.boxes.QueueAnswer(plat::BoxAnswer::kYes);
  EXPECT_EQ(plat::dialogs().MessageBox(7, "q1", "c", plat::BoxButtons::kYesNo), plat::BoxAnswer::kYes);
  // The queued kYes was used up by the first box. With an empty queue a yes/no box answers kNo and
  // an OK box answers kOk.
  EXPECT_EQ(plat::dialogs().MessageBox(7, "q2", "c", plat::BoxButtons::kYesNo), plat::BoxAnswer::kNo);
  EXPECT_EQ(plat::dialogs().MessageBox(0, "ok", "error", plat::BoxButtons::kOk), plat::BoxAnswer::kOk);
  ASSERT_EQ(p.boxes.Boxes().size(), 3u);
  EXPECT_EQ(p.boxes.Boxes()[0].owner, 7u);
  EXPECT_EQ(p.boxes.Boxes()[2].text, "ok");
  EXPECT_EQ(p.boxes.Boxes()[2].caption, "error");
}

TEST(HeadlessBoxes, EchoIsUtf8OnStderr) {
  Platform p;
  // Capturing has to begin before the box is shown. A new Platform echoes without being asked to,
  // since SetEcho isn't called here.
  testing::internal::CaptureStderr();
  // "終了確認" in Shift-JIS.
  plat::dialogs().MessageBox(0, "\x8f\x49\x97\xb9", "\x8f\x49\x97\xb9\x8a\x6d\x94\x46", plat::BoxButtons::kOk);
  std::string err = testing::internal::GetCapturedStderr();
  // The line has the form "[caption] text" and a newline, both parts converted from Shift-JIS: the
  // four text bytes become six in UTF-8.
  EXPECT_EQ(err, "[\xe7\xb5\x82\xe4\xba\x86\xe7\xa2\xba\xe8\xaa\x8d] \xe7\xb5\x82\xe4\xba\x86\n");
}

TEST(HeadlessWindows, ClassesWindowsAndFrames) {
  Platform p;
  plat::WindowClass wc;
  wc.name = "CRVN";
  ASSERT_TRUE(plat::windows().RegisterClass(wc));
  // A class name can be registered once; the repeat is refused while the first registration stays
  // usable for CreateWindow below.
  EXPECT_FALSE(plat::windows().RegisterClass(wc));
  EXPECT_EQ(plat::windows().CreateWindow("NOPE", "t", 0, 0, 0, 10, 10), plat::kNoWindow);
  uint32_t style = plat::style::kCaption | plat::style::kSystemMenu;
  // CreateWindow takes the outer size, so the wanted client area is first grown by the frame. The
  // client size then comes out as 800 x 600 whatever the frame measures.
  plat::Rect outer = plat::windows().AdjustForFrame(plat::Rect{0, 0, 800, 600}, style);
  plat::WindowHandle w = plat::windows().CreateWindow("CRVN", "title", style, 10, 20, outer.Width(), outer.Height());
  ASSERT_NE(w, plat::kNoWindow);
  plat::Rect client = plat::windows().ClientRect(w);
  EXPECT_EQ(client.Width(), 800);
  EXPECT_EQ(client.Height(), 600);
  plat::windows().SetTitle(w, "new");
  EXPECT_EQ(p.windows.Find(w)->title, "new");
  plat::windows().DestroyWindow(w);
  plat::Event e;
  // kDestroy is the first event polled, so neither creating the window nor changing its title
  // queued one.
  ASSERT_TRUE(plat::windows().PollEvent(e));
  EXPECT_EQ(e.type, plat::EventType::kDestroy);
  EXPECT_FALSE(plat::windows().IsWindow(w));
  plat::windows().PostQuit(3);
  ASSERT_TRUE(plat::windows().PollEvent(e));
  EXPECT_EQ(e.type, plat::EventType::kQuit);
  EXPECT_EQ(e.code, 3);
  // The quit event is delivered once, with its code, and leaves the queue empty.
  EXPECT_FALSE(plat::windows().PollEvent(e));
}

TEST(HeadlessWindows, BlitIsBottomUpAndClipped) {
  Platform p;
  plat::WindowClass wc;
  wc.name = "C";
  plat::windows().RegisterClass(wc);
  plat::WindowHandle w = plat::windows().CreateWindow("C", "", 0, 0, 0, 4, 3);
  // A 2 x 2 bottom-up image: stored row 0 is the bottom row of the picture.
  std::vector<uint8_t> bits = {
      1, 2, 3, 4, 5, 6, 0, 0,    // bottom row (padded to 8 bytes)
      7, 8, 9, 10, 11, 12, 0, 0  // top row
  };
  // Two pixels of 3 bytes make 6 bytes, padded to a row pitch of 8, the last argument. Stored row
  // 1 therefore starts at the byte with value 7.
  plat::ImageView view{bits.data(), 2, 2, 8};
  plat::windows().Blit(w, 0, 0, 2, 2, view, 0, 0);
  // The top row of the picture is stored last, so (0, 0) shows 7, 8, 9, while (1, 1) shows the
  // second pixel of stored row 0.
  EXPECT_EQ(p.windows.Pixel(w, 0, 0), (std::array<uint8_t, 3>{7, 8, 9}));
  EXPECT_EQ(p.windows.Pixel(w, 1, 1), (std::array<uint8_t, 3>{4, 5, 6}));
  // Partly outside the client area: only the pixel that lands inside is written.
  plat::windows().Blit(w, 3, 2, 2, 2, view, 0, 0);
  EXPECT_EQ(p.windows.Pixel(w, 3, 2), (std::array<uint8_t, 3>{7, 8, 9}));
  // A negative source origin shifts the destination.
  plat::windows().Blit(w, 0, 0, 2, 2, view, -1, 0);
  // Source column 0 lands at x = 1, replacing the 10, 11, 12 that the first blit left there.
  EXPECT_EQ(p.windows.Pixel(w, 1, 0), (std::array<uint8_t, 3>{7, 8, 9}));
  plat::windows().Present(w);
  // Three blits went before, yet the count is 1: only Present adds to it.
  EXPECT_EQ(p.windows.Find(w)->presents, 1u);
}

TEST(HeadlessInput, SnapshotsLiveStateAndFailures) {
  Platform p;
  std::unique_ptr<plat::InputDevice> kb, mouse;
  ASSERT_EQ(plat::input().Open(), 0);
  ASSERT_EQ(plat::input().CreateDevice(plat::DeviceKind::kKeyboard, kb), 0);
  ASSERT_EQ(plat::input().CreateDevice(plat::DeviceKind::kMouse, mouse), 0);
  uint8_t keys[256];
  // A device that was created but not acquired refuses to report state. Acquiring it twice is no
  // error, but answers kFalse.
  EXPECT_EQ(kb->GetState(keys, 256), plat::input_result::kNotAcquired);
  ASSERT_EQ(kb->Acquire(), 0);
  EXPECT_EQ(kb->Acquire(), plat::input_result::kFalse);
  ASSERT_EQ(mouse->Acquire(), 0);

  std::array<uint8_t, 256> snapshot{};
  snapshot[plat::key::kReturn] = 0x80;
  // Each keyboard read takes one queued snapshot; once none is left, reads fall back to the live
  // keys.
  p.input.State().keyboardQueue.push_back(snapshot);
  ASSERT_EQ(kb->GetState(keys, 256), 0);
  EXPECT_EQ(keys[plat::key::kReturn], 0x80);
  ASSERT_EQ(kb->GetState(keys, 256), 0);
  EXPECT_EQ(keys[plat::key::kReturn], 0);  // queue used up: the live state, nothing held

  p.input.TurnWheel(-120);
  p.input.SetButton(0, true);
  plat::MouseState m;
  ASSERT_EQ(mouse->GetState(&m, sizeof m), 0);
  EXPECT_EQ(m.z, -120);
  EXPECT_EQ(m.buttons[0], 0x80);
  // Reading consumes the wheel movement, so the second read sees 0 instead of -120 again.
  ASSERT_EQ(mouse->GetState(&m, sizeof m), 0);
  EXPECT_EQ(m.z, 0);

  p.input.State().lost = true;
  // Loss is reported once and also ends the acquisition, so the next read says kNotAcquired until
  // Acquire succeeds again.
  EXPECT_EQ(kb->GetState(keys, 256), plat::input_result::kInputLost);
  EXPECT_EQ(kb->GetState(keys, 256), plat::input_result::kNotAcquired);

  p.input.State().foreground = false;
  EXPECT_NE(kb->Acquire(), 0);
  // The argument 1 makes the very next input call fail; the one after it works again.
  p.input.FailCall(1);
  EXPECT_NE(plat::input().Open(), 0);
  EXPECT_EQ(plat::input().Open(), 0);
}

TEST(Encoding, RoundTripsAndReplacesBadBytes) {
  // The literal is split before "A" because a hex escape would otherwise take that letter as
  // another digit.
  const std::string sjis = "\x83\x5C\x82\xa0" "A";  // ソあA
  std::string utf8 = plat::SjisToUtf8(sjis);
  EXPECT_EQ(utf8, "\xe3\x82\xbd\xe3\x81\x82" "A");
  EXPECT_EQ(plat::Utf8ToSjis(utf8), sjis);
  // One U+FFFD stands in for the bad byte and the "b" after it survives. A lead byte cut off at
  // the end of the string also gives one U+FFFD.
  EXPECT_EQ(plat::SjisToUtf8("a\x80" "b"), "a\xef\xbf\xbd" "b");
  EXPECT_EQ(plat::SjisToUtf8("\x82"), "\xef\xbf\xbd");
}

}  // namespace

namespace {

TEST(HeadlessWindows, DisplayModeChangeAndRestore) {
  plat::headless::Platform p;
  EXPECT_EQ(plat::windows().ScreenBitsPerPixel(), 32);
  ASSERT_EQ(plat::windows().ChangeDisplayMode(800, 600), 0);
  EXPECT_TRUE(p.windows.DisplayChanged());
  EXPECT_EQ(plat::windows().ScreenWidth(), 800);
  plat::windows().RestoreDisplayMode();
  EXPECT_EQ(plat::windows().ScreenWidth(), 1920);
  EXPECT_EQ(plat::windows().ScreenHeight(), 1080);
  // The failure is armed for the next change only, and the failed change must leave the display
  // marked as unchanged.
  p.windows.FailNextDisplayChange();
  EXPECT_NE(plat::windows().ChangeDisplayMode(800, 600), 0);
  EXPECT_FALSE(p.windows.DisplayChanged());
}

TEST(HeadlessShell, RecordsWhatWasOpened) {
  plat::headless::Platform p;
  EXPECT_TRUE(plat::shell().Open("https://example.com/"));
  p.shell.SetResult(false);
  EXPECT_FALSE(plat::shell().Open("/a/b"));
  // The log keeps call order and includes the request that was answered with false.
  EXPECT_EQ(p.shell.Opened(), (std::vector<std::string>{"https://example.com/", "/a/b"}));
}

}  // namespace
