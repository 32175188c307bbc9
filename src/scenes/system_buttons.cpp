// The system buttons that scripts place on the screen (menu, save, load, auto...).
#include "scenes/system_buttons.h"

#include <limits>

#include "graphics/dib_surface.h"
#include "graphics/layer_set.h"
#include "platform/input.h"
#include "scenes/clickable_map.h"
#include "scenes/interrupt.h"
#include "shell/input_manager.h"
#include "shell/window.h"
#include "script/sound_channels.h"

// Keeps the one list of script-placed buttons, draws their looks and turns mouse, hotkey, Space
// and wheel input into script calls. A wait calls ProcessSystemButton once per frame: it picks a
// button, repaints the old and new hovered ones, and fires the pick when something was released or
// the wheel moved up. The full redraw goes through DrawAll, while hover changes repaint single
// buttons on the screen image over the clean copy, so that copy must hold the scene without
// buttons.
TSystemButtonList gSystemButtons;

// ---- TSystemButtonList -----------------------------------------------------------------------

void TSystemButtonList::Clear() { buttons.reset(); }

void TSystemButtonList::SetCount(int32_t n) {
  buttons.reset();
  count = n > 0 ? n : 0;
  if (count > 0) buttons = std::make_unique<TSystemButton[]>(static_cast<size_t>(count));
  // The old hovered index may name a button that is gone.
  hovered = -1;
}

// Unlike SetCount, this also drops the scene, the source layer and the Space and wheel choices.
void TSystemButtonList::Reset() { *this = TSystemButtonList(); }

TSystemButton* TSystemButtonList::Button(int32_t index) {
  return buttons && index >= 0 && index < count ? &buttons[index] : nullptr;
}

const TSystemButton* TSystemButtonList::Button(int32_t index) const {
  return buttons && index >= 0 && index < count ? &buttons[index] : nullptr;
}

bool TSystemButtonList::Usable(int32_t index) const {
  const TSystemButton* b = Button(index);
  return b && b->visible && b->enabled;
}

int32_t TSystemButtonList::HitTest(int32_t x, int32_t y) const {
  // Clear frees the array but keeps the count, so the loop has to test the array too.
  for (int32_t i = 0; i < count && buttons; ++i) {
    const TSystemButton& b = buttons[i];
    if (!b.visible || !b.enabled) continue;
    // With hitX 100 and hitWidth 50, x from 100 to 150 hits. The sums are 64-bit so that a large
    // position plus width cannot overflow.
    if (b.hitX <= x && x <= int64_t{b.hitX} + b.hitWidth && b.hitY <= y && y <= int64_t{b.hitY} + b.hitHeight) {
      return i;
    }
  }
  return -1;
}

void TSystemButtonList::DrawAll(TDIBSurface& target) const {
  for (int32_t i = 0; i < count && buttons; ++i) {
    const TSystemButton& b = buttons[i];
    if (!b.visible) continue;
    DrawButton(target, i, !b.enabled ? kDisabledLook : i == hovered ? kHoverLook : kNormalLook);
  }
}

void TSystemButtonList::DrawButton(TDIBSurface& target, int32_t index, int32_t look) const {
  const TSystemButton* b = Button(index);
  // The scene is read through the global pointer at each draw, so a replaced scene is picked up
  // and a null one draws nothing.
  const TLayerSet* s = scene ? *scene : nullptr;
  if (!b || !s) return;
  // With sourceX 10 and width 80, look 2 starts at 170. A start that does not fit 32 bits skips
  // the draw instead of wrapping to another place in the image.
  int64_t sourceX = int64_t{b->sourceX} + int64_t{look} * b->width;
  if (sourceX > std::numeric_limits<int32_t>::max() || sourceX < std::numeric_limits<int32_t>::min()) return;
  s->DrawLayerPiece(target, sourceLayer, b->x, b->y, b->width, b->height, static_cast<int32_t>(sourceX), b->sourceY);
}

void DrawSystemButtons(TDIBSurface& target) { gSystemButtons.DrawAll(target); }

// ---- looks on the screen ----------------------------------------------------------------------

namespace {

TSurfaceRect HitRect(const TSystemButton& b) { return TSurfaceRect{b.hitX, b.hitY, b.hitWidth, b.hitHeight}; }

// Button i in `look` over its hit rectangle restored from the clean copy, on the screen image.
bool DrawOverCleanRect(int32_t i, int32_t look) {
  const TSystemButton* b = gSystemButtons.Button(i);
  if (!b || !gScreen || !gCleanSurface) return false;
  // Restoring first removes the previous look, which could otherwise show through where the new
  // one does not cover it.
  gScreen->CopySameRectFrom(*gCleanSurface, HitRect(*b));
  gSystemButtons.DrawButton(*gScreen, i, look);
  return true;
}

// The same, then the hit rectangle shown in the window.
void ShowLook(int32_t i, int32_t look) {
  if (!DrawOverCleanRect(i, look)) return;
  // The button cannot be null here: DrawOverCleanRect has returned true only after finding it.
  gScreen->BltRectToDC(MainWindowHandle(), HitRect(*gSystemButtons.Button(i)));
}

void PlayButtonSound(int32_t channel) {
  if (channel > 0) PlayChannelOnce(channel);
}

// Fires button i: its click and normal look, then its script in place of the waiting command.
bool FireSystemButton(int32_t i) {
  // Tested before anything changes, so a refused call leaves sound, look and hover alone. The
  // index must name an existing button, since it is dereferenced below without a test; the caller
  // takes it from the hit test, the hotkey walk or Usable.
  if (!InterruptionFits("ProcessSystemButton")) return false;
  TSystemButtonList& list = gSystemButtons;
  const TSystemButton& b = *list.Button(i);
  PlayButtonSound(b.clickChannel);
  ShowLook(i, kNormalLook);
  // Forgetting the hover makes the next pass treat a button under the mouse as newly entered, with
  // its hover look and sound.
  list.hovered = -1;
  return CallInterruptScript(b.script, true, "ProcessSystemButton");
}

}  // namespace

bool ProcessSystemButton() {
  TSystemButtonList& list = gSystemButtons;
  int32_t mouseX = gMainWindow ? gMainWindow->mouseX : 0;
  int32_t mouseY = gMainWindow ? gMainWindow->mouseY : 0;
  int32_t a = list.HitTest(mouseX, mouseY);
  bool pressed = false;
  const TDirectInputManager* in = gInput;
  if (in) {
    // The walk does not stop: the last released hotkey wins.
    for (int32_t i = 0; i < list.count && list.buttons; ++i) {
      const TSystemButton& b = list.buttons[i];
      if (b.visible && b.enabled && b.hotkey != 0 && in->IsKeyReleased(b.hotkey)) {
        a = i;
        pressed = true;
      }
    }
  }
  // Runs only on a change, so the hover sound plays once per entry. A hotkey's button counts as
  // hovered here too. An index of -1 finds no button, so entering from or leaving to empty space
  // repaints just one.
  if (a != list.hovered) {
    ShowLook(list.hovered, kNormalLook);
    if (const TSystemButton* now = list.Button(a)) {
      ShowLook(a, kHoverLook);
      PlayButtonSound(now->hoverChannel);
    }
    list.hovered = a;
  }
  // Space and wheel are read after the hover update, so their buttons fire without a hover look or
  // sound. Later choices replace earlier ones: with the mouse on button 2, the hotkey of 4
  // released and Space assigned to 1, releasing Space as well fires 1.
  if (in) {
    if (list.Usable(list.spaceButton) && in->IsKeyReleased(plat::key::kSpace)) {
      a = list.spaceButton;
      pressed = true;
    }
    if (list.Usable(list.wheelButton) && in->currentWheel > 0) {
      a = list.wheelButton;
      pressed = true;
    }
  }
  if (a == -1) return false;
  // A key or wheel choice needs no mouse click; a button that is merely under the mouse needs
  // button 0 released.
  if (!pressed && !(in && in->IsButtonReleased(0))) return false;
  return FireSystemButton(a);
}

void ResetSystemButtonHover() { gSystemButtons.hovered = -1; }

void RedrawSystemButtonsNormal() {
  // Changes the screen image only: the window is not updated and the hovered index stays.
  for (int32_t i = 0; i < gSystemButtons.count; ++i) {
    if (gSystemButtons.Usable(i)) DrawOverCleanRect(i, kNormalLook);
  }
}
