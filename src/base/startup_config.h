// What the engine knows about its installation before anything else runs: the program folder and
// stem, the processor check, and the settings of the optional information file (program folder +
// stem + ".INF").
#pragma once
#include <cstdint>

#include "base/tstring.h"

// True when the processor can run the engine's blends: on x86 the MMX feature flag; every x86-64
// processor has it, and other processors use the portable blends.
bool HasMMX();

// The processor check that TStartupConfig runs; tests replace it to reach the refusal path. Null
// restores HasMMX.
using ProcessorCheck = bool (*)();
void SetProcessorCheck(ProcessorCheck check);

class TStartupConfig {
 public:
  // Reads the program folder and stem and runs the processor check; the information file is read
  // by LoadINF.
  TStartupConfig();

  // The program folder (engine form, with its trailing separator) and stem, from the platform.
  void ReadModulePath();
  // Empties the three settings, then reads them from the information file when it exists.
  void LoadINF();
  // One key each, on the whole text of the information file.
  void ParsePackFileName(const TString& text);
  void ParseSaveDataVerStr(const TString& text);
  void ParseSaveDirName(const TString& text);

  TString programFolder;
  TString programStem;
  uint8_t mmx = 0;
  TString packPath;        // program folder + "PACKFILENAME:" value; empty when absent
  TString saveDataVerStr;  // "SAVEDATAVERSTR:" value; empty when absent
  TString saveDirName;     // "SAVEDIRNAME:" value + "\"; empty when absent
};

extern TStartupConfig* gConfig;
