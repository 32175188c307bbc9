#include "scenes/choice_menu.h"

// No menu is ever up until the choice commands exist.
int32_t ChoiceMenuItemCount() { return 0; }

void DrawChoiceMenu() {}

int32_t ChoiceMenuMsgBox() { return -1; }

void ClearChoiceMenuHover() {}
