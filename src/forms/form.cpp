#include "forms/form.h"

#include <vector>

#include "graphics/dib_surface.h"
#include "graphics/layer_set.h"
#include "platform/platform.h"
#include "shell/window.h"

namespace {

// Long enough to cost nothing while the form waits; a terminate request ends the wait anyway.
constexpr uint32_t kWaitMs = 250;

// The composed picture of each open form, lowest first.
std::vector<const TDIBSurface*> gPictures;
// Counts closed forms, so that a form sees that one it opened has closed.
uint64_t gFormsClosed = 0;
// Once the system asked the program to end, forms answer their default at once: the shutdown
// must not wait for the player.
bool gTerminating = false;

// What the window shows under a new form.
void CopyPictureUnder(TDIBSurface& under, int32_t width, int32_t height) {
  const TDIBSurface* shown = gPictures.empty() ? gScreen : gPictures.back();
  // Black until the screen image exists, as a window with nothing drawn yet.
  under.Create(width, height, 24);
  if (shown && shown->Width() == width && shown->Height() == height) under.CopyFrom(*shown);
}

}  // namespace

bool FormsAvailable() {
  return plat::Current().modal != nullptr && plat::Current().windows != nullptr &&
         MainWindowHandle() != plat::kNoWindow;
}

int32_t OpenFormCount() { return static_cast<int32_t>(gPictures.size()); }

bool RunForm(TForm& form) {
  if (!FormsAvailable()) return false;
  if (gTerminating) {
    form.Terminate();
    return true;
  }
  plat::ModalEvents& feed = *plat::Current().modal;
  plat::WindowSystem& ws = plat::windows();
  const plat::WindowHandle window = MainWindowHandle();
  const plat::Rect client = ws.ClientRect(window);
  TDIBSurface under;
  CopyPictureUnder(under, client.Width(), client.Height());
  TDIBSurface picture;
  picture.Create(under.Width(), under.Height(), 24);
  picture.CopyFrom(under);
  const TSurfaceRect bounds = form.Bounds();
  auto show = [&] {
    picture.CopySameRectFrom(under, bounds);
    form.Draw(picture);
    picture.BltRectToDC(window, bounds);
    ws.Present(window);
  };
  gPictures.push_back(&picture);
  show();
  while (!form.Closed()) {
    // Once the system asked the program to end, every open form answers its default.
    if (gTerminating) {
      form.Terminate();
      continue;
    }
    plat::ModalEvent event;
    if (!feed.WaitEvent(event, kWaitMs)) continue;
    bool redraw = false;
    switch (event.type) {
      case plat::ModalEventType::kClose:
        break;  // the window stays while a form is open
      case plat::ModalEventType::kTerminate:
        gTerminating = true;
        break;
      case plat::ModalEventType::kPaint:
        ws.Present(window);
        break;
      default: {
        if (event.window != window && event.window != plat::kNoWindow) break;
        uint64_t closedBefore = gFormsClosed;
        redraw = form.Handle(event);
        redraw = redraw || gFormsClosed != closedBefore;
        break;
      }
    }
    if (redraw && !form.Closed()) show();
  }
  gPictures.pop_back();
  ++gFormsClosed;
  under.BltRectToDC(window, bounds);
  ws.Present(window);
  if (gPictures.empty()) feed.ForgetGameInput();
  return true;
}
