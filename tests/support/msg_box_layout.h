// Lays out a whole text in a message window as the message flow does: new lines and new pages
// through the window's operations, from the text area's top-left corner.
#pragma once
#include "graphics/msg_box.h"

// False when the text does not fit the window's buffer or the layout does not end.
inline bool LayOutText(TMsgBox& box, const char* textSjis) {
  if (!box.SetText(textSjis)) return false;
  box.penX = box.textArea.x;
  box.penY = box.textArea.y;
  for (int guard = 0; guard < 100000; ++guard) {
    int32_t code = box.OnNextChar();
    if (code == kNextCharEnd) return true;
    if (code == kNextCharNewLine) box.OnNewLine();
    if (code == kNextCharNewPage) box.OnNewPage();
  }
  return false;
}
