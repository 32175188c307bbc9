#include "slot_screen.h"

#include <cstdint>
#include <string>
#include <vector>

#include "base/message_box.h"
#include "graphics/dib_surface.h"
#include "lettering.h"
#include "sound_fixtures.h"

namespace {

using qsb::Assembler;
using qsb::Bool;
using qsb::Int;
using qsb::IntVar;
using qsb::Text;

constexpr int32_t kLabelWindow = 1;  // the backlog's window: a light 20-pixel gothic
constexpr int32_t kHoverChannel = 4;  // the map's sounds
constexpr int32_t kClickChannel = 5;
constexpr int32_t kButtonLayer = 0;
constexpr int32_t kPanelLayer = 1;
constexpr int32_t kResult = 13;  // int variable of the chosen slot (12 holds the menu's item)
constexpr int32_t kSlots = 3;    // slot files 1 to 3
constexpr int32_t kSlotX = 60, kSlotY = 70, kSlotW = 520, kSlotH = 140, kSlotGap = 20;
constexpr int32_t kButtonW = 120, kButtonH = 48;
constexpr int32_t kFirstUsedMark = 8;  // persistent ints 8, 9, 10: slot files 1 to 3 have been written
constexpr int32_t kAnswer = 14;        // int variable of the overwrite question's answer

// A dark screen under a heading with a framed box behind each slot, the frames in `frame`; the
// box's colour turns to a deep blue of the frames' family where the engine tints the pointed slot.
bool WritePanel(const std::string& path, std::string_view heading, const char8_t* subheading, Colour frame) {
  TDIBSurface s;
  if (!s.Create(800, 600, 24)) return false;
  s.FillRect(0, 0, 800, 600, 16, 18, 30);
  PixelLabel(s, heading, kSlotX, 14, 24 * 4, 40, 4, {240, 240, 250});
  DrawText(&s, kSlotX + 120, 46, SJ(subheading), 20, {frame.r, frame.g, frame.b});
  s.FillRect(kSlotX, 58, kSlotW, 2, frame.r, frame.g, frame.b);
  for (int32_t i = 0; i < kSlots; ++i) {
    int32_t y = kSlotY + i * (kSlotH + kSlotGap);
    s.FillRect(kSlotX - 4, y - 4, kSlotW + 8, kSlotH + 8, frame.r, frame.g, frame.b);
    s.FillRect(kSlotX, y, kSlotW, kSlotH, 24, 34, 66);
  }
  return SaveImage(s, path);
}

// Three buttons in rows, each in three looks side by side (not selectable, at rest, pointed):
// the switch to the load screen, the switch to the save screen, and the one that closes.
bool WriteButtons(const std::string& path) {
  TDIBSurface s;
  if (!s.Create(3 * kButtonW, 3 * kButtonH, 24)) return false;
  const Colour looks[3] = {{70, 70, 70}, {50, 80, 140}, {90, 150, 230}};
  const char* labels[3] = {"LOAD >", "< SAVE", "CLOSE"};
  for (int32_t row = 0; row < 3; ++row)
    for (int32_t col = 0; col < 3; ++col) {
      int32_t x0 = col * kButtonW, y0 = row * kButtonH;
      s.FillRect(x0, y0, kButtonW, kButtonH, 200, 210, 230);
      s.FillRect(x0 + 2, y0 + 2, kButtonW - 4, kButtonH - 4, looks[col].r, looks[col].g, looks[col].b);
      PixelLabel(s, labels[row], x0, y0, kButtonW, kButtonH, 2, {255, 255, 255});
    }
  return SaveImage(s, path);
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
  // The switch shows the other screen's name.
  for (int32_t row : {saving ? 0 : 1, 2}) {
    a.Push(Bool(false));
    for (int32_t v : {640, row == 2 ? 472 : 400, 0, row * kButtonH, kButtonW, kButtonH, 0}) a.Push(Int(v));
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

// A slot already written is saved over only when the player says yes in the in-window box;
// otherwise the steps go on at `no`. The slot is marked written.
void AskBeforeOverwriting(Assembler& a, const std::string& no) {
  for (int32_t i = 0; i < kSlots; ++i) {
    const std::string other = "not slot " + std::to_string(i), ask = "ask slot " + std::to_string(i);
    OnValue(a, kResult, i, ask);
    a.Jump(other);
    a.Label(ask);
    a.PushValue(kKindPersistentInt, kFirstUsedMark + i).JumpIfFalse("mark slot " + std::to_string(i));
    const std::string text = "No:0" + std::to_string(i + 1) + SJ(u8" のデータに上書きします。よろしいですか？");
    a.Call(77, {Text(text), Text(SJ(u8"上書きの確認")), Int(1), IntVar(kAnswer)}).Pop();
    a.PushValue(kKindIntVar, kAnswer).JumpIfFalse(no);
    a.Label("mark slot " + std::to_string(i));
    MarkSlotWritten(a, i + 1);
    a.Label(other);
  }
}

}  // namespace

void MarkSlotWritten(Assembler& a, int32_t slot) {
  a.PushRef(kKindPersistentInt, kFirstUsedMark + slot - 1).Push(Int(1)).Assign().Pop();
}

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
      AskBeforeOverwriting(a, "slots save");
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
  return WritePanel(folder + "SAVEPANEL.PNG", "SAVE", u8"セーブする場所を選んでください", {90, 130, 220}) &&
         WritePanel(folder + "LOADPANEL.PNG", "LOAD", u8"ロードするデータを選んでください", {80, 180, 200}) &&
         WriteButtons(folder + "SLOTBUTTONS.PNG");
}

void SlotScreenSettings(Assembler& a) {
  a.Call(93, {Text(SJ(u8"Corvane 体験版"))}).Pop();
  a.Call(94, {Int(160), Int(120)}).Pop();
  a.Call(136, {Text("SAVETHUMBNAIL_AUTOGENERATE")}).Pop();
}
