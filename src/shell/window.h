// Window objects over the platform's window ids: a class registry entry, a created window, and
// virtual handlers to which the main loop dispatches the platform's events.
#pragma once
#include <cstdint>

#include "platform/window.h"

class TDirectInputManager;
class TDIBSurface;

// Registers a window class whose events reach the window objects; false when refused.
bool RegisterBaseWindowClass(const char* className, const char* menuName, uint32_t classStyle,
                             const char* icon, plat::Cursor cursor, uint32_t backgroundRgb);

class TBaseWindow {
 public:
  TBaseWindow() = default;
  virtual ~TBaseWindow();
  TBaseWindow(const TBaseWindow&) = delete;
  TBaseWindow& operator=(const TBaseWindow&) = delete;

  // Creates the window from its outer rectangle; width and height become the client size.
  virtual bool Create(const char* className, const char* title, uint32_t style, int32_t x, int32_t y,
                      int32_t width, int32_t height);
  // The same, recording the given outer size instead of the client size.
  virtual bool CreateEx(uint32_t extendedStyle, const char* className, const char* title,
                        uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height);
  // Destroys the window: the destroy handler runs at once and the id is forgotten.
  void Destroy();

  // Routes one platform event to its handler; returns the handler's result.
  int32_t Dispatch(const plat::Event& event);

  virtual int32_t OnDestroy();
  virtual int32_t OnClose();
  virtual int32_t OnActivateApp(bool active);
  virtual int32_t OnPaint();
  virtual int32_t OnMouseMove(int32_t x, int32_t y);

  // The window object of a platform id, or null.
  static TBaseWindow* FromHandle(plat::WindowHandle handle);

  int32_t x = 0, y = 0;
  int32_t width = 640, height = 480;
  char title[256] = {};
  plat::WindowHandle handle = plat::kNoWindow;

 protected:
  // Platform behaviour for events a handler does not take over.
  int32_t DefProc(const plat::Event& event);
  void Forget();
};

class TMainWindow : public TBaseWindow {
 public:
  ~TMainWindow() override = default;

  // Asks before closing; only Yes destroys the window.
  int32_t OnClose() override;
  // Tracks activation and acquires or releases the input devices with it.
  int32_t OnActivateApp(bool active) override;
  // Shows the whole screen surface.
  int32_t OnPaint() override;
  int32_t OnMouseMove(int32_t x, int32_t y) override;

  uint8_t active = 0;
  int32_t mouseX = 0, mouseY = 0;
  TDirectInputManager* inputManager = nullptr;
  TDIBSurface* screenSurface = nullptr;
};

extern TMainWindow* gMainWindow;

// The main window's id, or no window before it exists or after it is gone.
plat::WindowHandle MainWindowHandle();
