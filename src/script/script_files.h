// Loading the compiled scripts and the script information: a loose file in the program folder,
// the first pack, then the "qsb\" sub folder.
#pragma once

#include "base/tstring.h"

class TQSBMachine;

// The compiled script `name` into gScript; also sets gScript's script folder and name.
bool LoadQSBFile(const TString& name);
// The compiled script `name` into `machine`, found and checked as LoadQSBFile finds it, but with
// no box when it is nowhere; the machine's script folder and name are left as they are.
bool LoadQSBQuietly(TQSBMachine& machine, const TString& name);
// The script information "VOLAMEM.QSI" into gScript.
bool LoadVOLAMEMFile();

// The steps the lookups use.
bool LoadQSBFromFile(const TString& path);
bool LoadQSBFromPack(const TString& name);
bool LoadVOLAMEMFromFile(const TString& path);
bool LoadVOLAMEMFromPack();
