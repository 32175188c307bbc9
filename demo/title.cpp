#include "title.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/message_box.h"
#include "base/tstring.h"
#include "graphics/dib_surface.h"
#include "graphics/glyph_renderer.h"
#include "sound_fixtures.h"

namespace {

using qsb::Assembler;
using qsb::Int;
using qsb::IntVar;
using qsb::PersistentInt;
using qsb::Text;

constexpr int32_t kTitleLayer = 3;       // the scene's background layer
constexpr int32_t kMenuChoiceVar = 14;   // int variable of the menu's choice
constexpr int32_t kHideSetting = 8;      // persistent int 8: a right click hides the windows instead
constexpr int32_t kMenuPageReadMark = 30;  // persistent flag 30: the menu's page has been read
constexpr int32_t kMenuHoverChannel = 4;  // the map's channels and sounds
constexpr int32_t kMenuClickChannel = 5;
constexpr int32_t kItemW = 320, kItemH = 64;
constexpr int32_t kItemX = (800 - kItemW) / 2, kFirstItemY = 250, kItemStep = 100;
const char8_t* const kItems[] = {u8"タイトルへ戻る", u8"ゲームへ戻る"};
constexpr int32_t kItemCount = 2;

struct Colour {
  uint8_t r, g, b;
};

// Shift-JIS text in the gothic face, `height` pixels, its left end at x and its baseline at y.
void DrawText(TDIBSurface& s, int32_t x, int32_t y, std::string_view sjis, int32_t height, Colour c) {
  TGlyphRenderer glyphs;
  glyphs.SetFaceName(SJ(u8"ＭＳ ゴシック"));
  glyphs.font.height = height;
  glyphs.font.weight = 700;
  glyphs.color[0] = c.r;
  glyphs.color[1] = c.g;
  glyphs.color[2] = c.b;
  for (size_t i = 0; i < sjis.size();) {
    bool pair = IsSJISPair(sjis.data() + i);
    int32_t code = pair ? static_cast<uint8_t>(sjis[i]) * 256 + static_cast<uint8_t>(sjis[i + 1])
                        : static_cast<uint8_t>(sjis[i]);
    glyphs.DrawChar(&s, x, y, code);
    // The fixed grid: full-width characters are `height` wide, half-width ones half of it.
    x += pair ? height : height / 2;
    i += pair ? 2 : 1;
  }
}

int32_t TextWidth(std::string_view sjis, int32_t height) {
  int32_t w = 0;
  for (size_t i = 0; i < sjis.size();) {
    bool pair = IsSJISPair(sjis.data() + i);
    w += pair ? height : height / 2;
    i += pair ? 2 : 1;
  }
  return w;
}

void Centred(TDIBSurface& s, int32_t cx, int32_t baseline, const char8_t* utf8, int32_t height, Colour c) {
  std::string_view text = SJ(utf8);
  DrawText(s, cx - TextWidth(text, height) / 2, baseline, text, height, c);
}

bool Save(const TDIBSurface& s, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = s.SavePNG(f);
  return std::fclose(f) == 0 && ok;
}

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
  return Save(s, path);
}

bool WriteMenuBackground(const std::string& path) {
  TDIBSurface s;
  if (!s.Create(800, 600, 24)) return false;
  for (int32_t y = 0; y < 600; ++y) s.FillRect(0, y, 800, 1, Level(20 + y / 20), Level(24 + y / 24), Level(60 + y / 12));
  s.FillRect(200, 150, 400, 300, 34, 40, 92);
  s.FillRect(200, 150, 400, 3, 250, 236, 190);
  s.FillRect(200, 447, 400, 3, 250, 236, 190);
  Centred(s, 400, 205, u8"メニュー", 32, {250, 236, 190});
  return Save(s, path);
}

// One row of three looks per item: disabled, normal, hovered.
bool WriteMenuLooks(const std::string& path) {
  const Colour face[3] = {{70, 70, 80}, {30, 50, 120}, {250, 210, 90}};
  const Colour ink[3] = {{150, 150, 150}, {240, 240, 250}, {40, 30, 20}};
  TDIBSurface s;
  if (!s.Create(3 * kItemW, kItemCount * kItemH, 24)) return false;
  for (int32_t item = 0; item < kItemCount; ++item) {
    for (int32_t look = 0; look < 3; ++look) {
      int32_t x = look * kItemW, y = item * kItemH;
      s.FillRect(x, y, kItemW, kItemH, 200, 200, 220);
      s.FillRect(x + 3, y + 3, kItemW - 6, kItemH - 6, face[look].r, face[look].g, face[look].b);
      Centred(s, x + kItemW / 2, y + 44, kItems[item], 28, ink[look]);
    }
  }
  return Save(s, path);
}

// The menu over its own scene: the panel, the two items as a clickable map (a right click or
// Escape cancels back to the game), then the title-back or the way back.
Assembler MenuScript() {
  Assembler a;
  a.Call(16, {Int(2)}).Pop();
  a.Call(18, {Int(1), Text("MENUBG")}).Pop();
  a.Call(22, {Int(1), Int(0), Int(0), Int(-1), Int(-1)}).Pop();
  a.Call(20, {Int(1), Int(1)}).Pop();
  a.Call(18, {Int(0), Text("MENU")}).Pop();  // the items' looks, never shown itself
  a.Push(Int(0)).Push(Int(kMenuHoverChannel)).Push(Text("MAPHOVER"));
  a.Push(Int(kMenuClickChannel)).Push(Text("MAPCLICK"));
  for (int32_t item = 0; item < kItemCount; ++item) {
    for (int32_t v : {kItemX, kFirstItemY + item * kItemStep, 0, item * kItemH, kItemW, kItemH}) a.Push(Int(v));
    a.Push(qsb::Bool(true));
  }
  a.Push(Int(5 + kItemCount * 7)).HostCommand(68).Pop();
  a.Call(26, {Int(-1), Int(1)}).Pop();
  a.Call(70, {IntVar(kMenuChoiceVar), Int(1)}).Pop();
  a.Call(69, {}).Pop();
  a.PushValue(kKindIntVar, kMenuChoiceVar).Push(Int(0)).Compare(0).JumpIfTrue("title");
  a.Call(85, {}).Pop().Stop();
  a.Label("title");
  a.Call(92, {}).Pop().Stop();
  return a;
}

}  // namespace

bool WriteTitleAssets(const std::string& folder) {
  return WriteTitle(folder + "TITLE.PNG") && WriteMenuBackground(folder + "MENUBG.PNG") &&
         WriteMenuLooks(folder + "MENU.PNG") && fixtures::WriteFile(folder + "RCLICK.QSB", MenuScript().Image());
}

void TitleScreen(Assembler& a) {
  a.LineMarker(5);
  a.Call(16, {Int(6)}).Pop().Call(17, {Int(5)}).Pop();  // the scene's counts
  a.Call(18, {Int(kTitleLayer), Text("TITLE")}).Pop();
  a.Call(22, {Int(kTitleLayer), Int(0), Int(0), Int(-1), Int(-1)}).Pop();
  a.Call(20, {Int(kTitleLayer), Int(1)}).Pop();
  a.Call(26, {Int(0), Int(32), qsb::Bool(false), Int(3)}).Pop();
  a.Call(91, {}).Pop();
  a.Call(15, {Int(4000)}).Pop();
}

void EnableTitleMenu(Assembler& a) {
  a.Call(103, {PersistentInt(kHideSetting)}).Pop();
  a.Call(73, {Int(1)}).Pop();
  // A page that says so, in auto mode: a button held leaves auto mode, and the page then waits.
  std::string page = std::string("\x03") + SJ(u8"右クリックでメニューが開きます。メニューからはタイトルへ戻れます。") + "\x02";
  a.Call(121, {}).Pop();
  a.Push(Int(0)).Push(Text(page)).Push(Int(2)).Push(Int(kMenuPageReadMark)).HostCommand(44).Pop();
  a.Call(122, {}).Pop();
}
