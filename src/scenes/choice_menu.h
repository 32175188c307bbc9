// The choice menu that message scenes show. Other commands only ask whether it is showing items.
#pragma once
#include <cstdint>

// The number of items the choice menu shows now; 0 when no menu is up.
int32_t ChoiceMenuItemCount();
// Draws the menu onto the screen image; nothing until the choice commands exist.
void DrawChoiceMenu();
// The message window the menu draws in; -1 when none.
int32_t ChoiceMenuMsgBox();
// Forgets which item the mouse or the keys point at (the backlog viewer does so on closing).
void ClearChoiceMenuHover();
