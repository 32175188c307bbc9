// A running SDL backend with one registered class, and helpers that feed SDL's queue as the
// system would.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "platform/sdl/sdl_platform.h"

// The Push helpers only queue raw SDL events, zeroed except for the fields they set and addressed
// by window ID. Nothing comes back as a plat::Event until Drain polls, so a test makes a window,
// pushes, then drains.
class SdlTest : public testing::Test {
 protected:
  static constexpr uint32_t kStyle = plat::style::kClipChildren | plat::style::kCaption |
                                     plat::style::kSystemMenu | plat::style::kMinimizeBox;

  SdlTest() {
    // Scaled output too draws into the window surface, which tests can read back.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  }

  void SetUp() override {
    // A fatal assertion here makes gtest skip the test body, so tests can rely on video and the
    // class being ready.
    ASSERT_TRUE(platform.VideoReady()) << platform.VideoError();
    plat::WindowClass wc;
    wc.name = "CRVN";
    ASSERT_TRUE(platform.windows.RegisterClass(wc));
  }

  // An 800 x 600 client area centred on the screen, shown.
  plat::WindowHandle MakeWindow() {
    // The outer frame is what gets centred: if it came to 816 x 639 on a 1920 x 1080 screen, x
    // would be 552 and y 220, the half pixel dropped.
    plat::Rect outer = platform.windows.AdjustForFrame(plat::Rect{0, 0, 800, 600}, kStyle);
    int32_t x = (platform.windows.ScreenWidth() - outer.Width()) / 2;
    int32_t y = (platform.windows.ScreenHeight() - outer.Height()) / 2;
    plat::WindowHandle w =
        platform.windows.CreateWindow("CRVN", "Corvane", kStyle, x, y, outer.Width(), outer.Height());
    // A failed creation still returns kNoWindow, so callers should check the handle.
    if (w != plat::kNoWindow) platform.windows.Show(w, plat::ShowCommand::kShow);
    return w;
  }

  uint32_t Id(plat::WindowHandle w) { return SDL_GetWindowID(platform.windows.Native(w)); }

  void PushWindowEvent(plat::WindowHandle w, SDL_WindowEventID what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = Id(w);
    e.window.event = static_cast<Uint8>(what);
    // SDL copies the event into its queue, so a local is enough.
    SDL_PushEvent(&e);
  }
  void PushKey(plat::WindowHandle w, SDL_Scancode scancode, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = Id(w);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    // The keycode, modifiers and repeat count stay zero; only the scancode identifies the key.
    e.key.keysym.scancode = scancode;
    SDL_PushEvent(&e);
  }
  void PushButton(plat::WindowHandle w, uint8_t button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = Id(w);
    // The position stays at 0, 0 and the click count at 0.
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
  }
  void PushWheel(plat::WindowHandle w, int32_t y, bool flipped = false) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = Id(w);
    e.wheel.y = y;
    // Flipping changes only the direction flag; y is queued with the sign the caller gave.
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
  }
  void PushMotion(plat::WindowHandle w, int32_t x, int32_t y, int32_t dx = 0, int32_t dy = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = Id(w);
    e.motion.x = x;
    e.motion.y = y;
    // The relative motion is independent of x and y, and zero unless given.
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    SDL_PushEvent(&e);
  }

  // One pass of the main loop: every pending event.
  std::vector<plat::Event> Drain() {
    std::vector<plat::Event> events;
    plat::Event e;
    while (platform.windows.PollEvent(e)) events.push_back(e);
    return events;
  }

  // Members are built before the constructor body runs, so the render driver hint affects only
  // renderers created after this object exists.
  plat::sdl::Platform platform;
};
