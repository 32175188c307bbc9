// Loads arbitrary bytes as a compiled script and runs it as the frame driver would, bounded.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "headless/headless.h"
#include "script/qsb_machine.h"

namespace {

// Small tables of every kind, so that indexed paths reach both sides of their bounds.
std::vector<uint8_t> SmallInfo() {
  const int32_t counts[8] = {4, 4, 4, 2, 2, 2, 2, 2};
  std::vector<uint8_t> out;
  auto put = [&out](int32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  };
  for (int32_t c : counts) put(c);
  put(7);
  put(-7);
  out.push_back(1);
  out.push_back(0);
  put(2);
  out.push_back('a');
  out.push_back('b');
  put(0);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static plat::headless::Platform* platform = [] {
    auto* p = new plat::headless::Platform;
    p->boxes.SetEcho(false);
    return p;
  }();
  static const std::vector<uint8_t> info = SmallInfo();
  TQSBMachine m;
  m.runBudget = 20000;
  if (!m.SetQSI(info.data(), info.size())) __builtin_trap();
  if (!m.SetQSB(data, size)) return 0;
  for (int pass = 0; pass < 16; ++pass) {
    const int32_t code = m.Run();
    if (code == kRunHostCall) {
      // A host command: take the number and a few operands, finish and push a result.
      m.Pop();
      const TQSBValue operand = m.Pop();
      (void)m.GetIntVar(operand.value);
      (void)m.StringVarAt(operand.value).Size();
      m.pc += 1;
      m.Push(kValInt, 1);
    } else if (code == kRunLineMarker) {
      m.Pop();
    } else if (code != kRunYield) {
      break;
    }
  }
  platform->boxes.Clear();
  return 0;
}
