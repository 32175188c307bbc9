#include "backlog.h"

#include <functional>
#include <string>

#include "base/message_box.h"
#include "graphics/dib_surface.h"
#include "lettering.h"
#include "play_mode.h"
#include "system_buttons.h"

namespace {

using qsb::Assembler;
using qsb::Int;
using qsb::Text;

constexpr int32_t kDisplayWindow = 1;
constexpr int32_t kIconSize = 24;
constexpr int32_t kViewerOpenVar = 15;  // int variable: 1 while the viewer is open
// The viewer's text area: four pages of the message window's 120 rows, with even margins on
// both sides (the replay icons stand in the left one).
constexpr int32_t kAreaX = 112, kAreaY = 64, kAreaW = 576, kAreaH = 480;

// An image of w x h filled with one grey or colour, then painted by `paint`; saved as PNG.
bool FilledImage(const std::string& path, int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b,
                 const std::function<void(TDIBSurface&)>& paint = {}) {
  TDIBSurface s;
  if (!s.Create(w, h, 24)) return false;
  s.FillRect(0, 0, w, h, r, g, b);
  if (paint) paint(s);
  return SaveImage(s, path);
}

// A speaker: a box and a cone widening to the right, then two sound waves, in a cell of the
// icon strip at x0, in (r, g, b); the mask paints it black where the icon shows.
void PaintSpeaker(TDIBSurface& s, int32_t x0, uint8_t r, uint8_t g, uint8_t b) {
  s.FillRect(x0 + 3, 9, 4, 6, r, g, b);
  for (int32_t x = 7; x < 13; ++x) {
    int32_t half = 3 + (x - 7);
    s.FillRect(x0 + x, 12 - half, 1, 2 * half, r, g, b);
  }
  for (int32_t wave = 0; wave < 2; ++wave) {
    int32_t x = 15 + 3 * wave, half = 4 + 3 * wave;
    s.FillRect(x0 + x, 12 - half, 2, 2 * half, r, g, b);
  }
}

// The viewer's heading and the hint of how it is used, in `c`: white on the veil, black (shown
// whole) on its mask.
void PaintHints(TDIBSurface& s, Colour c) {
  Centred(s, 400, 44, u8"バックログ", 24, c);
  Centred(s, 400, 580, u8"ホイール・↑↓：読み返す　←→：声を選ぶ　クリック・Enter：再生　右クリック：閉じる", 16, c);
}

}  // namespace

bool WriteBackLogImages(const std::string& folder) {
  // The dimming layer is a dark veil that lets a fifth of the scene through.
  return FilledImage(folder + "BLVEIL.PNG", 800, 600, 12, 14, 40,
                     [](TDIBSurface& s) { PaintHints(s, {235, 235, 250}); }) &&
         FilledImage(folder + "BLVEILMASK.PNG", 800, 600, 52, 52, 52, [](TDIBSurface& s) { PaintHints(s, {0, 0, 0}); }) &&
         FilledImage(folder + "REPLAY.PNG", 2 * kIconSize, kIconSize, 0, 0, 0,
                     [](TDIBSurface& s) {
                       PaintSpeaker(s, 0, 200, 200, 220);
                       PaintSpeaker(s, kIconSize, 255, 220, 90);
                     }) &&
         FilledImage(folder + "REPLAYMASK.PNG", 2 * kIconSize, kIconSize, 255, 255, 255, [](TDIBSurface& s) {
           PaintSpeaker(s, 0, 0, 0, 0);
           PaintSpeaker(s, kIconSize, 0, 0, 0);
         });
}

void StartFirstPage(Assembler& a) {
  a.Push(Int(0)).Push(Text("\x03")).Push(Int(2)).Push(Int(0)).HostCommand(44).Pop();
}

void SetUpBackLog(Assembler& a, int32_t firstLayer, int32_t firstChip, int32_t voiceChannel) {
  const int32_t w = kDisplayWindow;
  a.Call(30, {Int(w), Text(SJ(u8"ＭＳ ゴシック")), Int(20), Int(400)}).Pop();
  a.Call(31, {Int(w), Int(0), Int(0), Int(0)}).Pop();
  a.Call(32, {Int(w), Int(1)}).Pop();
  a.Call(33, {Int(w), Int(0)}).Pop();
  a.Call(34, {Int(w), Int(1)}).Pop();
  a.Call(35, {Int(w), Int(230), Int(230), Int(245)}).Pop();
  a.Call(36, {Int(w), Int(0), Int(0), Int(30)}).Pop();
  a.Call(37, {Int(w), Int(1), Int(1)}).Pop();
  // The layer's corner is also the inset of the slot screens' labels, which this window draws.
  a.Call(38, {Int(w), Int(14), Int(10), Int(772), Int(580), Int(kAreaX), Int(kAreaY), Int(kAreaW), Int(kAreaH)})
      .Pop();
  a.Call(42, {Int(w), Int(0)}).Pop();  // its own pages are not kept
  a.Call(52, {Int(w), Int(voiceChannel)}).Pop();
  a.Call(75, {Int(w), Int(1), Int(6)}).Pop();
  a.Call(129, {Int(w)}).Pop();

  const int32_t veil = firstLayer, icon = firstLayer + 1;
  a.Call(19, {Int(firstChip), Text("BLVEILMASK")}).Pop();
  a.Call(19, {Int(firstChip + 1), Text("REPLAYMASK")}).Pop();
  a.Call(18, {Int(veil), Text("BLVEIL")}).Pop();
  a.Call(22, {Int(veil), Int(0), Int(0), Int(-1), Int(-1)}).Pop();
  a.Call(23, {Int(veil), Int(firstChip)}).Pop();
  a.Call(18, {Int(icon), Text("REPLAY")}).Pop();
  a.Call(23, {Int(icon), Int(firstChip + 1)}).Pop();
  a.Call(80, {Int(w), Int(veil)}).Pop();
  a.Call(81, {Int(icon), Int(0), Int(0), Int(kIconSize), Int(kIconSize)}).Pop();
}

void OpenBackLog(Assembler& a) {
  a.PushValue(kKindIntVar, kViewerOpenVar).JumpIfFalse("open backlog");
  a.Call(83, {}).Pop().Jump("backlog done");
  a.Label("open backlog");
  a.PushRef(kKindIntVar, kViewerOpenVar).Push(Int(1)).Assign().Pop();
  ShowSystemButtons(a, false);
  a.Call(82, {}).Pop();
  ShowSystemButtons(a, true);
  a.Call(26, {Int(-1), Int(1)}).Pop();
  a.PushRef(kKindIntVar, kViewerOpenVar).Push(Int(0)).Assign().Pop();
  a.Label("backlog done");
}

void OfferBackLog(Assembler& a) {
  Offer(a, u8"読んだページはバックログ（LOG ボタン、L キー、ホイール）でいつでも読み返せます。", u8"バックログを開く",
        [&] { OpenBackLog(a); });
}
