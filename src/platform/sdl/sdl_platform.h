// The SDL2 backend: windows with a client framebuffer, copied into the window's own surface while
// the window shows it 1:1 and scaled through a renderer otherwise; DirectInput-style devices fed
// from SDL's events, SDL's message boxes and open-URL.
//
// Everything here runs on the main thread. The window system drains SDL's queue when the engine
// polls its events; keys, buttons and the wheel found there go to the input system, and only
// while the application is active (one of its windows has the keyboard focus).
#pragma once
#include <SDL.h>
#include <signal.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/audio_sdl.h"

namespace plat::sdl {

// The engine's key code of an SDL scancode; 0 for keys the engine's key set lacks.
uint8_t DirectInputKey(SDL_Scancode scancode);
// The device's button of an SDL button (left, right, middle, fourth: 0 to 3); -1 for others.
int ButtonIndex(uint8_t sdlButton);

// Device state as the event drain leaves it. A key or button that went down since the last read
// stays "tapped" until that read, so a press and release within one pass is still seen once.
struct InputFeed {
  std::array<bool, 256> keyDown{};
  std::array<bool, 256> keyTapped{};
  std::array<bool, 4> buttonDown{};
  std::array<bool, 4> buttonTapped{};
  int32_t dx = 0, dy = 0, wheel = 0;  // accumulated since the last mouse read
  bool active = false;
  uint32_t deactivations = 0;  // a device acquired before the latest one has lost its input
};

class SdlInput final : public InputSystem {
 public:
  int32_t Open() override;
  int32_t CreateDevice(DeviceKind kind, std::unique_ptr<InputDevice>& device) override;

  // Fed by the window system's event drain.
  void OnKey(SDL_Scancode scancode, bool down);
  void OnButton(uint8_t sdlButton, bool down);
  void OnWheel(int32_t notchesAway);
  void OnMotion(int32_t dx, int32_t dy);
  // Deactivation forgets every held key and button, as foreground devices do.
  void SetActive(bool active);
  bool Active() const { return feed_.active; }

  // Keys and buttons that go down and up while a form is open, without reaching the devices.
  void TrackKey(SDL_Scancode scancode, bool down);
  void TrackButton(uint8_t sdlButton, bool down);
  // The devices forget every held key and button; those still held count as up until released.
  void ForgetHeld();

 private:
  InputFeed feed_;
  std::array<bool, 256> held_{};
  std::array<bool, 4> heldButtons_{};
  std::array<bool, 256> ignoredUntilUp_{};
  std::array<bool, 4> ignoredButtonsUntilUp_{};
};

class SdlWindows final : public WindowSystem, public ModalEvents {
 public:
  explicit SdlWindows(SdlInput& input) : input_(input) {}
  ~SdlWindows() override;
  SdlWindows(const SdlWindows&) = delete;
  SdlWindows& operator=(const SdlWindows&) = delete;

  bool RegisterClass(const WindowClass& windowClass) override;
  WindowHandle CreateWindow(std::string_view className, std::string_view titleSjis, uint32_t style,
                            int32_t x, int32_t y, int32_t outerWidth,
                            int32_t outerHeight) override;
  void DestroyWindow(WindowHandle window) override;
  bool IsWindow(WindowHandle window) override { return windows_.count(window) != 0; }
  void Show(WindowHandle window, ShowCommand command) override;
  void SetForeground(WindowHandle window) override;
  void SetTitle(WindowHandle window, std::string_view titleSjis) override;
  void SetStyle(WindowHandle window, uint32_t style) override;
  void Place(WindowHandle window, int32_t x, int32_t y, int32_t outerWidth, int32_t outerHeight,
             ZOrder zOrder) override;
  Rect ClientRect(WindowHandle window) override;
  // The window manager draws the frame outside the area SDL places, so the frame adds nothing.
  Rect AdjustForFrame(const Rect& client, uint32_t style) override;
  int32_t ScreenWidth() override;
  int32_t ScreenHeight() override;
  int32_t ScreenBitsPerPixel() override;
  int32_t ChangeDisplayMode(int32_t width, int32_t height) override;
  void RestoreDisplayMode() override;
  void Blit(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height,
            const ImageView& source, int32_t sourceX, int32_t sourceY) override;
  void Present(WindowHandle window) override;
  // The overlay's frames are drawn in place of the framebuffer.
  void SetMovieOverlay(WindowHandle window, bool on) override;
  void ShowMovieFrame(WindowHandle window, const ImageView& frame) override;
  bool MovieOverlayFrame(WindowHandle window, ImageView& frame) override;
  bool PollEvent(Event& event) override;
  void PostQuit(int32_t code) override;

  // The feed of in-window forms (modal.cpp).
  bool WaitEvent(ModalEvent& event, uint32_t timeoutMs) override;
  void SetTextInput(WindowHandle window, bool on, const Rect& area) override;
  void ForgetGameInput() override { input_.ForgetHeld(); }
  std::string ClipboardText() override;

  // Raised by the SIGINT and SIGTERM handlers; the next drain turns it into kTerminate.
  static void RequestTerminate();

  // For tests and the other SDL services.
  SDL_Window* Native(WindowHandle window) const;
  // The scaling renderer; none while the window shows its framebuffer 1:1.
  SDL_Renderer* Renderer(WindowHandle window) const;
  // Blue, green, red of a pixel of the client framebuffer, (0, 0) the top-left corner.
  std::array<uint8_t, 3> Pixel(WindowHandle window, int32_t x, int32_t y) const;
  uint64_t Presents(WindowHandle window) const;

 private:
  struct Window {
    SDL_Window* window = nullptr;
    // Scaled output only: the renderer and the framebuffer's texture.
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    // 1:1 output: the window surface the framebuffer was last copied to (a new one holds nothing).
    SDL_Surface* surface = nullptr;
    uint32_t style = 0;
    uint32_t background = 0;  // 0x00RRGGBB
    int32_t width = 0, height = 0;  // the client framebuffer
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, top row first
    SDL_Surface* frame = nullptr;  // `pixels` as a surface, for the copy into the window's
    SDL_Rect dirty{0, 0, 0, 0};    // shown at the next present
    bool repaint = false;  // the window lost its picture: present even without a blit
    bool fullScreen = false;
    // Full screen without a window manager to ask: the window itself covers the display, and
    // goes back to where it was windowed.
    bool coversDisplay = false;
    SDL_Rect windowed{0, 0, 0, 0};
    uint64_t presents = 0;
    // The movie overlay and the last frame it showed (bottom-up BGR24).
    SDL_Texture* movie = nullptr;
    bool movieOn = false;
    bool movieShown = false;
    int32_t movieWidth = 0, movieHeight = 0, movieStride = 0;
    std::vector<uint8_t> movieFrame;
  };

  Window* Find(WindowHandle window) const;
  WindowHandle FromId(uint32_t windowId) const;
  bool ResizeClient(Window& w, int32_t width, int32_t height);
  // Picks the output for the window's size in pixels: its surface at 1:1, a renderer otherwise.
  void Fit(Window& w);
  bool MakeRenderer(Window& w);
  bool MakeTexture(Window& w);
  void DropRenderer(Window& w);
  bool UploadMovie(Window& w);
  // False when nothing reached the window.
  bool PresentSurface(Window& w);
  bool PresentRenderer(Window& w);
  void Drain();
  void Translate(const SDL_Event& e);
  // A raised terminate request becomes kTerminate for the main loop; true when there was one.
  bool TakeTerminateRequest();
  // The form's view of one SDL event; false for events that forms do not see.
  bool TranslateModal(const SDL_Event& e, ModalEvent& out);
  void Push(EventType type, WindowHandle window);
  void Release(Window& w);
  bool CoverDisplay(Window& w, int display);
  void UncoverDisplay(Window& w);

  SdlInput& input_;
  std::map<std::string, WindowClass> classes_;
  std::map<WindowHandle, std::unique_ptr<Window>> windows_;
  std::deque<Event> events_;
  std::set<WindowHandle> focused_;
  WindowHandle nextHandle_ = 1;
  SDL_Cursor* arrow_ = nullptr;
  bool displayChanged_ = false;
};

class SdlDialogs final : public Dialogs {
 public:
  using ShowFunction = std::function<int(const SDL_MessageBoxData&, int& buttonId)>;

  explicit SdlDialogs(SdlWindows& windows) : windows_(windows) {}
  BoxAnswer MessageBox(WindowHandle owner, std::string_view textSjis, std::string_view captionSjis,
                       BoxButtons buttons) override;
  // Replaces SDL_ShowMessageBox, for tests.
  void SetShowFunction(ShowFunction show) { show_ = std::move(show); }

 private:
  SdlWindows& windows_;
  ShowFunction show_;
};

class SdlShell final : public Shell {
 public:
  bool Open(std::string_view targetUtf8) override;
  // The address handed to SDL for a target; empty when the target is refused.
  static std::string AddressFor(std::string_view targetUtf8);
};

// The whole SDL backend, installed for the lifetime of the object. The clock stays the posix
// one. Without a display the services still install: window classes then cannot be registered.
class Platform {
 public:
  Platform();
  ~Platform();
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  bool VideoReady() const { return video_.ready; }
  const std::string& VideoError() const { return video_.error; }

 private:
  // Declared first: SDL is up before the services are made and shut down after they go.
  struct Video {
    Video();
    ~Video();
    Video(const Video&) = delete;
    Video& operator=(const Video&) = delete;
    bool ready = false;
    std::string error;
    struct sigaction previousInt {}, previousTerm {};
  } video_;

 public:
  SdlInput input;
  SdlWindows windows{input};
  SdlDialogs dialogs{windows};
  SdlShell shell;
  // Shut down by its own destructor before `video_` goes.
  SdlAudio audio;

 private:
  Backend previous_;
};

}  // namespace plat::sdl
