// Loading the compiled scripts and the script information: a loose file in the program folder,
// the first pack, then the "qsb\" sub folder.
#pragma once

#include "base/tstring.h"

// The compiled script `name` into gScript; also sets gScript's script folder and name.
bool LoadQSBFile(const TString& name);
// The script information "VOLAMEM.QSI" into gScript.
bool LoadVOLAMEMFile();

// The steps the lookups use.
bool LoadQSBFromFile(const TString& path);
bool LoadQSBFromPack(const TString& name);
bool LoadVOLAMEMFromFile(const TString& path);
bool LoadVOLAMEMFromPack();
