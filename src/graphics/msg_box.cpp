// A message window: Shift-JIS text laid out glyph by glyph in a text area of the screen, with
// line and page breaks, line-start rules, indentation inside brackets and a drop shadow.
#include "graphics/msg_box.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "base/copy_bytes.h"
#include "base/message_box.h"

std::vector<TMsgBox> gMsgBoxes;

namespace {

// Equal to kNextCharNewPage, so this byte, passed on by DefaultNextChar, reaches the caller just
// as an automatic page break does.
constexpr uint8_t kNewPageCode = 3;

// Character codes of a Shift-JIS text: pairs as lead x 256 + trail, single bytes as byte x 256,
// the form the layout tables hold.
template <size_t N>
std::array<int32_t, N> TableCodes(const char* sjis) {
  std::array<int32_t, N> codes{};
  size_t n = 0;
  for (const char* p = sjis; *p && n < N;) {
    auto lead = static_cast<uint8_t>(p[0]);
    if (IsSJISPair(p)) {
      codes[n++] = lead * 256 + static_cast<uint8_t>(p[1]);
      p += 2;
    } else {
      // A single byte goes in the high half: '!' (0x21) becomes 0x2100, while the pair 0x81 0x41
      // becomes 0x8141.
      codes[n++] = lead * 256;
      p += 1;
    }
  }
  return codes;
}

template <size_t N>
bool Contains(const std::array<int32_t, N>& table, int32_t code) {
  return std::find(table.begin(), table.end(), code) != table.end();
}

struct LayoutTables {
  std::array<int32_t, 13> noLineHead = TableCodes<13>(SJ("？！、。，）〕］｝〉》」』"));
  std::array<int32_t, 8> noLineHeadSingle = TableCodes<8>("?!,.)]} ");
  std::array<int32_t, 8> open = TableCodes<8>(SJ("（〔［｛〈《「『"));
  std::array<int32_t, 3> openSingle = TableCodes<3>("([{");
  std::array<int32_t, 8> close = TableCodes<8>(SJ("）〕］｝〉》」』"));
  std::array<int32_t, 3> closeSingle = TableCodes<3>(")]}");
};

const LayoutTables& Tables() {
  static const LayoutTables tables;
  return tables;
}


}  // namespace

TMsgBoxCallbacks TMsgBoxCallbacks::Defaults() {
  TMsgBoxCallbacks c;
  c.OnBegin = [](TMsgBox& box) { return box.DefaultBegin(); };
  c.OnNextChar = [](TMsgBox& box) { return box.DefaultNextChar(); };
  c.OnNewLine = [](TMsgBox& box) { return box.DefaultNewLine(); };
  c.OnNewPage = [](TMsgBox& box) { return box.DefaultNewPage(); };
  c.OnEnd = [](TMsgBox& box) { return box.DefaultEnd(); };
  return c;
}

TMsgBox::TMsgBox() { Reset(); }

// The end operation runs first, because Reset frees the images and replaces the installed
// operations with the defaults.
TMsgBox::~TMsgBox() {
  OnEnd();
  Reset();
}

void TMsgBox::Reset() {
  textImage.reset();
  shadowImage.reset();
  maskImage.reset();
  target = nullptr;
  mainWindow = nullptr;
  glyph.Reset();
  layerRect = TSurfaceRect{};
  textArea = TSurfaceRect{};
  penX = 0;
  penY = 0;
  // Lies outside the text, so DefaultNextChar reports the end until a text is set.
  readPosition = -1;
  textLength = 0;
  lineGap = 0;
  charGap = 0;
  pageText.Clear();
  std::memset(textBuffer, 0, sizeof textBuffer);
  voiceChannel = -1;
  shadowDx = 1;
  shadowDy = 1;
  singleByte = 0;
  shadowOn = 1;
  bracketIndent = 1;
  bracketDepth = 0;
  drawnCount = 0;
  kinsoku = 1;
  backlogRecording = 1;
  instant = 0;
  textColor[0] = textColor[1] = textColor[2] = 255;
  shadowColor[0] = shadowColor[1] = shadowColor[2] = 0;
  keepCallbacks = 0;
  callbacks = TMsgBoxCallbacks::Defaults();
  refusedPosition_ = -1;
}

bool TMsgBox::SetText(const char* textSjis) {
  size_t n = textSjis ? std::strlen(textSjis) : 0;
  // The NUL counts too: 1023 bytes fit, 1024 are refused before anything has changed.
  if (n + 1 > sizeof textBuffer) return false;
  std::memcpy(textBuffer, textSjis ? textSjis : "", n + 1);
  readPosition = 0;
  textLength = static_cast<int32_t>(n);
  drawnCount = 0;
  // A position refused in the old text would otherwise pass for a retry in the new one and let a
  // character run over the margin.
  refusedPosition_ = -1;
  return true;
}

void TMsgBox::SetTextHead(std::string_view textSjis) {
  // The copy supplies the terminating NUL that a view need not have; a null or empty head simply
  // sets an empty text.
  SetText(std::string(textSjis.substr(0, SJISPrefixLength(textSjis, sizeof textBuffer - 1))).c_str());
}

void TMsgBox::CreateSurfaces() {
  if (layerRect.w <= 0 || layerRect.h <= 0) return;
  for (auto* image : {&textImage, &shadowImage, &maskImage}) {
    if (!*image) *image = std::make_unique<TDIBSurface>();
    (*image)->Create(layerRect.w, layerRect.h, 24);
  }
  // The colour is fixed into the image here, so a later change of textColor needs another fill to
  // show.
  textImage->FillRect(0, 0, layerRect.w, layerRect.h, textColor[0], textColor[1], textColor[2]);
  shadowImage->FillRect(0, 0, layerRect.w, layerRect.h, shadowColor[0], shadowColor[1],
                        shadowColor[2]);
  maskImage->FillRect(0, 0, layerRect.w, layerRect.h, 255, 255, 255);
}

void TMsgBox::Present(int32_t width, int32_t height) {
  if (!HasSurfaces() || !target) return;
  const TSurfaceRect& l = layerRect;
  // The shadow goes first so that the text covers it. Its size is cut at the screen edge: with x
  // 600, width 50, shift 1 and a screen 640 wide, 39 columns remain, from 601 to 639. The sums are
  // 64-bit so that extreme coordinates cannot overflow.
  if (shadowOn) {
    int64_t w = l.w, h = l.h;
    if (int64_t{l.x} + l.w + shadowDx > width) w = int64_t{width} - l.x - shadowDx;
    if (int64_t{l.y} + l.h + shadowDy > height) h = int64_t{height} - l.y - shadowDy;
    target->MaskBlend(*shadowImage, Clamp32(int64_t{l.x} + shadowDx),
                      Clamp32(int64_t{l.y} + shadowDy), Clamp32(w), Clamp32(h), 0, 0,
                      *maskImage);
  }
  target->MaskBlend(*textImage, l.x, l.y, l.w, l.h, 0, 0, *maskImage);
}

void TMsgBox::PresentRect(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!HasSurfaces() || !target) return;
  // Mask coordinates are taken from the unshifted position for the shadow as well, which makes it
  // the same glyphs moved by the shadow offset.
  int32_t mx = Clamp32(int64_t{x} - layerRect.x);
  int32_t my = Clamp32(int64_t{y} - layerRect.y);
  if (shadowOn)
    target->MaskBlend(*shadowImage, Clamp32(int64_t{x} + shadowDx), Clamp32(int64_t{y} + shadowDy),
                      w, h, mx, my, *maskImage);
  target->MaskBlend(*textImage, x, y, w, h, mx, my, *maskImage);
}

void TMsgBox::CopySettingsFrom(const TMsgBox& other) {
  // Saved because Reset installs the defaults. They come back only if the other window's
  // keepCallbacks is set; the other window's own operations are not taken over.
  TMsgBoxCallbacks mine = callbacks;
  Reset();
  target = other.target;
  mainWindow = other.mainWindow;
  glyph.CopyFrom(other.glyph);
  layerRect = other.layerRect;
  textArea = other.textArea;
  lineGap = other.lineGap;
  charGap = other.charGap;
  shadowDx = other.shadowDx;
  shadowDy = other.shadowDy;
  shadowOn = other.shadowOn;
  bracketIndent = other.bracketIndent;
  kinsoku = other.kinsoku;
  std::memcpy(textColor, other.textColor, sizeof textColor);
  std::memcpy(shadowColor, other.shadowColor, sizeof shadowColor);
  keepCallbacks = other.keepCallbacks;
  // A page text can outgrow the buffer when messages add to a page without a new-page code; the
  // buffer takes its head, ending on a whole character.
  std::string_view page = other.pageText.View();
  size_t n = SJISPrefixLength(page, sizeof textBuffer - 1);
  CopyBytes(textBuffer, page.data(), n);
  textBuffer[n] = '\0';
  textLength = static_cast<int32_t>(n);
  readPosition = 0;
  penX = textArea.x;
  penY = textArea.y;
  bracketDepth = 0;
  if (keepCallbacks) callbacks = mine;
  // Comes after the layer rectangle and colours are copied, since both shape the images; the mask
  // starts white and pageText empty, and the layout fills them again.
  CreateSurfaces();
}

// With height 24, gap 2 and shadow 1, a full-width character advances 27 and a single byte 12 + 2
// + 1 = 15. Depends on singleByte, so the character must have been classified first.
int64_t TMsgBox::Advance() const {
  int64_t h = Height();
  return (singleByte ? h / 2 : h) + charGap + ShadowX();
}

int64_t TMsgBox::LineStartX() const {
  int64_t x = textArea.x;
  // Nested brackets indent no further: depth 3 starts a line where depth 1 does.
  if (bracketIndent && bracketDepth > 0) x += int64_t{Height()} + charGap + ShadowX();
  return x;
}

// A character ending exactly on the right edge still fits. Otherwise the room for one more line
// decides: pen at 100, height 24, shadow 1 and gap 4 put the next line's bottom at 100 + 4 + 50 =
// 154, so an area ending at 150 asks for a page and one ending at 160 for a line.
int32_t TMsgBox::CheckFit() const {
  if (penX + Advance() <= int64_t{textArea.x} + textArea.w) return 0;
  int64_t nextLineBottom = int64_t{penY} + lineGap + 2 * (int64_t{Height()} + ShadowY());
  return nextLineBottom > int64_t{textArea.y} + textArea.h ? kNextCharNewPage : kNextCharNewLine;
}

bool IsLineHeadForbiddenChar(int32_t code, bool singleByte) {
  return singleByte ? Contains(Tables().noLineHeadSingle, code)
                    : Contains(Tables().noLineHead, code);
}

bool IsOpenBracketChar(int32_t code, bool singleByte) {
  return singleByte ? Contains(Tables().openSingle, code) : Contains(Tables().open, code);
}

bool IsCloseBracketChar(int32_t code, bool singleByte) {
  return singleByte ? Contains(Tables().closeSingle, code) : Contains(Tables().close, code);
}

bool TMsgBox::IsLineHeadForbidden(int32_t code) const { return IsLineHeadForbiddenChar(code, singleByte != 0); }

bool TMsgBox::IsOpenBracket(int32_t code) const { return IsOpenBracketChar(code, singleByte != 0); }

bool TMsgBox::IsNotCloseBracket(int32_t code) const { return !IsCloseBracketChar(code, singleByte != 0); }

void TMsgBox::AppendToPage(const char* bytes, size_t n) {
  // One byte more than a pair, so the piece stays NUL-terminated.
  char piece[3] = {};
  std::memcpy(piece, bytes, std::min<size_t>(n, 2));
  pageText = pageText.ConcatText(piece);
}

// Takes one step: passes on a control byte, asks for a break, or draws a character. When it asks
// for a break the character stays unread, and the caller must make the break and call again.
// Automatic breaks leave no byte in pageText, so laying the page out again finds them afresh.
int32_t TMsgBox::DefaultNextChar() {
  // A read position outside the text is its end, as is the terminating NUL.
  if (readPosition < 0 || readPosition >= textLength ||
      readPosition >= static_cast<int32_t>(sizeof textBuffer) - 1)
    return kNextCharEnd;
  const char* p = textBuffer + readPosition;
  auto b = static_cast<uint8_t>(p[0]);
  if (b == 0) return kNextCharEnd;
  int32_t code = b;
  int32_t width = 1;
  // A lead byte at the very end of the text has no trail byte and is taken as a single byte.
  if (readPosition < textLength - 1 && IsSJISPair(p)) {
    singleByte = 0;
    code = b * 256 + static_cast<uint8_t>(p[1]);
    width = 2;
  } else {
    singleByte = 1;
  }
  if (singleByte && b < 0x20) {
    if (b == kNewPageCode) drawnCount = 0;
    AppendToPage(p, 1);
    // Control bytes are consumed before they are returned, unlike a character refused for lack of
    // room.
    readPosition += 1;
    return b;
  }
  // Only the table lookups use the byte x 256 form; DrawChar gets the plain code, 33 rather than
  // 8448 for '!'.
  int32_t tableCode = singleByte ? b * 256 : code;
  int32_t fit = CheckFit();
  if (fit != 0) {
    // A character that may not begin a line hangs at this line's end. A line's start takes one
    // character whatever its size, and so does a second try at a character once refused, so
    // that no text area and no caller (one that ignores a code, or puts the pen back) can stall
    // the layout.
    bool hangs = kinsoku && IsLineHeadForbidden(tableCode);
    bool retried = refusedPosition_ == readPosition;
    if (!hangs && !retried && penX > LineStartX()) {
      refusedPosition_ = readPosition;
      return fit;
    }
  }
  refusedPosition_ = -1;
  // Counted only once the character is accepted, so an opening bracket moved to a new line starts
  // at the outer edge and the indent begins with the line after it.
  if (IsOpenBracket(tableCode))
    ++bracketDepth;
  else if (!IsNotCloseBracket(tableCode) && bracketDepth > 0)
    --bracketDepth;
  DrawChar(code);
  AppendToPage(p, static_cast<size_t>(width));
  readPosition += width;
  ++drawnCount;
  return kNextCharDrawn;
}

// Adds up the same heights and gaps as CheckFit, so a line it asked for normally does not turn the
// page here.
bool TMsgBox::NewLineLeavesArea() const {
  int64_t nextTop = Clamp32(int64_t{penY} + Height() + lineGap + ShadowY());
  return nextTop + Height() + ShadowY() > int64_t{textArea.y} + textArea.h;
}

int32_t TMsgBox::DefaultNewLine() {
  // Must be asked before the pen moves, since the answer is worked out from penY.
  bool full = NewLineLeavesArea();
  penX = Clamp32(LineStartX());
  penY = Clamp32(int64_t{penY} + Height() + lineGap + ShadowY());
  if (full) {
    // Calls the default directly, so an installed OnNewPage does not run; the result 1 tells the
    // caller that the page was turned.
    DefaultNewPage();
    return 1;
  }
  return 0;
}

// Whitens the mask but leaves the target as it is, so clearing the old glyphs from the screen
// falls to the caller. The read position stays, and the text goes on at the top of the new page.
int32_t TMsgBox::DefaultNewPage() {
  penX = textArea.x;
  penY = textArea.y;
  bracketDepth = 0;
  if (maskImage) maskImage->FillRect(0, 0, maskImage->Width(), maskImage->Height(), 255, 255, 255);
  pageText.Clear();
  return 0;
}

void TMsgBox::DrawChar(int32_t code) {
  // Glyphs are placed by the bottom of the line: pen at 100, height 24 and layer top 80 give the
  // mask row 44.
  int64_t referenceY = int64_t{penY} + Height();
  glyph.color[0] = glyph.color[1] = glyph.color[2] = 0;
  // Before the window's images are made there is nothing to draw into; the pen still moves.
  if (HasSurfaces()) {
    // The glyph goes into the mask, and its box through the mask onto the target: first the
    // shadow, shifted, then the text.
    int32_t mx = Clamp32(int64_t{penX} - layerRect.x);
    int32_t my = Clamp32(referenceY - layerRect.y);
    // Without a target the glyph is still kept in the mask, ready for Present once a target is
    // set.
    if (!target) {
      glyph.DrawChar(maskImage.get(), mx, my, code);
    } else {
      // Each blend carries the origin at which its image lies on the target; the shadow's is the
      // layer's origin plus the offset.
      TGlyphBlend shadow{target, shadowImage.get(), int64_t{layerRect.x} + shadowDx,
                         int64_t{layerRect.y} + shadowDy};
      TGlyphBlend text{target, textImage.get(), layerRect.x, layerRect.y};
      if (shadowOn)
        glyph.DrawCharThrough(maskImage.get(), mx, my, code, {shadow, text});
      else
        glyph.DrawCharThrough(maskImage.get(), mx, my, code, {text});
    }
  }
  penX = Clamp32(penX + Advance());
}
