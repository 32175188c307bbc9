// The real pieces that the screen redraw draws over the layers, wired here since the slot map
// belongs to the save layer above the redraw.
#include "save/slot_screen.h"
#include "scenes/choice_menu.h"
#include "scenes/clickable_map.h"
#include "scenes/message_redraw.h"
#include "scenes/screen_redraw.h"
#include "scenes/system_buttons.h"

TScreenParts DefaultScreenParts() {
  return TScreenParts{DrawSystemButtons, DrawClickableMap,    ClickableMapHasEntries, DrawSaveLoadMap,
                      ChoiceMenuItemCount, DrawChoiceMenu, DrawMessageLayer};
}

TScreenParts gScreenParts = DefaultScreenParts();
