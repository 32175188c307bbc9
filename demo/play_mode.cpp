/*
 * Assembles message pages and the optional branches hung on them. Say and Offer both build their
 * page through Page, and Offer reads the build flag at the moment it is called, so SetUnattended
 * has to run before the first Offer.
 */
#include "play_mode.h"

#include <string>

#include "base/message_box.h"

namespace {

using qsb::Int;
using qsb::IntVar;
using qsb::Text;

bool gUnattendedBuild = false;
constexpr int32_t kOfferVar = 6;  // the int variable the offers' choice answers in
int32_t gOffers = 0;              // numbers the offers' labels

}  // namespace

bool Unattended() { return gUnattendedBuild; }
void SetUnattended(bool unattended) { gUnattendedBuild = unattended; }

namespace {

void Page(qsb::Assembler& a, const std::string& sjis, int32_t readMark) {
  a.Push(Int(0)).Push(Text("\x03" + sjis)).Push(Int(2)).Push(Int(readMark)).HostCommand(44).Pop();
}

}  // namespace

void Say(qsb::Assembler& a, const char8_t* utf8, int32_t readMark, bool waits) {
  Page(a, std::string(SJ(utf8)) + (waits ? "\x02" : ""), readMark);
}

void Offer(qsb::Assembler& a, const char8_t* question, const char8_t* take, const std::function<void()>& body) {
  if (Unattended()) return;
  // The counter gives each emitted offer its own label, "offer passed 0" for the first, so one
  // offer's jump can't land behind another's body.
  const std::string passed = "offer passed " + std::to_string(gOffers++);
  // The choices start on the line below the question.
  Page(a, std::string(SJ(question)) + "\x01", 0);
  a.Call(79, {Int(0), IntVar(kOfferVar), Text(SJ(take)), Text(SJ(u8"先へ進む")), Int(4)}).Pop();
  // Answer 0 is the `take` choice and falls through into the body; another answer jumps past it.
  a.PushValue(kKindIntVar, kOfferVar).Push(Int(0)).Compare(0).JumpIfFalse(passed);
  body();
  a.Label(passed);
}
