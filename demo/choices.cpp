#include "choices.h"

#include <cstdio>
#include <string>

#include "base/message_box.h"
#include "graphics/dib_surface.h"
#include "play_mode.h"
#include "save_slot.h"

namespace {

using qsb::Assembler;
using qsb::Int;
using qsb::IntVar;
using qsb::Text;

constexpr int32_t kRoadVar = 2;  // int variables of the choices
constexpr int32_t kAnswerVar = 3;
constexpr int32_t kFirstReadMark = 10;  // persistent flags 10...: these pages have been read
constexpr int32_t kStarLayer = 0;       // the star's cells, masked by chip 2
// The gauge's layer; its frames are masked by the chip of the same number, the star's mask, so
// each frame shows as a star that grows.
constexpr int32_t kGaugeLayer = 7;
constexpr int32_t kGaugeCell = 32;

// Jumps to `label` when int variable `var` equals `value`.
void JumpIfEqual(Assembler& a, int32_t var, int32_t value, const std::string& label) {
  a.PushValue(kKindIntVar, var).Push(Int(value)).Compare(0).JumpIfTrue(label);
}

// The page that follows a choice: `whenEqual` when the choice in `var` is `value`, else
// `otherwise` (read marks readMark and readMark + 1), each waiting for the player.
void SayByChoice(Assembler& a, int32_t var, int32_t value, const char8_t* whenEqual,
                 const char8_t* otherwise, int32_t readMark) {
  std::string equal = "choice_equal" + std::to_string(readMark);
  std::string done = "choice_said" + std::to_string(readMark);
  JumpIfEqual(a, var, value, equal);
  Say(a, otherwise, readMark + 1, true);
  a.Jump(done);
  a.Label(equal);
  Say(a, whenEqual, readMark, true);
  a.Label(done);
}

}  // namespace

bool WriteChoiceImages(const std::string& folder) {
  struct Rgb {
    uint8_t r, g, b;
  };
  const Rgb colours[] = {{120, 230, 120}, {220, 230, 90}, {250, 160, 60}, {250, 70, 60}};
  TDIBSurface strip;
  if (!strip.Create(4 * kGaugeCell, kGaugeCell, 24)) return false;
  for (int32_t f = 0; f < 4; ++f)
    strip.FillRect(f * kGaugeCell, 0, kGaugeCell, kGaugeCell, colours[f].r, colours[f].g, colours[f].b);
  std::FILE* f = std::fopen((folder + "GAUGE.PNG").c_str(), "wb");
  if (!f) return false;
  bool saved = strip.SavePNG(f);
  return std::fclose(f) == 0 && saved;
}

void ChoiceSteps(Assembler& a) {
  // The choice cursor (icon 1) is the star, as the page waits' icons are.
  a.Call(90, {Int(1), Int(kStarLayer), Int(0), Int(0), Int(0), Int(0), Int(32), Int(32), Int(4), Int(110)})
      .Pop();
  a.Call(89, {Int(1), Int(1)}).Pop();

  // The fork, for the player: the unattended build goes on to the timed question, which ends by
  // itself.
  if (!Unattended()) {
    Say(a, u8"道が二つに分かれています。どちらへ行きますか？\x01", kFirstReadMark + 1, false);
  a.Call(79, {Int(0), IntVar(kRoadVar), Text(SJ(u8"山の道")), Text(SJ(u8"海の道")), Text(SJ(u8"ロード")), Int(5)})
      .Pop();
  LoadWhenChosen(a, kRoadVar, 2);
    SayByChoice(a, kRoadVar, 0, u8"木々の茂る山の道を行きます。", u8"潮風の吹く海の道を行きます。",
                kFirstReadMark + 2);
  }

  // The question against the clock: six seconds, the gauge a frame further every 1.5 s.
  a.Call(18, {Int(kGaugeLayer), Text("GAUGE")}).Pop();
  a.Call(21, {Int(kGaugeLayer), Int(724), Int(380)}).Pop();
  Say(a, u8"急いで！　星が赤くなる前に答えてください。\x01", kFirstReadMark + 4, false);
  a.Call(141, {Int(0), IntVar(kAnswerVar), Int(kGaugeLayer), Int(6000), Int(1500), Text(SJ(u8"右へ")),
               Text(SJ(u8"左へ")), Text(SJ(u8"立ち止まる")), Int(8)})
      .Pop();
  SayByChoice(a, kAnswerVar, -1, u8"時間切れです。星が赤くなりました。", u8"決めました。先へ進みます。",
              kFirstReadMark + 5);
  a.Call(106, {Int(kGaugeLayer)}).Pop();
}
