// The common-data file "SAVE__.CRV" in the save folder: the persistent ints and flags that belong
// to the player rather than to one saved game (settings, read marks), kept across runs.
//
// Layout, little-endian, P persistent ints and F persistent flags (from the script information):
//   0         16   version field
//   16        4P   int32 masks            16 + 4P  4P  int32 values XOR their masks
//   16 + 8P   F    mask bytes             16 + 8P + F  F  (flag != 0) XOR its mask byte
// Masks are fresh draws of the process-wide generator at every write: the P int masks first, then
// one draw per flag mask (its low 8 bits). Bytes after the content are not read.
//
// TQSBMachine::SaveCommonData and TQSBMachine::LoadCommonData (declared with the machine) read and
// write the file of the machine's save folder.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "save/save_version.h"

class TQSBMachine;

constexpr const char* kCommonDataFileName = "SAVE__.CRV";

size_t CommonDataSize(int32_t persistentInts, int32_t persistentFlags);

// The file's bytes for the machine's persistent tables, with fresh masks.
std::vector<uint8_t> EncodeCommonData(const TQSBMachine& machine, const VersionField& version);

enum class CommonDataRead {
  kApplied,       // the persistent tables now hold the file's values
  kShort,         // under 16 bytes, or shorter than the tables need
  kOtherVersion,  // the version field differs
};
// Checks the whole content first (length, version, length) and changes nothing unless it fits.
CommonDataRead DecodeCommonData(const uint8_t* bytes, size_t size, const VersionField& expected,
                                TQSBMachine& machine);

// Writes the common data of gScript, when it exists, with gConfig's version text; a failure shows
// "fail to save CommonData" (no owner) and the caller goes on. Run after a started run's main
// loop, and before a save.
void SaveCommonDataOrShowBox();
