// Reading numeric and yes-or-no host-command operands.
#include "script/int_operand.h"

#include "script/qsb_machine.h"

// Each reader pops exactly one operand whatever its type, so a false result still leaves the stack
// one shorter and the output unchanged; references go through the machine's checked accessors,
// where a bad index reads as 0.
bool PopIntValue(int32_t& value) {
  TQSBValue v = gScript->Pop();
  switch (v.type) {
    case kValInt: value = v.value; return true;
    case kValIntVarRef: value = gScript->GetIntVar(v.value); return true;
    case kValPersistentIntRef: value = gScript->GetPersistentInt(v.value); return true;
    default: return false;
  }
}

bool PopBoolValue(uint8_t& value) {
  TQSBValue v = gScript->Pop();
  switch (v.type) {
    case kValBool: value = v.value != 0 ? 1 : 0; return true;
    case kValFlagRef: value = gScript->GetFlag(v.value) != 0 ? 1 : 0; return true;
    default: return false;
  }
}
