// Splits arbitrary bytes as a save body; what is accepted must join again to the bytes it took,
// and runs the load's check against the running engine on it (fuzz_load_limits.h).
//
// Inputs long enough to be a body are split as they stand. Shorter ones are laid after a plain
// fixed part (an 800 x 600 screen, script "S"), their first 68 bytes first overwriting seventeen
// counts, tops, command fields and the program counter of the record (small values mostly, any
// value when a word's top bit is set), so that the arrays and the check are reached at all.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "base/little_endian.h"
#include "fuzz_load_limits.h"
#include "save/save_body.h"

namespace {

constexpr size_t kRecord = 84;
constexpr size_t kFields[] = {
    kRecord + 144,   kRecord + 148,   kRecord + 940,   kRecord + 944,   kRecord + 18516,
    kRecord + 18520, kRecord + 18524, kRecord + 18548, kRecord + 19288, kRecord + 19304,
    kRecord + 19448, kRecord + 17416, kRecord + 18508, kRecord + 232,   kRecord + 156,
    kRecord + 160,   kRecord + 18512,
};
constexpr size_t kFieldCount = sizeof kFields / sizeof kFields[0];

std::vector<uint8_t> Body(const uint8_t* data, size_t size) {
  if (size >= kSaveFixedSize) return std::vector<uint8_t>(data, data + size);
  std::vector<uint8_t> body(kSaveFixedSize, 0);
  for (size_t top : {kRecord + 17416, kRecord + 18508, kRecord + 232}) StoreLE32(&body[top], 0xFFFFFFFFu);
  StoreLE32(&body[kRecord + 128], 800);
  StoreLE32(&body[kRecord + 132], 600);
  body[kRecord + 968] = 'S';
  size_t i = 0;
  for (; i < kFieldCount && size >= 4; ++i, data += 4, size -= 4) {
    uint32_t word = LoadLE32U(data);
    StoreLE32(&body[kFields[i]], (word & 0x80000000u) ? word : (word & 7u) - 1u);
  }
  body.insert(body.end(), data, data + size);
  return body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> body = Body(data, size);
  TSaveHeader header;
  auto record = std::make_unique<TSaveRecord>();
  TSaveBufferSet set;
  size_t consumed = 0;
  if (SplitBody(body.data(), body.size(), header, *record, set, &consumed) != SaveBodyError::kNone) return 0;
  if (consumed > body.size() || static_cast<int64_t>(consumed) != SaveBodySize(*record, set)) __builtin_trap();
  if (SavedGameFits(*record, set, FuzzLoadLimits())) ExpectFits(*record, set);
  // Joined again, the body splits to the same objects.
  std::vector<uint8_t> again = JoinBody(header, *record, set);
  TSaveHeader header2;
  auto record2 = std::make_unique<TSaveRecord>();
  TSaveBufferSet set2;
  if (SplitBody(again.data(), again.size(), header2, *record2, set2) != SaveBodyError::kNone) __builtin_trap();
  if (JoinBody(header2, *record2, set2) != again) __builtin_trap();
  return 0;
}
