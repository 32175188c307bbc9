#include "clickable_map.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "graphics/dib_surface.h"
#include "play_mode.h"
#include "sound_fixtures.h"

namespace {

using qsb::Assembler;
using qsb::Int;
using qsb::IntVar;
using qsb::Text;

// The looks image: a row of three 120 x 80 looks (disabled, normal, hovered) for each place, then
// a 200 x 150 preview of each place below them.
constexpr int32_t kPlaces = 3;
constexpr int32_t kIconW = 120, kIconH = 80;
constexpr int32_t kPreviewW = 200, kPreviewH = 150;
constexpr int32_t kPreviewTop = kPlaces * kIconH;
constexpr int32_t kImageLayer = 7;  // a layer the scene leaves unused, never shown itself
constexpr int32_t kHoverChannel = 4;  // channels of their own: 1 and 3 read the sound pack
constexpr int32_t kClickChannel = 5;
constexpr int32_t kChoiceVariable = 5;

struct Colour {
  uint8_t r, g, b;
};

void Fill(TDIBSurface& s, double x, double y, double w, double h, Colour c) {
  s.FillRect(static_cast<int32_t>(x), static_cast<int32_t>(y), std::max(1, static_cast<int32_t>(w)),
             std::max(1, static_cast<int32_t>(h)), c.r, c.g, c.b);
}

// A triangle pointing up from the base line at `bottom`, row by row.
void Peak(TDIBSurface& s, double cx, double top, double bottom, double halfBase, Colour c) {
  for (double y = top; y < bottom; y += 1) Fill(s, cx - halfBase * (y - top) / (bottom - top), y, 2 * halfBase * (y - top) / (bottom - top), 1, c);
}

// Place 0 a mountain, 1 a lake, 2 a village, in the rectangle (x, y, w, h).
void PaintPlace(TDIBSurface& s, int32_t place, double x, double y, double w, double h) {
  Fill(s, x, y, w, h, {120, 180, 235});
  double ground = y + h * 0.65;
  Fill(s, x, ground, w, y + h - ground, {80, 150, 70});
  double cx = x + w / 2;
  switch (place) {
    case 0:
      Peak(s, cx, y + h * 0.12, ground, w * 0.38, {110, 100, 95});
      Peak(s, cx, y + h * 0.12, y + h * 0.3, w * 0.38 * 0.18 / 0.53, {245, 245, 250});
      break;
    case 1:
      for (double dy = -h * 0.16; dy <= h * 0.16; dy += 1) {
        double t = dy / (h * 0.16);
        double half = w * 0.36 * std::max(0.0, 1 - t * t);
        Fill(s, cx - half, y + h * 0.78 + dy, 2 * half, 1, {40, 90, 200});
      }
      break;
    default:
      Fill(s, cx - w * 0.2, y + h * 0.42, w * 0.4, h * 0.33, {170, 120, 70});
      Peak(s, cx, y + h * 0.18, y + h * 0.42, w * 0.27, {190, 50, 40});
      Fill(s, cx - w * 0.05, y + h * 0.58, w * 0.1, h * 0.17, {80, 50, 30});
      break;
  }
}

void Frame(TDIBSurface& s, int32_t x, int32_t y, int32_t w, int32_t h, int32_t t, Colour c) {
  Fill(s, x, y, w, t, c);
  Fill(s, x, y + h - t, w, t, c);
  Fill(s, x, y, t, h, c);
  Fill(s, x + w - t, y, t, h, c);
}

// Each pixel of the rectangle through `change`.
template <typename Change>
void Recolour(TDIBSurface& s, int32_t x, int32_t y, int32_t w, int32_t h, Change change) {
  for (int32_t row = y; row < y + h; ++row) {
    for (int32_t col = x; col < x + w; ++col) change(s.PixelAt(col, row));
  }
}

bool WriteLooks(const std::string& path) {
  TDIBSurface s;
  if (!s.Create(3 * kIconW, kPreviewTop + kPlaces * kPreviewH, 24)) return false;
  for (int32_t p = 0; p < kPlaces; ++p) {
    int32_t y = p * kIconH;
    for (int32_t look = 0; look < 3; ++look) PaintPlace(s, p, look * kIconW, y, kIconW, kIconH);
    Recolour(s, 0, y, kIconW, kIconH, [](uint8_t* px) {
      uint8_t grey = static_cast<uint8_t>((px[0] + px[1] * 2 + px[2]) / 4 / 2 + 60);
      px[0] = px[1] = px[2] = grey;
    });
    Frame(s, 0, y, kIconW, kIconH, 3, {90, 90, 90});
    Frame(s, kIconW, y, kIconW, kIconH, 3, {40, 40, 60});
    Recolour(s, 2 * kIconW, y, kIconW, kIconH, [](uint8_t* px) {
      for (int c = 0; c < 3; ++c) px[c] = static_cast<uint8_t>(std::min(255, px[c] + 45));
    });
    Frame(s, 2 * kIconW, y, kIconW, kIconH, 4, {255, 210, 60});
    int32_t py = kPreviewTop + p * kPreviewH;
    PaintPlace(s, p, 0, py, kPreviewW, kPreviewH);
    Frame(s, 0, py, kPreviewW, kPreviewH, 4, {250, 244, 214});
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = s.SavePNG(f);
  return std::fclose(f) == 0 && ok;
}

bool WriteTone(const std::string& path, double seconds, double hz, double amplitude) {
  plat::WaveFormat format = fixtures::PcmFormat(1, 16, 22050);
  std::vector<uint8_t> data = fixtures::Tone(format, static_cast<uint32_t>(seconds * 22050), hz, amplitude);
  return fixtures::WriteFile(path, fixtures::WaveFile(format, data));
}

// The three places side by side near the top of the screen: x, y, and (chip map) the preview.
constexpr int32_t kPlaceX[kPlaces] = {60, 220, 380};
constexpr int32_t kPlaceY = 90;
constexpr int32_t kPreviewX = 560, kPreviewY = 220;

// Builds the map; ChooseOnMap shows it.
void BuildMap(Assembler& a, bool chips) {
  a.Push(Int(kImageLayer)).Push(Int(kHoverChannel)).Push(Text("MAPHOVER"));
  a.Push(Int(kClickChannel)).Push(Text("MAPCLICK"));
  for (int32_t p = 0; p < kPlaces; ++p) {
    for (int32_t v : {kPlaceX[p], kPlaceY, 0, p * kIconH, kIconW, kIconH}) a.Push(Int(v));
    if (chips) {
      for (int32_t v : {kPreviewX, kPreviewY, 0, kPreviewTop + p * kPreviewH, kPreviewW, kPreviewH}) a.Push(Int(v));
    }
    a.Push(qsb::Bool(true));
  }
  a.Push(Int(5 + kPlaces * (chips ? 13 : 7))).HostCommand(chips ? 107 : 68).Pop();
}

// After a page that says what to do, shows the built map and lets the player choose a place (a
// right click or Escape passes it by); the unattended build only shows it a moment.
void ChooseOnMap(Assembler& a, bool chips) {
  Say(a, chips ? u8"次の地図では、場所にポインターを載せると右に大きく映ります。クリックで選び、右クリックで先へ進みます。"
               : u8"次は地図です。行ってみたい場所をクリックしてください。右クリックで先へ進みます。",
      0, true);
  a.Call(26, {Int(-1), Int(1)}).Pop();
  if (!Unattended()) a.Call(chips ? 109 : 70, {IntVar(kChoiceVariable), Int(1)}).Pop();
  a.Call(13, {}).Pop().Call(14, {Int(600)}).Pop();  // the chosen place stays lit a moment
  a.Call(chips ? 108 : 69, {}).Pop();
}

}  // namespace

bool WriteClickableMapAssets(const std::string& folder) {
  return WriteLooks(folder + "MAPLOOKS.PNG") && WriteTone(folder + "snd/MAPHOVER.WAV", 0.04, 1400, 5000) &&
         WriteTone(folder + "snd/MAPCLICK.WAV", 0.2, 660, 9000);
}

void ClickableMapSteps(Assembler& a) {
  a.LineMarker(30);
  a.Call(18, {Int(kImageLayer), Text("MAPLOOKS")}).Pop();
  BuildMap(a, false);
  ChooseOnMap(a, false);
  a.LineMarker(31);
  BuildMap(a, true);
  ChooseOnMap(a, true);
  a.Call(26, {Int(-1), Int(1)}).Pop();
}
