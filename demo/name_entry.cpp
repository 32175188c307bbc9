#include "name_entry.h"

#include <string>

#include "base/message_box.h"

using qsb::Int;
using qsb::StrVar;
using qsb::Text;

namespace {

// Byte 5 and a little-endian index insert the string variable into a message.
std::string InsertStringVar(int32_t index) {
  std::string escape("\x05", 1);
  for (int shift = 0; shift < 32; shift += 8) escape.push_back(static_cast<char>((index >> shift) & 0xFF));
  return escape;
}

}  // namespace

void AskNameAfterClick(qsb::Assembler& a, int32_t waitMs, int32_t clicked, int32_t family, int32_t given,
                       int32_t readMark) {
  // A page without a page wait: it stays shown during the wait below.
  const std::string offer = "\x03" + std::to_string(waitMs / 1000) + SJ(u8" 秒のうちにクリックすると、お名前を入力できます。");
  a.Push(Int(0)).Push(Text(offer)).Push(Int(2)).Push(Int(readMark)).HostCommand(44).Pop();
  // Without a click the wait runs out and nothing is asked, so the demo still ends by itself.
  a.PushRef(kKindIntVar, clicked).Call(15, {Int(waitMs)}).Assign().Pop();
  a.PushValue(kKindIntVar, clicked).JumpIfFalse("name_not_asked");
  a.Call(78, {Text(SJ(u8"山田")), Text(SJ(u8"太郎")), StrVar(family), StrVar(given)}).Pop();
  const std::string text = "\x03" + std::string(SJ(u8"はじめまして、")) + InsertStringVar(family) +
                           InsertStringVar(given) + SJ(u8" さん。お名前を覚えました。") + "\x02";
  // In auto mode, so that the page wait ends by itself.
  a.Call(121, {}).Pop();
  a.Push(Int(0)).Push(Text(text)).Push(Int(2)).Push(Int(readMark + 1)).HostCommand(44).Pop();
  a.Call(122, {}).Pop();
  a.Label("name_not_asked");
}
