// The backlog: the last pages that message windows showed, each with the voices that started on it,
// and the viewer that draws them again through a window of its own and replays their voices.
#include "scenes/backlog.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "base/copy_bytes.h"
#include "graphics/layer_set.h"
#include "graphics/msg_box.h"
#include "scenes/message_windows.h"
#include "scenes/screen_redraw.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "scenes/choice_menu.h"
#include "scenes/system_buttons.h"
#include "script/command_table.h"
#include "script/frame_driver.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "shell/input_manager.h"
#include "shell/window.h"
#include "script/sound_channels.h"

TBackLog gBackLog;
int32_t gBackLogScroll = 0;
int32_t gBackLogLastIndex = 0;

namespace {

constexpr char kNewPageCode = 3;

// Copies text into a fixed field of `size` bytes, cut on a character boundary.
void CopyCut(char* field, size_t size, std::string_view text) {
  size_t n = SJISPrefixLength(text, size - 1);
  CopyBytes(field, text.data(), n);  // an empty page may come without bytes
  std::memset(field + n, 0, size - n);
}

}  // namespace

// ---- the replay buttons ----

void TBackLogVoiceButtons::Add(const TSurfaceRect& rect, const char* file, int32_t channel,
                               int32_t volume, int32_t pan, int32_t volumeVariable) {
  TBackLogVoiceButton& b = buttons_.emplace_back();
  b.rect = rect;
  if (!file) return;
  CopyCut(b.file, sizeof b.file, file);
  b.channel = channel;
  b.volume = volume;
  b.pan = pan;
  b.volumeVariable = volumeVariable;
}

void TBackLogVoiceButtons::Clear() {
  buttons_.clear();
  selected = -1;
}

const TBackLogVoiceButton* TBackLogVoiceButtons::GetAt(int32_t n) const {
  if (n < 0 || n >= Count()) return nullptr;
  return &buttons_[static_cast<size_t>(n)];
}

// ---- the backlog ----

void TBackLog::Create() {
  *this = TBackLog{};
  exists_ = true;
}

void TBackLog::Release() { *this = TBackLog{}; }

bool TBackLog::AddVoice(int32_t x, int32_t y, const TVoiceRegistration& voice) {
  if (pending.count < 0 || pending.count >= kBackLogVoiceCount) return false;
  auto i = static_cast<size_t>(pending.count++);
  pending.channel[i] = voice.channel;
  pending.volume[i] = voice.volume;
  pending.pan[i] = voice.pan;
  pending.volumeVariable[i] = voice.volumeVariable;
  pending.position[i] = TBackLogPosition{x, y};
  CopyCut(pending.file[i], kBackLogFileSize,
          std::string_view(voice.file, strnlen(voice.file, sizeof voice.file)));
  return true;
}

void TBackLog::Add(int32_t window, const TString& pageText) {
  std::string_view text = pageText.View();
  if (text.size() == 1 && text[0] == kNewPageCode) return;
  if (Count() == kBackLogEntryCount) entries_.pop_back();
  TBackLogEntry& entry = entries_.emplace_front();
  entry.window = window;
  CopyCut(entry.text, sizeof entry.text, text);
  entry.voices = pending;
  ClearVoices();
}

void TBackLog::Clear() {
  entries_.clear();
  cursorIndex_ = 0;
  ClearVoices();
}

void TBackLog::ClearVoices() { pending = TBackLogVoices{}; }

bool TBackLog::SeekTo(int32_t n) {
  if (n < 0 || n >= Count()) return false;
  cursorIndex_ = n + 1;
  return true;
}

const TBackLogEntry* TBackLog::Cursor() const { return GetAt(cursorIndex_ - 1); }

const TBackLogEntry* TBackLog::GetAt(int32_t n) const {
  if (n < 0 || n >= Count()) return nullptr;
  return &entries_[static_cast<size_t>(n)];
}

// ---- the page ----

namespace {

// Steps of 82 and words of gCommand.data while it runs.
constexpr int32_t kStepProcess = 1;
constexpr int32_t kStepClose = 2;
constexpr int kMouseXWord = 2;
constexpr int kMouseYWord = 3;
// Set in the state that a system button saves: the page is drawn again when the button's script
// returns, since that script (a menu, another viewer) may have drawn over it.
constexpr int kRedrawOnResumeWord = 4;
// The viewer's own mark on what it put aside at its opening (see THeldPage).
constexpr int kHeldMarkWord = 5;

TMsgBox* DisplayWindow() { return MsgBoxAt(gBackLog.displayWindow); }

// Current layer `index` of the scene with an image, or null.
const TLayer* SceneLayer(int32_t index) {
  if (!gScene || index < 0 || index >= gScene->layerCount) return nullptr;
  const TLayer& layer = gScene->currentLayers[index];
  return layer.image && !layer.image->Empty() ? &layer : nullptr;
}

// The image of the layer's chip, or null when it has none.
const TDIBSurface* ChipMask(const TLayer& layer) {
  if (layer.chip < 0 || layer.chip >= gScene->chipCount) return nullptr;
  const TDIBSurface* mask = gScene->currentChips[layer.chip].image.get();
  return mask && !mask->Empty() ? mask : nullptr;
}

// Part of layer `index`'s image onto the screen image through its chip, or by a plain copy when
// it has none; a layer outside the scene draws nothing.
void DrawLayerPart(int32_t index, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx,
                   int32_t sy) {
  const TLayer* layer = SceneLayer(index);
  if (!layer || !gScreen) return;
  if (const TDIBSurface* mask = ChipMask(*layer))
    gScreen->MaskBlend(*layer->image, x, y, w, h, sx, sy, *mask);
  else
    gScreen->CopyRectFrom(*layer->image, x, y, w, h, sx, sy);
}

void DrawBackground() {
  const TLayer* layer = SceneLayer(gBackLog.backgroundLayer);
  if (!layer) return;
  DrawLayerPart(gBackLog.backgroundLayer, layer->x, layer->y, layer->width, layer->height,
                layer->sourceX, layer->sourceY);
}

// The background's part under a rectangle: its source lies where the layer's own does, moved by
// the rectangle's offset from the layer's position.
void DrawBackgroundUnder(const TSurfaceRect& r) {
  const TLayer* layer = SceneLayer(gBackLog.backgroundLayer);
  if (!layer) return;
  int64_t sx = int64_t{layer->sourceX} - layer->x + r.x;
  int64_t sy = int64_t{layer->sourceY} - layer->y + r.y;
  if (sx < INT32_MIN || sx > INT32_MAX || sy < INT32_MIN || sy > INT32_MAX) return;
  DrawLayerPart(gBackLog.backgroundLayer, r.x, r.y, r.w, r.h, static_cast<int32_t>(sx),
                static_cast<int32_t>(sy));
}

void DrawIcon(const TSurfaceRect& r, bool highlighted) {
  const TBackLog& b = gBackLog;
  int64_t sx = int64_t{b.iconSourceX} + (highlighted ? b.iconWidth : 0);
  if (sx > INT32_MAX) return;
  DrawLayerPart(b.iconLayer, r.x, r.y, r.w, r.h, static_cast<int32_t>(sx), b.iconSourceY);
}

// The text-area height of the window that showed an entry; a window that no longer exists
// stacks with the display window's.
int64_t EntryHeight(const TBackLogEntry& entry, const TMsgBox& display) {
  const TMsgBox* own = MsgBoxAt(entry.window);
  return (own ? own : &display)->textArea.h;
}

// Lays the entry out in the display window with its top at y, straight onto the screen image.
// Page waits and the new-page codes between messages do not stop it; a page that the area
// cannot hold stops at its first report of a full page.
void DrawEntryText(TMsgBox& box, const TBackLogEntry& entry, int32_t y) {
  box.penX = box.textArea.x;
  box.penY = y;
  box.SetText(entry.text);
  for (;;) {
    int32_t before = box.readPosition;
    int32_t code = box.OnNextChar();
    if (code == kNextCharEnd) return;
    if (code == kNextCharNewLine && box.OnNewLine() != 0) return;
    if (code == kNextCharNewPage && box.readPosition == before) return;
  }
}

void AddVoiceButtons(const TMsgBox& box, const TBackLogEntry& entry, int32_t y) {
  const TBackLog& b = gBackLog;
  const TBackLogVoices& v = entry.voices;
  int64_t x = int64_t{box.textArea.x} - b.iconWidth;
  int64_t top = int64_t{y} + (int64_t{box.glyph.font.height} - b.iconHeight) / 2;
  for (int32_t i = 0; i < v.count && i < kBackLogVoiceCount; ++i) {
    int64_t by = top + v.position[i].y;
    if (x < INT32_MIN || by < INT32_MIN || by > INT32_MAX) continue;
    TSurfaceRect r{static_cast<int32_t>(x), static_cast<int32_t>(by), b.iconWidth, b.iconHeight};
    gBackLog.buttons.Add(r, v.file[i], v.channel[i], v.volume[i], v.pan[i], v.volumeVariable[i]);
    DrawIcon(r, false);
  }
}

// A button restored from the clean scene with the background's part and its icon, and shown.
void RedrawButton(int32_t index, bool highlighted) {
  const TBackLogVoiceButton* button = gBackLog.buttons.GetAt(index);
  if (!button || !gScreen || !gCleanSurface) return;
  gScreen->CopySameRectFrom(*gCleanSurface, button->rect);
  DrawBackgroundUnder(button->rect);
  DrawIcon(button->rect, highlighted);
  gScreen->BltRectToDC(MainWindowHandle(), button->rect);
}

// What the display window held when the viewer opened, put back at its close, so that a
// message it showed is not lost to the viewer's pages; with the scroll position of a viewer that
// this one interrupted. A viewer opened by a system button over another one keeps its own, one
// per depth of the saved-command stack; the mark, also kept in the viewer's step data, tells a
// viewer that a loaded game resumed (which put nothing aside) from the one that opened there.
struct THeldPage {
  int32_t mark = 0;
  int32_t scroll = 0;
  bool held = false;
  char textBuffer[TMsgBox::kTextBufferSize] = {};
  int32_t textLength = 0;
  int32_t readPosition = -1;
  TString pageText;
  int32_t penX = 0, penY = 0;
  int32_t bracketDepth = 0;
  int32_t drawnCount = 0;
  std::unique_ptr<TDIBSurface> mask;
};
THeldPage gHeldPages[kCommandStackSize + 1];
int32_t gLastHeldMark = 0;

// The held page of the viewer that runs now.
THeldPage& HeldPage() {
  int32_t depth = std::clamp(gSystemState.commandStackTop + 1, 0, kCommandStackSize);
  return gHeldPages[depth];
}

// The text and layout state of a page, from a window to the held page or back.
template <typename From, typename To>
void CopyPageState(const From& from, To& to) {
  std::memcpy(to.textBuffer, from.textBuffer, sizeof to.textBuffer);
  to.textLength = from.textLength;
  to.readPosition = from.readPosition;
  to.pageText = from.pageText;
  to.penX = from.penX;
  to.penY = from.penY;
  to.bracketDepth = from.bracketDepth;
  to.drawnCount = from.drawnCount;
}

void HoldPage(const TMsgBox& box) {
  THeldPage& p = HeldPage();
  p = THeldPage{};
  p.mark = gCommand.data[kHeldMarkWord] = ++gLastHeldMark;
  p.scroll = gBackLogScroll;
  p.held = !box.pageText.IsEmpty();
  if (!p.held) return;
  CopyPageState(box, p);
  p.mask.reset();
  if (box.maskImage && !box.maskImage->Empty()) {
    p.mask = std::make_unique<TDIBSurface>();
    const TDIBSurface& mask = *box.maskImage;
    if (p.mask->Create(mask.Width(), mask.Height(), 24)) p.mask->CopyFrom(mask);
  }
}

// Puts the held page back; false when nothing is held or the window's mask is not the one the
// page was drawn into.
bool RestorePage(TMsgBox& box) {
  THeldPage& p = HeldPage();
  if (!p.held) return false;
  p.held = false;
  bool sameMask = p.mask ? box.maskImage && box.maskImage->Width() == p.mask->Width() &&
                               box.maskImage->Height() == p.mask->Height()
                         : !box.maskImage;
  if (!sameMask) return false;
  CopyPageState(p, box);
  if (p.mask) box.maskImage->CopyFrom(*p.mask);
  p.mask.reset();
  return true;
}

bool IsRightClickOrEscape() {
  return gInput->IsButtonReleased(1) || gInput->IsKeyReleased(plat::key::kEscape);
}

}  // namespace

void RenderBackLogPage() {
  TBackLog& log = gBackLog;
  log.buttons.Clear();
  TMsgBox* box = DisplayWindow();
  if (!box || !gScreen || !gCleanSurface) return;
  gScreen->CopyFrom(*gCleanSurface);
  DrawBackground();
  box->OnNewPage();

  const TSurfaceRect& area = box->textArea;
  int32_t count = log.Count();
  int32_t scroll = gBackLogScroll;
  if (log.SeekTo(scroll)) {
    int64_t y = int64_t{area.y} + area.h - EntryHeight(*log.Cursor(), *box);
    for (int32_t k = 1;; ++k) {
      // A first entry taller than the area is not drawn, but counts, so that it can be scrolled
      // past.
      if (y >= area.y) {
        const TBackLogEntry& entry = *log.Cursor();
        auto top = static_cast<int32_t>(y);
        DrawEntryText(*box, entry, top);
        AddVoiceButtons(*box, entry, top);
      }
      if (int64_t{scroll} + k >= count) {
        gBackLogLastIndex = count;
        break;
      }
      log.SeekTo(scroll + k);
      y -= EntryHeight(*log.Cursor(), *box);
      if (y < area.y) {
        gBackLogLastIndex = scroll + k - 1;
        break;
      }
    }
  } else {
    gBackLogLastIndex = count;  // scrolled past a backlog that has since shrunk
  }
  RedrawSystemButtonsNormal();
  PresentScreen();
}

// ---- the viewer's steps ----

int32_t BackLogReady() {
  int32_t count = gBackLog.Count();
  TMsgBox* box = DisplayWindow();
  if (count == 0 || (ChoiceMenuIsUp() && count < 2) || !box) return FinishCommand();
  ResetSystemButtonHover();
  if (gScene) LoadShownImages(*gScene);
  HoldPage(*box);
  gBackLogScroll = 0;
  RenderBackLogPage();
  gBackLog.buttons.selected = -1;
  gCommand.step = kStepProcess;
  return 0;
}

void ScrollBackLogPageNewer() {
  if (gBackLogScroll <= 0) return;
  --gBackLogScroll;
  RenderBackLogPage();
}

void ScrollBackLogPageOlder() {
  if (gBackLogLastIndex >= gBackLog.Count()) return;
  ++gBackLogScroll;
  RenderBackLogPage();
}

namespace {

// The button under the mouse when it has moved, else the selected one; then Left and Right.
int32_t HoverCandidate() {
  const TBackLogVoiceButtons& buttons = gBackLog.buttons;
  int32_t candidate = buttons.selected;
  int32_t mx = gMainWindow ? gMainWindow->mouseX : 0;
  int32_t my = gMainWindow ? gMainWindow->mouseY : 0;
  if (mx != gCommand.data[kMouseXWord] || my != gCommand.data[kMouseYWord]) {
    candidate = -1;
    for (int32_t i = 0; i < buttons.Count(); ++i) {
      const TSurfaceRect& r = buttons.GetAt(i)->rect;
      if (r.x <= mx && mx <= int64_t{r.x} + r.w && r.y <= my && my <= int64_t{r.y} + r.h) {
        candidate = i;
        break;
      }
    }
    gCommand.data[kMouseXWord] = mx;
    gCommand.data[kMouseYWord] = my;
  }
  int32_t n = buttons.Count();
  if (!gInput || n == 0) return candidate;
  if (gInput->IsKeyReleased(plat::key::kLeft)) candidate = candidate <= 0 ? n - 1 : candidate - 1;
  if (gInput->IsKeyReleased(plat::key::kRight)) candidate = candidate + 1 >= n ? 0 : candidate + 1;
  return candidate;
}

void ReplaySelected() {
  const TBackLogVoiceButton* button = gBackLog.buttons.GetAt(gBackLog.buttons.selected);
  const TMsgBox* box = DisplayWindow();
  if (!button || !box || box->voiceChannel <= 0) return;
  ReplayVoice(button->file, button->channel, button->pan, button->volumeVariable);
}

}  // namespace

int32_t BackLogProcess() {
  if (gCommand.data[kRedrawOnResumeWord] != 0) {
    gCommand.data[kRedrawOnResumeWord] = 0;
    RenderBackLogPage();
  }
  ReadInputIfActive();
  TBackLogVoiceButtons& buttons = gBackLog.buttons;
  int32_t candidate = HoverCandidate();
  if (candidate != buttons.selected) {
    RedrawButton(buttons.selected, false);
    RedrawButton(candidate, true);
    buttons.selected = candidate;
  }
  gCommand.data[kRedrawOnResumeWord] = 1;  // saved with the state when a button fires
  if (ProcessSystemButton()) return 1;
  gCommand.data[kRedrawOnResumeWord] = 0;
  if (gInput) {
    int32_t wheel = gInput->currentWheel;
    if (IsRightClickOrEscape() || (wheel < 0 && gBackLogScroll == 0)) {
      gCommand.step = kStepClose;
      return 0;
    }
    if (wheel < 0 || gInput->IsKeyReleased(plat::key::kDown))
      ScrollBackLogPageNewer();
    else if (wheel > 0 || gInput->IsKeyReleased(plat::key::kUp))
      ScrollBackLogPageOlder();
    if (IsDecideReleased()) ReplaySelected();
  }
  plat::Sleep(1);
  return 0;
}

int32_t BackLogClose() {
  THeldPage& held = HeldPage();
  bool ours = held.mark != 0 && held.mark == gCommand.data[kHeldMarkWord];
  if (TMsgBox* box = DisplayWindow()) {
    if (box->voiceChannel >= 0) ReleaseChannelSound(box->voiceChannel, false);
    if (!ours || !RestorePage(*box)) box->OnNewPage();
  }
  if (ours) gBackLogScroll = held.scroll;
  held = THeldPage{};
  if (gScene) FreeShownImages(*gScene);
  if (gScreen && gWorkSurface) {
    gScreen->CopyFrom(*gWorkSurface);
    bool menuUp = ChoiceMenuIsUp();
    DrawChoiceMenuIfUp();
    PresentMessageWindowsWithText();
    if (menuUp) ClearChoiceMenuHover();
    PresentScreen();
  }
  ResetSystemButtonHover();
  return FinishCommand();
}
