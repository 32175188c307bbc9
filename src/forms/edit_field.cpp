// A one-line edit field of a form: Shift-JIS text, a caret and a selection, the composition of an
// input method shown at the caret, and a horizontal scroll that keeps the caret in view.
#include "forms/edit_field.h"

#include <algorithm>

#include "base/tstring.h"
#include "forms/form_look.h"
#include "graphics/dib_surface.h"
#include "graphics/glyph_renderer.h"
#include "platform/encoding.h"

namespace {

using namespace form_look;

constexpr int32_t kBorder = 1;
constexpr int32_t kMargin = 2;  // between the border and the text
constexpr int32_t kAscent = 10;  // of the 12-pixel face
constexpr int32_t kTextHeight = 12;
constexpr Rgb kBorderColour{0x7A, 0x7A, 0x7A};
constexpr Rgb kSelection{0x00, 0x78, 0xD7};

// UTF-8 marks the second and later bytes of a character with the top bits 10. "あ" is E3 81 82: E3
// masks to C0 and starts a character, 81 and 82 mask to 80 and belong to it.
bool IsContinuationByte(uint8_t byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::string EditableSjis(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    // Starting at 1 takes the first byte whatever it is, so a stray continuation byte still moves
    // the loop forward.
    size_t n = 1;
    while (i + n < utf8.size() && IsContinuationByte(static_cast<uint8_t>(utf8[i + n]))) ++n;
    const std::string_view character = utf8.substr(i, n);
    i += n;
    const auto first = static_cast<uint8_t>(character[0]);
    // A control character could act as a text escape where the name is shown.
    if (n == 1 && (first < 0x20 || first == 0x7F)) continue;
    std::string sjis = plat::Utf8ToSjis(character);
    // Whatever mix the conversion gives for a character it cannot hold, one '?' is kept. A '?'
    // that was really typed is excluded from the test and passes as it is.
    if (character != "?" && sjis.find('?') != std::string::npos) sjis = "?";
    out += sjis;
  }
  return out;
}

void TEditField::SetText(std::string_view text) {
  text_.assign(text);
  caret_ = anchor_ = 0;
  scroll_ = 0;
}

void TEditField::SelectAll() {
  anchor_ = 0;
  caret_ = static_cast<int32_t>(text_.size());
  ScrollToCaret();
}

// Walks from the start because a Shift-JIS trail byte can have the same value as a lead byte or an
// ASCII letter, so looking back from `at` could split a character. For 61 82 A0 ("aあ") and `at` 3
// the steps are 0 and 1, and 1 is returned. Offset 0 gives 0.
int32_t TEditField::PreviousBoundary(int32_t at) const {
  int32_t previous = 0;
  size_t width = 1;
  for (size_t i = 0; i < static_cast<size_t>(at); i += width) {
    previous = static_cast<int32_t>(i);
    SJISCharAt(text_, i, width);
  }
  return previous;
}

int32_t TEditField::NextBoundary(int32_t at) const {
  if (at >= static_cast<int32_t>(text_.size())) return at;
  size_t width = 1;
  SJISCharAt(text_, static_cast<size_t>(at), width);
  return at + static_cast<int32_t>(width);
}

// With caret and anchor equal this is a plain insertion; with empty `sjis` it is a deletion. Both
// offsets must lie on character boundaries, or half a character would stay behind.
void TEditField::ReplaceSelection(std::string_view sjis) {
  const int32_t from = std::min(caret_, anchor_);
  const int32_t to = std::max(caret_, anchor_);
  text_.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), sjis);
  caret_ = anchor_ = from + static_cast<int32_t>(sjis.size());
  ScrollToCaret();
}

void TEditField::Type(std::string_view utf8) {
  const std::string sjis = EditableSjis(utf8);
  // Input that converts to nothing, such as a lone control character, must leave the selected text
  // alone instead of deleting it.
  if (!sjis.empty()) ReplaceSelection(sjis);
}

// Without a line break find_first_of gives npos, and substr then takes the whole text.
void TEditField::Paste(std::string_view utf8) { Type(utf8.substr(0, utf8.find_first_of("\r\n"))); }

void TEditField::Backspace() {
  // Selecting the character before the caret lets the same replacement delete it. At offset 0 the
  // anchor stays put and nothing is removed.
  if (caret_ == anchor_) anchor_ = PreviousBoundary(caret_);
  ReplaceSelection({});
}

void TEditField::DeleteForward() {
  if (caret_ == anchor_) anchor_ = NextBoundary(caret_);
  ReplaceSelection({});
}

void TEditField::MoveTo(int32_t at, bool extend) {
  caret_ = at;
  if (!extend) anchor_ = at;
  ScrollToCaret();
}

void TEditField::MoveLeft(bool extend) {
  // Without Shift, a selection collapses to its start.
  if (!extend && caret_ != anchor_) return MoveTo(std::min(caret_, anchor_), false);
  MoveTo(PreviousBoundary(caret_), extend);
}

void TEditField::MoveRight(bool extend) {
  if (!extend && caret_ != anchor_) return MoveTo(std::max(caret_, anchor_), false);
  MoveTo(NextBoundary(caret_), extend);
}

void TEditField::MoveHome(bool extend) { MoveTo(0, extend); }

void TEditField::MoveEnd(bool extend) { MoveTo(static_cast<int32_t>(text_.size()), extend); }

void TEditField::PlaceCaretAt(int32_t x, bool extend) {
  // Turns a client x into pixels from the start of the text, undoing the border, margin and scroll
  // that CaretRect applies.
  const int32_t textX = x - (bounds_.x + kBorder + kMargin) + scroll_;
  int32_t best = 0;
  int32_t left = 0;
  size_t width = 1;
  for (size_t i = 0; i < text_.size(); i += width) {
    // With advances 6 and 12 for a one-byte and a two-byte character, textX 11 stops at the second
    // (11 < 6 + 6) and gives offset 1, while 13 passes it and gives offset 3.
    const int32_t advance = CharAdvance(renderer_, SJISCharAt(text_, i, width));
    // Past the middle of a character, the caret goes after it.
    if (textX < left + advance / 2) break;
    left += advance;
    best = static_cast<int32_t>(i + width);
  }
  MoveTo(best, extend);
}

void TEditField::SetComposition(std::string_view utf8, int32_t cursor) {
  composition_ = EditableSjis(utf8);
  // The cursor counts UTF-8 bytes, but compositionCursor_ counts Shift-JIS bytes, so the part
  // before it is converted alone and measured. For "あい" and cursor 3 that part is "あ", which gives
  // 2. The clamp keeps substr within the text.
  const auto before = static_cast<size_t>(std::clamp<int32_t>(cursor, 0, static_cast<int32_t>(utf8.size())));
  compositionCursor_ = static_cast<int32_t>(EditableSjis(utf8.substr(0, before)).size());
  ScrollToCaret();
}

int32_t TEditField::OffsetX(int32_t at) const {
  return TextWidth(renderer_, std::string_view(text_).substr(0, static_cast<size_t>(at)));
}

int32_t TEditField::CompositionCursorX() const {
  return OffsetX(caret_) +
         TextWidth(renderer_, std::string_view(composition_).substr(0, static_cast<size_t>(compositionCursor_)));
}

void TEditField::ScrollToCaret() {
  const int32_t visible = bounds_.w - 2 * (kBorder + kMargin);
  const int32_t x = CompositionCursorX();
  if (x < scroll_) scroll_ = x;
  // The caret is one pixel wide, hence the 1. With 100 visible pixels, x 130 and scroll 0, the
  // scroll becomes 31 and the caret stands in the last visible column, 99.
  if (x > scroll_ + visible - 1) scroll_ = x - visible + 1;
  scroll_ = std::max(0, scroll_);
}

TSurfaceRect TEditField::CaretRect() const {
  const int32_t x = bounds_.x + kBorder + kMargin + CompositionCursorX() - scroll_;
  return TSurfaceRect{x, bounds_.y + (bounds_.h - kTextHeight) / 2, 1, kTextHeight};
}

void TEditField::Draw(TDIBSurface& canvas, bool focused) const {
  Fill(canvas, bounds_, kBorderColour);
  const TSurfaceRect inner = Inset(bounds_, kBorder);
  // Text is drawn on a surface of its own, the size of the inside, so that scrolled or overlong
  // text cannot run over the border or what lies beside the field.
  TDIBSurface area;
  if (inner.w <= 0 || inner.h <= 0 || !area.Create(inner.w, inner.h, 24)) return;
  area.FillRect(0, 0, inner.w, inner.h, kWhite.r, kWhite.g, kWhite.b);
  // Agrees with CaretRect, which centres in the full bounds: for height 20, (18 - 12) / 2 is 3
  // inside the border, and (20 - 12) / 2 is 4 from the top edge.
  const int32_t top = (inner.h - kTextHeight) / 2;
  const int32_t baseline = top + kAscent;
  int32_t x = kMargin - scroll_;
  const std::string_view text(text_);
  const auto caret = static_cast<size_t>(caret_);
  const int32_t from = std::min(caret_, anchor_);
  const int32_t to = std::max(caret_, anchor_);
  // Before the caret, the composition, after the caret; the selection shows only while focused.
  auto drawPart = [&](size_t begin, size_t end) {
    size_t width = 1;
    for (size_t i = begin; i < end; i += width) {
      const int32_t code = SJISCharAt(text, i, width);
      const int32_t advance = CharAdvance(renderer_, code);
      // The caret is one end of the selection, so the selected characters lie wholly before or
      // wholly after the composition.
      const bool selected = focused && static_cast<int32_t>(i) >= from && static_cast<int32_t>(i) < to;
      if (selected) area.FillRect(x, top, advance, kTextHeight, kSelection.r, kSelection.g, kSelection.b);
      SetColour(renderer_, selected ? kWhite : kBlack);
      renderer_.DrawChar(&area, x, baseline, code);
      x += advance;
    }
  };
  drawPart(0, caret);
  if (!composition_.empty()) {
    SetColour(renderer_, kBlack);
    const int32_t start = x;
    x = DrawText(area, renderer_, x, baseline, composition_);
    area.FillRect(start, baseline + 1, x - start, 1, kBlack.r, kBlack.g, kBlack.b);
  }
  const int32_t afterComposition = x;
  drawPart(caret, text.size());
  SetColour(renderer_, kBlack);
  if (focused) {
    // While composing, the caret stands at the cursor inside the composition, not at its end.
    const int32_t caretX = composition_.empty() ? afterComposition : CompositionCursorX() - scroll_ + kMargin;
    area.FillRect(caretX, top, 1, kTextHeight, kBlack.r, kBlack.g, kBlack.b);
  }
  canvas.CopyRectFrom(area, inner.x, inner.y, inner.w, inner.h, 0, 0);
}
