/*
 * Assembles, inside an Offer body, a call that fills two string variables and then a message that
 * refers to them by index, so names typed during play appear in a page built beforehand.
 */
#include "name_entry.h"

#include <string>

#include "base/message_box.h"
#include "play_mode.h"

using qsb::Int;
using qsb::StrVar;
using qsb::Text;

namespace {

// Byte 5 and a little-endian index insert the string variable into a message.
std::string InsertStringVar(int32_t index) {
  std::string escape("\x05", 1);
  // Index 258 gives the bytes 05 02 01 00 00; the zero bytes count, so the escape has to stay a
  // string that carries its length.
  for (int shift = 0; shift < 32; shift += 8) escape.push_back(static_cast<char>((index >> shift) & 0xFF));
  return escape;
}

}  // namespace

void OfferNameEntry(qsb::Assembler& a, int32_t family, int32_t given, int32_t readMark) {
  Offer(a, u8"お名前を入力してみませんか？　日本語も入力できます。", u8"名前を入力する", [&] {
    a.Call(78, {Text(SJ(u8"山田")), Text(SJ(u8"太郎")), StrVar(family), StrVar(given)}).Pop();
    const std::string text = "\x03" + std::string(SJ(u8"はじめまして、")) + InsertStringVar(family) +
                             InsertStringVar(given) + SJ(u8" さん。お名前を覚えました。") + "\x02";
    a.Push(Int(0)).Push(Text(text)).Push(Int(2)).Push(Int(readMark)).HostCommand(44).Pop();
  });
}
