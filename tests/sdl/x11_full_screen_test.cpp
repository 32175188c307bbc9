// Full screen on a real X server, as a player sees it: the display's own pixels, read back from
// the root window, with or without a window manager (CORVANE_EXPECT_WM=1 waits for one).
#include <gtest/gtest.h>

#ifdef CORVANE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include "platform/sdl/x11_session.h"
#include "shell/display_mode.h"
#include "sdl_fixture.h"

namespace {

using Rgb = std::array<uint8_t, 3>;
constexpr Rgb kTopLeft{220, 30, 30}, kTopRight{30, 200, 30}, kBottomLeft{30, 30, 210},
    kBottomRight{230, 230, 40}, kBlack{0, 0, 0};

// An 800 x 600 picture of four quadrants, bottom-up BGR24.
std::vector<uint8_t> Quadrants() {
  std::vector<uint8_t> bits(800 * 600 * 3);
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      const Rgb& c = y < 300 ? (x < 400 ? kTopLeft : kTopRight) : (x < 400 ? kBottomLeft : kBottomRight);
      uint8_t* p = &bits[static_cast<size_t>(((599 - y) * 800 + x) * 3)];
      p[0] = c[2];
      p[1] = c[1];
      p[2] = c[0];
    }
  }
  return bits;
}

struct X11FullScreenTest : SdlTest {
  Display* own = nullptr;
  void SetUp() override {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!driver || std::strcmp(driver, "x11") != 0) GTEST_SKIP() << "needs an X server";
    SdlTest::SetUp();
    own = XOpenDisplay(nullptr);
    ASSERT_NE(own, nullptr);
  }
  void TearDown() override {
    if (own) XCloseDisplay(own);
  }

  Rgb RootPixel(int x, int y) {
    XImage* image = XGetImage(own, DefaultRootWindow(own), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return {1, 2, 3};
    unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)};
  }

  // The quadrants in an 800 x 600 window, centred and shown once the window manager (if any)
  // runs: SDL waits for the mapping without end. kNoWindow when it never shows 1:1.
  plat::WindowHandle ShowQuadrants() {
    const int32_t x = (platform.windows.ScreenWidth() - 800) / 2;
    const int32_t y = (platform.windows.ScreenHeight() - 600) / 2;
    plat::WindowHandle w = platform.windows.CreateWindow("CRVN", "Corvane", kStyle, x, y, 800, 600);
    if (w == plat::kNoWindow) return w;
    SDL_Window* native = platform.windows.Native(w);
    if (std::getenv("CORVANE_EXPECT_WM")) {
      EXPECT_TRUE(PumpUntil(w, [&] { return !plat::sdl::X11LacksFullScreenManager(native); }))
          << "no window manager came up";
    } else {
      EXPECT_TRUE(plat::sdl::X11LacksFullScreenManager(native));
    }
    platform.windows.Show(w, plat::ShowCommand::kShow);
    platform.windows.Blit(w, 0, 0, 800, 600, plat::ImageView{picture.data(), 800, 600, 800 * 3}, 0, 0);
    return PumpUntil(w, [&] { return ShowsWindowed(w); }) ? w : plat::kNoWindow;
  }
  // 1:1 wherever the window is now (a window manager may place it anew).
  bool ShowsWindowed(plat::WindowHandle w) {
    int x0 = 0, y0 = 0;
    SDL_GetWindowPosition(platform.windows.Native(w), &x0, &y0);
    return RootPixel(x0 + 200, y0 + 150) == kTopLeft && RootPixel(x0 + 600, y0 + 150) == kTopRight &&
           RootPixel(x0 + 200, y0 + 450) == kBottomLeft && RootPixel(x0 + 600, y0 + 450) == kBottomRight &&
           RootPixel(x0 + 2, y0 + 2) == kTopLeft && RootPixel(x0 + 797, y0 + 597) == kBottomRight;
  }
  // Where full screen shows the picture: scaled to the display's height, centred between bars.
  struct Scaled {
    int sw, sh, pw, ph, left, top;
  };
  Scaled FullScreenPlace() {
    const int sw = platform.windows.ScreenWidth(), sh = platform.windows.ScreenHeight();
    const double scale = std::min(sw / 800.0, sh / 600.0);
    const int pw = static_cast<int>(800 * scale), ph = static_cast<int>(600 * scale);
    return {sw, sh, pw, ph, (sw - pw) / 2, (sh - ph) / 2};
  }
  Rgb ScaledPixel(double fx, double fy) {
    const Scaled p = FullScreenPlace();
    return RootPixel(p.left + static_cast<int>(fx * p.pw), p.top + static_cast<int>(fy * p.ph));
  }
  bool ShowsFullScreen() {
    const Scaled p = FullScreenPlace();
    return ScaledPixel(0.01, 0.01) == kTopLeft && ScaledPixel(0.99, 0.01) == kTopRight &&
           ScaledPixel(0.01, 0.99) == kBottomLeft && ScaledPixel(0.99, 0.99) == kBottomRight &&
           RootPixel(p.left / 2, p.sh / 2) == kBlack && RootPixel(p.sw - p.left / 2, p.sh / 2) == kBlack;
  }

  const std::vector<uint8_t> picture = Quadrants();

  // Pumps the window (events and presents) until `done` holds or five seconds pass.
  bool PumpUntil(plat::WindowHandle w, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      plat::Event e;
      while (platform.windows.PollEvent(e)) {
      }
      platform.windows.Present(w);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
  }
};

TEST_F(X11FullScreenTest, ShowsTheWholePictureScaledWithBarsAndComesBackOneToOne) {
  plat::WindowHandle w = ShowQuadrants();
  ASSERT_NE(w, plat::kNoWindow);
  ASSERT_EQ(platform.windows.ChangeDisplayMode(800, 600), 0);
  ASSERT_GT(FullScreenPlace().left, 8) << "the test needs a display wider than 4:3";
  EXPECT_TRUE(PumpUntil(w, [&] { return ShowsFullScreen(); }))
      << "corners " << int(ScaledPixel(0.01, 0.01)[0]) << " " << int(ScaledPixel(0.99, 0.99)[0]);

  platform.windows.RestoreDisplayMode();
  EXPECT_TRUE(PumpUntil(w, [&] { return ShowsWindowed(w); }));
  int ww = 0, wh = 0;
  SDL_GetWindowSize(platform.windows.Native(w), &ww, &wh);
  EXPECT_EQ(ww, 800);
  EXPECT_EQ(wh, 600);
}

// The program's shutdown releases the display mode before the main window: a game that ends in
// full screen gives the display back before its window goes.
TEST_F(X11FullScreenTest, ReleasingTheDisplayModeInFullScreenGivesTheDisplayBack) {
  plat::WindowHandle w = ShowQuadrants();
  ASSERT_NE(w, plat::kNoWindow);
  auto mode = std::make_unique<TDisplayMode>();
  ASSERT_TRUE(mode->SetFullScreen(800, 600));
  ASSERT_TRUE(PumpUntil(w, [&] { return ShowsFullScreen(); }));
  mode.reset();
  EXPECT_TRUE(PumpUntil(w, [&] { return ShowsWindowed(w); }));
}

}  // namespace
#endif
