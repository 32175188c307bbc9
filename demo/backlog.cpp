#include "backlog.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "base/message_box.h"
#include "graphics/dib_surface.h"

namespace {

using qsb::Assembler;
using qsb::Int;
using qsb::Text;

constexpr int32_t kDisplayWindow = 1;
constexpr int32_t kIconSize = 24;
constexpr int32_t kClickTime = 4000;  // milliseconds in which a click opens the viewer
constexpr int32_t kViewerOpenVar = 14;  // int variable: 1 while the viewer is open

// An image of w x h filled with one grey or colour, then painted by `paint`; saved as PNG.
bool SaveImage(const std::string& path, int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b,
               const std::function<void(TDIBSurface&)>& paint = {}) {
  TDIBSurface s;
  if (!s.Create(w, h, 24)) return false;
  s.FillRect(0, 0, w, h, r, g, b);
  if (paint) paint(s);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = s.SavePNG(f);
  return std::fclose(f) == 0 && ok;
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

}  // namespace

bool WriteBackLogImages(const std::string& folder) {
  // The dimming layer is a dark veil that lets a fifth of the scene through.
  return SaveImage(folder + "BLVEIL.PNG", 800, 600, 12, 14, 40) &&
         SaveImage(folder + "BLVEILMASK.PNG", 800, 600, 52, 52, 52) &&
         SaveImage(folder + "REPLAY.PNG", 2 * kIconSize, kIconSize, 0, 0, 0,
                   [](TDIBSurface& s) {
                     PaintSpeaker(s, 0, 200, 200, 220);
                     PaintSpeaker(s, kIconSize, 255, 220, 90);
                   }) &&
         SaveImage(folder + "REPLAYMASK.PNG", 2 * kIconSize, kIconSize, 255, 255, 255,
                   [](TDIBSurface& s) {
                     PaintSpeaker(s, 0, 0, 0, 0);
                     PaintSpeaker(s, kIconSize, 0, 0, 0);
                   });
}

void OpenBackLog(Assembler& a) {
  a.PushValue(kKindIntVar, kViewerOpenVar).JumpIfFalse("open backlog");
  a.Call(83, {}).Pop().Jump("backlog done");
  a.Label("open backlog");
  a.PushRef(kKindIntVar, kViewerOpenVar).Push(Int(1)).Assign().Pop();
  a.Call(82, {}).Pop();
  a.PushRef(kKindIntVar, kViewerOpenVar).Push(Int(0)).Assign().Pop();
  a.Label("backlog done");
}

void StartFirstPage(Assembler& a) {
  a.Push(Int(0)).Push(Text("\x03")).Push(Int(2)).Push(Int(0)).HostCommand(44).Pop();
}

void OfferBackLog(Assembler& a, int32_t firstLayer, int32_t firstChip, int32_t voiceChannel) {
  const int32_t w = kDisplayWindow;
  a.Call(30, {Int(w), Text(SJ(u8"ＭＳ ゴシック")), Int(20), Int(400)}).Pop();
  a.Call(31, {Int(w), Int(0), Int(0), Int(0)}).Pop();
  a.Call(32, {Int(w), Int(1)}).Pop();
  a.Call(33, {Int(w), Int(0)}).Pop();
  a.Call(34, {Int(w), Int(1)}).Pop();
  a.Call(35, {Int(w), Int(230), Int(230), Int(245)}).Pop();
  a.Call(36, {Int(w), Int(0), Int(0), Int(30)}).Pop();
  a.Call(37, {Int(w), Int(1), Int(1)}).Pop();
  // A text area that holds two pages of the message window's 120 rows: the first one is reached
  // by scrolling back.
  a.Call(38, {Int(w), Int(0), Int(0), Int(800), Int(600), Int(80), Int(150), Int(700), Int(250)}).Pop();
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

  a.Push(Int(0))
      .Push(Text(std::string("\x03") + SJ(u8"数秒のうちにクリックするとバックログが開きます。ホイールか↑↓で読み返し、←→で選んだ"
                              u8"声をクリックか Enter で再生、右クリックで閉じます。")))
      .Push(Int(2))
      .Push(Int(0))
      .HostCommand(44)
      .Pop();
  a.Call(15, {Int(kClickTime)}).JumpIfFalse("no backlog");
  OpenBackLog(a);
  a.Label("no backlog");
}
