// Modal forms drawn inside the game window: message boxes and dialogs.
#include "forms/form.h"

#include <cstring>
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

// What the window shows under a new form: a playing movie's frame, the form below, or the
// screen image.
void CopyPictureUnder(TDIBSurface& under, int32_t width, int32_t height,
                      const plat::ImageView* movie) {
  const TDIBSurface* shown = gPictures.empty() ? gScreen : gPictures.back();
  // Black until the screen image exists, as a window with nothing drawn yet.
  under.Create(width, height, 24);
  if (movie && movie->width == width && movie->height == height) {
    // Both bottom-up: stored row for stored row.
    const size_t row = static_cast<size_t>(width) * 3;
    for (int32_t y = 0; y < height; ++y) {
      std::memcpy(under.Bits() + static_cast<ptrdiff_t>(under.Stride()) * y,
                  movie->bits + static_cast<ptrdiff_t>(movie->stride) * y, row);
    }
  } else if (shown && shown->Width() == width && shown->Height() == height) {
    under.CopyFrom(*shown);
  }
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
  // Over a movie the form draws on its last frame, in the framebuffer with the overlay off.
  plat::ImageView movieFrame;
  const bool overMovie = gPictures.empty() && ws.MovieOverlayFrame(window, movieFrame);
  TDIBSurface under;
  CopyPictureUnder(under, client.Width(), client.Height(), overMovie ? &movieFrame : nullptr);
  if (overMovie) {
    ws.SetMovieOverlay(window, false);
    under.BltRectToDC(window, TSurfaceRect{0, 0, under.Width(), under.Height()});
  }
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
  if (overMovie) ws.SetMovieOverlay(window, true);
  if (gPictures.empty()) feed.ForgetGameInput();
  return true;
}
