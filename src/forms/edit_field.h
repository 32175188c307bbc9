// A one-line edit field of a form: Shift-JIS text, a caret and a selection, the composition of
// an input method shown at the caret, and a horizontal scroll that keeps the caret in view.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "graphics/clip.h"

class TDIBSurface;
class TGlyphRenderer;

class TEditField {
 public:
  explicit TEditField(TGlyphRenderer& renderer) : renderer_(renderer) {}
  void SetBounds(const TSurfaceRect& bounds) { bounds_ = bounds; }

  const std::string& Text() const { return text_; }
  const TSurfaceRect& Bounds() const { return bounds_; }
  // Replaces the text; the caret goes to its start, nothing selected.
  void SetText(std::string_view textSjis);
  void SelectAll();
  // Byte offsets of the caret and of the selection's other end (equal when nothing is selected).
  int32_t Caret() const { return caret_; }
  int32_t Anchor() const { return anchor_; }

  // Typed or committed text in UTF-8: replaces the selection. Each character that Shift-JIS
  // cannot hold becomes one '?'; control characters are dropped.
  void Type(std::string_view utf8);
  // The clipboard's text up to its first line break, as typed.
  void Paste(std::string_view utf8);
  void Backspace();
  void DeleteForward();
  // Caret moves; `extend` keeps the anchor, so that the selection grows or shrinks.
  void MoveLeft(bool extend);
  void MoveRight(bool extend);
  void MoveHome(bool extend);
  void MoveEnd(bool extend);
  // A press at client x: the caret goes to the nearest character boundary.
  void PlaceCaretAt(int32_t x, bool extend);

  // The composition in UTF-8 with its cursor byte offset; an empty text ends it.
  void SetComposition(std::string_view utf8, int32_t cursor);
  bool Composing() const { return !composition_.empty(); }

  // Where the caret is drawn, in client coordinates (the input method's candidates go there).
  TSurfaceRect CaretRect() const;
  void Draw(TDIBSurface& canvas, bool focused) const;

 private:
  int32_t PreviousBoundary(int32_t at) const;
  int32_t NextBoundary(int32_t at) const;
  void ReplaceSelection(std::string_view sjis);
  void MoveTo(int32_t at, bool extend);
  // The x of byte offset `at` from the text's start, composition included after the caret.
  int32_t OffsetX(int32_t at) const;
  int32_t CompositionCursorX() const;
  void ScrollToCaret();

  TGlyphRenderer& renderer_;
  TSurfaceRect bounds_;
  std::string text_;
  int32_t caret_ = 0;
  int32_t anchor_ = 0;
  std::string composition_;  // Shift-JIS
  int32_t compositionCursor_ = 0;  // bytes into composition_
  int32_t scroll_ = 0;  // pixels of text left of the visible area
};

// Converts UTF-8 to Shift-JIS one character at a time: a character without a Shift-JIS form gives
// a single '?', and control characters (below 0x20 and 0x7F) are dropped.
std::string EditableSjis(std::string_view utf8);
