// The choice menu: a list of choices drawn in a message window below the page it holds, picked with
// the mouse or the keys (79), or against a time limit with a gauge counting down (141).
#include "scenes/choice_menu.h"

#include "graphics/msg_box.h"
#include "scenes/message_windows.h"

TChoiceMenu gChoiceMenu;

namespace {

// Lays the window's text out from its pen. New lines go back to `lineStartX` when it is given
// (the items), else where the window puts them. Stops and answers false when the text area is
// full: the window would turn its page and erase what the menu drew.
bool LayOutFromPen(TMsgBox& box, const int32_t* lineStartX) {
  for (;;) {
    int32_t before = box.readPosition;
    int32_t code = box.OnNextChar();
    if (code == kNextCharEnd) return true;
    if (code == kNextCharNewPage && box.readPosition == before) return false;
    if (code == kNextCharNewLine) {
      if (box.NewLineLeavesArea()) return false;
      box.OnNewLine();
      if (lineStartX) box.penX = *lineStartX;
    }
  }
}

}  // namespace

void TChoiceMenu::Clear() {
  items.clear();
  items.shrink_to_fit();
  window = -1;
  question.Clear();
  count = 0;
  hovered = -1;
}

void TChoiceMenu::SetCount(int32_t n) {
  if (!items.empty()) Clear();
  if (n <= 0) return;
  items.resize(static_cast<size_t>(n));
  count = n;
}

TMsgBox* TChoiceMenu::Window() const { return MsgBoxAt(window); }

TChoiceItem* TChoiceMenu::ItemAt(int32_t i) {
  if (i < 0 || i >= count || static_cast<size_t>(i) >= items.size()) return nullptr;
  return &items[static_cast<size_t>(i)];
}

void TChoiceMenu::SetItem(int32_t i, const char* textSjis) {
  TChoiceItem* item = ItemAt(i);
  if (!item) return;
  item->text = TString(textSjis ? textSjis : "");
  const TMsgBox* box = Window();
  if (!box) return;
  // The shadow's offsets count whether or not the shadow is drawn.
  int64_t h = box->glyph.font.height;
  int64_t sdx = box->shadowDx;
  int64_t sdy = box->shadowDy;
  int64_t fullAdvance = sdx + box->charGap + h;
  int64_t halfAdvance = sdx + box->charGap + h / 2;
  item->x = Clamp32(int64_t{box->textArea.x} + fullAdvance);
  if (i == 0) {
    item->y = box->penY;
  } else {
    const TChoiceItem& previous = items[static_cast<size_t>(i) - 1];
    item->y = Clamp32(int64_t{previous.y} + previous.height + box->lineGap);
  }
  item->width = Clamp32(int64_t{box->textArea.w} - fullAdvance);

  std::string_view text = item->text.View();
  int64_t lines = 1;
  int64_t p = 0;
  int64_t lastAdvance = 0;
  for (size_t j = 0; j < text.size();) {
    auto b = static_cast<uint8_t>(text[j]);
    bool last = j + 1 == text.size();
    if (!last && IsSJISPair(text.data() + j)) {
      p += fullAdvance;
      lastAdvance = fullAdvance;
      j += 2;
    } else {
      if (b == 0x01) {
        ++lines;
        p = 0;
      } else if (b >= 0x20) {
        p += halfAdvance;
        if (!last) lastAdvance = halfAdvance;
      }
      j += 1;
    }
    // The character that did not fit starts the next line.
    if (p >= item->width) {
      ++lines;
      p = lastAdvance;
    }
  }
  item->height = Clamp32(lines * (sdy + h) + (lines - 1) * box->lineGap);
}

bool TChoiceMenu::DrawItem(int32_t i) {
  TChoiceItem* item = ItemAt(i);
  TMsgBox* box = Window();
  if (!item || !box) return false;
  box->SetTextHead(item->text.View());
  box->penX = item->x;
  box->penY = item->y;
  return LayOutFromPen(*box, &item->x);
}

void TChoiceMenu::DrawAll() {
  TMsgBox* box = Window();
  if (!box) return;
  box->OnNewPage();
  if (!question.IsEmpty()) {
    box->SetTextHead(question.View());
    if (!LayOutFromPen(*box, nullptr)) return;
  }
  for (int32_t i = 0; i < count; ++i) {
    if (!DrawItem(i)) return;
  }
}

int32_t ChoiceMenuItemCount() { return gChoiceMenu.count; }

void DrawChoiceMenu() { gChoiceMenu.DrawAll(); }

int32_t ChoiceMenuMsgBox() { return gChoiceMenu.window; }

void ClearChoiceMenuHover() { gChoiceMenu.hovered = -1; }
