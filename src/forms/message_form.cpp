// The message box as a form: a caption strip, the text with its line feeds and wrapping, and "OK"
// or "はい(Y)" "いいえ(N)", centred in the game window.
#include "forms/message_form.h"

#include <algorithm>

#include "base/message_box.h"
#include "base/tstring.h"
#include "forms/form_look.h"
#include "graphics/dib_surface.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "shell/window.h"

namespace {

using namespace form_look;

// Lays out, draws and answers a modal message box in the game window. The constructor does all the
// measuring once: it wraps the text, shortens the caption, then derives the box and button
// rectangles in client coordinates. Draw replays those stored lines and advances, and Handle tests
// the pointer against the same rectangles. Keys, clicks and Terminate all end in Finish, which
// stores the answer and closes the form. ShowMessageForm joins the steps, and must check HasFace
// before it runs the form.
constexpr int32_t kFontHeight = 16;
constexpr int32_t kLineHeight = 22;
constexpr int32_t kBaseline = 17;  // from the top of a line
constexpr int32_t kScreenMargin = 24;
constexpr int32_t kPadding = 20;
constexpr int32_t kButtonWidth = 100;
constexpr int32_t kButtonHeight = 28;
constexpr int32_t kButtonGap = 16;
constexpr int32_t kTextToButtons = 20;
constexpr int32_t kBottomPadding = 16;
constexpr int32_t kMinWidth = 240;

constexpr int32_t kLineFeed = 0x0A;
constexpr int32_t kCarriageReturn = 0x0D;
constexpr int32_t kEllipsis = 0x8163;  // "…"
constexpr uint8_t kKeyY = 0x15;
constexpr uint8_t kKeyN = 0x31;

}  // namespace

TMessageForm::TMessageForm(std::string_view textSjis, std::string_view captionSjis,
                           plat::BoxButtons buttons, int32_t clientWidth, int32_t clientHeight)
    : buttons_(buttons) {
  SetUpFont(text_, kFontHeight, 400, kBlack);
  SetUpFont(caption_, kFontHeight, 700, kWhite);
  hasFace_ = text_.GetGlyph('A') && caption_.GetGlyph('A');
  // Without a face the lines, labels and rectangles stay empty, so the form must not be run.
  if (!hasFace_) return;

  // A client 640 wide gives a box of at most 592 and text of at most 552. Below 288 the minimum
  // width wins over the margins.
  const int32_t maxBoxWidth = std::max(kMinWidth, clientWidth - 2 * kScreenMargin);
  const int32_t maxTextWidth = maxBoxWidth - 2 * kPadding;
  const int32_t fixedHeight =
      kCaptionHeight + kPadding + kTextToButtons + kButtonHeight + kBottomPadding;
  // At least one line is allowed however low the window is; WrapText needs it to have a last line
  // to put the ellipsis on.
  const int32_t maxLines = std::max(1, (clientHeight - 2 * kScreenMargin - fixedHeight) / kLineHeight);
  WrapText(textSjis, maxTextWidth, maxLines);

  captionLine_ = Measure(caption_, captionSjis);
  const int32_t maxCaptionWidth = maxBoxWidth - 2 * kCaptionIndent;
  if (captionLine_.width > maxCaptionWidth) EndWithEllipsis(captionLine_, maxCaptionWidth);
  if (buttons == plat::BoxButtons::kOk) {
    labels_.push_back(Measure(text_, "OK"));
  } else {
    // Yes must come first: AnswerOf takes index 0 as Yes, and Enter answers with index 0.
    labels_.push_back(Measure(text_, SJ("はい(Y)")));
    labels_.push_back(Measure(text_, SJ("いいえ(N)")));
  }
  const auto count = static_cast<int32_t>(labels_.size());
  const int32_t buttonsWidth = count * kButtonWidth + (count - 1) * kButtonGap;

  // The caption is inset by kCaptionIndent, not kPadding. Taking the padding off here makes the
  // sum right when it is added back to every candidate below.
  int32_t contentWidth = std::max(buttonsWidth, captionLine_.width + 2 * kCaptionIndent - 2 * kPadding);
  for (const Line& line : lines_) contentWidth = std::max(contentWidth, line.width);
  // Two buttons need 2 * 100 + 16 = 216, so 256 with padding; a lone OK needs 140 and is raised to
  // 240. The clamp is valid because maxBoxWidth is never below kMinWidth.
  const int32_t width = std::clamp(contentWidth + 2 * kPadding, kMinWidth, maxBoxWidth);
  const int32_t height = fixedHeight + static_cast<int32_t>(lines_.size()) * kLineHeight;
  bounds_ = TSurfaceRect{(clientWidth - width) / 2, (clientHeight - height) / 2, width, height};

  int32_t x = bounds_.x + (width - buttonsWidth) / 2;
  const int32_t y = bounds_.y + height - kBottomPadding - kButtonHeight;
  for (int32_t i = 0; i < count; ++i, x += kButtonWidth + kButtonGap) {
    buttonRects_.push_back(TSurfaceRect{x, y, kButtonWidth, kButtonHeight});
  }
}

// SJISCharAt reports through `width` how many bytes the character took, which moves the loop on.
// Line feeds and carriage returns become glyphs too; WrapText filters them out.
TMessageForm::Line TMessageForm::Measure(TGlyphRenderer& renderer, std::string_view text) {
  Line line;
  size_t width = 1;
  for (size_t i = 0; i < text.size(); i += width) {
    const int32_t code = SJISCharAt(text, i, width);
    int32_t advance = CharAdvance(renderer, code);
    line.glyphs.push_back(Glyph{code, advance});
    line.width += advance;
  }
  return line;
}

// Breaks between any two characters, not at words. With 16-pixel glyphs and a width of 552, 34 fit
// (544) and the 35th opens a new line.
void TMessageForm::WrapText(std::string_view textSjis, int32_t maxWidth, int32_t maxLines) {
  Line all = Measure(text_, textSjis);
  Line line;
  bool cut = false;
  auto endLine = [&] {
    // The box is full and yet another line is due, so the pending line is dropped and the text
    // counts as cut.
    if (static_cast<int32_t>(lines_.size()) == maxLines) {
      cut = true;
      return;
    }
    lines_.push_back(std::move(line));
    // A move empties the glyphs but leaves the width as it was, so the next line needs a fresh
    // Line.
    line = Line{};
  };
  for (const Glyph& g : all.glyphs) {
    if (cut) break;
    if (g.code == kCarriageReturn) continue;
    if (g.code == kLineFeed) {
      endLine();
      continue;
    }
    // A glyph wider than the whole line still goes on an empty one, so no blank line is put before
    // it.
    if (line.width + g.advance > maxWidth && !line.glyphs.empty()) endLine();
    if (cut) break;
    line.glyphs.push_back(g);
    line.width += g.advance;
  }
  // Empty text still gives one blank line, while a line feed at the very end adds none. With two
  // lines allowed, "a", "b", "c" on separate lines become "a" and "b…".
  if (!cut && (!line.glyphs.empty() || lines_.empty())) endLine();
  if (cut) EndWithEllipsis(lines_.back(), maxWidth);
}

void TMessageForm::EndWithEllipsis(Line& line, int32_t maxWidth) {
  const int32_t ellipsis = CharAdvance(text_, kEllipsis);
  // With 16-pixel glyphs, a 544-pixel line and a limit of 552, one glyph goes and the ellipsis
  // brings the width back to 544. If nothing fits, the ellipsis stands alone.
  while (!line.glyphs.empty() && line.width + ellipsis > maxWidth) {
    line.width -= line.glyphs.back().advance;
    line.glyphs.pop_back();
  }
  line.glyphs.push_back(Glyph{kEllipsis, ellipsis});
  line.width += ellipsis;
}

void TMessageForm::DrawLine(TDIBSurface& canvas, TGlyphRenderer& renderer, const Line& line,
                            int32_t x, int32_t top) {
  for (const Glyph& g : line.glyphs) {
    renderer.DrawChar(&canvas, x, top + kBaseline, g.code);
    x += g.advance;
  }
}

void TMessageForm::Draw(TDIBSurface& canvas) {
  DrawFrame(canvas, bounds_);
  DrawLine(canvas, caption_, captionLine_, bounds_.x + kCaptionIndent, bounds_.y + (kCaptionHeight - kLineHeight) / 2);

  int32_t top = bounds_.y + kCaptionHeight + kPadding;
  for (const Line& line : lines_) {
    DrawLine(canvas, text_, line, bounds_.x + kPadding, top);
    top += kLineHeight;
  }
  for (size_t i = 0; i < buttonRects_.size(); ++i) {
    const TSurfaceRect& r = buttonRects_[i];
    const auto index = static_cast<int32_t>(i);
    // The first button is drawn as the default because Enter answers with it. A hover_ or pressed_
    // of -1 matches no button.
    DrawButtonFrame(canvas, r, i == 0, index == hover_, index == pressed_);
    const Line& label = labels_[i];
    DrawLine(canvas, text_, label, r.x + (r.w - label.width) / 2, r.y + (r.h - kLineHeight) / 2);
  }
}

int32_t TMessageForm::ButtonAt(int32_t x, int32_t y) const {
  for (size_t i = 0; i < buttonRects_.size(); ++i) {
    if (Contains(buttonRects_[i], x, y)) return static_cast<int32_t>(i);
  }
  return -1;
}

plat::BoxAnswer TMessageForm::AnswerOf(int32_t button) const {
  if (buttons_ == plat::BoxButtons::kOk) return plat::BoxAnswer::kOk;
  return button == 0 ? plat::BoxAnswer::kYes : plat::BoxAnswer::kNo;
}

// Escape and Terminate both use this, so dismissing a Yes/No box counts as No.
plat::BoxAnswer TMessageForm::DefaultAnswer() const {
  return buttons_ == plat::BoxButtons::kOk ? plat::BoxAnswer::kOk : plat::BoxAnswer::kNo;
}

void TMessageForm::Finish(plat::BoxAnswer answer) {
  answer_ = answer;
  Close();
}

// Returns true when the box has to be redrawn.
bool TMessageForm::Handle(const plat::ModalEvent& event) {
  const bool yesNo = buttons_ == plat::BoxButtons::kYesNo;
  switch (event.type) {
    case plat::ModalEventType::kKey:
      // Auto-repeat is ignored, so a key held down from before does not answer the box.
      if (!event.down || event.repeat) return false;
      if (event.key == plat::key::kReturn || event.key == plat::key::kNumpadEnter) {
        Finish(AnswerOf(0));
      } else if (event.key == plat::key::kEscape) {
        Finish(DefaultAnswer());
      } else if (yesNo && event.key == kKeyY) {
        Finish(plat::BoxAnswer::kYes);
      } else if (yesNo && event.key == kKeyN) {
        Finish(plat::BoxAnswer::kNo);
      }
      return false;
    case plat::ModalEventType::kMouseMove: {
      int32_t hover = ButtonAt(event.x, event.y);
      if (hover == hover_) return false;
      hover_ = hover;
      return true;
    }
    case plat::ModalEventType::kMouseButton: {
      if (event.button != 0) return false;
      int32_t at = ButtonAt(event.x, event.y);
      hover_ = at;
      if (event.down) {
        // A press outside the buttons stores -1, and the release that follows cannot count as a
        // click.
        pressed_ = at;
        return true;
      }
      // A click is a press and a release on the same button.
      bool clicked = at >= 0 && at == pressed_;
      pressed_ = -1;
      if (clicked) Finish(AnswerOf(at));
      return true;
    }
    default:
      return false;
  }
}

std::optional<plat::BoxAnswer> ShowMessageForm(std::string_view textSjis, std::string_view captionSjis,
                                               plat::BoxButtons buttons) {
  if (!FormsAvailable()) return std::nullopt;
  plat::Rect client = plat::windows().ClientRect(MainWindowHandle());
  TMessageForm form(textSjis, captionSjis, buttons, client.Width(), client.Height());
  if (!form.HasFace()) return std::nullopt;
  // Logged only after both checks, so a box that returns no answer is not logged here.
  plat::LogBoxToStderr(textSjis, captionSjis);
  RunForm(form);
  return form.Answer();
}
