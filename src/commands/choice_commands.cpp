// Commands 79 and 141: the steps of the choice menus and the drawing of their hover, cursor and
// gauge.
#include "commands/choice_commands.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/message_box.h"
#include "graphics/layer_set.h"
#include "graphics/msg_box.h"
#include "scenes/message_windows.h"
#include "scenes/screen_redraw.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "scenes/choice_menu.h"
#include "scenes/rclick.h"
#include "scenes/system_buttons.h"
#include "scenes/wait_icons.h"
#include "script/command_table.h"
#include "script/frame_driver.h"
#include "script/int_operand.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "script/text_expansion.h"
#include "shell/input_manager.h"
#include "shell/window.h"

namespace {

// Words of gCommand.data while a menu runs.
constexpr int kResultVariableWord = 0;
constexpr int kChosenWord = 1;
constexpr int kWindowWord = 2;
constexpr int kAutoWord = 3;
constexpr int kMouseXWord = 4;
constexpr int kMouseYWord = 5;
constexpr int kGaugeLayerWord = 6;
constexpr int kLimitWord = 7;
constexpr int kGaugeStepWord = 8;

constexpr int32_t kPlainOperands = 2;  // window and result variable
constexpr int32_t kTimedOperands = 5;  // and gauge layer, time limit, gauge step
constexpr size_t kExpandBufferSize = 1024;
// An item's glyphs show this far below its laid-out rectangle; the tint and the cursor follow them.
constexpr int32_t kItemDrawOffset = 3;

// When the timed menu started, on the millisecond clock.
uint32_t gChoiceTimerStart = 0;

int32_t& Word(int i) { return gCommand.data[i]; }

void ShowScreenRect(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (gScreen) gScreen->BltToDC(MainWindowHandle(), x, y, w, h, x, y);
}

void RestoreFrom(const TDIBSurface* source, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (gScreen && source) gScreen->CopyRectFrom(*source, x, y, w, h, x, y);
}

void ShowWindowLayer() {
  const TMsgBox* box = gChoiceMenu.Window();
  if (box && gScreen) gScreen->BltRectToDC(MainWindowHandle(), box->layerRect);
}

// ---- starting ----

int32_t BadOperands(const char* function) {
  ShowBox(MainWindowHandle(), std::string(SJ(u8"引数が不正です in ")) + function + "()", "error");
  return FailCommand();
}

// Pops n and the k = n - fixed choices above the other operands; choice i (push order) ends up
// at index i. False when n leaves no room for the fixed operands or reaches below the stack.
bool PopChoices(int32_t fixedOperands, std::vector<TQSBValue>& choices) {
  int32_t n = gScript->Pop().value;
  if (n < fixedOperands || n > gScript->operandTop + 1) return false;
  choices.resize(static_cast<size_t>(n - fixedOperands));
  for (size_t i = choices.size(); i-- > 0;) choices[i] = gScript->Pop();
  return true;
}

// The result variable and the window, popped after the rest. False for a bad type or a window
// that does not exist.
bool PopTarget() {
  TQSBValue variable = gScript->Pop();
  if (variable.type != kValIntVarRef) return false;
  int32_t window = 0;
  if (!PopIntValue(window) || !MsgBoxAt(window)) return false;
  Word(kWindowWord) = window;
  Word(kResultVariableWord) = variable.value;
  return true;
}

// Skip and auto mode go off while the menu is up; auto mode comes back after it.
void SuspendModes() {
  Word(kAutoWord) = gSystemState.settings.autoMode ? 1 : 0;
  gSystemState.settings.skipMode = 0;
  gSystemState.settings.autoMode = 0;
}

// Lays the menu out under the window's page and shows it; a menu without choices decides -1.
int32_t StartMenu(const std::vector<TQSBValue>& choices) {
  TMsgBox* box = MsgBoxAt(Word(kWindowWord));
  gChoiceMenu.SetCount(static_cast<int32_t>(choices.size()));
  gChoiceMenu.window = Word(kWindowWord);
  gChoiceMenu.question = box->pageText;
  if (choices.empty()) {
    Word(kChosenWord) = -1;
    gCommand.step = kChoiceMenuDecide;
    return 0;
  }
  for (size_t i = 0; i < choices.size(); ++i) {
    char text[kExpandBufferSize] = {};
    ExpandStringOperand(choices[i], text, sizeof text);
    gChoiceMenu.SetItem(static_cast<int32_t>(i), text);
  }
  for (int32_t i = 0; i < gChoiceMenu.count; ++i) {
    if (!gChoiceMenu.DrawItem(i)) break;
  }
  ShowWindowLayer();
  Word(kMouseXWord) = gMainWindow ? gMainWindow->mouseX : 0;
  Word(kMouseYWord) = gMainWindow ? gMainWindow->mouseY : 0;
  gChoiceMenu.hovered = -1;
  gCommand.step = kChoiceMenuSelect;
  return 0;
}

// ---- selecting ----

int32_t ItemUnderMouse(int32_t mx, int32_t my) {
  for (int32_t i = 0; i < gChoiceMenu.count; ++i) {
    const TChoiceItem& item = *gChoiceMenu.ItemAt(i);
    if (item.x <= mx && int64_t{mx} <= int64_t{item.x} + item.width && item.y <= my &&
        int64_t{my} <= int64_t{item.y} + item.height)
      return i;
  }
  return -1;
}

// Hover (only when the mouse moved), the arrow keys, the cursor, the tint and the decision; the
// shared part of both select steps.
int32_t SelectPass() {
  TChoiceMenu& menu = gChoiceMenu;
  int32_t n = menu.hovered;
  int32_t mx = gMainWindow ? gMainWindow->mouseX : 0;
  int32_t my = gMainWindow ? gMainWindow->mouseY : 0;
  if (mx != Word(kMouseXWord) || my != Word(kMouseYWord)) {
    n = ItemUnderMouse(mx, my);
    Word(kMouseXWord) = mx;
    Word(kMouseYWord) = my;
  }
  if (gInput && gInput->IsKeyReleased(plat::key::kUp)) n = n - 1 < 0 ? menu.count - 1 : n - 1;
  if (gInput && gInput->IsKeyReleased(plat::key::kDown)) n = n + 1 >= menu.count ? 0 : n + 1;
  if (gWaitIcons[kChoiceCursorIcon].enabled) DrawChoiceCursor(n, menu.hovered);
  if (n != menu.hovered) {
    if (menu.hovered != -1) HighlightChoiceItem(menu.hovered, false);
    if (n != -1) HighlightChoiceItem(n, true);
    menu.hovered = n;
    ShowWindowLayer();
  }
  if (n != -1 && gInput && IsDecideReleased()) {
    Word(kChosenWord) = n;
    gCommand.step = kChoiceMenuDecide;
    return 0;
  }
  plat::Sleep(1);
  return 0;
}

// ---- deciding ----

// Stores the choice, ends the host call and leaves the question and the choices as the window's
// page; nothing is redrawn.
void Decide() {
  gScript->SetIntVar(Word(kResultVariableWord), Word(kChosenWord));
  FinishCommand(0);
  TString page = gChoiceMenu.question;
  for (const TChoiceItem& item : gChoiceMenu.items) page = page.Concat(item.text).ConcatText("\x01");
  if (TMsgBox* box = MsgBoxAt(Word(kWindowWord))) {
    box->SetTextHead(page.View());
    box->pageText = page;
  }
  if (Word(kAutoWord) == 1) gSystemState.settings.autoMode = 1;
}

// ---- the gauge ----

struct TGauge {
  const TDIBSurface* image = nullptr;
  const TDIBSurface* mask = nullptr;
  TSurfaceRect rect;  // one frame on the screen
  int64_t frames = 0;
};

// The gauge of the running timed menu; false when it cannot be drawn: no positive step, a limit
// below one step, or a layer, chip or image that is not there.
bool FindGauge(TGauge& gauge) {
  int32_t step = Word(kGaugeStepWord);
  int32_t limit = Word(kLimitWord);
  int32_t layer = Word(kGaugeLayerWord);
  if (step <= 0 || limit < step || !gNormalScene) return false;
  const TLayerSet& scene = *gNormalScene;
  if (layer < 0 || layer >= scene.layerCount || layer >= scene.chipCount) return false;
  const TLayer& l = scene.currentLayers[layer];
  // The mask is the chip numbered as the gauge layer, not the chip that layer names.
  const TDIBSurface* mask = scene.currentChips[layer].image.get();
  if (!l.image || l.image->Empty() || !mask || mask->Empty()) return false;
  gauge.image = l.image.get();
  gauge.mask = mask;
  gauge.frames = limit / step;
  gauge.rect = TSurfaceRect{l.x, l.y, static_cast<int32_t>(gauge.image->Width() / gauge.frames),
                            gauge.image->Height()};
  return true;
}

}  // namespace

// ---- drawing ----

void HighlightChoiceItem(int32_t i, bool on) {
  const TChoiceItem* item = gChoiceMenu.ItemAt(i);
  if (!item || !gScreen || !gWorkSurface) return;
  int32_t y = Clamp32(int64_t{item->y} + kItemDrawOffset);
  RestoreFrom(gWorkSurface, item->x, y, item->width, item->height);
  if (on) {
    TBlitRect r{item->x, y, 0, 0, item->width, item->height};
    if (ClipBlit(r, gScreen->Extent(), {})) {
      for (int32_t row = r.dy; row < r.dy + r.h; ++row) {
        uint8_t* p = gScreen->PixelAt(r.dx, row);
        for (int32_t col = 0; col < r.w; ++col, p += 3) p[0] = p[0] < 0x80 ? p[0] + 0x80 : 0xFF;
      }
    }
  }
  if (TMsgBox* box = MsgBoxAt(Word(kWindowWord)))
    box->PresentRect(Clamp32(int64_t{item->x} - 1), Clamp32(int64_t{item->y} + 2), item->width,
                     item->height);
}

void DrawChoiceCursor(int32_t newItem, int32_t oldItem) {
  TWaitIcon& icon = gWaitIcons[kChoiceCursorIcon];
  const TMsgBox* box = gChoiceMenu.Window();
  int32_t fontHeight = box ? box->glyph.font.height : 0;
  struct Place {
    int32_t x, y;
  };
  auto placeOf = [&](int32_t i, Place& place) {
    const TChoiceItem* item = gChoiceMenu.ItemAt(i);
    if (!item) return false;
    place.x = Clamp32(int64_t{item->x} - icon.width);
    place.y = Clamp32(int64_t{item->y} + kItemDrawOffset + (int64_t{fontHeight} - icon.height) / 2);
    return true;
  };
  auto restore = [&](const Place& p) {
    RestoreFrom(gWorkSurface, p.x, p.y, icon.width, icon.height);
    ShowScreenRect(p.x, p.y, icon.width, icon.height);
  };
  auto draw = [&](const Place& p) {
    DrawWaitIconFrame(kChoiceCursorIcon, p.x, p.y);
    ShowScreenRect(p.x, p.y, icon.width, icon.height);
  };
  Place oldPlace{}, newPlace{};
  bool hasOld = placeOf(oldItem, oldPlace);
  bool hasNew = placeOf(newItem, newPlace);
  if (newItem == oldItem) {
    if (!hasNew || !icon.timer.Tick()) return;
    RestoreFrom(gWorkSurface, newPlace.x, newPlace.y, icon.width, icon.height);
    DrawWaitIconFrame(kChoiceCursorIcon, newPlace.x, newPlace.y);
    NextWaitIconFrame(kChoiceCursorIcon);
    ShowScreenRect(newPlace.x, newPlace.y, icon.width, icon.height);
    return;
  }
  if (hasOld) restore(oldPlace);
  if (hasNew) {
    ResetWaitIconFrame(kChoiceCursorIcon);
    draw(newPlace);
  }
}

void DrawChoiceTimerGauge() {
  TGauge gauge;
  if (!gScreen || !gCleanSurface || !FindGauge(gauge)) return;
  uint32_t step = static_cast<uint32_t>(Word(kGaugeStepWord));
  int64_t frame = std::min<int64_t>((plat::TickCount() - gChoiceTimerStart) / step, gauge.frames - 1);
  const TSurfaceRect& r = gauge.rect;
  RestoreFrom(gCleanSurface, r.x, r.y, r.w, r.h);
  gScreen->MaskBlend(*gauge.image, r.x, r.y, r.w, r.h, Clamp32(int64_t{r.w} * frame), 0, *gauge.mask);
  PresentScreen();
}

// ---- command 79 ----

int32_t ChoiceMenuReady() {
  SuspendModes();
  std::vector<TQSBValue> choices;
  if (!PopChoices(kPlainOperands, choices) || !PopTarget()) return BadOperands("ChoiceMenuReady");
  return StartMenu(choices);
}

int32_t ChoiceMenuSelect() {
  ReadInputIfActive();
  if (ProcessSystemButton()) return 1;
  if (IsCancelReleased()) {
    if (CancelOpensRClickMenu()) {
      if (ReadyToJumpRClickProcess(true)) return 1;
    } else {
      HideMessageLayers();
      gCommand.step = kChoiceMenuHidden;
      return 0;
    }
  }
  return SelectPass();
}

int32_t ChoiceMenuDecide() {
  Decide();
  gChoiceMenu.Clear();
  return 1;
}

int32_t ChoiceMenuHidden() { return WaitForUnhide(kChoiceMenuSelect); }

int32_t ChoiceMenu() {
  static const TCommandHandler steps[] = {ChoiceMenuReady, ChoiceMenuSelect, ChoiceMenuDecide,
                                          ChoiceMenuHidden};
  return RunCommandSteps(steps);
}

// ---- command 141 ----

int32_t ChoiceMenuReadyWithTimer() {
  SuspendModes();
  std::vector<TQSBValue> choices;
  if (!PopChoices(kTimedOperands, choices)) return BadOperands("ChoiceMenuReadyWithTimer");
  Word(kGaugeStepWord) = gScript->Pop().value;
  Word(kLimitWord) = gScript->Pop().value;
  Word(kGaugeLayerWord) = gScript->Pop().value;
  if (!PopTarget()) return BadOperands("ChoiceMenuReadyWithTimer");
  int32_t result = StartMenu(choices);
  gChoiceTimerStart = plat::TickCount();
  return result;
}

int32_t ChoiceMenuSelectWithTimer() {
  ReadInputIfActive();
  int32_t limit = Word(kLimitWord);
  // Wrap-safe: the time passed, not the deadline, is compared.
  if (limit <= 0 || plat::TickCount() - gChoiceTimerStart >= static_cast<uint32_t>(limit)) {
    Word(kChosenWord) = -1;
    gCommand.step = kChoiceMenuDecide;
    return 0;
  }
  DrawChoiceTimerGauge();
  return SelectPass();
}

int32_t ChoiceMenuDecideWithTimer() {
  Decide();
  TGauge gauge;
  if (FindGauge(gauge)) RestoreFrom(gCleanSurface, gauge.rect.x, gauge.rect.y, gauge.rect.w, gauge.rect.h);
  PresentScreen();
  gChoiceMenu.Clear();
  return 1;
}

int32_t ChoiceMenuWithTimer() {
  static const TCommandHandler steps[] = {ChoiceMenuReadyWithTimer, ChoiceMenuSelectWithTimer,
                                          ChoiceMenuDecideWithTimer};
  return RunCommandSteps(steps);
}
