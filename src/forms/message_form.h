// The message box as a form: a caption strip, the text with its line feeds and wrapping, and
// "OK" or "はい(Y)" "いいえ(N)", centred in the game window.
#pragma once
#include <optional>
#include <string_view>
#include <vector>

#include "forms/form.h"
#include "graphics/glyph_renderer.h"
#include "platform/dialogs.h"

class TMessageForm final : public TForm {
 public:
  struct Glyph {
    int32_t code;  // a byte, or a Shift-JIS lead byte x 256 + trail byte
    int32_t advance;
  };
  struct Line {
    std::vector<Glyph> glyphs;
    int32_t width = 0;
  };

  // Lays the box out for a client area of that size; texts are Shift-JIS.
  TMessageForm(std::string_view textSjis, std::string_view captionSjis, plat::BoxButtons buttons,
               int32_t clientWidth, int32_t clientHeight);

  // False when no face on this system can draw the text.
  bool HasFace() const { return hasFace_; }
  plat::BoxAnswer Answer() const { return answer_; }
  // Button rectangles, for tests: the first is OK or Yes.
  const std::vector<TSurfaceRect>& ButtonRects() const { return buttonRects_; }
  const std::vector<Line>& Lines() const { return lines_; }

  TSurfaceRect Bounds() const override { return bounds_; }
  void Draw(TDIBSurface& canvas) override;
  bool Handle(const plat::ModalEvent& event) override;
  void Terminate() override { Finish(DefaultAnswer()); }

 private:
  Line Measure(TGlyphRenderer& renderer, std::string_view text);
  // Splits at line feeds and wraps; a text with more lines keeps `maxLines`, the last cut with "…".
  void WrapText(std::string_view textSjis, int32_t maxWidth, int32_t maxLines);
  // Drops characters from the end until "…" fits after them, then adds it.
  void EndWithEllipsis(Line& line, int32_t maxWidth);
  void DrawLine(TDIBSurface& canvas, TGlyphRenderer& renderer, const Line& line, int32_t x,
                int32_t top);
  int32_t ButtonAt(int32_t x, int32_t y) const;
  plat::BoxAnswer AnswerOf(int32_t button) const;
  plat::BoxAnswer DefaultAnswer() const;
  void Finish(plat::BoxAnswer answer);

  plat::BoxButtons buttons_;
  TGlyphRenderer text_;
  TGlyphRenderer caption_;
  bool hasFace_ = false;
  Line captionLine_;
  std::vector<Line> lines_;
  std::vector<Line> labels_;
  TSurfaceRect bounds_;
  std::vector<TSurfaceRect> buttonRects_;
  int32_t hover_ = -1;
  int32_t pressed_ = -1;
  plat::BoxAnswer answer_ = plat::BoxAnswer::kOk;
};

// Shows a box in the game window and waits for its answer; no answer when forms cannot run or no
// face can draw it. The text also goes to standard error.
std::optional<plat::BoxAnswer> ShowMessageForm(std::string_view textSjis, std::string_view captionSjis,
                                               plat::BoxButtons buttons);
