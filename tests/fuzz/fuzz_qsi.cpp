// Applies arbitrary bytes as the script information, onto an empty machine and onto one that
// already holds tables, and reads back every constant.
#include <cstddef>
#include <cstdint>

#include "script/qsb_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TQSBMachine m;
  if (!m.SetQSI(data, size)) return 0;
  uint64_t sum = 0;
  for (int32_t i = 0; i < m.counts[kTableIntConsts]; ++i) sum += static_cast<uint32_t>(m.intConsts[i]);
  for (int32_t i = 0; i < m.counts[kTableByteConsts]; ++i) sum += m.byteConsts[i];
  for (int32_t i = 0; i < m.counts[kTableStringConsts]; ++i) {
    const TByteBuffer& s = m.stringConsts[i];
    for (int32_t j = 0; j < s.Size(); ++j) sum += s.Data()[j];
  }
  // Again, with the first string variable set: it must survive.
  if (m.counts[kTableStringVars] > 0) m.stringVars[0].Assign(reinterpret_cast<const uint8_t*>("x"), 1);
  if (!m.SetQSI(data, size)) __builtin_trap();
  if (m.counts[kTableStringVars] > 0 && m.stringVars[0].Size() != 1) __builtin_trap();
  static volatile uint64_t sink;
  sink = sum;
  return 0;
}
