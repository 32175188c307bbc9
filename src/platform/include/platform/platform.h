// The backend the engine runs on: one set of platform services, installed before start-up.
//
// The posix services (clock, stderr boxes) are installed by default so that tools and early
// start-up work; the game program installs the SDL backend and the tests the headless one.
#pragma once
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/input.h"
#include "platform/modal.h"
#include "platform/shell.h"
#include "platform/window.h"

namespace plat {

struct Backend {
  Clock* clock = nullptr;
  Dialogs* dialogs = nullptr;
  WindowSystem* windows = nullptr;
  InputSystem* input = nullptr;
  AudioSystem* audio = nullptr;
  Shell* shell = nullptr;
  // The event feed of in-window forms; null where boxes cannot be drawn in the window.
  ModalEvents* modal = nullptr;
};

// Replaces the whole set and returns the previous one. A null clock or dialogs falls back to the
// posix services; a null window, input or audio system means there is none.
Backend Install(const Backend& backend);
const Backend& Current();

Clock& clock();
Dialogs& dialogs();
// These abort with a message when no backend provides them.
WindowSystem& windows();
InputSystem& input();
AudioSystem& audio();
Shell& shell();

// Shortcuts for the commonest calls.
inline uint32_t TickCount() { return clock().TickCount(); }
inline void Sleep(uint32_t ms) { clock().Sleep(ms); }

}  // namespace plat
