#include "slot_screen.h"

#include <cstdint>
#include <string>
#include <vector>

#include "base/message_box.h"
#include "graphics/dib_surface.h"
#include "sound_fixtures.h"

namespace {

using qsb::Assembler;
using qsb::Bool;
using qsb::Int;
using qsb::IntVar;
using qsb::Text;

constexpr int32_t kLabelWindow = 1;  // the backlog's window: no inset, a light 20-pixel gothic
constexpr int32_t kHoverChannel = 4;  // the map's sounds
constexpr int32_t kClickChannel = 5;
constexpr int32_t kButtonLayer = 0;
constexpr int32_t kPanelLayer = 1;
constexpr int32_t kResult = 13;  // int variable of the chosen slot (12 holds the menu's item)
constexpr int32_t kSlots = 3;    // slot files 1 to 3
constexpr int32_t kSlotX = 60, kSlotY = 70, kSlotW = 520, kSlotH = 140, kSlotGap = 20;
constexpr int32_t kButtonW = 120, kButtonH = 48;

bool WriteImage(const std::string& path, const TDIBSurface& image) {
  std::vector<uint8_t> png;
  return image.SavePNG(png) && fixtures::WriteFile(path, png);
}

// A dark screen with a framed box behind each slot, the frames in (r, g, b).
bool WritePanel(const std::string& path, uint8_t r, uint8_t g, uint8_t b) {
  TDIBSurface s;
  if (!s.Create(800, 600, 24)) return false;
  s.FillRect(0, 0, 800, 600, 16, 18, 30);
  for (int32_t i = 0; i < kSlots; ++i) {
    int32_t y = kSlotY + i * (kSlotH + kSlotGap);
    s.FillRect(kSlotX - 4, y - 4, kSlotW + 8, kSlotH + 8, r, g, b);
    s.FillRect(kSlotX, y, kSlotW, kSlotH, 28, 30, 48);
  }
  return WriteImage(path, s);
}

// Two buttons in rows, each in three looks side by side (not selectable, at rest, pointed): a
// pair of arrows that switches screens, and a cross that closes the menu.
bool WriteButtons(const std::string& path) {
  TDIBSurface s;
  if (!s.Create(3 * kButtonW, 2 * kButtonH, 24)) return false;
  const uint8_t looks[3][3] = {{70, 70, 70}, {60, 80, 150}, {110, 160, 255}};
  for (int32_t row = 0; row < 2; ++row)
    for (int32_t col = 0; col < 3; ++col) {
      int32_t x0 = col * kButtonW, y0 = row * kButtonH;
      s.FillRect(x0, y0, kButtonW, kButtonH, looks[col][0], looks[col][1], looks[col][2]);
      for (int32_t k = 0; k < 16; ++k) {
        if (row == 0) {  // arrows: left and right
          s.FillRect(x0 + 30 + k, y0 + 24 - k / 2, 1, k + 1, 255, 255, 255);
          s.FillRect(x0 + 90 - k, y0 + 24 - k / 2, 1, k + 1, 255, 255, 255);
        } else {  // a cross
          s.FillRect(x0 + 52 + k, y0 + 16 + k, 3, 3, 255, 255, 255);
          s.FillRect(x0 + 67 - k, y0 + 16 + k, 3, 3, 255, 255, 255);
        }
      }
    }
  return WriteImage(path, s);
}

// One screen: its panel, the list (three slots with thumbnails, the switch and close buttons),
// the choice into kResult. Slots that have no file can be chosen only when saving.
void SlotList(Assembler& a, bool saving) {
  a.Call(18, {Int(kPanelLayer), Text(saving ? "SAVEPANEL" : "LOADPANEL")}).Pop();
  a.Call(22, {Int(kPanelLayer), Int(0), Int(0), Int(-1), Int(-1)}).Pop();
  a.Call(20, {Int(kPanelLayer), Int(1)}).Pop();
  a.Push(Int(kLabelWindow)).Push(Bool(saving));
  a.Push(Int(kHoverChannel)).Push(Text("MAPHOVER")).Push(Int(kClickChannel)).Push(Text("MAPCLICK"));
  a.Push(Int(kButtonLayer)).Push(Int(1)).Push(Int(1));  // two-line labels, a thumbnail per slot
  a.Push(Int(kSlotW - 176)).Push(Int(10));
  for (int32_t i = 0; i < kSlots; ++i) {
    int32_t y = kSlotY + i * (kSlotH + kSlotGap);
    a.Push(Bool(true));
    for (int32_t v : {kSlotX, y, 0, 0, kSlotW, kSlotH, i + 1}) a.Push(Int(v));
    a.Push(Bool(true));
  }
  for (int32_t row = 0; row < 2; ++row) {
    a.Push(Bool(false));
    for (int32_t v : {640, 400 + row * (kButtonH + 24), 0, row * kButtonH, kButtonW, kButtonH, 0}) a.Push(Int(v));
    a.Push(Bool(true));
  }
  a.Push(Int(11 + 9 * (kSlots + 2))).HostCommand(97).Pop();
  a.Call(26, {Int(-1), Int(1)}).Pop();
  a.Call(99, {IntVar(kResult), Int(1)}).Pop();
}

// Jumps to `label` when int variable `variable` holds `value`.
void OnValue(Assembler& a, int32_t variable, int32_t value, const std::string& label) {
  a.PushValue(kKindIntVar, variable).Push(Int(value)).Compare(0).JumpIfTrue(label);
}

// The chosen slot's file number: the index + 1.
void ChosenSlot(Assembler& a) { a.PushValue(kKindIntVar, kResult).Push(Int(1)).Add(); }

}  // namespace

void SlotScreenSteps(Assembler& a, int32_t itemVariable, int32_t saveItem, int32_t loadItem) {
  OnValue(a, itemVariable, saveItem, "slots open save");
  OnValue(a, itemVariable, loadItem, "slots open load");
  a.Jump("slots end");
  for (bool saving : {true, false}) {
    a.Label(saving ? "slots open save" : "slots open load");
    // The slot screens take the menu's layers and replace its map.
    a.Call(69, {}).Pop();
    a.Call(18, {Int(kButtonLayer), Text("SLOTBUTTONS")}).Pop();
    a.Call(21, {Int(kPanelLayer), Int(0), Int(0)}).Pop();
    a.Jump(saving ? "slots save" : "slots load");
  }
  for (bool saving : {true, false}) {
    a.Label(saving ? "slots save" : "slots load");
    SlotList(a, saving);
    OnValue(a, kResult, -1, "slots closed");
    OnValue(a, kResult, kSlots, saving ? "slots load" : "slots save");
    OnValue(a, kResult, kSlots + 1, "slots closed");
    if (saving) {
      ChosenSlot(a);
      a.HostCommand(95).Pop();
      a.Jump("slots save");  // the list read again shows the new title, date and thumbnail
    } else {
      a.Call(98, {}).Pop();
      ChosenSlot(a);
      a.HostCommand(96).Pop();
    }
  }
  a.Label("slots closed");
  a.Call(98, {}).Pop();
  a.Label("slots end");
}

bool WriteSlotScreenAssets(const std::string& folder) {
  return WritePanel(folder + "SAVEPANEL.PNG", 90, 120, 200) && WritePanel(folder + "LOADPANEL.PNG", 90, 190, 120) &&
         WriteButtons(folder + "SLOTBUTTONS.PNG");
}

void SlotScreenSettings(Assembler& a) {
  // The labels' window has the backlog's look (which sets it again when it is offered), made
  // here already so that the menu shows labels from its first opening on.
  const int32_t w = kLabelWindow;
  a.Call(30, {Int(w), Text(SJ(u8"ＭＳ ゴシック")), Int(20), Int(400)}).Pop();
  a.Call(32, {Int(w), Int(1)}).Pop();
  a.Call(34, {Int(w), Int(1)}).Pop();
  a.Call(35, {Int(w), Int(230), Int(230), Int(245)}).Pop();
  a.Call(36, {Int(w), Int(0), Int(0), Int(30)}).Pop();
  a.Call(37, {Int(w), Int(1), Int(1)}).Pop();
  a.Call(38, {Int(w), Int(0), Int(0), Int(800), Int(600), Int(0), Int(0), Int(800), Int(600)}).Pop();
  a.Call(129, {Int(w)}).Pop();
  a.Call(93, {Text(SJ(u8"Corvane 体験版"))}).Pop();
  a.Call(94, {Int(160), Int(120)}).Pop();
  a.Call(136, {Text("SAVETHUMBNAIL_AUTOGENERATE")}).Pop();
}
