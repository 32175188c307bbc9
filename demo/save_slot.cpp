/*
 * Assembles a save to slot 1 and a conditional load of it, with the title and thumbnail steps
 * placed ahead of the save.
 */
#include "save_slot.h"

#include <string>

#include "base/message_box.h"
#include "slot_screen.h"

using qsb::Int;
using qsb::Text;

void SaveBeforeTheChoice(qsb::Assembler& a) {
  a.Call(93, {Text(SJ(u8"道の分かれ目"))}).Pop();
  a.Call(94, {Int(160), Int(120)}).Pop();
  a.Call(136, {Text("SAVETHUMBNAIL_AUTOGENERATE")}).Pop();
  a.Call(117, {Int(1)}).Pop();
  // With this mark set, the slot screen asks before overwriting slot 1.
  MarkSlotWritten(a, 1);
}

void LoadWhenChosen(qsb::Assembler& a, int32_t var, int32_t value) {
  const std::string skip = "no_load" + std::to_string(var);
  a.PushValue(kKindIntVar, var).Push(Int(value)).Compare(0).JumpIfFalse(skip);
  a.Call(96, {Int(1)}).Pop();
  a.Label(skip);
}
