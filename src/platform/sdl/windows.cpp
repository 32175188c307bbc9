// The windows of the SDL backend: SDL windows, their surfaces or renderers, their client images and
// presents.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <csignal>

#include "platform/blit_clip.h"
#include "platform/encoding.h"
#include "platform/pixel_rows.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/x11_session.h"

namespace plat::sdl {
namespace {

// Written from a signal handler, hence the type, and global because a handler has no object to
// reach. It stays raised until TakeTerminateRequest clears it.
volatile std::sig_atomic_t gTerminateRequested = 0;

// The client area covers the rectangle of a dirty region so far and a new one.
void Unite(SDL_Rect& dirty, const SDL_Rect& more) {
  // An empty rectangle means nothing was drawn since the last present, so the new one stands
  // alone. Otherwise the result is the bounding box: (0, 0, 10, 10) with (20, 5, 10, 10) gives (0,
  // 0, 30, 15). The undrawn pixels inside the box do no harm, since the framebuffer holds the full
  // picture.
  if (dirty.w <= 0 || dirty.h <= 0) {
    dirty = more;
    return;
  }
  SDL_Rect out;
  SDL_UnionRect(&dirty, &more, &out);
  dirty = out;
}

// Compares against the whole mask, so a style with just some of the caption's bits counts as
// frameless.
bool Framed(uint32_t windowStyle) { return (windowStyle & style::kCaption) == style::kCaption; }

// On Linux a graphics processor shows as a DRM device or NVIDIA's control device; without one,
// any OpenGL there is a software rasteriser.
bool MayHaveGraphicsHardware() {
#ifdef __linux__
  return access("/dev/dri", F_OK) == 0 || access("/dev/nvidiactl", F_OK) == 0;
#else
  return true;
#endif
}

// Whether an OpenGL renderer draws through a software rasteriser (asked of its current context).
bool RasterisesInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned kGlRenderer = 0x1F01;
  const auto* name = getString ? reinterpret_cast<const char*>(getString(kGlRenderer)) : nullptr;
  if (!name) return true;
  for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SWR"}) {
    if (std::strstr(name, soft)) return true;
  }
  return false;
}

// The renderer for scaled output: the one SDL picks when it draws on graphics hardware (or the
// one a user named), else SDL's own software renderer, which costs a fraction of a software
// rasteriser's quad and loads no driver.
SDL_Renderer* CreateScalingRenderer(SDL_Window* window) {
  const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const bool userChose = named && *named;
  if (userChose || MayHaveGraphicsHardware()) {
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer && (userChose || !RasterisesInSoftware(renderer))) return renderer;
    if (renderer) SDL_DestroyRenderer(renderer);
  }
  return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

// A movie frame (bottom-up BGR24) stretched upright over a 0x00RRGGBB surface.
void DrawMovieFrame(SDL_Surface* surface, const ImageView& frame) {
  for (int32_t y = 0; y < surface->h; ++y) {
    const uint8_t* src = PictureRow(frame, static_cast<int32_t>(int64_t{y} * frame.height / surface->h));
    auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                            static_cast<ptrdiff_t>(y) * surface->pitch);
    if (frame.width == surface->w) {
      BgrToXrgb(dst, src, static_cast<size_t>(surface->w));
      continue;
    }
    for (int32_t x = 0; x < surface->w; ++x) {
      BgrToXrgb(dst + x, src + int64_t{x} * frame.width / surface->w * 3, 1);
    }
  }
}

}  // namespace

// Runs inside signal handlers and as the callback of the X11 watch, so it does no more than raise
// the flag. Pushing an event here could break into a change of the queue that is already under
// way.
void SdlWindows::RequestTerminate() { gTerminateRequested = 1; }

SdlWindows::~SdlWindows() {
  // SDL's objects are raw pointers that Window does not free itself, so each window is released
  // before the map drops it.
  for (auto& [handle, w] : windows_) Release(*w);
  windows_.clear();
  if (arrow_) SDL_FreeCursor(arrow_);
}

bool SdlWindows::RegisterClass(const WindowClass& windowClass) {
  // Without a display nothing can be registered.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || windowClass.name.empty()) return false;
  // The first registration of a name wins: a second one leaves the stored class as it was and
  // returns false.
  return classes_.emplace(windowClass.name, windowClass).second;
}

WindowHandle SdlWindows::CreateWindow(std::string_view className, std::string_view titleSjis,
                                      uint32_t windowStyle, int32_t x, int32_t y,
                                      int32_t outerWidth, int32_t outerHeight) {
  auto cls = classes_.find(std::string(className));
  if (cls == classes_.end()) return kNoWindow;
  Rect frame = AdjustForFrame(Rect{}, windowStyle);
  int32_t cw = outerWidth - frame.Width();
  int32_t ch = outerHeight - frame.Height();
  if (cw <= 0 || ch <= 0) return kNoWindow;

  // Hidden until shown, as a window without the visible style is.
  uint32_t flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
  if (!Framed(windowStyle)) flags |= SDL_WINDOW_BORDERLESS;
  auto w = std::make_unique<Window>();
  w->window = SDL_CreateWindow(SjisToUtf8(titleSjis).c_str(), x - frame.left, y - frame.top, cw, ch,
                               flags);
  if (!w->window) return kNoWindow;
  WatchX11Window(w->window, &SdlWindows::RequestTerminate);
  w->style = windowStyle;
  w->background = cls->second.backgroundRgb & 0xFFFFFFu;
  if (!ResizeClient(*w, cw, ch)) {
    Release(*w);
    return kNoWindow;
  }
  Fit(*w);
  if (!arrow_) arrow_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  if (arrow_ && cls->second.cursor == Cursor::kArrow) SDL_SetCursor(arrow_);

  WindowHandle handle = nextHandle_++;
  windows_.emplace(handle, std::move(w));
  return handle;
}

bool SdlWindows::ResizeClient(Window& w, int32_t width, int32_t height) {
  if (w.frame && width == w.width && height == w.height) return true;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), w.background);
  for (int32_t row = 0; row < std::min(height, w.height); ++row) {
    std::copy_n(&w.pixels[static_cast<size_t>(row) * static_cast<size_t>(w.width)],
                std::min(width, w.width), &pixels[static_cast<size_t>(row) * static_cast<size_t>(width)]);
  }
  SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32, width * 4,
                                                          SDL_PIXELFORMAT_RGB888);
  if (!frame) return false;
  SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
  if (w.frame) SDL_FreeSurface(w.frame);
  w.frame = frame;
  w.pixels = std::move(pixels);
  w.width = width;
  w.height = height;
  w.dirty = SDL_Rect{0, 0, width, height};
  return !w.renderer || MakeTexture(w);
}

void SdlWindows::Fit(Window& w) {
  int pw = 0, ph = 0;
  SDL_GetWindowSizeInPixels(w.window, &pw, &ph);
  const bool oneToOne = pw == w.width && ph == w.height &&
                        SDL_GetWindowPixelFormat(w.window) == SDL_PIXELFORMAT_RGB888;
  if (oneToOne && w.renderer) DropRenderer(w);
  // Without a renderer the picture still shows, unscaled at the top left.
  if (!oneToOne && !w.renderer) MakeRenderer(w);
}

bool SdlWindows::MakeRenderer(Window& w) {
  // A GL renderer may make the native window anew: SDL's own destruction of the old one is not
  // the session's end.
  ForgetX11Window(w.window);
  w.renderer = CreateScalingRenderer(w.window);
  WatchX11Window(w.window, &SdlWindows::RequestTerminate);
  w.surface = nullptr;
  if (!w.renderer) return false;
  // The bars around the scaled picture are black whatever the class's background.
  SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
  if (!MakeTexture(w)) {
    DropRenderer(w);
    return false;
  }
  w.dirty = SDL_Rect{0, 0, w.width, w.height};
  if (w.movieShown) UploadMovie(w);
  return true;
}

bool SdlWindows::MakeTexture(Window& w) {
  if (w.texture) SDL_DestroyTexture(w.texture);
  w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                w.width, w.height);
  // Whatever the window's size in pixels (high DPI, full screen), the client is scaled into it
  // with black bars, and mouse positions come back in client coordinates.
  SDL_RenderSetLogicalSize(w.renderer, w.width, w.height);
  return w.texture != nullptr;
}

void SdlWindows::DropRenderer(Window& w) {
  if (w.movie) SDL_DestroyTexture(w.movie);
  if (w.texture) SDL_DestroyTexture(w.texture);
  if (w.renderer) SDL_DestroyRenderer(w.renderer);
  w.movie = nullptr;
  w.texture = nullptr;
  w.renderer = nullptr;
  // The surface the renderer drew into holds its picture, not the framebuffer.
  w.surface = nullptr;
  w.repaint = true;
}

bool SdlWindows::UploadMovie(Window& w) {
  int tw = 0, th = 0;
  if (w.movie && (SDL_QueryTexture(w.movie, nullptr, nullptr, &tw, &th) != 0 || tw != w.movieWidth ||
                  th != w.movieHeight)) {
    SDL_DestroyTexture(w.movie);
    w.movie = nullptr;
  }
  if (!w.movie) {
    w.movie = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STREAMING,
                                w.movieWidth, w.movieHeight);
  }
  return w.movie && SDL_UpdateTexture(w.movie, nullptr, w.movieFrame.data(), w.movieStride) == 0;
}

void SdlWindows::Release(Window& w) {
  DropRenderer(w);
  if (w.frame) SDL_FreeSurface(w.frame);
  w.frame = nullptr;
  if (w.window) {
    BeforeX11WindowDestroy(w.window);
    SDL_DestroyWindow(w.window);
    AfterX11WindowDestroy(w.window);
  }
  w.window = nullptr;
}

void SdlWindows::DestroyWindow(WindowHandle window) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  Release(*it->second);
  windows_.erase(it);
  // Done here because the handle has left the map: a focus loss that SDL reports later finds no
  // window in Translate and is dropped. Input stays active while another window has the focus.
  if (focused_.erase(window) != 0 && focused_.empty()) {
    input_.SetActive(false);
  }
  // Queued after the removal, so by the time the engine reads kDestroy, IsWindow already answers
  // false for the handle.
  Push(EventType::kDestroy, window);
}

SdlWindows::Window* SdlWindows::Find(WindowHandle window) const {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : it->second.get();
}

SDL_Window* SdlWindows::Native(WindowHandle window) const {
  Window* w = Find(window);
  return w ? w->window : nullptr;
}

SDL_Renderer* SdlWindows::Renderer(WindowHandle window) const {
  Window* w = Find(window);
  return w ? w->renderer : nullptr;
}

WindowHandle SdlWindows::FromId(uint32_t windowId) const {
  for (const auto& [handle, w] : windows_) {
    // SDL's events name windows by SDL's own id, not by the engine's handle, so the id is compared
    // with that of each open window.
    if (SDL_GetWindowID(w->window) == windowId) return handle;
  }
  return kNoWindow;
}

void SdlWindows::Show(WindowHandle window, ShowCommand command) {
  Window* w = Find(window);
  if (!w) return;
  if (command == ShowCommand::kHide) {
    SDL_HideWindow(w->window);
    return;
  }
  SDL_ShowWindow(w->window);
  if (command == ShowCommand::kShowNormal) SDL_RestoreWindow(w->window);
  // SDL may not have kept the picture while the window was hidden, so the next Present draws even
  // if nothing was blitted.
  w->repaint = true;
}

void SdlWindows::SetForeground(WindowHandle window) {
  Window* w = Find(window);
  if (!w) return;
  SDL_RaiseWindow(w->window);
  // Nobody else would hand out the keyboard focus on X without a window manager (and the
  // pointer's focus there never reaches SDL): the window brought to the front takes it.
  if (X11LacksFullScreenManager(w->window)) SDL_SetWindowInputFocus(w->window);
  // Drivers without a window manager never hand out the focus: the window brought to the front
  // takes it, as on a desktop.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    focus.window.windowID = SDL_GetWindowID(w->window);
    SDL_PushEvent(&focus);
  }
}

void SdlWindows::SetTitle(WindowHandle window, std::string_view titleSjis) {
  if (Window* w = Find(window)) SDL_SetWindowTitle(w->window, SjisToUtf8(titleSjis).c_str());
}

void SdlWindows::SetStyle(WindowHandle window, uint32_t windowStyle) {
  Window* w = Find(window);
  if (!w) return;
  w->style = windowStyle;
  SDL_SetWindowBordered(w->window, Framed(windowStyle) ? SDL_TRUE : SDL_FALSE);
}

void SdlWindows::Place(WindowHandle window, int32_t x, int32_t y, int32_t outerWidth,
                       int32_t outerHeight, ZOrder zOrder) {
  Window* w = Find(window);
  if (!w) return;
  // Stacking comes before the full-screen test, so it changes even when the geometry below is left
  // alone.
  if (zOrder == ZOrder::kTopmost || zOrder == ZOrder::kNotTopmost) {
    SDL_SetWindowAlwaysOnTop(w->window, zOrder == ZOrder::kTopmost ? SDL_TRUE : SDL_FALSE);
  }
  // Full screen, SDL owns the window's geometry and gives it back when the mode is restored.
  if (w->fullScreen) return;
  Rect frame = AdjustForFrame(Rect{}, w->style);
  int32_t cw = outerWidth - frame.Width();
  int32_t ch = outerHeight - frame.Height();
  if (cw <= 0 || ch <= 0) return;
  SDL_SetWindowPosition(w->window, x - frame.left, y - frame.top);
  SDL_SetWindowSize(w->window, cw, ch);
  ResizeClient(*w, cw, ch);
}

Rect SdlWindows::ClientRect(WindowHandle window) {
  Window* w = Find(window);
  // This is the framebuffer's size, not the window's size on screen: a 640 by 480 client stretched
  // over a full-screen display still reports 640 by 480.
  return w ? Rect{0, 0, w->width, w->height} : Rect{};
}

Rect SdlWindows::AdjustForFrame(const Rect& client, uint32_t) { return client; }

int32_t SdlWindows::ScreenWidth() {
  SDL_DisplayMode mode;
  return SDL_GetCurrentDisplayMode(0, &mode) == 0 ? mode.w : 0;
}

int32_t SdlWindows::ScreenHeight() {
  SDL_DisplayMode mode;
  return SDL_GetCurrentDisplayMode(0, &mode) == 0 ? mode.h : 0;
}

int32_t SdlWindows::ScreenBitsPerPixel() {
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(0, &mode) != 0) return 0;
  // A desktop of 32-bit pixels reports 24 bits of colour; count it as 32, as it is stored.
  int bytes = SDL_BYTESPERPIXEL(mode.format);
  // A 32-bit format with 24 colour bits takes 4 bytes and gives 32. Formats under 3 bytes report
  // their colour bits, so 5-6-5 gives 16 and 5-5-5 gives 15, though both take 2 bytes.
  return bytes >= 3 ? bytes * 8 : static_cast<int32_t>(SDL_BITSPERPIXEL(mode.format));
}

int32_t SdlWindows::ChangeDisplayMode(int32_t width, int32_t height) {
  constexpr int32_t kChangeFailed = -1;
  if (windows_.empty()) return kChangeFailed;
  // Each window goes full screen on the display it is on. The framebuffers keep their size, and
  // the renderer scales them.
  for (auto& [handle, w] : windows_) {
    int display = SDL_GetWindowDisplayIndex(w->window);
    SDL_DisplayMode current;
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &current) != 0) return kChangeFailed;
    // A real mode of that size and the current depth, else the desktop's mode scaled.
    SDL_DisplayMode best{};
    bool found = false;
    for (int i = 0, n = SDL_GetNumDisplayModes(display); i < n; ++i) {
      SDL_DisplayMode m;
      if (SDL_GetDisplayMode(display, i, &m) != 0) continue;
      if (m.w != width || m.h != height) continue;
      if (SDL_BITSPERPIXEL(m.format) != SDL_BITSPERPIXEL(current.format)) continue;
      // Among modes of equal size and depth the highest refresh rate wins: of 60 and 144 Hz, 144
      // is kept.
      if (!found || m.refresh_rate > best.refresh_rate) best = m;
      found = true;
    }
    int result = -1;
    if (X11LacksFullScreenManager(w->window)) {
      result = CoverDisplay(*w, display) ? 0 : -1;
    } else {
      if (found && SDL_SetWindowDisplayMode(w->window, &best) == 0) {
        result = SDL_SetWindowFullscreen(w->window, SDL_WINDOW_FULLSCREEN);
      }
      // Reached when no mode matched, or when setting the mode or switching to it failed.
      if (result != 0) result = SDL_SetWindowFullscreen(w->window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    if (result != 0) {
      // Windows earlier in the loop may have switched already, so they are put back. The one that
      // failed is not yet marked full screen and is passed over.
      RestoreDisplayMode();
      return kChangeFailed;
    }
    w->fullScreen = true;
    w->repaint = true;
  }
  displayChanged_ = true;
  return 0;
}

void SdlWindows::RestoreDisplayMode() {
  for (auto& [handle, w] : windows_) {
    // Windows that never went full screen are skipped, so calling this without a mode change
    // leaves them untouched.
    if (!w->fullScreen) continue;
    if (w->coversDisplay) {
      UncoverDisplay(*w);
    } else {
      SDL_SetWindowFullscreen(w->window, 0);
    }
    w->fullScreen = false;
    w->repaint = true;
  }
  displayChanged_ = false;
}

bool SdlWindows::CoverDisplay(Window& w, int display) {
  // Nobody would act on a full-screen request: the window is laid over the whole display (the
  // desktop's mode; changing the mode would leave it uncovered the same way), and the renderer
  // scales the picture into its real size.
  SDL_Rect bounds;
  if (SDL_GetDisplayBounds(display, &bounds) != 0) return false;
  // The place and size must be read before the window is changed below, since UncoverDisplay puts
  // back exactly these values.
  SDL_GetWindowPosition(w.window, &w.windowed.x, &w.windowed.y);
  SDL_GetWindowSize(w.window, &w.windowed.w, &w.windowed.h);
  SDL_SetWindowBordered(w.window, SDL_FALSE);
  SDL_SetWindowSize(w.window, bounds.w, bounds.h);
  SDL_SetWindowPosition(w.window, bounds.x, bounds.y);
  SDL_RaiseWindow(w.window);
  w.coversDisplay = true;
  return true;
}

void SdlWindows::UncoverDisplay(Window& w) {
  SDL_SetWindowSize(w.window, w.windowed.w, w.windowed.h);
  SDL_SetWindowPosition(w.window, w.windowed.x, w.windowed.y);
  // The border follows the current style, so a SetStyle made while the display was covered is
  // honoured.
  SDL_SetWindowBordered(w.window, Framed(w.style) ? SDL_TRUE : SDL_FALSE);
  w.coversDisplay = false;
}

void SdlWindows::Blit(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height,
                      const ImageView& source, int32_t sourceX, int32_t sourceY) {
  Window* w = Find(window);
  if (!w) return;
  BlitRect r{x, y, width, height, sourceX, sourceY};
  // Clipping may shrink the rectangle and shift the source origin to match. The rows below rely on
  // it to stay inside both pictures, and false means nothing is left to copy.
  if (!ClipBlit(r, source, w->width, w->height)) return;
  for (int32_t row = 0; row < r.height; ++row) {
    // The source has 3 bytes per pixel, and PictureRow finds the row that counts as this one from
    // the top. The framebuffer is indexed by pixel: in a 640-wide client, (10, 2) is element 2 *
    // 640 + 10 = 1290.
    const uint8_t* src = PictureRow(source, r.sourceY + row) + static_cast<ptrdiff_t>(r.sourceX) * 3;
    uint32_t* dst = &w->pixels[static_cast<size_t>(r.y + row) * static_cast<size_t>(w->width) +
                               static_cast<size_t>(r.x)];
    BgrToXrgb(dst, src, static_cast<size_t>(r.width));
  }
  Unite(w->dirty, SDL_Rect{r.x, r.y, r.width, r.height});
}

void SdlWindows::Present(WindowHandle window) {
  Window* w = Find(window);
  if (!w) return;
  bool dirty = w->dirty.w > 0 && w->dirty.h > 0;
  // Idle passes cost nothing: only a pass that drew, or a window that lost its picture, shows.
  if (!dirty && !w->repaint) return;
  // A window gone with its display draws nothing more; the terminate request is on its way.
  // Asked again just before the driver queries the window as it draws.
  if (X11WindowGone(w->window)) return;
  Fit(*w);
  if (!(w->renderer ? PresentRenderer(*w) : PresentSurface(*w))) return;
  w->dirty = SDL_Rect{0, 0, 0, 0};
  w->repaint = false;
  ++w->presents;
}

bool SdlWindows::PresentSurface(Window& w) {
  if (X11WindowGone(w.window)) return false;
  SDL_Surface* surface = SDL_GetWindowSurface(w.window);
  if (!surface) return false;
  // A new surface, or a window that lost its picture, takes the whole framebuffer.
  SDL_Rect shown = w.dirty;
  if (surface != w.surface || w.repaint) shown = SDL_Rect{0, 0, w.width, w.height};
  w.surface = surface;
  if (w.movieOn && w.movieShown) {
    if (surface->format->format != SDL_PIXELFORMAT_RGB888) return false;
    DrawMovieFrame(surface, ImageView{w.movieFrame.data(), w.movieWidth, w.movieHeight, w.movieStride});
    shown = SDL_Rect{0, 0, surface->w, surface->h};
    // The framebuffer comes back whole when the movie ends.
    w.surface = nullptr;
  } else {
    SDL_Rect target = shown;
    if (SDL_BlitSurface(w.frame, &shown, surface, &target) != 0) return false;
  }
  return SDL_UpdateWindowSurfaceRects(w.window, &shown, 1) == 0;
}

bool SdlWindows::PresentRenderer(Window& w) {
  if (w.dirty.w > 0 && w.dirty.h > 0) {
    const uint32_t* first = &w.pixels[static_cast<size_t>(w.dirty.y) * static_cast<size_t>(w.width) +
                                      static_cast<size_t>(w.dirty.x)];
    SDL_UpdateTexture(w.texture, &w.dirty, first, w.width * 4);
  }
  if (X11WindowGone(w.window)) return false;
  SDL_RenderClear(w.renderer);
  if (w.movieOn && w.movieShown && w.movie) {
    // Movie frames are uploaded bottom-up as they come and turned upright here.
    SDL_RenderCopyEx(w.renderer, w.movie, nullptr, nullptr, 0.0, nullptr, SDL_FLIP_VERTICAL);
  } else {
    SDL_RenderCopy(w.renderer, w.texture, nullptr, nullptr);
  }
  SDL_RenderPresent(w.renderer);
  return true;
}

void SdlWindows::SetMovieOverlay(WindowHandle window, bool on) {
  Window* w = Find(window);
  if (!w || w->movieOn == on) return;
  w->movieOn = on;
  w->movieShown = false;
  w->repaint = true;
  // Brings back the client picture at once; the repaint flag set above makes Present draw even
  // with nothing dirty.
  if (!on) Present(window);
}

void SdlWindows::ShowMovieFrame(WindowHandle window, const ImageView& frame) {
  Window* w = Find(window);
  if (!w || !w->movieOn || !frame.bits || frame.width <= 0 || frame.height <= 0) return;
  // Kept for a box that opens over the movie, and drawn from here at 1:1.
  const size_t bytes = static_cast<size_t>(frame.stride) * static_cast<size_t>(frame.height);
  w->movieFrame.assign(frame.bits, frame.bits + bytes);
  w->movieWidth = frame.width;
  w->movieHeight = frame.height;
  w->movieStride = frame.stride;
  if (w->renderer && !UploadMovie(*w)) return;
  w->movieShown = true;
  w->repaint = true;
  Present(window);
}

bool SdlWindows::MovieOverlayFrame(WindowHandle window, ImageView& frame) {
  Window* w = Find(window);
  if (!w || !w->movieOn || !w->movieShown) return false;
  // The view points into the window's own copy, so it holds only until the next ShowMovieFrame or
  // the window's destruction.
  frame = ImageView{w->movieFrame.data(), w->movieWidth, w->movieHeight, w->movieStride};
  return true;
}

uint64_t SdlWindows::Presents(WindowHandle window) const {
  Window* w = Find(window);
  return w ? w->presents : 0;
}

std::array<uint8_t, 3> SdlWindows::Pixel(WindowHandle window, int32_t x, int32_t y) const {
  Window* w = Find(window);
  // Black stands for an unknown window or a position outside the client, so it cannot be told from
  // a black pixel.
  if (!w || x < 0 || y < 0 || x >= w->width || y >= w->height) return {0, 0, 0};
  uint32_t p = w->pixels[static_cast<size_t>(y) * static_cast<size_t>(w->width) + static_cast<size_t>(x)];
  // The low byte is blue: 0x00112233 comes back as 0x33, 0x22, 0x11.
  return {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p >> 16)};
}

void SdlWindows::Push(EventType type, WindowHandle window) {
  Event e;
  e.type = type;
  e.window = window;
  events_.push_back(e);
}

bool SdlWindows::TakeTerminateRequest() {
  if (!gTerminateRequested) return false;
  // Lowered before the event is queued, so a signal arriving afterwards is kept for the next
  // drain. Several signals before one drain give a single kTerminate.
  gTerminateRequested = 0;
  Push(EventType::kTerminate, kNoWindow);
  return true;
}

void SdlWindows::Drain() {
  // Comes before the test for SDL's events, so a terminate request gets through even when SDL's
  // event system is not running.
  TakeTerminateRequest();
  if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return;
  SDL_PumpEvents();
  SDL_Event batch[64];
  int n;
  // SDL_PeepEvents does not pump, hence the call above. It is repeated until nothing is left: 150
  // waiting events come as 64, 64 and 22.
  while ((n = SDL_PeepEvents(batch, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0) {
    for (int i = 0; i < n; ++i) Translate(batch[i]);
  }
}

void SdlWindows::Translate(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      Push(EventType::kTerminate, kNoWindow);
      break;
    case SDL_WINDOWEVENT: {
      WindowHandle handle = FromId(e.window.windowID);
      Window* w = Find(handle);
      if (!w) break;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          Push(EventType::kClose, handle);
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          w->repaint = true;
          Push(EventType::kPaint, handle);
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          w->repaint = true;
          // At once, so that the mouse positions that follow are mapped for the new size.
          if (!X11WindowGone(w->window)) Fit(*w);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST: {
          // The application is active while any of its windows has the focus.
          bool wasActive = !focused_.empty();
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            focused_.insert(handle);
          } else {
            focused_.erase(handle);
          }
          bool active = !focused_.empty();
          if (active != wasActive) {
            input_.SetActive(active);
            Event activate;
            activate.type = EventType::kActivateApp;
            activate.window = handle;
            activate.active = active;
            events_.push_back(activate);
          }
          break;
        }
        default:
          break;
      }
      break;
    }
    case SDL_MOUSEMOTION: {
      // At 1:1 the position is in client coordinates; scaled, SDL's renderer has mapped it.
      WindowHandle handle = FromId(e.motion.windowID);
      Window* w = Find(handle);
      input_.OnMotion(e.motion.xrel, e.motion.yrel);
      if (!w || e.motion.x < 0 || e.motion.y < 0 || e.motion.x >= w->width || e.motion.y >= w->height) {
        break;
      }
      Event move;
      move.type = EventType::kMouseMove;
      move.window = handle;
      move.x = e.motion.x;
      move.y = e.motion.y;
      events_.push_back(move);
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (e.key.repeat == 0) input_.OnKey(e.key.keysym.scancode, e.type == SDL_KEYDOWN);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      input_.OnButton(e.button.button, e.type == SDL_MOUSEBUTTONDOWN);
      break;
    case SDL_MOUSEWHEEL: {
      int32_t away = e.wheel.y;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) away = -away;
      input_.OnWheel(away);
      break;
    }
    default:
      break;
  }
}

bool SdlWindows::PollEvent(Event& event) {
  // SDL is asked only once the earlier events are used up, so they come out in order. False means
  // that a fresh drain brought nothing.
  if (events_.empty()) Drain();
  if (events_.empty()) return false;
  event = events_.front();
  events_.pop_front();
  return true;
}

void SdlWindows::PostQuit(int32_t code) {
  Event e;
  e.type = EventType::kQuit;
  e.code = code;
  // Goes to the back of the queue, so events already waiting are delivered before the quit.
  events_.push_back(e);
}

}  // namespace plat::sdl
