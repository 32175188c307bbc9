// The SDL backend as a whole: SDL's start-up hints and the services it installs.
#include <csignal>
#include <cstdlib>

#include "platform/sdl/sdl_platform.h"

namespace plat::sdl {
namespace {

void OnTerminateSignal(int) { SdlWindows::RequestTerminate(); }

bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

}  // namespace

Platform::Video::Video() {
  // Closing the last window asks the close question; it must not end the program by itself.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // Presents come at the end of a pass that drew; waiting for the vertical blank would slow
  // the frame loop, which paces itself.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  // A window surface stays in memory: SDL would otherwise back it with a renderer's texture,
  // loading OpenGL (without a graphics processor, Mesa's software rasteriser and its threads)
  // even for its own software renderer.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Our own handlers turn SIGINT and SIGTERM into the terminate event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A desktop window does not hold off the screen saver.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // Without a display SDL falls back to its off-screen driver, and the game would play where
  // nobody sees it; a driver the user chose is taken as it is.
  if (!IsSet("SDL_VIDEODRIVER") && !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) {
    error = "neither DISPLAY nor WAYLAND_DISPLAY is set: start the game in a desktop session (over ssh, "
            "with X forwarding: ssh -X), or choose a video driver with SDL_VIDEODRIVER";
  } else if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    ready = true;
  } else {
    error = SDL_GetError();
  }
  if (!ready) {
    // Events alone still serve the terminate request.
    SDL_InitSubSystem(SDL_INIT_EVENTS);
  } else {
    // Keys reach the game as keys; an input method would take them for composing text.
    SDL_StopTextInput();
  }
  struct sigaction action {};
  action.sa_handler = OnTerminateSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &previousInt);
  sigaction(SIGTERM, &action, &previousTerm);
}

Platform::Video::~Video() {
  sigaction(SIGINT, &previousInt, nullptr);
  sigaction(SIGTERM, &previousTerm, nullptr);
  SDL_QuitSubSystem(ready ? SDL_INIT_VIDEO : SDL_INIT_EVENTS);
}

Platform::Platform() {
  Backend backend;
  backend.dialogs = &dialogs;
  backend.windows = &windows;
  backend.input = &input;
  backend.shell = &shell;
  backend.audio = &audio;
  backend.modal = &windows;
  previous_ = Install(backend);
}

Platform::~Platform() { Install(previous_); }

}  // namespace plat::sdl
