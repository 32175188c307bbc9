// The choice menu: a list of choices drawn in a message window below the page it holds, picked
// with the mouse or the keys (79), or against a time limit with a gauge counting down (141).
//
// Step data of 79 and 141 (saved with the game): 0 result variable index, 1 chosen item (-1 at
// the time limit), 2 window, 3 auto mode was on at the start, 4 and 5 the mouse position of the
// last pass; 141 also: 6 gauge layer, 7 time limit in ms, 8 gauge step in ms.
#pragma once
#include <cstdint>
#include <vector>

#include "base/tstring.h"

class TMsgBox;

struct TChoiceItem {
  int32_t x = 0, y = 0, width = 0, height = 0;
  TString text;  // after text expansion
};

class TChoiceMenu {
 public:
  // Frees the items and forgets the window and the question.
  void Clear();
  // Clear when items exist, then n items with empty text.
  void SetCount(int32_t n);
  // Stores the text of item i and lays it out below the previous item (or at the window's pen
  // for item 0): one full-width advance in from the text area's left edge, to its right edge.
  void SetItem(int32_t i, const char* textSjis);
  // Draws item i into the window; false when the text area ran full (the window would turn its
  // page over the menu) and nothing more should be drawn.
  bool DrawItem(int32_t i);
  // Empties the window and draws the question and every item again.
  void DrawAll();

  // The window the menu draws in, looked up at each use; null when it is gone.
  TMsgBox* Window() const;
  TChoiceItem* ItemAt(int32_t i);

  int32_t window = -1;  // index of the message window
  std::vector<TChoiceItem> items;
  int32_t count = 0;  // not 0 while a menu is up
  int32_t hovered = -1;
  TString question;  // the window's page text when the menu started
};

extern TChoiceMenu gChoiceMenu;

// The number of items the choice menu shows now; 0 when no menu is up.
int32_t ChoiceMenuItemCount();
// Draws the menu onto the screen image (DrawAll).
void DrawChoiceMenu();
// The message window the menu draws in; -1 when none.
int32_t ChoiceMenuMsgBox();
// Forgets which item the mouse or the keys point at (the backlog viewer does so on closing).
void ClearChoiceMenuHover();

enum TChoiceMenuStep : int32_t {
  kChoiceMenuReady = 0,
  kChoiceMenuSelect = 1,
  kChoiceMenuDecide = 2,
  kChoiceMenuHidden = 3,
};
