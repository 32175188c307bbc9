#include "script/int_operand.h"

#include "script/qsb_machine.h"

bool PopIntValue(int32_t& value) {
  TQSBValue v = gScript->Pop();
  switch (v.type) {
    case kValInt: value = v.value; return true;
    case kValIntVarRef: value = gScript->GetIntVar(v.value); return true;
    case kValPersistentIntRef: value = gScript->GetPersistentInt(v.value); return true;
    default: return false;
  }
}
