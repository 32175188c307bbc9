// The SDL backend as a whole: SDL's start-up hints and the services it installs.
#include <csignal>

#include "platform/sdl/sdl_platform.h"

namespace plat::sdl {
namespace {

void OnTerminateSignal(int) { SdlWindows::RequestTerminate(); }

}  // namespace

Platform::Video::Video() {
  // Closing the last window asks the close question; it must not end the program by itself.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // Presents come at the end of a pass that drew; waiting for the vertical blank would slow
  // the frame loop, which paces itself.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  // Our own handlers turn SIGINT and SIGTERM into the terminate event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A desktop window does not hold off the screen saver.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  ready = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  if (!ready) {
    error = SDL_GetError();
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
