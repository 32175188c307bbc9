// What the SDL backend needs to know of an X11 session beyond what SDL tells.
#include "platform/sdl/x11_session.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <vector>

#if defined(SDL_VIDEO_DRIVER_X11) && defined(CORVANE_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#define CORVANE_WITH_X11 1
#endif

namespace plat::sdl {

#ifdef CORVANE_WITH_X11
namespace {

Display* gWatchedDisplay = nullptr;
struct Watched {
  SDL_Window* window;
  ::Window native;
  bool gone;  // destroyed by another client, or its connection lost
};
std::vector<Watched> gWatched;
void (*gOnEnd)() = nullptr;
XErrorHandler gPreviousHandler = nullptr;

bool X11Of(SDL_Window* window, Display*& display, ::Window& xwindow) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  display = info.info.x11.display;
  xwindow = info.info.x11.window;
  return display != nullptr;
}

// Our window was destroyed under us: the program ends through its normal shutdown. False when
// `native` is none of ours.
bool MarkGone(::Window native) {
  auto ours = std::find_if(gWatched.begin(), gWatched.end(), [&](const Watched& w) { return w.native == native; });
  if (ours == gWatched.end()) return false;
  if (!ours->gone) {
    ours->gone = true;
    if (gOnEnd) gOnEnd();
  }
  return true;
}

int OnXError(Display* display, XErrorEvent* error) {
  const bool gone = error->error_code == BadWindow || error->error_code == BadDrawable;
  if (display == gWatchedDisplay && gone && MarkGone(error->resourceid)) return 0;
  return gPreviousHandler ? gPreviousHandler(display, error) : 0;
}

// SDL takes its windows' events off Xlib's queue and passes a destruction by; each X event comes
// through here on its way, and none goes on to the game's queue.
int OnSdlEvent(void*, SDL_Event* event) {
  if (event->type != SDL_SYSWMEVENT) return 1;
  const SDL_SysWMmsg* message = event->syswm.msg;
  if (message && message->subsystem == SDL_SYSWM_X11 && message->msg.x11.event.type == DestroyNotify) {
    MarkGone(message->msg.x11.event.xdestroywindow.window);
  }
  return 0;
}

std::vector<Watched>::iterator WatchedOf(SDL_Window* window) {
  return std::find_if(gWatched.begin(), gWatched.end(), [&](const Watched& x) { return x.window == window; });
}

struct DestroySearch {
  ::Window native;
  bool found;
};
// Matches nothing: notes whether the queue holds the destruction of the window searched for.
Bool NoteDestroyed(Display*, XEvent* event, XPointer arg) {
  auto* search = reinterpret_cast<DestroySearch*>(arg);
  if (event->type == DestroyNotify && event->xdestroywindow.window == search->native) search->found = true;
  return False;
}

void OnConnectionLost(Display*, void*) {
  // Returning leaves the connection dead: Xlib calls on it return at once from now on, and no
  // window of it will send anything again.
  for (Watched& w : gWatched) w.gone = true;
  if (gOnEnd) gOnEnd();
}

int IgnoreXError(Display*, XErrorEvent*) { return 0; }
// Xlib's default report of a lost connection ends the process itself; returning hands the
// ending to the display's exit handler (ours on the watched display, Xlib's exit elsewhere).
int OnIOError(Display*) { return 0; }

// The window named by `property` on `window`, or 0.
::Window WindowProperty(Display* display, ::Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ::Window result = 0;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count,
                         &after, &data) == Success &&
      type == XA_WINDOW && format == 32 && count == 1 && data) {
    result = static_cast<::Window>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data) XFree(data);
  return result;
}

bool SupportsFullScreenState(Display* display, ::Window root) {
  Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
  Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(display, root, supported, 0, 4096, False, XA_ATOM, &type, &format, &count,
                         &after, &data) == Success &&
      type == XA_ATOM && format == 32 && data) {
    const auto* atoms = reinterpret_cast<const unsigned long*>(data);
    found = std::find(atoms, atoms + count, fullScreen) != atoms + count;
  }
  if (data) XFree(data);
  return found;
}

}  // namespace

bool X11LacksFullScreenManager(SDL_Window* window) {
  Display* display = nullptr;
  ::Window xwindow = 0;
  if (!X11Of(window, display, xwindow)) return false;
  // A window manager names its check window on the root and on the check window itself; a name
  // left behind by one that has gone points at nothing (its error is not the session's end).
  ::Window root = DefaultRootWindow(display);
  Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  XSync(display, False);
  XErrorHandler previous = XSetErrorHandler(IgnoreXError);
  ::Window manager = WindowProperty(display, root, check);
  bool running = manager != 0 && WindowProperty(display, manager, check) == manager;
  XSync(display, False);
  XSetErrorHandler(previous);
  return !(running && SupportsFullScreenState(display, root));
}

void WatchX11Window(SDL_Window* window, void (*onEnd)()) {
  Display* display = nullptr;
  ::Window xwindow = 0;
  if (!X11Of(window, display, xwindow)) return;
  gOnEnd = onEnd;
  if (display != gWatchedDisplay) {
    gWatchedDisplay = display;
    gWatched.clear();
    gPreviousHandler = XSetErrorHandler(OnXError);
    XSetIOErrorExitHandler(display, OnConnectionLost, nullptr);
    XSetIOErrorHandler(OnIOError);
    SDL_SetEventFilter(OnSdlEvent, nullptr);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  }
  gWatched.push_back(Watched{window, xwindow, false});
}

bool X11WindowGone(SDL_Window* window) {
  auto w = WatchedOf(window);
  if (w == gWatched.end()) return false;
  if (!w->gone) {
    // Reads what the server has sent without blocking and looks through the queue, leaving it
    // as it was: the end of the connection, or the window's destruction, shows here.
    XEvent unused;
    DestroySearch search{w->native, false};
    XCheckIfEvent(gWatchedDisplay, &unused, NoteDestroyed, reinterpret_cast<XPointer>(&search));
    if (search.found) MarkGone(w->native);
  }
  return w->gone;
}

void BeforeX11WindowDestroy(SDL_Window* window) {
  auto w = WatchedOf(window);
  if (w == gWatched.end() || !w->gone) return;
  // Hiding a window waits for its unmap notice, which a destroyed window never sends; the wait
  // finds this one in the queue.
  XEvent unmapped{};
  unmapped.xunmap.type = UnmapNotify;
  unmapped.xunmap.display = gWatchedDisplay;
  unmapped.xunmap.event = w->native;
  unmapped.xunmap.window = w->native;
  XPutBackEvent(gWatchedDisplay, &unmapped);
}

void ForgetX11Window(SDL_Window* window) {
  auto w = WatchedOf(window);
  if (w != gWatched.end() && !w->gone) gWatched.erase(w);
}

void AfterX11WindowDestroy(SDL_Window* window) {
  // Its errors are still ours, but the SDL window may be made anew at the same address.
  auto w = WatchedOf(window);
  if (w != gWatched.end()) w->window = nullptr;
}

#else

bool X11LacksFullScreenManager(SDL_Window*) { return false; }
void WatchX11Window(SDL_Window*, void (*)()) {}
bool X11WindowGone(SDL_Window*) { return false; }
void BeforeX11WindowDestroy(SDL_Window*) {}
void ForgetX11Window(SDL_Window*) {}
void AfterX11WindowDestroy(SDL_Window*) {}

#endif

}  // namespace plat::sdl
