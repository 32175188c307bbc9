// What the SDL backend needs to know of an X11 session beyond what SDL tells: whether a window
// manager will honour a full-screen request, and the end of the session (an X error on one of the
// program's windows, or a lost connection), which becomes the terminate request.
#pragma once
#include <SDL.h>

namespace plat::sdl {

// True when the window is on an X11 display with no window manager that takes full-screen
// requests; false elsewhere (other video drivers, or a window manager that does).
bool X11LacksFullScreenManager(SDL_Window* window);

// Installs the error and exit handlers on the display of the first window that passes by (once
// per display connection), and SDL's event filter, which sees a window's destruction notice that
// SDL itself passes by; `onEnd` is called instead of ending the process. An error on any
// other resource goes to the handler that was there before (SDL's). A window stays watched after
// its destruction, whose errors arrive later (X ids are not handed out twice).
void WatchX11Window(SDL_Window* window, void (*onEnd)());
// True once the window is gone: destroyed by another client, or its connection lost. What the
// server has sent is read first without waiting, so that drawing never starts on a gone window
// (the software GL driver sizes its buffers from a geometry query that would then fail).
bool X11WindowGone(SDL_Window* window);
// Stops watching a window that SDL is about to make anew (as making an OpenGL renderer does), so
// that the old one's destruction is not taken for the end; watch it again afterwards. A window
// already gone stays so.
void ForgetX11Window(SDL_Window* window);
// Readies a window for SDL_DestroyWindow when another client has destroyed it already, or its
// connection is lost.
void BeforeX11WindowDestroy(SDL_Window* window);
// Forgets the SDL window, whose address a later window may take; its X errors stay watched.
void AfterX11WindowDestroy(SDL_Window* window);

}  // namespace plat::sdl
