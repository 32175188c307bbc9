// A message window: Shift-JIS text laid out glyph by glyph in a text area of the screen, with
// automatic line and page breaks, line-start rules (kinsoku), indentation inside brackets and an
// optional drop shadow.
//
// Each glyph is painted black into the window's white mask; the text-colour image (and first the
// shadow-colour image, offset) is then blended through the mask onto the target. Since the mask
// keeps every glyph of the page, and the page text every byte laid out on it, a window can be
// presented again at any time or laid out again into another window.
//
// The pen, the text area and the layer rectangle are in target coordinates; the three images are
// the layer rectangle's size, in layer coordinates.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/tstring.h"
#include "graphics/clip.h"
#include "graphics/dib_surface.h"
#include "graphics/glyph_renderer.h"
#include "base/interval_timer.h"

class TMainWindow;
class TMsgBox;

using TMsgBoxOperation = int32_t (*)(TMsgBox& box);

// The five operations through which the message flow and its borrowers drive a window.
struct TMsgBoxCallbacks {
  TMsgBoxOperation OnBegin = nullptr;
  TMsgBoxOperation OnNextChar = nullptr;
  TMsgBoxOperation OnNewLine = nullptr;
  TMsgBoxOperation OnNewPage = nullptr;
  TMsgBoxOperation OnEnd = nullptr;

  static TMsgBoxCallbacks Defaults();
};

// Results of OnNextChar besides the control bytes 1..31 it passes on.
constexpr int32_t kNextCharDrawn = 0;
constexpr int32_t kNextCharNewLine = 1;
constexpr int32_t kNextCharNewPage = 3;
constexpr int32_t kNextCharEnd = 255;

class TMsgBox {
 public:
  static constexpr int32_t kTextBufferSize = 1024;

  TMsgBox();
  ~TMsgBox();
  TMsgBox(const TMsgBox&) = delete;
  TMsgBox& operator=(const TMsgBox&) = delete;

  // Every field to its default and the default operations installed; images are freed, target
  // and main window forgotten.
  void Reset();
  // False, changing nothing, when the text needs more than the buffer (1023 bytes and its NUL).
  // Starts reading at the text's first byte; the pen, page text and mask stay.
  bool SetText(const char* textSjis);
  // SetText of the longest head of the text that fits the buffer, ending on a whole character.
  void SetTextHead(std::string_view textSjis);
  // (Re)makes the text, shadow and mask images at the layer size: text and shadow filled with
  // their colours, the mask white. Nothing for a layer rectangle without area.
  void CreateSurfaces();
  // Blends the whole window onto the target; width and height are the screen's, and cut only the
  // shadow.
  void Present(int32_t width, int32_t height);
  // The same for a rectangle of the target inside the layer rectangle.
  void PresentRect(int32_t x, int32_t y, int32_t w, int32_t h);
  // Prepares this window to lay out the other window's page again from its start.
  void CopySettingsFrom(const TMsgBox& other);

  // The layout steps of the default operations.
  int32_t CheckFit() const;
  void DrawChar(int32_t code);
  bool IsLineHeadForbidden(int32_t code) const;
  bool IsOpenBracket(int32_t code) const;
  bool IsNotCloseBracket(int32_t code) const;

  int32_t DefaultBegin() { return 0; }
  int32_t DefaultNextChar();
  int32_t DefaultNewLine();
  // True when a new line from the pen would leave the text area, so that it turns the page.
  bool NewLineLeavesArea() const;
  int32_t DefaultNewPage();
  int32_t DefaultEnd() { return 0; }

  // Calls through the installed operations.
  int32_t OnBegin() { return callbacks.OnBegin(*this); }
  int32_t OnNextChar() { return callbacks.OnNextChar(*this); }
  int32_t OnNewLine() { return callbacks.OnNewLine(*this); }
  int32_t OnNewPage() { return callbacks.OnNewPage(*this); }
  int32_t OnEnd() { return callbacks.OnEnd(*this); }

  TIntervalTimer textSpeedTimer;  // one character per tick in the message flow
  std::unique_ptr<TDIBSurface> textImage;
  std::unique_ptr<TDIBSurface> shadowImage;
  std::unique_ptr<TDIBSurface> maskImage;
  TDIBSurface* target = nullptr;      // not owned; normally the screen
  TMainWindow* mainWindow = nullptr;  // not owned
  TGlyphRenderer glyph;
  TSurfaceRect layerRect;
  TSurfaceRect textArea;
  int32_t penX = 0;  // left edge of the next character
  int32_t penY = 0;  // top of the current line
  int32_t readPosition = -1;
  int32_t textLength = 0;
  int32_t lineGap = 0;
  int32_t charGap = 0;
  TString pageText;  // every byte laid out since the last new page, control bytes included
  char textBuffer[kTextBufferSize] = {};
  TString voiceFileName;
  int32_t voiceChannel = -1;
  int32_t shadowDx = 1;
  int32_t shadowDy = 1;
  uint8_t singleByte = 0;  // the character in hand is a single byte
  uint8_t shadowOn = 1;
  uint8_t bracketIndent = 1;
  int32_t bracketDepth = 0;
  int32_t drawnCount = 0;  // characters drawn since the text was set or the last new-page code
  uint8_t kinsoku = 1;
  uint8_t backlogRecording = 1;
  uint8_t instant = 0;
  uint8_t textColor[3] = {255, 255, 255};  // red, green, blue
  uint8_t shadowColor[3] = {0, 0, 0};
  int32_t keepCallbacks = 0;
  TMsgBoxCallbacks callbacks;

 private:
  int32_t Height() const { return glyph.font.height; }
  int32_t ShadowX() const { return shadowOn ? shadowDx : 0; }
  int32_t ShadowY() const { return shadowOn ? shadowDy : 0; }
  // The advance of the character in hand: its width, the gap and the shadow.
  int64_t Advance() const;
  // Where lines start now: the text area's left edge, or one full-width character further in
  // inside brackets.
  int64_t LineStartX() const;
  void AppendToPage(const char* bytes, size_t n);
  // The read position of the character last refused for a new line or page, -1 when none.
  int32_t refusedPosition_ = -1;
  // True once CreateSurfaces has made the three images.
  bool HasSurfaces() const { return maskImage && textImage && shadowImage; }
};

// The message windows, made by the window-creation command; the count is their size.
extern std::vector<TMsgBox> gMsgBoxes;


// The layout tables, by character code (a pair as lead x 256 + trail, a single byte as byte x 256):
// characters that may not begin a line, and the opening and closing brackets. The single-byte and
// the full-width tables are apart.
bool IsLineHeadForbiddenChar(int32_t code, bool singleByte);
bool IsOpenBracketChar(int32_t code, bool singleByte);
bool IsCloseBracketChar(int32_t code, bool singleByte);
