#include "forms/message_form.h"

#include <algorithm>

#include "base/message_box.h"
#include "base/tstring.h"
#include "graphics/dib_surface.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "shell/window.h"

namespace {

constexpr int32_t kFontHeight = 16;
constexpr int32_t kLineHeight = 22;
constexpr int32_t kBaseline = 17;  // from the top of a line
constexpr int32_t kScreenMargin = 24;
constexpr int32_t kPadding = 20;
constexpr int32_t kCaptionHeight = 28;
constexpr int32_t kCaptionIndent = 10;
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

struct Rgb {
  uint8_t r, g, b;
};
constexpr Rgb kFrame{0x50, 0x50, 0x50};
constexpr Rgb kCaptionStrip{0x2B, 0x4F, 0x8C};
constexpr Rgb kBody{0xF0, 0xF0, 0xF0};
constexpr Rgb kButtonBorder{0xAD, 0xAD, 0xAD};
constexpr Rgb kDefaultBorder{0x00, 0x78, 0xD7};
constexpr Rgb kButtonFace{0xE1, 0xE1, 0xE1};
constexpr Rgb kHoverFace{0xE5, 0xF1, 0xFB};
constexpr Rgb kPressedFace{0xCC, 0xE4, 0xF7};

void Fill(TDIBSurface& canvas, const TSurfaceRect& r, Rgb c) { canvas.FillRect(r.x, r.y, r.w, r.h, c.r, c.g, c.b); }

TSurfaceRect Inset(const TSurfaceRect& r, int32_t by) { return {r.x + by, r.y + by, r.w - 2 * by, r.h - 2 * by}; }

void SetUp(TGlyphRenderer& renderer, int32_t weight, Rgb colour) {
  renderer.SetFaceName(SJ("ＭＳ Ｐゴシック"));
  renderer.font.height = kFontHeight;
  renderer.font.weight = weight;
  renderer.color[0] = colour.r;
  renderer.color[1] = colour.g;
  renderer.color[2] = colour.b;
}

}  // namespace

TMessageForm::TMessageForm(std::string_view textSjis, std::string_view captionSjis,
                           plat::BoxButtons buttons, int32_t clientWidth, int32_t clientHeight)
    : buttons_(buttons) {
  SetUp(text_, 400, Rgb{0, 0, 0});
  SetUp(caption_, 700, Rgb{0xFF, 0xFF, 0xFF});
  hasFace_ = text_.GetGlyph('A') && caption_.GetGlyph('A');
  if (!hasFace_) return;

  const int32_t maxBoxWidth = std::max(kMinWidth, clientWidth - 2 * kScreenMargin);
  const int32_t maxTextWidth = maxBoxWidth - 2 * kPadding;
  const int32_t fixedHeight =
      kCaptionHeight + kPadding + kTextToButtons + kButtonHeight + kBottomPadding;
  const int32_t maxLines = std::max(1, (clientHeight - 2 * kScreenMargin - fixedHeight) / kLineHeight);
  WrapText(textSjis, maxTextWidth, maxLines);

  captionLine_ = Measure(caption_, captionSjis);
  const int32_t maxCaptionWidth = maxBoxWidth - 2 * kCaptionIndent;
  if (captionLine_.width > maxCaptionWidth) EndWithEllipsis(captionLine_, maxCaptionWidth);
  if (buttons == plat::BoxButtons::kOk) {
    labels_.push_back(Measure(text_, "OK"));
  } else {
    labels_.push_back(Measure(text_, SJ("はい(Y)")));
    labels_.push_back(Measure(text_, SJ("いいえ(N)")));
  }
  const auto count = static_cast<int32_t>(labels_.size());
  const int32_t buttonsWidth = count * kButtonWidth + (count - 1) * kButtonGap;

  int32_t contentWidth = std::max(buttonsWidth, captionLine_.width + 2 * kCaptionIndent - 2 * kPadding);
  for (const Line& line : lines_) contentWidth = std::max(contentWidth, line.width);
  const int32_t width = std::clamp(contentWidth + 2 * kPadding, kMinWidth, maxBoxWidth);
  const int32_t height = fixedHeight + static_cast<int32_t>(lines_.size()) * kLineHeight;
  bounds_ = TSurfaceRect{(clientWidth - width) / 2, (clientHeight - height) / 2, width, height};

  int32_t x = bounds_.x + (width - buttonsWidth) / 2;
  const int32_t y = bounds_.y + height - kBottomPadding - kButtonHeight;
  for (int32_t i = 0; i < count; ++i, x += kButtonWidth + kButtonGap) {
    buttonRects_.push_back(TSurfaceRect{x, y, kButtonWidth, kButtonHeight});
  }
}

int32_t TMessageForm::Advance(TGlyphRenderer& renderer, int32_t code) {
  return renderer.GetGlyph(code) ? renderer.metrics.cellIncX : 0;
}

TMessageForm::Line TMessageForm::Measure(TGlyphRenderer& renderer, std::string_view text) {
  Line line;
  for (size_t i = 0; i < text.size();) {
    bool pair = i + 1 < text.size() && IsSJISPair(text.data() + i);
    int32_t code = pair ? static_cast<uint8_t>(text[i]) * 256 + static_cast<uint8_t>(text[i + 1])
                        : static_cast<uint8_t>(text[i]);
    i += pair ? 2 : 1;
    int32_t advance = Advance(renderer, code);
    line.glyphs.push_back(Glyph{code, advance});
    line.width += advance;
  }
  return line;
}

void TMessageForm::WrapText(std::string_view textSjis, int32_t maxWidth, int32_t maxLines) {
  Line all = Measure(text_, textSjis);
  Line line;
  bool cut = false;
  auto endLine = [&] {
    if (static_cast<int32_t>(lines_.size()) == maxLines) {
      cut = true;
      return;
    }
    lines_.push_back(std::move(line));
    line = Line{};
  };
  for (const Glyph& g : all.glyphs) {
    if (cut) break;
    if (g.code == kCarriageReturn) continue;
    if (g.code == kLineFeed) {
      endLine();
      continue;
    }
    if (line.width + g.advance > maxWidth && !line.glyphs.empty()) endLine();
    if (cut) break;
    line.glyphs.push_back(g);
    line.width += g.advance;
  }
  if (!cut && (!line.glyphs.empty() || lines_.empty())) endLine();
  if (cut) EndWithEllipsis(lines_.back(), maxWidth);
}

void TMessageForm::EndWithEllipsis(Line& line, int32_t maxWidth) {
  const int32_t ellipsis = Advance(text_, kEllipsis);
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
  Fill(canvas, bounds_, kFrame);
  const TSurfaceRect inner = Inset(bounds_, 1);
  Fill(canvas, TSurfaceRect{inner.x, inner.y, inner.w, kCaptionHeight - 1}, kCaptionStrip);
  Fill(canvas, TSurfaceRect{inner.x, bounds_.y + kCaptionHeight, inner.w, inner.h - kCaptionHeight + 1}, kBody);
  DrawLine(canvas, caption_, captionLine_, bounds_.x + kCaptionIndent, bounds_.y + (kCaptionHeight - kLineHeight) / 2);

  int32_t top = bounds_.y + kCaptionHeight + kPadding;
  for (const Line& line : lines_) {
    DrawLine(canvas, text_, line, bounds_.x + kPadding, top);
    top += kLineHeight;
  }
  for (size_t i = 0; i < buttonRects_.size(); ++i) {
    const TSurfaceRect& r = buttonRects_[i];
    const auto index = static_cast<int32_t>(i);
    // The default button (the first) wears a heavier border in the accent colour.
    const int32_t border = i == 0 ? 2 : 1;
    Fill(canvas, r, i == 0 ? kDefaultBorder : kButtonBorder);
    Rgb face = kButtonFace;
    if (index == pressed_ && index == hover_) {
      face = kPressedFace;
    } else if (index == hover_) {
      face = kHoverFace;
    }
    Fill(canvas, Inset(r, border), face);
    const Line& label = labels_[i];
    DrawLine(canvas, text_, label, r.x + (r.w - label.width) / 2, r.y + (r.h - kLineHeight) / 2);
  }
}

int32_t TMessageForm::ButtonAt(int32_t x, int32_t y) const {
  for (size_t i = 0; i < buttonRects_.size(); ++i) {
    const TSurfaceRect& r = buttonRects_[i];
    if (r.x <= x && x <= r.x + r.w && r.y <= y && y <= r.y + r.h) return static_cast<int32_t>(i);
  }
  return -1;
}

plat::BoxAnswer TMessageForm::AnswerOf(int32_t button) const {
  if (buttons_ == plat::BoxButtons::kOk) return plat::BoxAnswer::kOk;
  return button == 0 ? plat::BoxAnswer::kYes : plat::BoxAnswer::kNo;
}

plat::BoxAnswer TMessageForm::DefaultAnswer() const {
  return buttons_ == plat::BoxButtons::kOk ? plat::BoxAnswer::kOk : plat::BoxAnswer::kNo;
}

void TMessageForm::Finish(plat::BoxAnswer answer) {
  answer_ = answer;
  Close();
}

bool TMessageForm::Handle(const plat::ModalEvent& event) {
  const bool yesNo = buttons_ == plat::BoxButtons::kYesNo;
  switch (event.type) {
    case plat::ModalEventType::kKey:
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
  plat::LogBoxToStderr(textSjis, captionSjis);
  RunForm(form);
  return form.Answer();
}
