// One pass of the engine: periodic work, then one call of the running host command.
#include "script/frame_driver.h"

#include <string>

#include "base/message_box.h"
#include "base/tstring.h"
#include "platform/platform.h"
#include "script/command_table.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "shell/input_manager.h"
#include "shell/window.h"

TFrameServices gFrameServices;

namespace {

// Needed because Quit returns 1, which puts the command number back to 0; without this flag the
// next pass would run the script again.
bool gQuitRequested = false;

// The input is read once in a pass: each read moves the current state to the previous one, so a
// second read would hide from the running command the releases and the wheel movement that a
// read of the driver's own (in skip or auto mode, or during a transition) has just taken in.
bool gInsidePass = false;
bool gReadInPass = false;

struct TPassScope {
  TPassScope() {
    gInsidePass = true;
    gReadInPass = false;
  }
  ~TPassScope() { gInsidePass = false; }
};

bool AnyHeld(const uint8_t* keys, size_t count, bool withWheel) {
  if (!gInput) return false;  // before the input manager exists nothing is held
  for (size_t i = 0; i < count; ++i) {
    if (gInput->IsKeyDown(keys[i])) return true;
  }
  if (gInput->currentButtons[0] || gInput->currentButtons[1]) return true;
  return withWheel && gInput->currentWheel < 0;
}

// Runs ahead of the transition and the command, so both see a cancelled mode in the same pass.
void CancelSkipAndAutoModes() {
  TSettingSlots& slots = gSystemState.settings;
  if (slots.skipMode) {
    ReadInputIfActive();
    const uint8_t keys[] = {plat::key::kReturn, plat::key::kNumpadEnter, plat::key::kLeftShift,
                            plat::key::kRightShift, plat::key::kEscape};
    if (AnyHeld(keys, sizeof keys, false)) slots.skipMode = 0;
  }
  if (slots.autoMode) {
    ReadInputIfActive();
    // Unlike skip mode, auto mode also ends on a Control key or a negative wheel value.
    const uint8_t keys[] = {plat::key::kReturn,    plat::key::kNumpadEnter, plat::key::kLeftShift,
                            plat::key::kRightShift, plat::key::kLeftControl, plat::key::kRightControl,
                            plat::key::kEscape};
    if (AnyHeld(keys, sizeof keys, true)) slots.autoMode = 0;
  }
}

void DrawWindowsOverEffect() {
  if (gCommand.overEffect && gFrameServices.drawMessageWindows) gFrameServices.drawMessageWindows();
}

void PresentScreen() {
  if (gFrameServices.presentScreen) gFrameServices.presentScreen();
}

// Returns false when the pass ends here, without calling the command.
bool StepTransition() {
  if (!gSystemState.transitionRunning) return true;
  ReadInputIfActive();
  bool ctrl = gInput && (gInput->IsKeyDown(plat::key::kLeftControl) || gInput->IsKeyDown(plat::key::kRightControl));
  // Control or skip mode cuts the effect short: the final image goes down first, the windows over
  // it, and the command still runs in this pass.
  if (ctrl || gSystemState.settings.skipMode) {
    if (gFrameServices.showTransitionFinalImage) gFrameServices.showTransitionFinalImage();
    DrawWindowsOverEffect();
    PresentScreen();
    gSystemState.transitionRunning = 0;
    return true;
  }
  if (gFrameServices.transitionTimerTicked && gFrameServices.transitionTimerTicked()) {
    // Without a step function the first tick ends the transition.
    bool finished = !gFrameServices.stepTransition || gFrameServices.stepTransition();
    if (finished) gSystemState.transitionRunning = 0;
    DrawWindowsOverEffect();
    PresentScreen();
  }
  if (gSystemState.scriptRunsDuringTransition) return true;
  plat::Sleep(1);
  return false;
}

void CallRunningCommand() {
  int32_t number = gCommand.commandNumber;
  if (number < 0 || number >= kCommandCount) {
    ReportQSBError(kErrUnknownCommand);
    gCommand.commandNumber = 1;
    return;
  }
  // Once the program is ending, the script does not run again.
  if (number == 0 && gQuitRequested) return;
  // Any result but 1 keeps the number, step and data for the next pass. RunQSB depends on this to
  // hand over the number it has just set.
  if (gCommandTable[number]() == 1) {
    gCommand.commandNumber = 0;
    gCommand.step = 0;
    for (int32_t& word : gCommand.data) word = 0;
  }
}

}  // namespace

void ReadInputIfActive() {
  if (gInsidePass && gReadInPass) return;
  if (gInput && gMainWindow && gMainWindow->active) {
    gInput->UpdateKeyboard(true);
    gInput->UpdateMouse(true);
    gReadInPass = gInsidePass;
  }
}

bool QuitRequested() { return gQuitRequested; }

void ResetFrameDriver() { gQuitRequested = false; }

void RunFrame() {
  TPassScope pass;
  if (gFrameServices.stepSoundFades) gFrameServices.stepSoundFades();
  CancelSkipAndAutoModes();
  if (gFrameServices.animateLayers) gFrameServices.animateLayers();
  if (!StepTransition()) return;
  CallRunningCommand();
}

// Returns 0 in every case, since a 1 would make the driver overwrite the chosen command number
// with 0.
int32_t RunQSB() {
  int32_t code = gScript->Run();
  if (code < 0) {
    ReportQSBError(code);
    gCommand.commandNumber = 1;
    return 0;
  }
  switch (code) {
    case kRunEnd:
      gCommand.commandNumber = 1;
      break;
    case kRunHostCall:
      // Run pushed the number above the operands, so it must come off before the command pops its
      // own.
      gCommand.commandNumber = gScript->Pop().value;
      break;
    case kRunLineMarker:
      // The number stays 0 and pc is already past the marker, so the script goes on next pass.
      ShowScriptLine(gScript->Pop().value);
      break;
    case kRunReturn:
      gCommand.commandNumber = 2;
      break;
    default:  // the instruction budget ran out: go on next pass
      break;
  }
  return 0;
}

int32_t Quit() {
  gQuitRequested = true;
  if (gMainWindow) gMainWindow->Destroy();
  return 1;
}

void ShowScriptLine(int32_t line) {
  std::string title(gSystemState.windowTitle);
  title.append(gSystemState.titleSuffix);
  title.append(gScript->scriptName.View());
  title.append(".QSB=Line : ");
  title.append(TString::CreateFromInt(line).View());
  plat::WindowHandle window = MainWindowHandle();
  if (window != plat::kNoWindow) plat::windows().SetTitle(window, title);
}

// Only shows the code; ending the program is left to the caller.
void ReportQSBError(int32_t code) {
  std::string text("Error code is ");
  text.append(TString::CreateFromInt(code).View());
  ShowBox(plat::kNoWindow, text, "QSBError");
}

void RedrawAnimatedLayers(bool windowsHidden) {
  if (gFrameServices.redrawAnimatedLayers) gFrameServices.redrawAnimatedLayers(windowsHidden);
}

void SwitchObjectsRC(int32_t mode) {
  if (mode != 0 && mode != 1) {
    ShowBox(MainWindowHandle(), "illigal Switch in SwitchObjectsRC()", "error");
    return;
  }
  if (gFrameServices.selectScene) gFrameServices.selectScene(mode);
}
