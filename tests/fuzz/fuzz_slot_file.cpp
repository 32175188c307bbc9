// Reads arbitrary bytes as a slot file: the search for the body behind a thumbnail, the
// unscrambling, the split of what follows and the check of a split body, as the load does them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_load_limits.h"
#include "save/save_body.h"
#include "save/save_slot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t bodyOffset = 0;
  if (!FindSlotBody(data, size, bodyOffset)) return 0;
  if (bodyOffset > size) __builtin_trap();
  std::vector<uint8_t> body(data + bodyOffset, data + size);
  ScrambleSlotBody(body.data(), body.size());
  // Scrambling undoes itself.
  std::vector<uint8_t> again = body;
  ScrambleSlotBody(again.data(), again.size());
  if (!std::equal(again.begin(), again.end(), data + bodyOffset)) __builtin_trap();
  // The fuzzer mostly finds scrambled garbage; the plain bytes reach the split's checks too.
  for (const std::vector<uint8_t>* bytes : {&body, &again}) {
    TSaveHeader header;
    TSaveRecord record;
    TSaveBufferSet set;
    size_t consumed = 0;
    if (SplitBody(bytes->data(), bytes->size(), header, record, set, &consumed) != SaveBodyError::kNone) continue;
    if (consumed > bytes->size()) __builtin_trap();
    if (SavedGameFits(record, set, FuzzLoadLimits())) ExpectFits(record, set);
  }
  return 0;
}
