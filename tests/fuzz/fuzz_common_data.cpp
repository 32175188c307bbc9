// Reads arbitrary bytes as a common-data file for persistent tables sized by the first two bytes,
// expecting either the file's own version field (so the content is read) or the default one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/tstring.h"
#include "save/common_data.h"
#include "script/qsb_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  TQSBMachine m;
  m.SetTableCount(kTablePersistentInts, data[0] & 0x3F);
  m.SetTableCount(kTablePersistentFlags, data[1] & 0x7F);
  bool ownVersion = (data[2] & 1) != 0;
  data += 3;
  size -= 3;
  VersionField expected = MakeVersionField(TString());
  if (ownVersion && size >= kVersionFieldSize) std::copy_n(data, kVersionFieldSize, expected.begin());
  CommonDataRead result = DecodeCommonData(data, size, expected, m);
  size_t needed = CommonDataSize(m.counts[kTablePersistentInts], m.counts[kTablePersistentFlags]);
  if (result == CommonDataRead::kApplied && size < needed) __builtin_trap();
  for (int32_t i = 0; i < m.counts[kTablePersistentFlags]; ++i) {
    if (m.persistentFlags[i] > 1) __builtin_trap();
  }
  // What was read writes back to the same variables.
  if (result == CommonDataRead::kApplied) {
    std::vector<uint8_t> again = EncodeCommonData(m, expected);
    TQSBMachine n;
    n.SetTableCount(kTablePersistentInts, m.counts[kTablePersistentInts]);
    n.SetTableCount(kTablePersistentFlags, m.counts[kTablePersistentFlags]);
    if (DecodeCommonData(again.data(), again.size(), expected, n) != CommonDataRead::kApplied) __builtin_trap();
    if (!std::equal(m.persistentInts.get(), m.persistentInts.get() + m.counts[kTablePersistentInts], n.persistentInts.get())) {
      __builtin_trap();
    }
  }
  return 0;
}
