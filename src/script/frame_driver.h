// One pass of the engine: periodic work, then one call of the running host command.
#pragma once
#include <cstdint>

void StepSoundFades();

// The subsystems the frame driver steps. A null entry is a subsystem that is not there; the
// driver then skips its work. Tests replace entries with doubles.
struct TFrameServices {
  void (*stepSoundFades)() = StepSoundFades;  // the per-channel fades
  void (*animateLayers)() = nullptr;          // advance the animated layers of gScene
  bool (*transitionTimerTicked)() = nullptr;  // the scene's effect timer
  bool (*stepTransition)() = nullptr;         // one effect step; true when the effect is done
  void (*showTransitionFinalImage)() = nullptr;  // the work image onto the screen image, whole
  void (*drawMessageWindows)() = nullptr;     // every window with page text onto the screen image
  void (*presentScreen)() = nullptr;          // the whole screen image to the window
  void (*redrawAnimatedLayers)(bool windowsHidden) = nullptr;
  void (*selectScene)(int32_t mode) = nullptr;  // 0 the normal scene and map, 1 the right-click ones
};
extern TFrameServices gFrameServices;

// Error codes the driver and the script-flow commands report, beyond the machine's own.
enum TDriverError : int32_t {
  kErrUnknownCommand = -101,     // a command number outside the command table
  kErrStepOutOfTable = -102,     // a step outside the running command's step table
  kErrRestoreWithoutState = -104,  // a restoring return with no saved command state
  kErrScriptNameTooLong = -105,  // a script name that does not fit a call frame
};

void RunFrame();
int32_t RunQSB();
int32_t Quit();
void ShowScriptLine(int32_t line);
void ReportQSBError(int32_t code);
void RedrawAnimatedLayers(bool windowsHidden);
void SwitchObjectsRC(int32_t mode);

// Reads the keyboard and mouse when the input manager exists and the main window is active.
void ReadInputIfActive();
// True when the program is ending: the script is not run again.
bool QuitRequested();
void ResetFrameDriver();
