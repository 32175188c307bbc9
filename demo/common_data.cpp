/*
 * Emits script steps around one persistent run counter. The settings steps must come before the
 * greeting in the script, because they raise the counter that the greeting tests.
 */
#include "common_data.h"

#include <string>

#include "base/message_box.h"

using qsb::Int;
using qsb::Text;

void SettingsOfTheFirstRunAndRunCount(qsb::Assembler& a, int32_t runCount,
                                      std::initializer_list<std::pair<int32_t, int32_t>> settings) {
  a.PushValue(kKindPersistentInt, runCount).Push(Int(0)).Compare(1).JumpIfTrue("settingsKept");
  for (auto [index, value] : settings) a.PushRef(kKindPersistentInt, index).Push(Int(value)).Assign().Pop();
  a.Label("settingsKept");
  // Both paths reach this increment: the first run goes from 0 to 1, so the next one skips the
  // settings.
  a.PushRef(kKindPersistentInt, runCount).Increment().Pop();
}

void GreetingFromTheSecondRun(qsb::Assembler& a, int32_t runCount, int32_t readMark) {
  a.PushValue(kKindPersistentInt, runCount).Push(Int(2)).Compare(2).JumpIfTrue("noGreeting");
  // Byte 6 and a little-endian index insert the persistent int's value into the text.
  std::string count("\x06", 1);
  // Index 7 gives the bytes 07 00 00 00; the zeros survive because std::string keeps its length.
  for (int shift = 0; shift < 32; shift += 8) count.push_back(static_cast<char>((runCount >> shift) & 0xFF));
  std::string text = "\x03" + std::string(SJ(u8"おかえりなさい。これが ")) + count +
                     SJ(u8" 回目の起動です。前回までに読んだページは、Ctrl を押している間は読み飛ばされます。") + "\x02";
  a.Push(Int(0)).Push(Text(text)).Push(Int(2)).Push(Int(readMark)).HostCommand(44).Pop();
  a.Label("noGreeting");
}
