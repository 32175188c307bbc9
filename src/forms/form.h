// Modal forms drawn inside the game window: message boxes and dialogs.
//
// A form runs its own event loop on the platform's modal feed; no frame of the game runs while it
// is open (sound goes on, since it plays on its own thread). Each form draws over a copy of the
// picture under it (the screen image, or the form below it), so closing one puts back exactly
// what was shown. Forms stack: an event handler may open another form, and the one below is
// drawn again when it closes.
#pragma once
#include <cstdint>

#include "graphics/clip.h"
#include "platform/modal.h"

class TDIBSurface;

class TForm {
 public:
  virtual ~TForm() = default;

  // The rectangle the form covers, in client coordinates; it stays the same while it runs.
  virtual TSurfaceRect Bounds() const = 0;
  // Draws the form onto `canvas`, which holds the picture under it.
  virtual void Draw(TDIBSurface& canvas) = 0;
  // One event of the feed (close requests never come here); true when the form must be drawn
  // again. A form ends by calling Close.
  virtual bool Handle(const plat::ModalEvent& event) = 0;
  // The system asks the program to end: the form closes with its default answer.
  virtual void Terminate() = 0;

  bool Closed() const { return closed_; }

 protected:
  void Close() { closed_ = true; }

 private:
  bool closed_ = false;
};

// Whether a form can run now: the main window exists and the platform has a modal feed.
bool FormsAvailable();
// Runs `form` in the main window until it closes; false, with nothing shown, when forms cannot
// run.
bool RunForm(TForm& form);
// How many forms are open.
int32_t OpenFormCount();
