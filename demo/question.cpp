/*
 * Assembles, as the body of an Offer, a question box and a branch on `answer`: zero jumps to the
 * "no" reply, any other value falls through to the "yes" reply.
 */
#include "question.h"

#include "base/message_box.h"
#include "play_mode.h"

using qsb::Int;
using qsb::IntVar;
using qsb::Text;

void OfferQuestion(qsb::Assembler& a, int32_t answer) {
  Offer(a, u8"ここで、ゲームの中に開く Yes/No の箱で質問をひとつしてもよろしいですか？", u8"質問に答える", [&] {
    a.Call(77, {Text(SJ(u8"Corvane のデモはいかがでしたか？\n気に入っていただけましたか？")),
                Text(SJ(u8"質問")), Int(1), IntVar(answer)})
        .Pop();
    a.PushValue(kKindIntVar, answer).JumpIfFalse("answered_no");
    a.Call(77, {Text(SJ(u8"「はい」と答えました。ありがとうございます！")), Text(SJ(u8"答え")), Int(0),
                IntVar(answer)})
        .Pop();
    // Without this jump the yes path would run on into the no box.
    a.Jump("answered");
    a.Label("answered_no");
    a.Call(77, {Text(SJ(u8"「いいえ」と答えました。")), Text(SJ(u8"答え")), Int(0), IntVar(answer)}).Pop();
    a.Label("answered");
  });
}
