// The name-entry dialog as a form in the game window: the dialog's controls placed from dialog
// units, two edit fields with Japanese input, Tab focus, and the dialog procedure behind them.
#include "forms/name_entry_form.h"

#include <algorithm>

#include "base/message_box.h"
#include "forms/form_look.h"
#include "graphics/dib_surface.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "shell/window.h"

namespace {

using namespace form_look;

// The dialog's face at 9 points: 12 pixels.
constexpr int32_t kFontHeight = 12;
constexpr int32_t kCaptionFontHeight = 16;
constexpr int32_t kCaptionLineHeight = 22;
constexpr int32_t kCaptionBaseline = 17;
constexpr int32_t kAscent = 10;
// The size of the area below the caption, in dialog units like the rectangles in kStatics.
constexpr int32_t kWidthUnits = 138;
constexpr int32_t kHeightUnits = 71;

struct StaticText {
  int32_t x, y, w, h;
  const char* utf8;
};
// Parallel to statics_, which has four elements; the constructor and Draw index both with the same
// counter, so a new entry needs a larger array. The text is UTF-8 and is converted when drawn.
constexpr StaticText kStatics[] = {
    {4, 9, 18, 8, "苗字："},
    {70, 9, 18, 8, "名前："},
    {16, 24, 114, 8, "※苗字／名前は最大で全角３文字です"},
    {6, 34, 123, 8, "※一部使用できない記号、文字があります"},
};

// a * b / c rounded to the nearest for values that are not negative: 63 units at a base of 6 give
// (378 + 2) / 4 = 95. The product must fit in 32 bits.
int32_t MulDiv(int32_t a, int32_t b, int32_t c) { return (a * b + c / 2) / c; }

}  // namespace

// text_ is declared before the two fields, so it already exists when they are built from it. The
// layout is worked out once, for the client size passed in.
TNameEntryForm::TNameEntryForm(int32_t clientWidth, int32_t clientHeight) : family_(text_), given_(text_) {
  SetUpFont(text_, kFontHeight, 400, kBlack);
  SetUpFont(caption_, kCaptionFontHeight, 700, kWhite);
  hasFace_ = text_.GetGlyph('A') && caption_.GetGlyph('A');
  if (!hasFace_) return;
  // The dialog units of the face: its average Latin letter width and its height.
  const int32_t letters = TextWidth(text_, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // The string has 52 letters, so dividing by 26 gives twice the average and the last step halves
  // it with rounding: 312 pixels give 12, then 13 / 2 = 6.
  baseX_ = std::max(1, (letters / 26 + 1) / 2);
  baseY_ = kFontHeight;

  // The extra pixels are the border: one on each side here, and one at the bottom in the height.
  // At a base of 6 by 12 the width is 207 + 2 = 209.
  const int32_t width = MulDiv(kWidthUnits, baseX_, 4) + 2;
  const int32_t height = kCaptionHeight + MulDiv(kHeightUnits, baseY_, 8) + 1;
  bounds_ = TSurfaceRect{(clientWidth - width) / 2, (clientHeight - height) / 2, width, height};
  // Must be set before the first FromDialogUnits call, which offsets every control from this
  // rectangle.
  client_ = TSurfaceRect{bounds_.x + 1, bounds_.y + kCaptionHeight, width - 2, height - kCaptionHeight - 1};
  rects_[kOkButton] = FromDialogUnits(69, 52, 63, 14);
  rects_[kDefaultsButton] = FromDialogUnits(4, 52, 62, 14);
  rects_[kFamilyField] = FromDialogUnits(24, 6, 40, 14);
  rects_[kGivenField] = FromDialogUnits(89, 6, 40, 14);
  for (size_t i = 0; i < statics_.size(); ++i) {
    const StaticText& s = kStatics[i];
    statics_[i] = FromDialogUnits(s.x, s.y, s.w, s.h);
  }
  family_.SetBounds(rects_[kFamilyField]);
  given_.SetBounds(rects_[kGivenField]);
}

TSurfaceRect TNameEntryForm::FromDialogUnits(int32_t x, int32_t y, int32_t w, int32_t h) const {
  return TSurfaceRect{client_.x + MulDiv(x, baseX_, 4), client_.y + MulDiv(y, baseY_, 8), MulDiv(w, baseX_, 4),
                      MulDiv(h, baseY_, 8)};
}

// The order matters: the procedure fills in the default names first, so SetFocus selects the
// filled text, and the input area is then taken from the final caret.
void TNameEntryForm::Open() {
  NameEntryDialogProc(*this, NameEntryMessage::kInitDialog);
  // The player starts typing the family name at once.
  SetFocus(kFamilyField);
  UpdateTextInput();
}

// Null means that a button has the focus; callers use this to tell typing from pressing.
TEditField* TNameEntryForm::FocusedField() {
  if (focus_ == kFamilyField) return &family_;
  if (focus_ == kGivenField) return &given_;
  return nullptr;
}

// Used by Tab and on opening. A mouse press sets focus_ itself, because it places the caret
// instead of selecting everything.
void TNameEntryForm::SetFocus(int32_t control) {
  focus_ = control;
  // An edit reached by the keyboard selects all its text.
  if (TEditField* field = FocusedField()) field->SelectAll();
}

std::string TNameEntryForm::EditText(int32_t id) const {
  if (id == name_entry::kFamilyEdit) return family_.Text();
  if (id == name_entry::kGivenEdit) return given_.Text();
  return {};
}

void TNameEntryForm::SetEditText(int32_t id, std::string_view text) {
  if (id == name_entry::kFamilyEdit) family_.SetText(text);
  if (id == name_entry::kGivenEdit) given_.SetText(text);
}

plat::WindowHandle TNameEntryForm::BoxOwner() const { return MainWindowHandle(); }

// The procedure calls this with 1 after Yes, Terminate with 0. The result is kept for the caller
// to read once the form has stopped running.
void TNameEntryForm::EndDialog(int32_t result) {
  result_ = result;
  Close();
}

// Any control other than the defaults button counts as OK. The procedure may show boxes before it
// returns; if the names are refused the form stays open, and Handle turns text input on again.
void TNameEntryForm::Press(int32_t control) {
  const int32_t id = control == kDefaultsButton ? name_entry::kDefaults : name_entry::kOk;
  // The check and confirmation boxes take no text.
  StopTextInput();
  NameEntryDialogProc(*this, NameEntryMessage::kCommand, id);
}

int32_t TNameEntryForm::ControlAt(int32_t x, int32_t y) const {
  for (int32_t i = 0; i < kControlCount; ++i) {
    if (Contains(rects_[static_cast<size_t>(i)], x, y)) return i;
  }
  return -1;
}

// False means the key does nothing here. Characters do not come this way: they arrive as kText
// events.
bool TNameEntryForm::HandleEditKey(TEditField& field, const plat::ModalEvent& event) {
  const bool shift = (event.modifiers & plat::modifier::kShift) != 0;
  const bool control = (event.modifiers & plat::modifier::kControl) != 0;
  switch (event.key) {
    case plat::key::kLeft: field.MoveLeft(shift); return true;
    case plat::key::kRight: field.MoveRight(shift); return true;
    case plat::key::kHome: field.MoveHome(shift); return true;
    case plat::key::kEnd: field.MoveEnd(shift); return true;
    case plat::key::kBackspace: field.Backspace(); return true;
    case plat::key::kDelete: field.DeleteForward(); return true;
    case plat::key::kV:
    case plat::key::kInsert:
      // Only Ctrl+V and Shift+Insert paste; the two keys share a case, so each is checked with its
      // own modifier.
      if ((event.key == plat::key::kV && control) || (event.key == plat::key::kInsert && shift)) {
        field.Paste(plat::Current().modal->ClipboardText());
        return true;
      }
      return false;
    default: return false;
  }
}

bool TNameEntryForm::HandleKey(const plat::ModalEvent& event) {
  if (!event.down) return false;
  TEditField* field = FocusedField();
  // While the input method composes, its keys (Enter, Escape, Tab, ...) are its own.
  if (field && field->Composing()) return false;
  switch (event.key) {
    case plat::key::kTab: {
      const bool back = (event.modifiers & plat::modifier::kShift) != 0;
      // Stepping back adds 3 instead of subtracting 1, so the remainder is never negative: from
      // control 0 it gives 3, and forward from 3 gives 0.
      SetFocus((focus_ + (back ? kControlCount - 1 : 1)) % kControlCount);
      return true;
    }
    case plat::key::kReturn:
    case plat::key::kNumpadEnter:
      // A held Enter must not press the button again after a box has closed.
      if (event.repeat) return false;
      // From an edit, Enter presses the default button.
      Press(field ? kOkButton : focus_);
      return true;
    case plat::key::kSpace:
      // In an edit, a space is text and is left to the kText event.
      if (event.repeat || field) return false;
      Press(focus_);
      return true;
    default:
      return field && HandleEditKey(*field, event);
  }
}

bool TNameEntryForm::HandleButton(const plat::ModalEvent& event) {
  if (event.button != 0) return false;
  const int32_t at = ControlAt(event.x, event.y);
  if (event.down) {
    if (at < 0) return false;
    // Worked out before focus_ changes: Shift extends a selection only within the field that
    // already had the focus.
    const bool extend = at == focus_ && (event.modifiers & plat::modifier::kShift) != 0;
    if (at != focus_) {
      // A composition stays with its field: it ends there, and the input method starts afresh.
      if (TEditField* left = FocusedField()) left->SetComposition({}, 0);
      StopTextInput();
      focus_ = at;
    }
    // focus_ is already the new control here, so this is the field that was clicked, or null for a
    // button.
    if (TEditField* field = FocusedField()) {
      field->PlaceCaretAt(event.x, extend);
      selecting_ = true;
    } else {
      pressed_ = at;
    }
    return true;
  }
  selecting_ = false;
  // A click is a press and a release on the same button.
  const bool clicked = pressed_ >= 0 && at == pressed_;
  // Cleared before Press, which can bring up a box, so the button does not stay marked as held
  // meanwhile.
  pressed_ = -1;
  if (clicked) Press(at);
  return true;
}

// Passes each event to the focused control and returns whether to redraw. `field` is the focus
// from before the event; HandleKey and HandleButton may change it, so the code after them asks
// again.
bool TNameEntryForm::Handle(const plat::ModalEvent& event) {
  bool redraw = false;
  TEditField* field = FocusedField();
  switch (event.type) {
    case plat::ModalEventType::kKey:
      redraw = HandleKey(event);
      break;
    case plat::ModalEventType::kText:
      if (field) {
        // Committed text replaces the composition, which is removed first so that it does not
        // remain beside the typed characters.
        field->SetComposition({}, 0);
        field->Type(event.text);
        redraw = true;
      }
      break;
    case plat::ModalEventType::kPreedit:
      if (field) {
        field->SetComposition(event.text, event.cursor);
        redraw = true;
      }
      break;
    case plat::ModalEventType::kMouseMove: {
      if (selecting_ && field) {
        // Only x counts, so a drag goes on selecting when the pointer leaves the field above or
        // below.
        field->PlaceCaretAt(event.x, true);
        redraw = true;
      }
      const int32_t at = ControlAt(event.x, event.y);
      // The edits have no hover look, so over them the value is -1, as it is outside all controls.
      const int32_t hover = at == kOkButton || at == kDefaultsButton ? at : -1;
      redraw = redraw || hover != hover_;
      hover_ = hover;
      break;
    }
    case plat::ModalEventType::kMouseButton:
      redraw = HandleButton(event);
      break;
    default:
      break;
  }
  // Any event may have moved the caret or the focus. Once the form is closed, text input must not
  // be turned on again.
  if (!Closed()) UpdateTextInput();
  return redraw;
}

void TNameEntryForm::UpdateTextInput() {
  plat::ModalEvents& feed = *plat::Current().modal;
  const TEditField* field = FocusedField();
  if (!field) {
    StopTextInput();
    return;
  }
  const TSurfaceRect caret = field->CaretRect();
  // Skips the call while the caret stands still. StopTextInput clears textInputOn_, so the next
  // update after it always gets through.
  if (textInputOn_ && caret.x == textInputArea_.x && caret.y == textInputArea_.y) return;
  textInputOn_ = true;
  textInputArea_ = caret;
  // plat::Rect takes right and bottom edges, not a width and height, hence the sums.
  feed.SetTextInput(MainWindowHandle(), true, plat::Rect{caret.x, caret.y, caret.x + caret.w, caret.y + caret.h});
}

// Can be called repeatedly: the platform is told only when input was on.
void TNameEntryForm::StopTextInput() {
  if (textInputOn_) plat::Current().modal->SetTextInput(MainWindowHandle(), false, plat::Rect{});
  textInputOn_ = false;
}

void TNameEntryForm::DrawButton(TDIBSurface& canvas, Control control, std::string_view label) {
  const TSurfaceRect& r = rects_[control];
  // The default button marks where Enter goes: OK unless the other button has the focus.
  const bool isDefault = control == (focus_ == kDefaultsButton ? kDefaultsButton : kOkButton);
  DrawButtonFrame(canvas, r, isDefault, hover_ == control, pressed_ == control);
  if (focus_ == control) {
    // The focus ring: a thin outline inside the border.
    const TSurfaceRect ring = Inset(r, 3);
    Fill(canvas, TSurfaceRect{ring.x, ring.y, ring.w, 1}, kBlack);
    Fill(canvas, TSurfaceRect{ring.x, ring.y + ring.h - 1, ring.w, 1}, kBlack);
    Fill(canvas, TSurfaceRect{ring.x, ring.y, 1, ring.h}, kBlack);
    Fill(canvas, TSurfaceRect{ring.x + ring.w - 1, ring.y, 1, ring.h}, kBlack);
  }
  const int32_t width = TextWidth(text_, label);
  // DrawText takes the baseline. In a button 21 high the text starts (21 - 12) / 2 = 4 down, so
  // the baseline is at 14.
  DrawText(canvas, text_, r.x + (r.w - width) / 2, r.y + (r.h - kFontHeight) / 2 + kAscent, label);
}

void TNameEntryForm::Draw(TDIBSurface& canvas) {
  DrawFrame(canvas, bounds_);
  DrawText(canvas, caption_, bounds_.x + kCaptionIndent,
           bounds_.y + (kCaptionHeight - kCaptionLineHeight) / 2 + kCaptionBaseline, SJ("名前を入力してください"));
  // The edit fields are built on the same renderer, so the colour is set on each draw instead of
  // being taken for granted.
  SetColour(text_, kBlack);
  for (size_t i = 0; i < statics_.size(); ++i) {
    const TSurfaceRect& r = statics_[i];
    DrawText(canvas, text_, r.x, r.y + kAscent, SJ(kStatics[i].utf8));
  }
  DrawButton(canvas, kOkButton, "OK");
  DrawButton(canvas, kDefaultsButton, SJ("デフォルトに戻す"));
  family_.Draw(canvas, focus_ == kFamilyField);
  given_.Draw(canvas, focus_ == kGivenField);
}

std::optional<int32_t> ShowNameEntryForm() {
  if (!FormsAvailable()) return std::nullopt;
  const plat::Rect client = plat::windows().ClientRect(MainWindowHandle());
  TNameEntryForm form(client.Width(), client.Height());
  // Checked before Open, because a form without a face has no laid-out controls to focus or type
  // into.
  if (!form.HasFace()) return std::nullopt;
  form.Open();
  RunForm(form);
  // Turned off whatever the form's own flag says: Terminate closes it without StopTextInput, so
  // input may still be on.
  plat::Current().modal->SetTextInput(MainWindowHandle(), false, plat::Rect{});
  return form.Result();
}
