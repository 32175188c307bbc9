// Expands arbitrary text against a machine whose variables refer to each other.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "script/qsb_machine.h"
#include "script/text_expansion.h"

namespace {

std::vector<uint8_t> SmallQsi() {
  // 2 int variables, no flags, 3 string variables, no constants, 1 persistent int.
  const int32_t counts[8] = {2, 0, 3, 0, 0, 0, 1, 0};
  std::vector<uint8_t> image;
  for (int32_t c : counts) {
    for (int i = 0; i < 4; ++i) image.push_back(static_cast<uint8_t>(static_cast<uint32_t>(c) >> (8 * i)));
  }
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TQSBMachine* machine = [] {
    auto* m = new TQSBMachine;
    std::vector<uint8_t> qsi = SmallQsi();
    m->SetQSI(qsi.data(), qsi.size());
    return m;
  }();
  gScript = machine;
  if (size < 1) return 0;
  // The first byte picks a capacity; the rest is split between a string variable and the text.
  size_t capacity = 1 + data[0] * 4u;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  size_t half = rest.size() / 2;
  machine->SetStringVar(1, static_cast<int32_t>(half), reinterpret_cast<const uint8_t*>(rest.data()));
  std::vector<char> out(capacity);
  ExpandBytes(rest.substr(half), out.data(), out.size());
  return 0;
}
