// The pieces of higher layers that scenes call: the parts the screen redraw draws over the
// layers (the slot map belongs to the save layer) and the snapshot before an interruption.
#include "save/rcmenu_snapshot.h"
#include "save/slot_screen.h"
#include "scenes/choice_menu.h"
#include "scenes/clickable_map.h"
#include "scenes/interrupt.h"
#include "scenes/message_redraw.h"
#include "scenes/screen_redraw.h"
#include "scenes/system_buttons.h"

TScreenParts DefaultScreenParts() {
  return TScreenParts{DrawSystemButtons, DrawClickableMap,    ClickableMapHasEntries, DrawSaveLoadMap,
                      ChoiceMenuItemCount, DrawChoiceMenu, DrawMessageLayer};
}

TScreenParts gScreenParts = DefaultScreenParts();

void (*const gTakeRCMenuSnapshot)() = SaveGameStateBeforeRCMenu;
