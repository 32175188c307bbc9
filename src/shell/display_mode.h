// Full screen and back: the display mode change and the main window's presentation.
#pragma once
#include <cstdint>

class TDisplayMode {
 public:
  TDisplayMode() = default;
  // Returns to the desktop's mode when this object changed it.
  ~TDisplayMode();
  TDisplayMode(const TDisplayMode&) = delete;
  TDisplayMode& operator=(const TDisplayMode&) = delete;

  // True at once when already full screen; false on a screen of fewer than 16 bits per pixel or
  // when the system refuses the change.
  bool SetFullScreen(int32_t width, int32_t height);
  // Back to the desktop's registered mode, whether or not it was changed.
  void RestoreDesktop();

  uint8_t fullScreen = 0;
  int32_t lastResult = 0;
};

extern TDisplayMode* gDisplayMode;

// Window styles of the two presentations.
constexpr uint32_t kFullScreenStyle = 0x02400000;  // clip-children + dialog frame
constexpr uint32_t kWindowedStyle = 0x02CA0000;    // clip-children + caption + system menu + minimise

// Switches the main window between a centred window and full screen, for a screen of
// width x height.
void SetScreenMode(bool fullScreen, int32_t width, int32_t height);
