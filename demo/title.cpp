/*
 * Paints the title picture pixel by pixel, saves it as TITLE.PNG, and appends to a script the
 * commands that show it and lead back to it. The picture has to be written by the time the script
 * runs, since the script names it just as TITLE. Both script functions add steps to the caller's
 * Assembler without ending the script, so the caller can go on from there.
 */
#include "title.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/message_box.h"
#include "graphics/dib_surface.h"
#include "lettering.h"
#include "play_mode.h"

namespace {

using qsb::Assembler;
using qsb::Int;
using qsb::Text;

constexpr int32_t kTitleLayer = 3;  // the scene's background layer

uint8_t Level(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); }

// A dawn sky over dark hills, scattered stars fading toward the horizon.
void PaintSky(TDIBSurface& s) {
  for (int32_t y = 0; y < 600; ++y) {
    double t = y / 600.0;
    for (int32_t x = 0; x < 800; ++x) {
      uint8_t* p = s.PixelAt(x, y);
      double hill = 470 + 30 * std::sin(x / 90.0) + 14 * std::sin(x / 23.0);
      if (y > hill) {
        p[0] = 40, p[1] = 22, p[2] = 28;
        continue;
      }
      p[0] = Level(110 - 40 * t);
      p[1] = Level(30 + 90 * t * t);
      p[2] = Level(40 + 200 * t * t);
      // Stars on a fixed scatter, fainter near the glow.
      uint32_t hash = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
      // About one pixel in 1200 becomes a star, the same ones on each run. At y = 150, t is 0.25
      // and the light 191; the maximum keeps the sky's value wherever that is brighter.
      if (hash % 1200 == 0) {
        double light = 255 * (1 - t);
        p[0] = std::max(p[0], Level(light)), p[1] = std::max(p[1], Level(light)), p[2] = std::max(p[2], Level(light));
      }
    }
  }
}

bool WriteTitle(const std::string& path) {
  TDIBSurface s;
  if (!s.Create(800, 600, 24)) return false;
  PaintSky(s);
  Centred(s, 403, 233, u8"Corvane", 96, {40, 20, 60});  // the shadow
  Centred(s, 400, 230, u8"Corvane", 96, {255, 236, 190});
  Centred(s, 400, 290, u8"ビジュアルノベル・エンジンのデモ", 28, {250, 220, 235});
  Centred(s, 400, 540, u8"クリックで始まります", 24, {255, 250, 230});
  return SaveImage(s, path);
}

}  // namespace

bool WriteTitleAssets(const std::string& folder) { return WriteTitle(folder + "TITLE.PNG"); }

void TitleScreen(Assembler& a, int32_t layers, int32_t chips) {
  a.LineMarker(5);
  a.Call(16, {Int(layers)}).Pop().Call(17, {Int(chips)}).Pop();
  a.Call(18, {Int(kTitleLayer), Text("TITLE")}).Pop();
  a.Call(22, {Int(kTitleLayer), Int(0), Int(0), Int(-1), Int(-1)}).Pop();
  a.Call(20, {Int(kTitleLayer), Int(1)}).Pop();
  a.Call(26, {Int(0), Int(32), qsb::Bool(false), Int(3)}).Pop();
  a.Call(91, {}).Pop();
  a.Call(15, {Int(Unattended() ? 3000 : 0)}).Pop();
}

void ReturnToTitleIfChosen(Assembler& a, int32_t choiceVar, int32_t item) {
  // The item number goes into the label, so one script can hold this test for several items.
  const std::string other = "not title " + std::to_string(item);
  a.PushValue(kKindIntVar, choiceVar).Push(Int(item)).Compare(0).JumpIfFalse(other);
  a.Call(69, {}).Pop();  // the menu's map goes with the menu
  a.Call(92, {}).Pop();
  a.Label(other);
}
