// Putting the whole picture together on the screen image and showing it in the window.
//
// From the back: the layers of the current scene (highest index first) with its brightness
// shift, the system buttons, the clickable map, the save/load slot map, the choice menu, then the
// message windows in index order.
#pragma once
#include <cstdint>

class TDIBSurface;
class TLayerSet;

// The pieces drawn over the layers, as the redraw calls them; tests replace entries with doubles.
struct TScreenParts {
  void (*drawSystemButtons)(TDIBSurface& target);
  void (*drawClickableMap)(TDIBSurface& target);
  bool (*clickableMapHasEntries)();
  void (*drawSaveLoadMap)(TDIBSurface& target);
  int32_t (*choiceMenuItemCount)();
  void (*drawChoiceMenu)();  // onto the screen image
  void (*presentMessageWindow)(int32_t index);  // onto its target, the screen image
};
extern TScreenParts gScreenParts;
// The real pieces.
TScreenParts DefaultScreenParts();

// Composes gScene into the work image, draws buttons and maps over it, copies it to the screen,
// draws the choice menu and the windows with page text there, and shows the screen.
void RedrawScreen();
// Shows the scene as last composed, without the layers hidden with the windows, without buttons,
// slot map, choice menu and windows (the clickable map stays); the shown records' images are
// loaded for it and freed again.
void HideMessageLayers();

// The steps the redraw shares with the transition command.
// System buttons, clickable map and slot map onto the target.
void DrawButtonsAndMaps(TDIBSurface& target);
bool ChoiceMenuIsUp();
void DrawChoiceMenuIfUp();
// True when a message window holds page text.
bool AnyMessageWindowHasText();
// Every window with page text, in index order.
void PresentMessageWindowsWithText();
// Gives every shown layer and chip record whose name differs from its current record's the image
// of that name (no message when it cannot be loaded).
void LoadShownImages(TLayerSet& scene);
// Frees the images of the scene's shown layer and chip records, which hold them only while a
// redraw needs the last composition.
void FreeShownImages(TLayerSet& scene);
