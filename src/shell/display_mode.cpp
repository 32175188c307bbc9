// Full screen and back: the display mode change and the main window's presentation.
#include "shell/display_mode.h"

#include "platform/platform.h"
#include "shell/window.h"

// Moves the main window between a framed desktop window and a full screen display mode.
// SetScreenMode compares the request with the flag in gDisplayMode, has that object change or
// restore the mode, and gives the window a matching style, place and recorded size. Without a main
// window or a mode object it does nothing.
TDisplayMode* gDisplayMode = nullptr;

TDisplayMode::~TDisplayMode() {
  // The window system may already be gone when this runs, so it is checked before the restore.
  if (fullScreen && plat::Current().windows) plat::windows().RestoreDisplayMode();
  fullScreen = 0;
  lastResult = 0;
}

bool TDisplayMode::SetFullScreen(int32_t width, int32_t height) {
  if (fullScreen) return true;
  if (plat::windows().ScreenBitsPerPixel() < 16) {
    // Zero with a false return means too few colours; a refusal by the system leaves its nonzero
    // code here.
    lastResult = 0;
    return false;
  }
  lastResult = plat::windows().ChangeDisplayMode(width, height);
  if (lastResult != 0) return false;
  fullScreen = 1;
  return true;
}

void TDisplayMode::RestoreDesktop() {
  fullScreen = 0;
  plat::windows().RestoreDisplayMode();
}

namespace {

// Centres the window by its client size, with the windowed frame, not topmost.
void PlaceWindowed(TMainWindow& window, int32_t w, int32_t h) {
  plat::WindowSystem& ws = plat::windows();
  ws.SetStyle(window.handle, kWindowedStyle);
  plat::Rect outer = ws.AdjustForFrame(plat::Rect{0, 0, w, h}, kWindowedStyle);
  int32_t x = (ws.ScreenWidth() - window.width) / 2;
  int32_t y = (ws.ScreenHeight() - window.height) / 2;
  ws.Place(window.handle, x, y, outer.Width(), outer.Height(), plat::ZOrder::kNotTopmost);
  window.width = w;
  window.height = h;
  window.x = x;
  window.y = y;
}

}  // namespace

void SetScreenMode(bool fullScreen, int32_t w, int32_t h) {
  if (!gMainWindow || gMainWindow->handle == plat::kNoWindow || !gDisplayMode) return;
  TMainWindow& window = *gMainWindow;
  plat::WindowSystem& ws = plat::windows();
  if ((gDisplayMode->fullScreen != 0) == fullScreen) {
    ws.Show(window.handle, plat::ShowCommand::kShow);
    return;
  }
  if (fullScreen) {
    ws.SetStyle(window.handle, kFullScreenStyle);
    if (!gDisplayMode->SetFullScreen(w, h)) {
      // A refused change leaves the game in its window as it was.
      gDisplayMode->RestoreDesktop();
      // This also puts back the windowed style, which was replaced before the change was tried.
      PlaceWindowed(window, w, h);
      return;
    }
    plat::Rect outer = ws.AdjustForFrame(plat::Rect{0, 0, w, h}, kFullScreenStyle);
    // The frame hangs over the screen edges: if it adds 6 pixels to a width of 800, x is (800 -
    // 806) / 2 = -3.
    int32_t x = (w - outer.Width()) / 2;
    int32_t y = (h - outer.Height()) / 2;
    ws.Place(window.handle, x, y, outer.Width(), outer.Height(), plat::ZOrder::kTopmost);
    ws.Place(window.handle, x, y, outer.Width(), outer.Height(), plat::ZOrder::kTop);
    window.width = w;
    window.height = h;
    return;
  }
  gDisplayMode->RestoreDesktop();
  PlaceWindowed(window, w, h);
}
