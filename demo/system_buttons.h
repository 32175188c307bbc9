// The demo's system buttons and right-click menu: LOG (also the L key and a forward wheel turn)
// opens the backlog, SKIP and AUTO switch those modes on, MENU opens the menu that a right click
// opens too. The menu is a small clickable map of its own, left through command 85.
#pragma once
#include <string>

#include "qsb_assembler.h"

// The buttons' and the menu's images, and the scripts the buttons and the right click call.
bool WriteSystemButtonAssets(const std::string& folder);
// The buttons on layer `layer` of the scene, drawn over it from now on.
void SystemButtonSteps(qsb::Assembler& a, int32_t layer);
// Shows or hides the four buttons; a redraw shows the change.
void ShowSystemButtons(qsb::Assembler& a, bool shown);
// Switches the right-click menu on (until now a right click hides the windows) and says so on a
// page.
void EnableRClickMenu(qsb::Assembler& a);
