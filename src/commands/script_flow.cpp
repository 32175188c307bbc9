// Moving between script files: jump, call and return, and the stacks a call or an interruption
// leaves behind.
#include "commands/script_flow.h"

#include <cstring>
#include <string>

#include "base/message_box.h"
#include "base/resource.h"
#include "script/script_files.h"
#include "base/tstring.h"
#include "script/command_table.h"
#include "script/frame_driver.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "script/text_expansion.h"
#include "shell/window.h"

namespace {

constexpr size_t kScriptNameCapacity = 128;

void LoadFailed(const char* function) {
  std::string text(SJ(u8"QSBファイルロードに失敗 in "));
  text.append(function).append("()");
  ShowBox(MainWindowHandle(), text, "error");
}

// Pops and expands a script-name operand into `name`. A name that does not fit is a script
// error: cut short, it could name another script.
bool PopScriptName(char (&name)[kScriptNameCapacity]) {
  TQSBValue operand = gScript->Pop();
  name[0] = '\0';
  if (ExpandStringOperand(operand, name, sizeof name)) return true;
  if (std::strlen(name) + 1 >= sizeof name) {
    ReportQSBError(kErrScriptNameTooLong);
    return false;
  }
  return true;  // not a text operand: the name stays empty and is not found
}

}  // namespace

int32_t ReturnQSB() {
  TString name;
  int32_t returnIndex = 0;
  bool restore = false;
  if (!gScript->PopCallFrame(name, returnIndex, restore)) {
    ReportQSBError(kErrCallStackUnderflow);
    return FailCommand();
  }
  if (!LoadQSBFile(name)) {
    LoadFailed("ReturnQSB");
    return FailCommand();
  }
  gScript->pc = returnIndex;
  if (!restore) return 1;
  // The interrupted command resumes at its step on the next pass.
  if (!PopCommandState()) {
    ReportQSBError(kErrRestoreWithoutState);
    return FailCommand();
  }
  return 0;
}

int32_t DummyCommand() {
  ShowBox(MainWindowHandle(), SJ(u8"なんでダミーに飛ぶねん"), "error");
  // Reported once; the script then goes on past the call.
  return FinishCommand();
}

int32_t LoadQSB() {
  char name[kScriptNameCapacity];
  if (!PopScriptName(name)) return FailCommand();
  if (!LoadQSBFile(TString(name))) {
    LoadFailed("LoadQSB");
    return FailCommand();
  }
  return 1;  // the new script starts at its instruction 0; nothing is pushed
}

int32_t CallQSB() {
  char name[kScriptNameCapacity];
  if (!PopScriptName(name)) return FailCommand();
  gScript->pc += 1;
  if (gScript->scriptName.Length() >= static_cast<int32_t>(kScriptNameCapacity)) {
    ReportQSBError(kErrScriptNameTooLong);
    return FailCommand();
  }
  if (!gScript->PushCallFrame(false)) {
    ReportQSBError(kErrCallStackOverflow);
    return FailCommand();
  }
  if (!LoadQSBFile(TString(name))) {
    LoadFailed("CallQSB");
    return FailCommand();
  }
  gScript->Push(kValInt, 0);
  return 1;
}

int32_t DiscardCommandState() {
  PopCommandState();  // an empty stack has nothing to drop
  return FinishCommand();
}

int32_t DiscardCallFrame() {
  if (gScript->callTop >= 0) --gScript->callTop;
  return FinishCommand();
}

int32_t ShowCallStackDepth() {
  std::string text(SJ(u8"スタック深度："));
  text.append(TString::CreateFromInt(gScript->callTop).View());
  ShowBox(MainWindowHandle(), text, SJ(u8"デバグ用スタック深度表示"));
  return FinishCommand();
}

bool TQSBMachine::PushCallFrame(bool restore) {
  if (callTop >= kCallStackSize - 1) return false;
  int32_t length = scriptName.Length();
  if (length >= static_cast<int32_t>(sizeof(TQSBCallFrame::name))) return false;
  ++callTop;
  TQSBCallFrame& frame = callStack[static_cast<size_t>(callTop)];
  std::memset(frame.name, 0, sizeof frame.name);
  std::memcpy(frame.name, scriptName.CStr(), static_cast<size_t>(length));
  frame.returnIndex = pc;
  frame.restore = restore ? 1 : 0;
  return true;
}

bool TQSBMachine::PopCallFrame(TString& name, int32_t& returnIndex, bool& restore) {
  if (callTop < 0 || callTop >= kCallStackSize) return false;
  const TQSBCallFrame& frame = callStack[static_cast<size_t>(callTop)];
  // A frame restored from a saved game may lack its terminator.
  name.Clear();
  name.Assign(std::string_view(frame.name, strnlen(frame.name, sizeof frame.name)));
  returnIndex = frame.returnIndex;
  restore = frame.restore != 0;
  --callTop;
  return true;
}
