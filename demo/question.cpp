#include "question.h"

#include "base/message_box.h"

using qsb::Int;
using qsb::IntVar;
using qsb::Text;

void AskAfterClick(qsb::Assembler& a, int32_t waitMs, int32_t clicked, int32_t answer) {
  // Without a click the wait runs out and nothing is asked, so the demo still ends by itself.
  a.PushRef(kKindIntVar, clicked).Call(15, {Int(waitMs)}).Assign().Pop();
  a.PushValue(kKindIntVar, clicked).JumpIfFalse("not_asked");
  a.Call(77, {Text(SJ(u8"Corvane のデモはいかがでしたか？\n気に入っていただけましたか？")),
              Text(SJ(u8"質問")), Int(1), IntVar(answer)})
      .Pop();
  a.PushValue(kKindIntVar, answer).JumpIfFalse("answered_no");
  a.Call(77, {Text(SJ(u8"「はい」と答えました。ありがとうございます！")), Text(SJ(u8"答え")), Int(0),
              IntVar(clicked)})
      .Pop();
  a.Jump("not_asked");
  a.Label("answered_no");
  a.Call(77, {Text(SJ(u8"「いいえ」と答えました。")), Text(SJ(u8"答え")), Int(0), IntVar(clicked)}).Pop();
  a.Label("not_asked");
}
