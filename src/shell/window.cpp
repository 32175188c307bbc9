// Window objects over the platform's window ids: a class registry entry, a created window, and
// virtual handlers to which the main loop dispatches the platform's events.
#include "shell/window.h"

#include <cstring>
#include <map>

#include "base/message_box.h"
#include "base/tstring.h"
#include "graphics/dib_surface.h"
#include "platform/platform.h"
#include "shell/input_manager.h"

// Ties platform window ids to window objects through one map: Create enters an object, FromHandle
// finds it for an event, and Forget removes it. Dispatch passes the event to a virtual handler,
// which TMainWindow overrides to confirm closing, hand the input devices over on activation and
// repaint from the screen surface. A confirmed close runs through Destroy to OnDestroy, which
// posts the quit message.
TMainWindow* gMainWindow = nullptr;

namespace {

// The map is built on first use, so it does not depend on the order in which static objects are
// initialised.
std::map<plat::WindowHandle, TBaseWindow*>& Objects() {
  static std::map<plat::WindowHandle, TBaseWindow*> objects;
  return objects;
}

// Copies at most size - 1 bytes, never ending on a lone lead byte.
void CopyTitle(char* out, size_t size, const char* text) {
  // Null text gives an empty title. With a size of 256, a two-byte character that would start at
  // the 255th byte is left out whole, and 254 bytes are copied.
  size_t n = text ? SJISPrefixLength(text, size - 1) : 0;
  if (n) std::memcpy(out, text, n);
  out[n] = '\0';
}

}  // namespace

bool RegisterBaseWindowClass(const char* className, const char* menuName, uint32_t classStyle,
                             const char* icon, plat::Cursor cursor, uint32_t backgroundRgb) {
  plat::WindowClass wc;
  wc.name = className ? className : "";
  wc.menuName = menuName ? menuName : "";
  wc.style = classStyle;
  wc.iconName = icon ? icon : "";
  wc.cursor = cursor;
  wc.backgroundRgb = backgroundRgb;
  return plat::windows().RegisterClass(wc);
}

TBaseWindow::~TBaseWindow() {
  if (handle != plat::kNoWindow) {
    // Runs as a plain window: a derived object is already gone, so only the base part acts.
    plat::WindowHandle h = handle;
    // Forget resets the handle, hence the copy above. After an earlier Destroy the handle is
    // already empty, so quit is not posted a second time from here.
    Forget();
    plat::windows().DestroyWindow(h);
    plat::windows().PostQuit(0);
  }
}

bool TBaseWindow::Create(const char* className, const char* titleText, uint32_t style, int32_t px,
                         int32_t py, int32_t w, int32_t h) {
  plat::WindowHandle created = plat::windows().CreateWindow(className, titleText ? titleText : "",
                                                            style, px, py, w, h);
  // A refused creation leaves the object's fields and the map untouched.
  if (created == plat::kNoWindow) return false;
  handle = created;
  x = px;
  y = py;
  plat::Rect client = plat::windows().ClientRect(created);
  width = client.Width();
  height = client.Height();
  CopyTitle(title, sizeof title, titleText);
  Objects()[created] = this;
  return true;
}

bool TBaseWindow::CreateEx(uint32_t, const char* className, const char* titleText, uint32_t style,
                           int32_t px, int32_t py, int32_t w, int32_t h) {
  if (!Create(className, titleText, style, px, py, w, h)) return false;
  // Create has just stored the client size; the requested size replaces it.
  width = w;
  height = h;
  return true;
}

void TBaseWindow::Destroy() {
  if (handle == plat::kNoWindow) return;  // already gone: nothing to do
  plat::WindowHandle h = handle;
  plat::windows().DestroyWindow(h);
  // The handler still sees a valid handle and map entry, because Forget comes last. For the same
  // reason an override must not call Destroy, which would enter this method again.
  OnDestroy();
  Forget();
}

void TBaseWindow::Forget() {
  // The handle is the map key, so the entry must go before the handle is reset; otherwise the map
  // would keep a pointer to an object that may be deleted.
  Objects().erase(handle);
  handle = plat::kNoWindow;
}

TBaseWindow* TBaseWindow::FromHandle(plat::WindowHandle h) {
  auto it = Objects().find(h);
  return it == Objects().end() ? nullptr : it->second;
}

int32_t TBaseWindow::Dispatch(const plat::Event& event) {
  switch (event.type) {
    case plat::EventType::kClose: return OnClose();
    case plat::EventType::kActivateApp: return OnActivateApp(event.active);
    case plat::EventType::kPaint: return OnPaint();
    case plat::EventType::kMouseMove: return OnMouseMove(event.x, event.y);
    default: return DefProc(event);
  }
}

int32_t TBaseWindow::DefProc(const plat::Event& event) {
  // The default for a close request is to destroy the window.
  if (event.type == plat::EventType::kClose) Destroy();
  return 0;
}

int32_t TBaseWindow::OnDestroy() {
  plat::windows().PostQuit(0);
  return 0;
}

// Builds a fresh close event so that the default behaviour stays in DefProc alone.
int32_t TBaseWindow::OnClose() {
  plat::Event e;
  e.type = plat::EventType::kClose;
  return DefProc(e);
}

int32_t TBaseWindow::OnActivateApp(bool) { return 0; }
int32_t TBaseWindow::OnPaint() { return 0; }
int32_t TBaseWindow::OnMouseMove(int32_t, int32_t) { return 0; }

int32_t TMainWindow::OnClose() {
  plat::BoxAnswer answer = ShowBox(handle, SJ(u8"終了します。よろしいですか？"), SJ(u8"終了確認"),
                                   plat::BoxButtons::kYesNo);
  // Any other answer leaves the window open, and the result is 0 either way.
  if (answer == plat::BoxAnswer::kYes) Destroy();
  return 0;
}

int32_t TMainWindow::OnActivateApp(bool nowActive) {
  active = nowActive ? 1 : 0;
  // The activation flag is kept even while no input manager is attached.
  if (inputManager) {
    if (nowActive) {
      inputManager->AcquireDevices();
    } else {
      inputManager->UnacquireDevices();
    }
  }
  return 0;
}

int32_t TMainWindow::OnPaint() {
  // Also called directly when a movie closes, to bring the screen image back, so it must cope with
  // a missing surface or window.
  if (screenSurface && handle != plat::kNoWindow) {
    screenSurface->BltToDC(handle, 0, 0, screenSurface->Width(), screenSurface->Height(), 0, 0);
  }
  return 0;
}

int32_t TMainWindow::OnMouseMove(int32_t px, int32_t py) {
  mouseX = px;
  mouseY = py;
  return 0;
}

plat::WindowHandle MainWindowHandle() {
  return gMainWindow ? gMainWindow->handle : plat::kNoWindow;
}
