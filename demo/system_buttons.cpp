#include "system_buttons.h"

#include <cstdio>
#include <string_view>

#include "backlog.h"
#include "base/message_box.h"
#include "graphics/dib_surface.h"
#include "lettering.h"
#include "slot_screen.h"
#include "sound_fixtures.h"
#include "title.h"

namespace {

using qsb::Assembler;
using qsb::Bool;
using qsb::Int;
using qsb::IntVar;
using qsb::Text;

constexpr int32_t kButtonW = 96, kButtonH = 32;
constexpr int32_t kItemW = 200, kItemH = 48;
constexpr int32_t kMenuItems = 6;  // BACK, SKIP, AUTO, SAVE, LOAD, TITLE
constexpr int32_t kMenuX = 300, kMenuY = 110;
constexpr int32_t kMenuChoice = 12;  // the int variable the menu's map answers in
constexpr uint8_t kKeyL = 0x26;
constexpr int32_t kButtons = 4;  // LOG, SKIP, AUTO, MENU

// The three looks of each label side by side, one row per label: disabled, normal, hovered.
bool WriteLooks(const std::string& path, const std::vector<std::string_view>& labels, int32_t w, int32_t h,
                int32_t scale) {
  TDIBSurface s;
  if (!s.Create(3 * w, h * static_cast<int32_t>(labels.size()), 24)) return false;
  const Colour frames[] = {{70, 70, 78}, {40, 60, 120}, {90, 140, 230}};
  const Colour faces[] = {{110, 110, 118}, {20, 30, 70}, {50, 90, 180}};
  const Colour inks[] = {{150, 150, 150}, {220, 230, 255}, {255, 255, 255}};
  for (size_t row = 0; row < labels.size(); ++row) {
    int32_t y = static_cast<int32_t>(row) * h;
    for (int32_t look = 0; look < 3; ++look) {
      int32_t x = look * w;
      s.FillRect(x, y, w, h, frames[look].r, frames[look].g, frames[look].b);
      s.FillRect(x + 2, y + 2, w - 4, h - 4, faces[look].r, faces[look].g, faces[look].b);
      PixelLabel(s, labels[row], x, y, w, h, scale, inks[look]);
    }
  }
  return SaveImage(s, path);
}

bool WritePanel(const std::string& path) {
  TDIBSurface s;
  if (!s.Create(kItemW + 40, kMenuItems * (kItemH + 4) + 56, 24)) return false;
  s.FillRect(0, 0, s.Width(), s.Height(), 90, 140, 230);
  s.FillRect(3, 3, s.Width() - 6, s.Height() - 6, 12, 16, 40);
  return SaveImage(s, path);
}

bool WriteScript(const std::string& path, const Assembler& a) { return fixtures::WriteFile(path, a.Image()); }

// The menu: a panel and six items in the right-click scene; BACK closes it, SKIP and AUTO
// switch their mode on for the page it was opened from, SAVE and LOAD open the slot screens,
// TITLE returns to the title screen. A right click closes it too.
Assembler MenuScript() {
  Assembler a;
  ShowSystemButtons(a, false);  // the menu and the slot screens take the player's attention
  a.Call(16, {Int(2)}).Pop();
  a.Call(18, {Int(0), Text("RCMENU")}).Pop();  // the items' looks, drawn by the map
  a.Call(18, {Int(1), Text("RCPANEL")}).Pop().Call(20, {Int(1), Int(1)}).Pop();
  a.Call(22, {Int(1), Int(0), Int(0), Int(-1), Int(-1)}).Pop();
  a.Call(21, {Int(1), Int(kMenuX - 20), Int(kMenuY - 30)}).Pop();
  a.Push(Int(0)).Push(Int(-1)).Push(Text("")).Push(Int(-1)).Push(Text(""));
  for (int32_t i = 0; i < kMenuItems; ++i) {
    for (int32_t v : {kMenuX, kMenuY + i * (kItemH + 4), 0, i * kItemH, kItemW, kItemH}) a.Push(Int(v));
    a.Push(Bool(true));
  }
  a.Push(Int(5 + kMenuItems * 7)).HostCommand(68).Pop();
  a.Call(26, {Int(-1), Int(1)}).Pop();
  a.Call(70, {IntVar(kMenuChoice), Int(1)}).Pop();
  ReturnToTitleIfChosen(a, kMenuChoice, 5);
  a.PushValue(kKindIntVar, kMenuChoice).Push(Int(1)).Compare(0).JumpIfFalse("not skip");
  a.Call(76, {}).Pop();
  a.Label("not skip");
  a.PushValue(kKindIntVar, kMenuChoice).Push(Int(2)).Compare(0).JumpIfFalse("not auto");
  a.Call(121, {}).Pop();
  a.Label("not auto");
  SlotScreenSteps(a, kMenuChoice, 3, 4);
  a.Call(69, {}).Pop();
  ShowSystemButtons(a, true);
  a.Call(85, {}).Pop();
  return a.Stop();
}

// The whole script of one button. Commands 76 and 121 are also what the menu's SKIP and AUTO items
// run, so button and item act alike.
Assembler OneCommand(int32_t command, std::initializer_list<qsb::Operand> operands) {
  Assembler a;
  a.Call(command, operands).Pop();
  return a.Stop();
}

Assembler BackLogScript() {
  Assembler a;
  OpenBackLog(a);
  return a.Stop();
}

}  // namespace

void ShowSystemButtons(Assembler& a, bool shown) {
  for (int32_t i = 0; i < kButtons; ++i) a.Call(57, {Int(i), Int(shown ? 1 : 0)}).Pop();
}

bool WriteSystemButtonAssets(const std::string& folder) {
  return WriteLooks(folder + "SYSBTN.PNG", {"LOG", "SKIP", "AUTO", "MENU"}, kButtonW, kButtonH, 2) &&
         WriteLooks(folder + "RCMENU.PNG", {"BACK", "SKIP", "AUTO", "SAVE", "LOAD", "TITLE"}, kItemW, kItemH, 3) &&
         WritePanel(folder + "RCPANEL.PNG") && WriteScript(folder + "RCLICK.QSB", MenuScript()) &&
         WriteScript(folder + "BTNLOG.QSB", BackLogScript()) &&
         WriteScript(folder + "BTNSKIP.QSB", OneCommand(76, {})) &&
         WriteScript(folder + "BTNAUTO.QSB", OneCommand(121, {})) &&
         WriteScript(folder + "BTNMENU.QSB", OneCommand(102, {Int(1)}));
}

void SystemButtonSteps(Assembler& a, int32_t layer) {
  a.Call(18, {Int(layer), Text("SYSBTN")}).Pop();
  a.Call(54, {Int(kButtons)}).Pop();
  a.Call(55, {Int(layer)}).Pop();
  const char* scripts[] = {"BTNLOG", "BTNSKIP", "BTNAUTO", "BTNMENU"};
  for (int32_t i = 0; i < kButtons; ++i) {
    a.Call(58, {Int(i), Int(800 - 4 * (kButtonW + 4) + i * (kButtonW + 4)), Int(8), Int(0), Int(i * kButtonH),
                Int(kButtonW), Int(kButtonH), Text(scripts[i]), Int(i == 0 ? kKeyL : 0)})
        .Pop();
    a.Call(56, {Int(i), Int(1)}).Pop().Call(57, {Int(i), Int(1)}).Pop();
  }
  a.Call(88, {Int(0)}).Pop();  // a forward wheel turn opens the backlog
  a.Call(26, {Int(-1), Int(1)}).Pop();
}

void EnableRClickMenu(Assembler& a) {
  a.Call(73, {Int(1)}).Pop();
  a.Push(Int(0))
      .Push(Text(std::string("\x03") +
                 SJ(u8"右上のボタン：LOG（L キーかホイール）で読み返し、SKIP と AUTO で読み飛ばしと自動送り、"
                    u8"MENU でメニュー。右クリックでもメニューが開きます。") +
                 "\x02"))
      .Push(Int(2))
      .Push(Int(0))
      .HostCommand(44)
      .Pop();
}
