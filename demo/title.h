// The demo's title screen and the way back to it: the title is shown and kept as the title data
// before the game begins, and once the messages have been read, a right click opens a menu that
// returns to the title or to the game.
#pragma once
#include <string>

#include "qsb_assembler.h"

// TITLE.PNG, the menu's MENUBG.PNG and MENU.PNG, and the menu's script RCLICK.QSB.
bool WriteTitleAssets(const std::string& folder);
// The title screen in layer 3 (the scene's background layer), stored as the title data; it waits
// a few seconds for a click, so the unattended demo moves on by itself. A return to the title goes
// on from here.
void TitleScreen(qsb::Assembler& a);
// From here on, a right click in a page wait or an untimed choice opens the menu; a page says so.
void EnableTitleMenu(qsb::Assembler& a);
