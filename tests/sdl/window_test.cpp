/*
 * Checks the SDL window service by comparing what it reports with what SDL itself holds. Drawing
 * is followed in two stages: Blit changes a framebuffer that Pixel reads at once, and Present
 * carries it to the window surface that Shown reads, so a Present must come between a Blit and a
 * Shown. Input goes the other way: a test pushes raw SDL events and Drain returns them as plat
 * events, with coordinates in the 800 x 600 client. Picture supplies the test images, with a top
 * row of its own colour so that an upside-down result shows up.
 */
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sdl_fixture.h"

namespace {

using plat::EventType;

// Blue, green, red of what the window shows at a pixel of its surface.
std::array<uint8_t, 3> Shown(SDL_Window* window, int x, int y) {
  SDL_Surface* s = SDL_GetWindowSurface(window);
  // The fallback is a colour that no expectation here uses, so a failed read cannot pass for a
  // black bar or for a drawn pixel.
  if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return {1, 1, 1};
  const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
  // Starts at zero because the copy fills just BytesPerPixel bytes; with a 3-byte format the
  // fourth byte would otherwise be undefined.
  uint32_t value = 0;
  std::memcpy(&value, p, s->format->BytesPerPixel);
  uint8_t r, g, b;
  SDL_GetRGB(value, s->format, &r, &g, &b);
  // Reversed from SDL's order to match the byte order of Picture and of Pixel, so one array can be
  // compared with either.
  return {b, g, r};
}

// A bottom-up BGR24 picture filled with one colour, its top row another.
struct Picture {
  // Rows are padded to a multiple of four bytes: a width of 1 needs 3 bytes and gets a stride of
  // 4, a width of 4 needs 12 and gets 12. With a height of 1 the single row counts as the top, so
  // `fill` never appears.
  Picture(int32_t w, int32_t h, std::array<uint8_t, 3> fill, std::array<uint8_t, 3> top)
      : width(w), height(h), stride((w * 3 + 3) & ~3), bits(static_cast<size_t>(stride * h)) {
    for (int32_t row = 0; row < h; ++row) {
      for (int32_t x = 0; x < w; ++x) {
        const auto& c = row == h - 1 ? top : fill;  // the last stored row is the top of the picture
        std::copy(c.begin(), c.end(), &bits[static_cast<size_t>(row * stride + x * 3)]);
      }
    }
  }
  // The view points into `bits` and owns nothing, so the Picture must outlive every use of it.
  plat::ImageView View() const { return plat::ImageView{bits.data(), width, height, stride}; }
  // Must stay declared before `bits`: members are initialised in declaration order, and the size
  // of `bits` is computed from `stride`.
  int32_t width, height, stride;
  std::vector<uint8_t> bits;
};

TEST_F(SdlTest, InstallsItselfAndRegistersClassesOnce) {
  EXPECT_EQ(&plat::windows(), &platform.windows);
  EXPECT_EQ(&plat::input(), &platform.input);
  EXPECT_EQ(&plat::dialogs(), &platform.dialogs);
  EXPECT_EQ(&plat::shell(), &platform.shell);
  plat::WindowClass again;
  again.name = "CRVN";
  // A second registration under a name already taken is refused, and below, a class name that was
  // never registered yields no window.
  EXPECT_FALSE(platform.windows.RegisterClass(again));
  EXPECT_EQ(platform.windows.CreateWindow("NONE", "t", kStyle, 0, 0, 800, 600), plat::kNoWindow);
}

TEST_F(SdlTest, WindowSizeTitleAndPlacement) {
  // CreateWindow is given the outer size, frame included, while SDL's window size is the client
  // alone. The test therefore passes the adjusted rectangle and expects 800 x 600, centred, back
  // from SDL.
  plat::Rect outer = platform.windows.AdjustForFrame(plat::Rect{0, 0, 800, 600}, kStyle);
  int32_t x = (platform.windows.ScreenWidth() - outer.Width()) / 2;
  int32_t y = (platform.windows.ScreenHeight() - outer.Height()) / 2;
  // "Corvane ver1.0" and a Japanese title in Shift-JIS: "終了".
  plat::WindowHandle w = platform.windows.CreateWindow("CRVN", "Corvane ver1.0", kStyle, x, y,
                                                       outer.Width(), outer.Height());
  ASSERT_NE(w, plat::kNoWindow);
  SDL_Window* native = platform.windows.Native(w);
  EXPECT_TRUE(SDL_GetWindowFlags(native) & SDL_WINDOW_HIDDEN);
  int wx, wy, ww, wh;
  SDL_GetWindowPosition(native, &wx, &wy);
  SDL_GetWindowSize(native, &ww, &wh);
  EXPECT_EQ(wx, (platform.windows.ScreenWidth() - 800) / 2);
  EXPECT_EQ(wy, (platform.windows.ScreenHeight() - 600) / 2);
  EXPECT_EQ(ww, 800);
  EXPECT_EQ(wh, 600);
  plat::Rect client = platform.windows.ClientRect(w);
  EXPECT_EQ(client.Width(), 800);
  EXPECT_EQ(client.Height(), 600);
  EXPECT_STREQ(SDL_GetWindowTitle(native), "Corvane ver1.0");
  platform.windows.SetTitle(w, "\x8f\x49\x97\xb9");
  // SDL keeps titles in UTF-8, so the four Shift-JIS bytes must come back as six, three for each
  // character.
  EXPECT_STREQ(SDL_GetWindowTitle(native), "\xe7\xb5\x82\xe4\xba\x86");

  platform.windows.Show(w, plat::ShowCommand::kShow);
  EXPECT_TRUE(SDL_GetWindowFlags(native) & SDL_WINDOW_SHOWN);
  EXPECT_FALSE(SDL_GetWindowFlags(native) & SDL_WINDOW_BORDERLESS);
  // (The offscreen driver keeps no border or z-order state to check the full-screen style by.)
  platform.windows.SetStyle(w, plat::style::kClipChildren | plat::style::kDialogFrame);
  platform.windows.Place(w, 5, 6, 800, 600, plat::ZOrder::kTopmost);
  SDL_GetWindowPosition(native, &wx, &wy);
  EXPECT_EQ(wx, 5);
  EXPECT_EQ(wy, 6);
  platform.windows.SetStyle(w, kStyle);
  platform.windows.Place(w, 7, 8, 640, 480, plat::ZOrder::kNotTopmost);
  EXPECT_EQ(platform.windows.ClientRect(w).Width(), 640);
  platform.windows.Show(w, plat::ShowCommand::kHide);
  EXPECT_TRUE(SDL_GetWindowFlags(native) & SDL_WINDOW_HIDDEN);
}

TEST_F(SdlTest, BlitsReachTheFramebufferAndTheScreen) {
  plat::WindowHandle w = MakeWindow();
  ASSERT_NE(w, plat::kNoWindow);
  // The background is black until something is drawn.
  EXPECT_EQ(platform.windows.Pixel(w, 400, 300), (std::array<uint8_t, 3>{0, 0, 0}));
  Picture picture(800, 600, {10, 20, 30}, {40, 50, 60});
  platform.windows.Blit(w, 0, 0, 800, 600, picture.View(), 0, 0);
  // The picture is stored bottom-up, but client y runs downwards: y 0 must show the last stored
  // row.
  EXPECT_EQ(platform.windows.Pixel(w, 0, 0), (std::array<uint8_t, 3>{40, 50, 60}));
  EXPECT_EQ(platform.windows.Pixel(w, 799, 599), (std::array<uint8_t, 3>{10, 20, 30}));
  // A block from the picture's top row, clipped at the client's right edge.
  Picture small(4, 2, {1, 2, 3}, {200, 100, 50});
  // Columns 798 to 801 are asked for and only 798 and 799 exist. Pixel 797 below proves that the
  // block did not shift left to fit.
  platform.windows.Blit(w, 798, 10, 4, 1, small.View(), 0, 0);
  EXPECT_EQ(platform.windows.Pixel(w, 799, 10), (std::array<uint8_t, 3>{200, 100, 50}));
  EXPECT_EQ(platform.windows.Pixel(w, 797, 10), (std::array<uint8_t, 3>{10, 20, 30}));
  platform.windows.Present(w);
  SDL_Window* native = platform.windows.Native(w);
  EXPECT_EQ(Shown(native, 0, 0), (std::array<uint8_t, 3>{40, 50, 60}));
  EXPECT_EQ(Shown(native, 400, 300), (std::array<uint8_t, 3>{10, 20, 30}));
  EXPECT_EQ(Shown(native, 799, 10), (std::array<uint8_t, 3>{200, 100, 50}));
  // Only the dirty part is uploaded next time; the rest stays on screen.
  platform.windows.Blit(w, 100, 100, 1, 1, small.View(), 0, 0);
  // Pixel (400, 300) was not drawn again, so finding its old colour below shows that a partial
  // upload keeps the rest.
  platform.windows.Present(w);
  EXPECT_EQ(Shown(native, 100, 100), (std::array<uint8_t, 3>{200, 100, 50}));
  EXPECT_EQ(Shown(native, 400, 300), (std::array<uint8_t, 3>{10, 20, 30}));
}

TEST_F(SdlTest, PresentsOnlyWhenSomethingWasDrawn) {
  plat::WindowHandle w = MakeWindow();
  ASSERT_NE(w, plat::kNoWindow);
  // Takes care of the first picture, so that the count read next is a baseline with nothing left
  // to draw.
  platform.windows.Present(w);  // the first picture of a shown window
  uint64_t presents = platform.windows.Presents(w);
  for (int pass = 0; pass < 5; ++pass) {
    Drain();
    platform.windows.Present(w);
  }
  EXPECT_EQ(platform.windows.Presents(w), presents);
  Picture dot(1, 1, {9, 9, 9}, {9, 9, 9});
  platform.windows.Blit(w, 3, 3, 1, 1, dot.View(), 0, 0);
  platform.windows.Present(w);
  // Nothing has changed since the line before, so the two calls together raise the count by one.
  platform.windows.Present(w);
  EXPECT_EQ(platform.windows.Presents(w), presents + 1);
  // A blit that lands outside the client draws nothing.
  platform.windows.Blit(w, 900, 3, 1, 1, dot.View(), 0, 0);
  platform.windows.Present(w);
  EXPECT_EQ(platform.windows.Presents(w), presents + 1);
  // An exposed window asks for a paint and shows its picture again.
  PushWindowEvent(w, SDL_WINDOWEVENT_EXPOSED);
  // The expose event takes effect when it is polled, so Drain has to run before Present. The count
  // then rises although nothing was blitted.
  std::vector<plat::Event> events = Drain();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, EventType::kPaint);
  EXPECT_EQ(events[0].window, w);
  platform.windows.Present(w);
  EXPECT_EQ(platform.windows.Presents(w), presents + 2);
}

TEST_F(SdlTest, LargerWindowScalesWithBarsAndMapsTheMouseBack) {
  plat::WindowHandle w = MakeWindow();
  ASSERT_NE(w, plat::kNoWindow);
  SDL_Window* native = platform.windows.Native(w);
  // The window grows as full screen or a high-DPI display would make it: 1000 x 600 pixels.
  SDL_SetWindowSize(native, 1000, 600);
  // Lets the window service see the resize before anything is drawn at the new size.
  Drain();
  Picture picture(800, 600, {0, 0, 255}, {0, 0, 255});
  platform.windows.Blit(w, 0, 0, 800, 600, picture.View(), 0, 0);
  platform.windows.Present(w);
  // The scale is the smaller of 1000/800 and 600/600, which is 1. The picture keeps its 800 pixels
  // and leaves 200, a bar of 100 on each side: x 50 and x 950 lie on the bars, x 500 on the
  // picture.
  EXPECT_EQ(Shown(native, 50, 300), (std::array<uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(Shown(native, 950, 300), (std::array<uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(Shown(native, 500, 300), (std::array<uint8_t, 3>{0, 0, 255}));
  EXPECT_EQ(platform.windows.ClientRect(w).Width(), 800);

  PushMotion(w, 150, 300);  // client (50, 300)
  PushMotion(w, 50, 300);   // on the left bar: outside the client
  PushMotion(w, 899, 599);  // client (799, 599)
  std::vector<plat::Event> events = Drain();
  // Three motions went in and two come out: the one on the bar is dropped, not clamped to the
  // edge. The others lose the bar's 100 pixels, so 899 becomes 799.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].type, EventType::kMouseMove);
  EXPECT_EQ(events[0].x, 50);
  EXPECT_EQ(events[0].y, 300);
  EXPECT_EQ(events[1].x, 799);
  EXPECT_EQ(events[1].y, 599);
}

TEST_F(SdlTest, MovieFramesShowUprightInPlaceOfThePictureOneToOneAndScaled) {
  for (int windowWidth : {800, 1000}) {
    SCOPED_TRACE(windowWidth);
    plat::WindowHandle w = MakeWindow();
    ASSERT_NE(w, plat::kNoWindow);
    SDL_Window* native = platform.windows.Native(w);
    SDL_SetWindowSize(native, windowWidth, 600);
    Drain();
    // 0 for the window of 800, shown one to one, and 100 for the window of 1000, where bars flank
    // the picture.
    const int left = (windowWidth - 800) / 2;
    Picture game(800, 600, {0, 0, 255}, {0, 0, 255});
    platform.windows.Blit(w, 0, 0, 800, 600, game.View(), 0, 0);
    platform.windows.SetMovieOverlay(w, true);
    // Half the client's size, its top row green.
    Picture movie(400, 300, {255, 0, 0}, {0, 255, 0});
    platform.windows.ShowMovieFrame(w, movie.View());
    // No Present is called here: ShowMovieFrame puts the frame on screen itself. The 400 x 300
    // movie is doubled to fill the client, so its green top row lands at y 0.
    EXPECT_EQ(Shown(native, left + 400, 0), (std::array<uint8_t, 3>{0, 255, 0}));
    EXPECT_EQ(Shown(native, left + 400, 300), (std::array<uint8_t, 3>{255, 0, 0}));
    EXPECT_EQ(Shown(native, left + 799, 599), (std::array<uint8_t, 3>{255, 0, 0}));
    // The framebuffer underneath was kept, and comes back whole.
    EXPECT_EQ(platform.windows.Pixel(w, 400, 300), (std::array<uint8_t, 3>{0, 0, 255}));
    // Switching the overlay off must also redraw the game picture by itself, as no Present
    // follows.
    platform.windows.SetMovieOverlay(w, false);
    EXPECT_EQ(Shown(native, left + 400, 300), (std::array<uint8_t, 3>{0, 0, 255}));
    EXPECT_EQ(Shown(native, left + 400, 0), (std::array<uint8_t, 3>{0, 0, 255}));
    platform.windows.DestroyWindow(w);
  }
}

#ifdef __linux__
// Whether the process maps a shared object whose path holds `part`.
bool Maps(const char* part) {
  // The kernel lists each mapping of this process on a line of its own, with the path of the
  // mapped file at the end.
  FILE* maps = std::fopen("/proc/self/maps", "r");
  if (!maps) return false;
  char line[4096];
  bool found = false;
  while (!found && std::fgets(line, sizeof line, maps)) found = std::strstr(line, part) != nullptr;
  std::fclose(maps);
  return found;
}

TEST_F(SdlTest, AWindowShownOneToOneLoadsNoOpenGl) {
  // As the program runs: no renderer named.
  SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
  plat::WindowHandle w = MakeWindow();
  ASSERT_NE(w, plat::kNoWindow);
  Picture picture(800, 600, {10, 20, 30}, {40, 50, 60});
  platform.windows.Blit(w, 0, 0, 800, 600, picture.View(), 0, 0);
  platform.windows.Present(w);
  EXPECT_EQ(Shown(platform.windows.Native(w), 400, 300), (std::array<uint8_t, 3>{10, 20, 30}));
  // At one to one the window goes without an SDL renderer, which is what would bring in the
  // graphics libraries looked for below.
  EXPECT_EQ(platform.windows.Renderer(w), nullptr);
  for (const char* library : {"libGL", "libEGL", "_dri.so", "libLLVM"}) {
    EXPECT_FALSE(Maps(library)) << library;
  }
}
#endif

TEST_F(SdlTest, WindowEventsArriveAsPromised) {
  plat::WindowHandle w = MakeWindow();
  ASSERT_NE(w, plat::kNoWindow);
  // Discards whatever showing the window queued, so that the exact count below covers the pushed
  // events alone.
  Drain();
  PushWindowEvent(w, SDL_WINDOWEVENT_CLOSE);
  PushWindowEvent(w, SDL_WINDOWEVENT_FOCUS_GAINED);
  PushMotion(w, 10, 20);
  PushMotion(w, 800, 20);  // just outside the client
  PushWindowEvent(w, SDL_WINDOWEVENT_FOCUS_LOST);
  std::vector<plat::Event> events = Drain();
  // Five events were pushed; the motion at x 800 is dropped because the client's columns end at
  // 799.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].type, EventType::kClose);
  EXPECT_EQ(events[0].window, w);
  EXPECT_EQ(events[1].type, EventType::kActivateApp);
  EXPECT_TRUE(events[1].active);
  EXPECT_EQ(events[2].type, EventType::kMouseMove);
  EXPECT_EQ(events[2].x, 10);
  EXPECT_EQ(events[2].y, 20);
  EXPECT_EQ(events[3].type, EventType::kActivateApp);
  EXPECT_FALSE(events[3].active);
  // Closing does not end SDL's session on its own.
  EXPECT_TRUE(platform.windows.IsWindow(w));

  platform.windows.PostQuit(0);
  platform.windows.DestroyWindow(w);
  events = Drain();
  // The order matters as well as the number: the quit posted first arrives before the destroy
  // event.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].type, EventType::kQuit);
  EXPECT_EQ(events[1].type, EventType::kDestroy);
  EXPECT_FALSE(platform.windows.IsWindow(w));
}

TEST_F(SdlTest, TerminationSignalsBecomeAnEvent) {
  for (int signal : {SIGTERM, SIGINT}) {
    // The signal is raised in the test's own process, so without a handler in place the default
    // action would end the whole run here.
    std::raise(signal);
    std::vector<plat::Event> events = Drain();
    ASSERT_EQ(events.size(), 1u) << signal;
    EXPECT_EQ(events[0].type, EventType::kTerminate);
  }
  // SDL's own quit request has to arrive as the same event as the two signals.
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  std::vector<plat::Event> events = Drain();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, EventType::kTerminate);
}

TEST_F(SdlTest, FullScreenAndBack) {
  plat::WindowHandle w = MakeWindow();
  ASSERT_NE(w, plat::kNoWindow);
  EXPECT_GE(platform.windows.ScreenBitsPerPixel(), 16);
  SDL_Window* native = platform.windows.Native(w);
  int x0, y0;
  SDL_GetWindowPosition(native, &x0, &y0);
  // Takes no window handle, yet the window that already exists must grow to the whole screen; 0
  // means success.
  ASSERT_EQ(platform.windows.ChangeDisplayMode(800, 600), 0);
  int fw = 0, fh = 0;
  SDL_GetWindowSize(native, &fw, &fh);
  EXPECT_EQ(fw, platform.windows.ScreenWidth());
  EXPECT_EQ(fh, platform.windows.ScreenHeight());
  // The full-screen placement leaves SDL's geometry alone; the client stays 800 x 600.
  platform.windows.Place(w, 0, 0, 800, 600, plat::ZOrder::kTopmost);
  EXPECT_EQ(platform.windows.ClientRect(w).Width(), 800);
  platform.windows.RestoreDisplayMode();
  EXPECT_FALSE(SDL_GetWindowFlags(native) & SDL_WINDOW_FULLSCREEN);
  int x1, y1;
  SDL_GetWindowPosition(native, &x1, &y1);
  // The position from before full screen must come back, not merely the size.
  EXPECT_EQ(x1, x0);
  EXPECT_EQ(y1, y0);
}

TEST(SdlWithoutDisplay, ServicesInstallButNothingRegisters) {
  ::setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  // Built after the variable is set, because SDL picks its video driver when video starts. The
  // services are still installed, so the calls below reach real objects that report failure
  // through their return values.
  plat::sdl::Platform platform;
  EXPECT_FALSE(platform.VideoReady());
  plat::WindowClass wc;
  wc.name = "CRVN";
  EXPECT_FALSE(plat::windows().RegisterClass(wc));
  plat::Event e;
  EXPECT_FALSE(plat::windows().PollEvent(e));
  EXPECT_EQ(plat::windows().ChangeDisplayMode(800, 600), -1);
}

}  // namespace
