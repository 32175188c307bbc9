// The folder of the player's files: the common data and the save slots.
#include "save/save_folder.h"

#include "base/startup_config.h"

TString SaveFolder() {
  return gConfig->saveDirName.IsEmpty() ? gConfig->programFolder.ConcatText("sav\\")
                                        : gConfig->programFolder.Concat(gConfig->saveDirName);
}
