// The common-data file "SAVE__.CRV" in the save folder: the persistent ints and flags that belong
// to the player rather than to one saved game (settings, read marks), kept across runs.
#include "save/common_data.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/little_endian.h"
#include "base/message_box.h"
#include "base/random.h"
#include "base/startup_config.h"
#include "platform/paths.h"
#include "script/qsb_machine.h"

namespace {

// A file that exists but could not be opened at start-up: this run leaves it alone, so that the
// player's data is never replaced by a machine that did not read it.
std::string gKeptFile;

// The folder text and the file name are joined as they stand, so saveFolder has to end in its own
// separator. Load and save both build the path here, which lets the save compare it with gKeptFile
// as plain text.
std::string CommonDataPath(const TQSBMachine& machine) {
  return std::string(machine.saveFolder.View()) + kCommonDataFileName;
}

void Report(const std::string& what) { std::fprintf(stderr, "%s: %s\n", kCommonDataFileName, what.c_str()); }

}  // namespace

// A negative count is taken as an empty table. With 3 ints and 5 flags the size is 16 + 24 + 10 =
// 50 bytes.
size_t CommonDataSize(int32_t persistentInts, int32_t persistentFlags) {
  return kVersionFieldSize + 8 * static_cast<size_t>(std::max(persistentInts, 0)) +
         2 * static_cast<size_t>(std::max(persistentFlags, 0));
}

// The buffer size and the two loop limits come from the same clamped counts, which keeps the four
// pointers inside the buffer. DecodeCommonData walks the same layout, so a change of order here
// has to be made there too.
std::vector<uint8_t> EncodeCommonData(const TQSBMachine& machine, const VersionField& version) {
  const auto ints = static_cast<size_t>(std::max(machine.counts[kTablePersistentInts], 0));
  const auto flags = static_cast<size_t>(std::max(machine.counts[kTablePersistentFlags], 0));
  std::vector<uint8_t> bytes(CommonDataSize(machine.counts[kTablePersistentInts], machine.counts[kTablePersistentFlags]));
  std::copy(version.begin(), version.end(), bytes.begin());
  uint8_t* intMasks = bytes.data() + kVersionFieldSize;
  uint8_t* intValues = intMasks + 4 * ints;
  for (size_t i = 0; i < ints; ++i) {
    // A write takes ints + flags draws from the shared generator, so a save also moves on the
    // sequence that later draws see.
    auto mask = static_cast<uint32_t>(DrawRandom());
    StoreLE32(intMasks + 4 * i, mask);
    StoreLE32(intValues + 4 * i, static_cast<uint32_t>(machine.persistentInts[i]) ^ mask);
  }
  uint8_t* flagMasks = intValues + 4 * ints;
  uint8_t* flagValues = flagMasks + flags;
  for (size_t i = 0; i < flags; ++i) {
    auto mask = static_cast<uint8_t>(DrawRandom() & 0xFF);
    flagMasks[i] = mask;
    // A flag is written as 0 or 1 whatever nonzero value it holds: flag 7 with mask 0xA5 is stored
    // as 0xA4, and the load gets 0xA5 ^ 0xA4 = 1.
    flagValues[i] = static_cast<uint8_t>((machine.persistentFlags[i] != 0 ? 1 : 0) ^ mask);
  }
  return bytes;
}

CommonDataRead DecodeCommonData(const uint8_t* bytes, size_t size, const VersionField& expected,
                                TQSBMachine& machine) {
  // The comparison below reads the whole version field, so this length has to be there first.
  if (size < kVersionFieldSize) return CommonDataRead::kShort;
  // Tested before the full length, so that a file of another version whose tables were smaller is
  // told apart as kOtherVersion and not as kShort.
  if (!std::equal(expected.begin(), expected.end(), bytes)) return CommonDataRead::kOtherVersion;
  if (size < CommonDataSize(machine.counts[kTablePersistentInts], machine.counts[kTablePersistentFlags])) {
    return CommonDataRead::kShort;
  }
  const auto ints = static_cast<size_t>(std::max(machine.counts[kTablePersistentInts], 0));
  const auto flags = static_cast<size_t>(std::max(machine.counts[kTablePersistentFlags], 0));
  // With 2 ints and 3 flags the int masks start at 16, the int values at 24, the flag masks at 32
  // and the flag values at 35; the content ends at 38.
  const uint8_t* intMasks = bytes + kVersionFieldSize;
  const uint8_t* intValues = intMasks + 4 * ints;
  for (size_t i = 0; i < ints; ++i) {
    machine.persistentInts[i] = static_cast<int32_t>(LoadLE32U(intValues + 4 * i) ^ LoadLE32U(intMasks + 4 * i));
  }
  const uint8_t* flagMasks = intValues + 4 * ints;
  const uint8_t* flagValues = flagMasks + flags;
  for (size_t i = 0; i < flags; ++i) {
    // Only an exact 1 sets the flag; a damaged pair that unmasks to 5, say, reads as clear.
    machine.persistentFlags[i] = (flagMasks[i] ^ flagValues[i]) == 1 ? 1 : 0;
  }
  return CommonDataRead::kApplied;
}

bool TQSBMachine::SaveCommonData(const TString& versionText) {
  std::vector<uint8_t> bytes = EncodeCommonData(*this, MakeVersionField(versionText));
  std::string path = CommonDataPath(*this);
  // Whole paths are compared, so the guard covers just the file that the last load could not open.
  // An empty gKeptFile matches nothing, because the path holds at least the file name.
  if (path == gKeptFile) {
    Report("not written: it could not be read at start-up and is kept as it is");
    return false;
  }
  plat::FileStep failedAt{};
  std::string error;
  if (plat::ReplaceFile(path, bytes.data(), bytes.size(), failedAt, error)) return true;
  // A missing save folder: make it (one level) and try once more.
  if (failedAt != plat::FileStep::kCreate || !plat::MakeFolder(saveFolder.View(), error) ||
      !plat::ReplaceFile(path, bytes.data(), bytes.size(), failedAt, error)) {
    Report("not written: " + error);
    return false;
  }
  return true;
}

// True when the file was applied, is missing or cannot be opened; false when reading fails, the
// content is too short or the version differs. In the cases other than kApplied the persistent
// tables keep what they held.
bool TQSBMachine::LoadCommonData(const TString& versionText) {
  VersionField expected = MakeVersionField(versionText);
  std::string path = CommonDataPath(*this);
  // A new load lifts the guard of an earlier one; only a failed open sets it again.
  gKeptFile.clear();
  std::vector<uint8_t> bytes;
  std::string error;
  switch (plat::ReadFilePrefix(path, CommonDataSize(counts[kTablePersistentInts], counts[kTablePersistentFlags]),
                               bytes, error)) {
    // No file yet is a normal start, and a later save creates it.
    case plat::ReadOutcome::kMissing: return true;
    case plat::ReadOutcome::kOpenFailed:
      Report("cannot be opened (" + error + "); it is kept and not written this run");
      gKeptFile = path;
      return true;
    case plat::ReadOutcome::kReadFailed: Report(error); return false;
    case plat::ReadOutcome::kRead: break;
  }
  switch (DecodeCommonData(bytes.data(), bytes.size(), expected, *this)) {
    case CommonDataRead::kApplied: return true;
    case CommonDataRead::kShort: return false;
    case CommonDataRead::kOtherVersion:
      ShowBox(plat::kNoWindow, SJ(u8"バージョンの異なるセーブデータを読み込もうとしました。\n起動を中止します。"),
              "error");
      return false;
  }
  // Reached only by a value outside the enumeration, as the cases above all return.
  return false;
}

void SaveCommonDataOrShowBox() {
  // Without a script machine or a configuration nothing is written and no box appears.
  if (gScript && gConfig && !gScript->SaveCommonData(gConfig->saveDataVerStr)) {
    ShowBox(plat::kNoWindow, "fail to save CommonData", "error");
  }
}
