// The event feed of in-window forms: SDL's queue read directly, so that nothing reaches the
// game's devices while a form is open.
#include <algorithm>

#include "platform/sdl/sdl_platform.h"

namespace plat::sdl {
namespace {

// A signal raised while waiting is seen within this time: SDL's wait restarts its system call.
constexpr uint32_t kLongestWaitMs = 50;

uint16_t Modifiers(uint16_t sdlMod) {
  uint16_t m = 0;
  if (sdlMod & KMOD_SHIFT) m |= modifier::kShift;
  if (sdlMod & KMOD_CTRL) m |= modifier::kControl;
  if (sdlMod & KMOD_ALT) m |= modifier::kAlt;
  return m;
}

// The byte offset of the `chars`-th code point of a UTF-8 text.
int32_t Utf8Offset(const char* text, int32_t chars) {
  int32_t i = 0;
  for (; text[i] != '\0' && chars > 0; --chars) {
    ++i;
    while ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

}  // namespace

bool SdlWindows::TranslateModal(const SDL_Event& e, ModalEvent& out) {
  out = ModalEvent{};
  switch (e.type) {
    case SDL_QUIT:
      Push(EventType::kTerminate, kNoWindow);
      out.type = ModalEventType::kTerminate;
      return true;
    case SDL_WINDOWEVENT:
      out.window = FromId(e.window.windowID);
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        out.type = ModalEventType::kClose;
        return out.window != kNoWindow;
      }
      // Focus and exposure keep their usual effect on the windows and the main loop.
      Translate(e);
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        out.type = ModalEventType::kPaint;
        return out.window != kNoWindow;
      }
      return false;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      input_.TrackKey(e.key.keysym.scancode, e.type == SDL_KEYDOWN);
      out.type = ModalEventType::kKey;
      out.window = FromId(e.key.windowID);
      out.key = DirectInputKey(e.key.keysym.scancode);
      out.down = e.type == SDL_KEYDOWN;
      out.repeat = e.key.repeat != 0;
      out.modifiers = Modifiers(e.key.keysym.mod);
      return out.key != 0;
    case SDL_TEXTINPUT:
      out.type = ModalEventType::kText;
      out.window = FromId(e.text.windowID);
      out.text = e.text.text;
      return true;
    case SDL_TEXTEDITING:
      out.type = ModalEventType::kPreedit;
      out.window = FromId(e.edit.windowID);
      out.text = e.edit.text;
      out.cursor = Utf8Offset(e.edit.text, e.edit.start);
      return true;
    case SDL_MOUSEMOTION:
      // Client coordinates: at 1:1 as they come, scaled as the renderer has mapped them.
      out.type = ModalEventType::kMouseMove;
      out.window = FromId(e.motion.windowID);
      out.x = e.motion.x;
      out.y = e.motion.y;
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      input_.TrackButton(e.button.button, e.type == SDL_MOUSEBUTTONDOWN);
      out.type = ModalEventType::kMouseButton;
      out.window = FromId(e.button.windowID);
      out.button = ButtonIndex(e.button.button);
      out.down = e.type == SDL_MOUSEBUTTONDOWN;
      out.modifiers = Modifiers(static_cast<uint16_t>(SDL_GetModState()));
      out.x = e.button.x;
      out.y = e.button.y;
      return out.button >= 0;
    default:
      return false;
  }
}

bool SdlWindows::WaitEvent(ModalEvent& event, uint32_t timeoutMs) {
  const uint32_t start = SDL_GetTicks();
  for (;;) {
    if (TakeTerminateRequest()) {
      event = ModalEvent{};
      event.type = ModalEventType::kTerminate;
      return true;
    }
    uint32_t waited = SDL_GetTicks() - start;
    if (waited >= timeoutMs) return false;
    SDL_Event e;
    int wait = static_cast<int>(std::min(timeoutMs - waited, kLongestWaitMs));
    if (SDL_WaitEventTimeout(&e, wait) == 1 && TranslateModal(e, event)) return true;
  }
}

void SdlWindows::SetTextInput(WindowHandle window, bool on, const Rect& area) {
  if (!on) {
    SDL_StopTextInput();
    return;
  }
  Window* w = Find(window);
  if (w && !w->renderer) {
    SDL_Rect r{area.left, area.top, std::max(1, area.Width()), std::max(1, area.Height())};
    SDL_SetTextInputRect(&r);
  } else if (w) {
    // The composition window is placed in window coordinates, which scaling moves.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    SDL_RenderLogicalToWindow(w->renderer, static_cast<float>(area.left), static_cast<float>(area.top), &x0, &y0);
    SDL_RenderLogicalToWindow(w->renderer, static_cast<float>(area.right), static_cast<float>(area.bottom), &x1, &y1);
    SDL_Rect r{x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
    SDL_SetTextInputRect(&r);
  }
  SDL_StartTextInput();
}

std::string SdlWindows::ClipboardText() {
  char* text = SDL_GetClipboardText();
  std::string out = text ? text : "";
  SDL_free(text);
  return out;
}

}  // namespace plat::sdl
