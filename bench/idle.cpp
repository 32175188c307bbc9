// What the SDL backend costs while a script waits: a main loop that drains events, presents only
// when something was drawn and sleeps 1 ms, measured as the CPU share of one core. Also the cost
// of a full-screen blit and present, against a memcpy of the same bytes.
//
//   bench_idle [seconds]   (default 10). Without a display it re-runs itself under xvfb-run.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/message_box.h"
#include "forms/message_form.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/x11_session.h"
#include "shell/window.h"
#include "xvfb_rerun.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
  RerunUnderXvfb(argv);
  double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  plat::sdl::Platform platform;
  if (!platform.VideoReady()) {
    std::fprintf(stderr, "no video: %s\n", platform.VideoError().c_str());
    return 1;
  }
  plat::WindowClass wc;
  wc.name = "CRVN";
  platform.windows.RegisterClass(wc);
  uint32_t style = plat::style::kClipChildren | plat::style::kCaption | plat::style::kSystemMenu |
                   plat::style::kMinimizeBox;
  plat::Rect outer = platform.windows.AdjustForFrame(plat::Rect{0, 0, 800, 600}, style);
  plat::WindowHandle w = platform.windows.CreateWindow(
      "CRVN", "idle", style, (platform.windows.ScreenWidth() - outer.Width()) / 2,
      (platform.windows.ScreenHeight() - outer.Height()) / 2, outer.Width(), outer.Height());
  if (w == plat::kNoWindow) {
    std::fprintf(stderr, "no window: %s\n", SDL_GetError());
    return 1;
  }
  platform.windows.Show(w, plat::ShowCommand::kShow);
  platform.windows.SetForeground(w);
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(platform.windows.Renderer(w), &info);
  std::printf("video driver %s, renderer %s\n", SDL_GetCurrentVideoDriver(), info.name);

  // The picture the engine would blit: 800 x 600, bottom-up BGR24.
  std::vector<uint8_t> screen(800 * 600 * 3);
  for (size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<uint8_t>(i * 7);
  plat::ImageView view{screen.data(), 800, 600, 800 * 3};
  platform.windows.Blit(w, 0, 0, 800, 600, view, 0, 0);
  platform.windows.Present(w);

  // Idle: a waiting script's passes.
  uint64_t presentsBefore = platform.windows.Presents(w);
  uint64_t passes = 0;
  double cpu0 = CpuSeconds(), t0 = Now();
  while (Now() - t0 < seconds) {
    plat::Event e;
    while (platform.windows.PollEvent(e)) {
    }
    platform.windows.Present(w);
    plat::Sleep(1);
    ++passes;
  }
  double wall = Now() - t0, cpu = CpuSeconds() - cpu0;
  std::printf("idle: %.1f s, %llu passes (%.2f ms each), %llu presents, CPU %.2f %% of one core\n",
              wall, static_cast<unsigned long long>(passes), wall * 1000.0 / static_cast<double>(passes),
              static_cast<unsigned long long>(platform.windows.Presents(w) - presentsBefore),
              100.0 * cpu / wall);

  // The floor: the same passes with nothing but the sleep.
  double sleepCpu0 = CpuSeconds(), s0 = Now();
  uint64_t sleeps = 0;
  while (Now() - s0 < seconds / 2) {
    plat::Sleep(1);
    ++sleeps;
  }
  double sleepWall = Now() - s0, sleepCpu = CpuSeconds() - sleepCpu0;
  std::printf("floor (1 ms sleeps alone): %llu passes, CPU %.2f %% of one core\n",
              static_cast<unsigned long long>(sleeps), 100.0 * sleepCpu / sleepWall);

  // A box open in the window: the form waits on SDL's queue until a Return arrives.
  {
    TMainWindow main;
    main.handle = w;
    gMainWindow = &main;
    SetInWindowBoxes(ShowMessageForm);
    TMessageForm warmUp("x", "x", plat::BoxButtons::kYesNo, 800, 600);  // fontconfig and the face
    std::thread answer([seconds] {
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds / 2));
      SDL_Event e{};
      e.type = SDL_KEYDOWN;
      e.key.keysym.scancode = SDL_SCANCODE_RETURN;
      SDL_PushEvent(&e);
    });
    double boxCpu0 = CpuSeconds(), o0 = Now();
    plat::BoxAnswer a = ShowBox(w, "box", "idle", plat::BoxButtons::kYesNo);
    double boxWall = Now() - o0, boxCpu = CpuSeconds() - boxCpu0;
    answer.join();
    std::printf("box open: %.1f s (answer %s), CPU %.2f %% of one core\n", boxWall,
                a == plat::BoxAnswer::kYes ? "yes" : "no", 100.0 * boxCpu / boxWall);
    SetInWindowBoxes(nullptr);
    gMainWindow = nullptr;
    main.handle = plat::kNoWindow;
  }

  // A full-screen blit and present, per frame, against memcpy of the same bytes.
  constexpr int kFrames = 200;
  double f0 = Now(), fc0 = CpuSeconds();
  for (int i = 0; i < kFrames; ++i) {
    platform.windows.Blit(w, 0, 0, 800, 600, view, 0, 0);
    platform.windows.Present(w);
  }
  double frame = (Now() - f0) / kFrames;
  double frameCpu = (CpuSeconds() - fc0) / kFrames;
  std::vector<uint8_t> copy(screen.size());
  constexpr int kCopies = 2000;
  double m0 = Now();
  for (int i = 0; i < kCopies; ++i) {
    screen[static_cast<size_t>(i) % screen.size()] ^= 1;  // keeps the copies from being merged
    std::memcpy(copy.data(), screen.data(), screen.size());
  }
  double memcpyTime = (Now() - m0) / kCopies;
  std::printf("full frame (blit 800x600 + upload + present): %.3f ms = %.1f x memcpy of %zu bytes "
              "(%.3f ms); this process's CPU %.3f ms, the rest waits for the display server\n",
              frame * 1000.0, frame / memcpyTime, screen.size(), memcpyTime * 1000.0,
              frameCpu * 1000.0);
  double b0 = Now();
  for (int i = 0; i < kFrames; ++i) platform.windows.Blit(w, 0, 0, 800, 600, view, 0, 0);
  double blit = (Now() - b0) / kFrames;
  platform.windows.Present(w);
  std::printf("blit alone (BGR24 to the framebuffer): %.3f ms = %.1f x memcpy\n", blit * 1000.0,
              blit / memcpyTime);

  // What every present asks before it draws: whether the connection was lost or the window destroyed.
  constexpr int kChecks = 20000;
  SDL_Window* native = platform.windows.Native(w);
  double g0 = Now();
  for (int i = 0; i < kChecks; ++i) plat::sdl::X11WindowGone(native);
  double gone = (Now() - g0) / kChecks;
  std::printf("gone check before a present: %.2f us = %.4f of a full frame\n", gone * 1e6, gone / frame);
  return copy[17] == 255 ? 2 : 0;
}
