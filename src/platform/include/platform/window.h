// Top-level windows, their events and the client framebuffer that the engine blits into.
//
// The shape follows what the engine's window classes need of a desktop window system: named
// classes registered once, windows created from a class with a title, style and outer rectangle,
// a client area into which bottom-up BGR24 images are blitted, a queue of events drained once per
// main-loop pass, and a present at the end of each pass.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace plat {

enum class Cursor { kArrow };

struct WindowClass {
  std::string name;      // Shift-JIS
  std::string menuName;  // may be empty
  uint32_t style = 0;
  std::string iconName;  // a resource the program may not have; empty when none
  Cursor cursor = Cursor::kArrow;
  uint32_t backgroundRgb = 0;  // 0x00RRGGBB
};

// Window style bits, in the values the engine's window styles use.
namespace style {
constexpr uint32_t kClipChildren = 0x02000000;
constexpr uint32_t kCaption = 0x00C00000;
constexpr uint32_t kDialogFrame = 0x00400000;
constexpr uint32_t kSystemMenu = 0x00080000;
constexpr uint32_t kMinimizeBox = 0x00020000;
}  // namespace style

enum class ShowCommand { kHide, kShow, kShowNormal };
enum class ZOrder { kKeep, kTop, kTopmost, kNotTopmost };

enum class EventType : uint8_t {
  kNone,
  kClose,         // the user asked to close the window
  kActivateApp,   // active tells whether the application became active
  kMouseMove,     // x, y in client coordinates
  kPaint,         // the client area needs repainting
  kDestroy,       // the window was destroyed
  kQuit,          // the quit message posted by PostQuit; code in `code`
  kTerminate,     // the system asks the program to end (SIGINT, SIGTERM): end without asking
};

struct Event {
  EventType type = EventType::kNone;
  WindowHandle window = kNoWindow;
  bool active = false;
  int32_t x = 0;
  int32_t y = 0;
  int32_t code = 0;
};

// A view of a bottom-up BGR24 image: row 0 in memory is the bottom row of the picture.
struct ImageView {
  const uint8_t* bits = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;  // bytes from one stored row to the next
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // False when a class of that name is already registered or the system refuses it.
  virtual bool RegisterClass(const WindowClass& windowClass) = 0;
  // kNoWindow on failure (unknown class, no display).
  virtual WindowHandle CreateWindow(std::string_view className, std::string_view titleSjis,
                                    uint32_t style, int32_t x, int32_t y, int32_t outerWidth,
                                    int32_t outerHeight) = 0;
  // Queues kDestroy for the window; the window is gone once it returns.
  virtual void DestroyWindow(WindowHandle window) = 0;
  virtual bool IsWindow(WindowHandle window) = 0;
  virtual void Show(WindowHandle window, ShowCommand command) = 0;
  virtual void SetForeground(WindowHandle window) = 0;
  virtual void SetTitle(WindowHandle window, std::string_view titleSjis) = 0;
  virtual void SetStyle(WindowHandle window, uint32_t style) = 0;
  virtual void Place(WindowHandle window, int32_t x, int32_t y, int32_t outerWidth,
                     int32_t outerHeight, ZOrder zOrder) = 0;
  virtual Rect ClientRect(WindowHandle window) = 0;
  // Grows a client rectangle into the outer rectangle of a window of that style.
  virtual Rect AdjustForFrame(const Rect& client, uint32_t style) = 0;
  virtual int32_t ScreenWidth() = 0;
  virtual int32_t ScreenHeight() = 0;

  // Display modes for full screen. The colour depth of the screen in bits per pixel.
  virtual int32_t ScreenBitsPerPixel() = 0;
  // Shows the windows full screen at width x height and the current depth: a real mode change
  // where the display offers that mode, else the desktop's mode with the picture scaled. 0 on
  // success, else the system's failure code.
  virtual int32_t ChangeDisplayMode(int32_t width, int32_t height) = 0;
  // Back to the desktop's own mode and the windows as they were; harmless when not changed.
  virtual void RestoreDisplayMode() = 0;

  // Copies a width x height block of `source` starting at (sourceX, sourceY), counted from the
  // top of the picture, to (x, y) of the client area. Parts outside either are clipped.
  virtual void Blit(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height,
                    const ImageView& source, int32_t sourceX, int32_t sourceY) = 0;
  // Shows what was blitted since the last present.
  virtual void Present(WindowHandle window) = 0;

  // The movie overlay. While it is on, the client area shows the movie frame (scaled like the
  // rest in full screen) and blits land in the framebuffer beneath it; turning it off shows the
  // framebuffer again at the next present. A frame is a client-sized bottom-up BGR24 image,
  // shown at once.
  virtual void SetMovieOverlay(WindowHandle window, bool on) { (void)window, (void)on; }
  virtual void ShowMovieFrame(WindowHandle window, const ImageView& frame) {
    (void)window, (void)frame;
  }
  // The frame the overlay shows, when it is on; false otherwise.
  virtual bool MovieOverlayFrame(WindowHandle window, ImageView& frame) {
    (void)window, (void)frame;
    return false;
  }

  // Takes the next pending event; false when none is pending. Drains the system's queue first.
  virtual bool PollEvent(Event& event) = 0;
  virtual void PostQuit(int32_t code) = 0;
};

}  // namespace plat
