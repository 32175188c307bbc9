// The save/load slot screen on the headless engine: building the list with every operand form and
// error, the slot files behind it (written by the slot writer and by hand, damaged ones
// included), the labels, pointing and choosing under scripted input, the pixels in the window and
// the sounds on the null audio output.
#include "save/slot_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "graphics/msg_box.h"
#include "platform/encoding.h"
#include "platform/input.h"
#include "save/save_slot.h"
#include "scene_game.h"
#include "script/frame_driver.h"
#include "script/system_state.h"
#include "script/sound_channels.h"
#include "sound/sound_manager.h"
#include "sound_fixtures.h"

namespace {

using qsb::Assembler;
using qsb::Bool;
using qsb::FlagVar;
using qsb::Int;
using qsb::IntVar;
using qsb::Operand;
using qsb::PersistentInt;
using qsb::Text;
using scene_game::Bgr;
using scene_game::BuildResult;
using scene_game::HiddenImageOverBackground;
using scene_game::SceneGameTest;
using scene_game::ShowAtOnce;
using scene_game::Stage;

// The two texts a refused build can show. The first is for a count that leaves no slot, the second
// for operands that are missing or of the wrong type.
constexpr const char* kZeroSlots = "選択肢０個のSaveLoadClickableMapは不正です";
constexpr const char* kBadOperand = "引数が不正です in ReadyToSaveLoadClickableMap()";

// The buttons image: 40 x 30 cells, column 0 grey, 1 blue, 2 green.
constexpr int32_t kW = 40, kH = 30;
constexpr int32_t kImageLayer = 0;
constexpr int32_t kBackLayer = 1;

// One slot as the tests describe it. The defaults give a selectable save slot of 100 x 40 at the
// origin, so a case names just the fields it is about.
struct SlotSpec {
  bool save = true;
  int32_t x = 0, y = 0, w = 100, h = 40;
  int32_t number = 0;  // the save number of a save slot, ignored for a button
  bool selectable = true;
  int32_t sourceX = 0;  // a button's first column
};

// The tests often fill this by position, as in {slots, true, 0, 1} for empty-selectable, hover
// channel 0 and click channel 1, so the order of the fields must stay as it is. A channel of -1
// means no sound.
struct ListSpec {
  std::vector<SlotSpec> slots;
  bool emptySelectable = false;
  int32_t hoverChannel = -1, clickChannel = -1;
  int32_t format = 0, placement = 0, thumbnailX = 0, thumbnailY = 0;
  int32_t window = 0;
};

// The operands of 97 in push order, without the count.
std::vector<Operand> ListOperands(const ListSpec& l) {
  // Eleven operands come before the slots, at indices 0 to 10, and slot i starts at 11 + 9 * i.
  // The build cases and the sound test replace operands by these indices, so a new operand here
  // shifts them.
  std::vector<Operand> o = {Int(l.window),         Bool(l.emptySelectable), Int(l.hoverChannel), Text("HOVER"),
                            Int(l.clickChannel), Text("CLICK"),      Int(kImageLayer),    Int(l.format),
                            Int(l.placement),    Int(l.thumbnailX),  Int(l.thumbnailY)};
  for (const SlotSpec& s : l.slots) {
    // Nine operands per slot: the kind, seven numbers and the selectable flag. One slot makes a
    // list of 20 operands, three slots one of 38.
    o.push_back(Bool(s.save));
    // A button takes the size of an image cell, 40 x 30, and not its w and h, which would
    // otherwise stay at the save slot's default of 100 x 40. The fixed 0 is the source's y.
    for (int32_t v : {s.x, s.y, s.sourceX, 0, s.save ? s.w : kW, s.save ? s.h : kH, s.number}) o.push_back(Int(v));
    o.push_back(Bool(s.selectable));
  }
  return o;
}

// A negative count pushes the true number of operands. Another value is pushed as given, which
// lets a case state a count that does not match what lies on the stack.
void Build(Assembler& a, const std::vector<Operand>& operands, int32_t count = -1) {
  for (const Operand& o : operands) a.Push(o);
  a.Push(Int(count < 0 ? static_cast<int32_t>(operands.size()) : count)).HostCommand(97).Pop();
}

// A save body's first bytes: the header with its title and date, and a little of the record.
std::vector<uint8_t> Body(const std::string& title, const std::string& date) {
  // The title field is bytes 20 to 68 and the date field bytes 69 to 80. Bytes 20 to 83 are zeroed
  // first so that a shorter text ends in a zero; the rest keeps 0x5A, so a read from a wrong
  // offset shows up as stray characters.
  std::vector<uint8_t> body(200, 0x5A);
  std::memset(body.data() + 20, 0, 64);
  std::memcpy(body.data() + 20, title.data(), std::min<size_t>(title.size(), 49));
  std::memcpy(body.data() + 69, date.data(), std::min<size_t>(date.size(), 12));
  return body;
}

struct SlotScreenTest : SceneGameTest {
  // Must stay equal to the colour BG is filled with in SetUp, as the pixel checks use it for
  // "nothing drawn here".
  const Bgr back = Rgb(10, 20, 30);

  void SetUp() override {
    SceneGameTest::SetUp();
    Png("BG", 800, 600, 10, 20, 30);
    Png("BUTTONS", 3 * kW, kH, 0, 0, 0, [](TDIBSurface& s) { PaintLooks(s, kW, kH); });
    h.Folder().MakeFolder("sav");
  }

  // The scene: the buttons image in an invisible layer over the background, and window 0 whose
  // layer position (4, 2) is the labels' inset.
  static void Scene(Assembler& a) {
    HiddenImageOverBackground(a, kImageLayer, "BUTTONS", kBackLayer);
    a.Call(29, {Int(1)}).Pop();
    a.Call(30, {Int(0), Text("Gothic"), Int(16), Int(400)}).Pop();
    // The layer rectangle and the text area are the same, (4, 2) and 600 x 100. ExpectedLabel
    // reads the inset back from the window, so a change here moves the expected labels too.
    a.Call(38, {Int(0), Int(4), Int(2), Int(600), Int(100), Int(4), Int(2), Int(600), Int(100)}).Pop();
    a.Call(129, {Int(0)}).Pop();
  }
  static Stage Shown(const ListSpec& list) {
    // The list is copied into the stage, which may run after the caller's own list has changed or
    // gone.
    return [list](Assembler& a) {
      Scene(a);
      Build(a, ListOperands(list));
      ShowAtOnce(a);
    };
  }
  // The chosen index goes to int variable 2, where Result() reads it. With `cancel` the right
  // button or Escape ends the choice with -1.
  static Stage Choose(bool cancel) {
    return [cancel](Assembler& a) { a.Call(99, {IntVar(2), Int(cancel ? 1 : 0)}).Pop(); };
  }

  // Goes through the real slot writer, thumbnail included. A failed assertion here leaves just
  // this helper, and the calling test runs on.
  void SaveSlot(int32_t n, const std::string& title, const std::string& date, const TDIBSurface* thumbnail = nullptr) {
    ASSERT_EQ(WriteSlotFile(SlotFilePath(n), thumbnail, Body(title, date), false), SlotWrite::kWritten);
  }
  // Writes the bytes exactly as given, so a caller that wants a readable body must scramble it
  // first. The number is padded to two digits: 3 gives SAVE03.CRV and 12 gives SAVE12.CRV.
  void RawSlot(int32_t n, const std::string& bytes) {
    h.Write("sav/SAVE" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".CRV", bytes);
  }

  // Lets the script go on to stage n, a choice, and stops once command 99 is in step 1, where it
  // waits for input. Reach(n) would not do here: the stage counts as reached after the choice has
  // ended.
  void EnterChoice(int32_t n) {
    gScript->intVars[1] = n - 1;
    h.RunUntil([] { return gCommand.commandNumber == 99 && gCommand.step == 1; });
  }
  bool Choosing() const { return gCommand.commandNumber == 99; }
  int32_t Pointed() const { return gSaveLoadMap.pointed; }
  int32_t Result() const { return gScript->intVars[2]; }
};

// ---- building ---------------------------------------------------------------------------------------

BuildResult RunBuild(const Stage& script) {
  // The shared runner gets a reader for this screen's own count, which the cases then compare as
  // r.count.
  return scene_game::RunBuild(script, [] { return gSaveLoadMap.count; });
}

// Every case runs its script through RunBuild, without the fixture. gSaveLoadMap still holds the
// list once the run is over, which is why its slots can be looked at afterwards.
TEST(SlotScreenBuild, CountsOperandFormsAndRefusals) {
  struct Case {
    const char* what;
    std::function<void(Assembler&)> script;
    std::vector<std::string> boxes;  // empty: built
    // The count left in the map, which a refusal does not always leave at 0: a bad count leaves 0,
    // while an operand of the wrong type leaves the 1 already worked out.
    int32_t slots;
  };
  ListSpec one{{{.number = 1}}};
  ListSpec three{{{.number = 1}, {.save = false}, {.number = 2}}};
  // Pushes the list's real operands under a stated count c. One slot has 20 operands: 19 still
  // builds it, 18 yields no slot, and 29 asks for a second slot (11 + 9 x 2) that is not on the
  // stack.
  auto withCount = [](const ListSpec& l, int32_t c) {
    return [l, c](Assembler& a) { Build(a, ListOperands(l), c); };
  };
  // Replaces the operand at index `at` of ListOperands and leaves the count right, so just the
  // type is wrong. Index 11 is the first slot's kind and 12 its x.
  auto swapped = [](const ListSpec& l, size_t at, Operand o) {
    return [l, at, o](Assembler& a) {
      std::vector<Operand> ops = ListOperands(l);
      ops[at] = o;
      Build(a, ops);
    };
  };
  const std::vector<Case> cases = {
      {"c = 18", withCount(one, 18), {kZeroSlots}, 0},
      {"c = 19", withCount(one, 19), {}, 1},
      {"c = 20", withCount(one, 20), {}, 1},
      {"11 + 9 x 3", withCount(three, 38), {}, 3},
      {"c = 29 on one slot's operands", withCount(one, 29), {kBadOperand}, 0},
      {"c far beyond the stack", withCount(one, 1 << 30), {kBadOperand}, 0},
      {"a text for a slot's x", swapped(one, 12, Text("x")), {kBadOperand}, 1},
      {"an int for the kind", swapped(one, 11, Int(1)), {kBadOperand}, 1},
      {"an int for empty-selectable", swapped(one, 1, Int(1)), {kBadOperand}, 1},
      {"a number for the hover file", swapped(one, 3, Int(0)), {kBadOperand}, 1},
      {"a text for the window", swapped(one, 0, Text("w")), {kBadOperand}, 1},
      {"references for numbers and flags",
       [](Assembler& a) {
         // The three variables the next list refers to: int variable 3 is 70, persistent int 2 is
         // 12 and flag 1 is true. The expectations further down are these values read back from
         // each place they were used.
         a.PushRef(kKindIntVar, 3).Push(Int(70)).Assign().Pop();
         a.PushRef(kKindPersistentInt, 2).Push(Int(12)).Assign().Pop();
         a.PushRef(kKindFlag, 1).Push(Bool(true)).Assign().Pop();
         // With the references resolved, the thumbnail spot is (70, 12) and the slot is a save
         // slot at (70, 12), 70 x 20, with save number 12. Its own selectable operand is flag 2,
         // which the script never sets.
         Build(a, {Int(0), FlagVar(1), Int(-1), Text(""), Int(-1), Text(""), Int(0), Int(1), Int(0), IntVar(3),
                   PersistentInt(2), FlagVar(1), IntVar(3), PersistentInt(2), Int(0), Int(0), IntVar(3), Int(20),
                   PersistentInt(2), FlagVar(2)});
       },
       {},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BuildResult r = RunBuild(c.script);
    EXPECT_EQ(r.boxes, c.boxes);
    // A refused list ends the program after its box; a list that builds leaves it running.
    EXPECT_EQ(r.ended, !c.boxes.empty());
    EXPECT_EQ(r.count, c.slots);
    // The case is found by its text, so renaming it in the table would silently skip these checks.
    if (std::string(c.what) == "references for numbers and flags") {
      const TSaveSlot& s = gSaveLoadMap.slots[0];
      EXPECT_EQ(gSaveLoadMap.thumbnailX, 70);
      EXPECT_EQ(gSaveLoadMap.thumbnailY, 12);
      EXPECT_EQ(gSaveLoadMap.emptySelectable, 1);
      EXPECT_EQ(s.x, 70);
      EXPECT_EQ(s.y, 12);
      EXPECT_EQ(s.width, 70);
      EXPECT_EQ(s.height, 20);
      EXPECT_EQ(s.saveNumber, 12);
      EXPECT_EQ(s.sourceX, 0);  // a save slot's source is dropped
      EXPECT_EQ(s.selectable, 1);  // missing file, empty-selectable set
      EXPECT_EQ(s.date, TString("--/-- --:--"));
    }
  }
  // A button keeps its source and drops its save number.
  BuildResult r = RunBuild([](Assembler& a) { Build(a, ListOperands({{{.save = false, .number = 7, .sourceX = 9}}})); });
  // Stops here if no slot was built, before slots[0] is read.
  ASSERT_EQ(r.count, 1);
  EXPECT_EQ(gSaveLoadMap.slots[0].saveNumber, -1);
  EXPECT_EQ(gSaveLoadMap.slots[0].sourceX, 9);
}

// ---- slot files -------------------------------------------------------------------------------------

TEST_F(SlotScreenTest, SlotFilesGiveTitleDateThumbnailAndSelectable) {
  struct Case {
    const char* what;
    std::function<void(SlotScreenTest&, int32_t)> write;
    // Whether the settings ask for thumbnails, here 16 x 12. When they do not, the file's picture
    // is left unloaded but its title and date are still read.
    bool thumbnailsSet;
    std::string comment;
    std::string date;
    int32_t thumbnailWidth;  // 0: none
    uint8_t selectable;
    std::string box;  // empty: none
  };
  TDIBSurface thumb;
  ASSERT_TRUE(thumb.Create(16, 12, 24));
  thumb.FillRect(0, 0, 16, 12, 200, 0, 0);
  // The text is stored as Shift-JIS bytes, and the slot's comment is compared with the same bytes.
  std::string title = plat::Utf8ToSjis("第一章");
  auto saved = [&](bool withThumb) {
    // withThumb is copied because it is a parameter of the outer lambda and is gone when the inner
    // one runs. The thumbnail and the title are locals of the test and outlive the calls.
    return [&, withThumb](SlotScreenTest& t, int32_t n) { t.SaveSlot(n, title, "03/07 09:05", withThumb ? &thumb : nullptr); };
  };
  auto raw = [](std::function<std::string()> bytes) {
    return [bytes](SlotScreenTest& t, int32_t n) { t.RawSlot(n, bytes()); };
  };
  // A slot file with a thumbnail is the PNG with the scrambled body straight after it. The body
  // can be found only past the PNG's end, so a PNG cut short makes the slot unreadable even with
  // thumbnails switched off.
  auto png = [&] {
    std::vector<uint8_t> p;
    EXPECT_TRUE(thumb.SavePNG(p));
    return std::string(p.begin(), p.end());
  };
  // Takes the body by value because the scrambling works in place.
  auto scrambled = [](std::vector<uint8_t> body) {
    ScrambleSlotBody(body.data(), body.size());
    return std::string(body.begin(), body.end());
  };
  const std::vector<Case> cases = {
      {"missing", [](SlotScreenTest&, int32_t) {}, true, "", "--/-- --:--", 0, 0, ""},
      {"thumbnail, set", saved(true), true, title, "03/07 09:05", 16, 1, ""},
      {"thumbnail, not set", saved(true), false, title, "03/07 09:05", 0, 1, ""},
      {"no thumbnail, set", saved(false), true, title, "03/07 09:05", 0, 1, ""},
      {"no thumbnail, not set", saved(false), false, title, "03/07 09:05", 0, 1, ""},
      {"0 bytes", raw([] { return std::string(); }), true, "", "--/-- --:--", 0, 0,
       "SaveHeader情報Loadに失敗 in SetSaveInfoOne()"},
      {"header cut short", raw([&] { return png() + scrambled(Body("x", "y")).substr(0, 83); }), true, "", "--/-- --:--",
       0, 0, "SaveHeader情報Loadに失敗 in SetSaveInfoOne()"},
      {"PNG cut short", raw([&] { return png().substr(0, 40); }), false, "", "--/-- --:--", 0, 0,
       "ThumbnailLoadに失敗 in SetSaveInfoOne()"},
      {"PNG damaged inside whole chunks",
       raw([&] {
         // Inverts the first three data bytes of the second chunk: 8 bytes of signature, 25 of
         // IHDR and 8 of length and type put them at 41. The chunk lengths stay right, so the end
         // of the PNG can still be found and it is the decoding that fails.
         std::string p = png();
         for (size_t i = 41; i < 44; ++i) p[i] = static_cast<char>(~p[i]);
         return p + scrambled(Body("x", "y"));
       }),
       true, "", "--/-- --:--", 0, 0, "ThumbnailLoadに失敗 in SetSaveInfoOne()"},
      // The last byte of each field stands for its terminator.
      {"fields without terminators",
       raw([&] {
         // 84 bytes are exactly one header, enough to be read; the case above with 83 is refused.
         // The 49-byte title field then gives 48 characters and the 12-byte date field 11.
         std::vector<uint8_t> body(84, 'A');
         return scrambled(body);
       }),
       true, std::string(48, 'A'), std::string(11, 'A'), 0, 1, ""},
  };
  // Slot i reads case i's file; each case builds the list again under its setting.
  std::vector<Stage> stages = {[](Assembler& a) { Scene(a); }};
  for (size_t i = 0; i < cases.size(); ++i) {
    int32_t n = static_cast<int32_t>(i);
    stages.push_back([n](Assembler& a) { Build(a, ListOperands({{{.number = n}}})); });
  }
  Start(stages);
  Reach(1);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    // The harness keeps the boxes of the whole run, so the ones from before this case are cut off
    // before the comparison.
    size_t boxesBefore = h.BoxTexts().size();
    // The file and the settings must be in place before Reach lets the script build the list,
    // since the build is what reads them.
    c.write(*this, static_cast<int32_t>(i));
    gSystemState.settings.thumbnailWidth = c.thumbnailsSet ? 16 : 0;
    gSystemState.settings.thumbnailHeight = c.thumbnailsSet ? 12 : 0;
    // Stage 1 only sets up the scene, so case i is built by stage i + 2.
    Reach(static_cast<int32_t>(i) + 2);
    ASSERT_EQ(gSaveLoadMap.count, 1);
    const TSaveSlot& s = gSaveLoadMap.slots[0];
    EXPECT_EQ(std::string(s.comment.View()), c.comment);
    EXPECT_EQ(std::string(s.date.View()), c.date);
    EXPECT_EQ(s.thumbnail ? s.thumbnail->Width() : 0, c.thumbnailWidth);
    EXPECT_EQ(s.selectable, c.selectable);
    std::vector<std::string> boxes = h.BoxTexts();
    boxes.erase(boxes.begin(), boxes.begin() + static_cast<long>(boxesBefore));
    EXPECT_EQ(boxes, c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box});
    // An unreadable slot file shows its box and the game goes on, unlike a refused operand, which
    // ends it.
    EXPECT_FALSE(h.Ended());
  }
}

// Command 100 lays out one slot of a list already built and reads that slot's file once more. The
// file is written after the build, so its title can only appear through the reset.
TEST_F(SlotScreenTest, ResetOfOneSlotReadsItsFileAgain) {
  Start({[](Assembler& a) {
           Scene(a);
           Build(a, ListOperands({{{.number = 3}, {.save = false}}, true}));
         },
         [](Assembler& a) {
           // The index comes first, then the nine values of a slot in the list's order: a save
           // slot at (5, 6), source (9, 9), 50 x 20, save number 3, not selectable. The kind is an
           // int here, where command 97 insists on a bool.
           a.Call(100, {Int(0), Int(1), Int(5), Int(6), Int(9), Int(9), Int(50), Int(20), Int(3), Int(0)}).Pop();
         },
         [](Assembler& a) {
           // Outside the list: popped, nothing changed.
           a.Call(100, {Int(2), Int(1), Int(1), Int(1), Int(1), Int(1), Int(1), Int(1), Int(1), Int(1)}).Pop();
           a.Call(100, {Int(1), Int(0), Int(7), Int(8), Int(40), Int(0), Int(30), Int(10), Int(4), Int(0)}).Pop();
         }});
  Reach(1);
  EXPECT_EQ(gSaveLoadMap.slots[0].selectable, 1);  // empty-selectable
  EXPECT_EQ(gSaveLoadMap.slots[0].date, TString("--/-- --:--"));
  // Written while the list still shows slot 3 as empty.
  SaveSlot(3, "After", "12/31 23:59");
  Reach(2);
  const TSaveSlot& s = gSaveLoadMap.slots[0];
  EXPECT_EQ(s.comment, TString("After"));
  EXPECT_EQ(s.date, TString("12/31 23:59"));
  EXPECT_EQ(s.x, 5);
  EXPECT_EQ(s.sourceX, 0);
  EXPECT_EQ(s.width, 50);
  EXPECT_EQ(s.selectable, 1);  // the file's, though the operand said 0
  Reach(3);
  const TSaveSlot& b = gSaveLoadMap.slots[1];
  // The reset gave save number 4, but a button drops it, just as in a full build.
  EXPECT_EQ(b.saveNumber, -1);
  EXPECT_EQ(b.x, 7);
  EXPECT_EQ(b.sourceX, 40);
  EXPECT_EQ(b.selectable, 0);
  // Also covers the reset outside the list, whose ten operands must come off the stack although
  // nothing is changed.
  EXPECT_EQ(gScript->operandTop, -1);
  EXPECT_TRUE(h.BoxTexts().empty());
}

// ---- labels -----------------------------------------------------------------------------------------

// The label of a slot laid out in a window like `window` over the slot's rectangle less the
// window's inset: what a window dedicated to labels draws.
void ExpectedLabel(TDIBSurface& image, const TMsgBox& window, const TSaveSlot& slot, const std::string& text) {
  image.Create(800, 600, 24);
  // A separate box with copied settings, so drawing the expected picture leaves the game's window
  // alone.
  TMsgBox box;
  box.CopySettingsFrom(window);
  box.target = &image;
  TSurfaceRect inset = box.layerRect;
  // With the inset (4, 2), a slot at (10, 300) of 380 x 60 gives a box at (14, 302) of 376 x 58.
  box.layerRect = box.textArea = TSurfaceRect{slot.x + inset.x, slot.y + inset.y, slot.width - inset.x, slot.height - inset.y};
  box.OnNewPage();
  box.SetText(text.c_str());
  // Draws character by character, as a window would. The \x01 of the two-line format comes back as
  // a new line, and the loop stops at the end of the text or where the box is full.
  for (int32_t code = box.OnNextChar(); code != kNextCharEnd && code != kNextCharNewPage; code = box.OnNextChar()) {
    if (code == kNextCharNewLine) box.OnNewLine();
  }
}

bool SameImage(const TDIBSurface& a, const TDIBSurface& b) {
  // The bits are compared only when both sizes in bytes agree, which keeps memcmp inside both
  // buffers. Width and depth are not looked at, so pass images of the same shape.
  return a.Header().sizeImage == b.Header().sizeImage && std::memcmp(a.Bits(), b.Bits(), a.Header().sizeImage) == 0;
}

TEST_F(SlotScreenTest, LabelsInBothFormatsAndTheWindowLeftAsItWas) {
  std::vector<Stage> stages;
  for (int32_t format : {0, 1}) {
    stages.push_back([format](Assembler& a) {
      // The scene set up by the first stage stays for the later ones, which only build a new list.
      if (format == 0) Scene(a);
      Build(a, ListOperands({{{.x = 10, .y = 300, .w = 380, .h = 60, .number = 5}, {.x = 400, .y = 300, .w = 380, .h = 60, .number = 12}},
                             false, -1, -1, format}));
    });
  }
  stages.push_back([](Assembler& a) { Build(a, ListOperands({{{.x = 10, .y = 300, .w = 60, .h = 24, .number = 5}}})); });
  Start(stages);
  for (int32_t format : {0, 1}) {
    SCOPED_TRACE(format);
    Reach(format + 1);
    SaveSlot(5, "Title", "03/07 09:05");
    SaveSlot(12, "Other", "11/30 18:00");
    // The list was built before the two files existed; -1 reads the files of all slots again.
    gSaveLoadMap.SetSaveInfo(-1);
    TMsgBox& window = gMsgBoxes[0];
    ASSERT_TRUE(window.maskImage);
    // The window's own page and mask, which the labels must not touch.
    window.pageText = TString("page");
    // Marks a corner of the mask, so the later comparison is with a mask known to hold something.
    window.maskImage->FillRect(0, 0, 8, 8, 0, 0, 0);
    TDIBSurface before;
    before.Create(window.maskImage->Width(), window.maskImage->Height(), 24);
    before.CopyFrom(*window.maskImage);
    TSurfaceRect layer = window.layerRect;

    TDIBSurface drawn;
    drawn.Create(800, 600, 24);
    gSaveLoadMap.DrawAll(drawn);
    const char* five = format == 0 ? "No:05 Title 03/07 09:05" : "No:05 03/07 09:05\x01Title";
    const char* twelve = format == 0 ? "No:12 Other 11/30 18:00" : "No:12 11/30 18:00\x01Other";
    TDIBSurface expected, second, otherFormat;
    ExpectedLabel(expected, window, gSaveLoadMap.slots[0], five);
    ExpectedLabel(second, window, gSaveLoadMap.slots[1], twelve);
    // Joins the two expected labels into one picture. Slot 0 ends at x = 390 and slot 1 starts at
    // 400, so a cut at 395 goes through neither.
    expected.CopyRectFrom(second, 395, 0, 405, 600, 395, 0);
    EXPECT_TRUE(SameImage(drawn, expected));
    // The other format's text differs: the comparison sees the text.
    ExpectedLabel(otherFormat, window, gSaveLoadMap.slots[0], format == 1 ? "No:05 Title 03/07 09:05" : "No:05 03/07 09:05\x01Title");
    TDIBSurface firstOnly;
    firstOnly.Create(800, 600, 24);
    // Keeps only the left part of what was drawn, because the picture in the other format holds
    // the label of slot 0 alone.
    firstOnly.CopyRectFrom(drawn, 0, 0, 395, 600, 0, 0);
    EXPECT_FALSE(SameImage(firstOnly, otherFormat));

    EXPECT_EQ(window.pageText, TString("page"));
    EXPECT_TRUE(SameImage(*window.maskImage, before));
    EXPECT_EQ(window.layerRect.x, layer.x);
    EXPECT_EQ(window.layerRect.w, layer.w);
    EXPECT_EQ(window.target, gScreen);
  }
  // A label far too long for its box ends.
  Reach(3);
  TDIBSurface drawn;
  drawn.Create(800, 600, 24);
  gSaveLoadMap.DrawAll(drawn);
  // A window index outside the windows draws no label.
  gSaveLoadMap.labelWindow = 4;
  TDIBSurface none;
  none.Create(800, 600, 24);
  gSaveLoadMap.DrawAll(none);
  TDIBSurface black;
  black.Create(800, 600, 24);
  EXPECT_TRUE(SameImage(none, black));
  // Shows that the same list does draw something with a valid window, so the black picture comes
  // from the window index.
  EXPECT_FALSE(SameImage(drawn, black));
}

// ---- pointing and choosing --------------------------------------------------------------------------

// Save slots 0 (selectable: file 0 exists), 1 (no file, not selectable), a button 2, a save slot
// 3 overlapping slot 4's left part, and slot 4.
const ListSpec kColumn{{{.x = 100, .y = 100, .w = 200, .h = 40, .number = 0},
                        {.x = 100, .y = 150, .w = 200, .h = 40, .number = 1},
                        {.save = false, .x = 100, .y = 200, .sourceX = 0},
                        {.x = 100, .y = 250, .w = 200, .h = 40, .number = 3},
                        {.x = 150, .y = 250, .w = 200, .h = 40, .number = 4}}};

// One list serves all cases, and each case is a choice of its own on it. The actions run in order
// while command 99 waits; the last one must end the choice, and the result is checked after that.
TEST_F(SlotScreenTest, PointingByMouseAndKeysChoosingAndCancelling) {
  using Action = std::function<void(SlotScreenTest&)>;
  struct Case {
    const char* what;
    bool cancel;
    Action act;  // ends with the choice made
    int32_t result;
  };
  auto pointed = [](int32_t expected) { return [expected](SlotScreenTest& t) { EXPECT_EQ(t.Pointed(), expected); }; };
  auto still = [](SlotScreenTest& t) { EXPECT_TRUE(t.Choosing()); };
  // Chains actions into one, so pointing, checks and presses can alternate within a case.
  auto seq = [](std::vector<Action> steps) {
    return [steps](SlotScreenTest& t) {
      for (const Action& s : steps) s(t);
    };
  };
  auto move = [](int32_t x, int32_t y) { return [x, y](SlotScreenTest& t) { t.Move(x, y); }; };
  auto key = [](uint8_t k) { return [k](SlotScreenTest& t) { t.Tap(k); }; };
  auto button = [](int b) { return [b](SlotScreenTest& t) { t.TapButton(b); }; };
  // The far edge belongs to a slot: slot 0 covers x 100 to 300 and y 100 to 140, so (300, 140)
  // points at it and (301, 140) does not. The keys go round the selectable slots 0, 2, 3 and 4.
  const std::vector<Case> cases = {
      {"far corner inside, left button", false, seq({move(300, 140), pointed(0), button(0)}), 0},
      {"just outside, a click with none pointed", false,
       seq({move(301, 140), pointed(-1), button(0), still, key(plat::key::kReturn), still, move(120, 210), button(0)}),
       2},
      {"the overlap takes the lower index", false, seq({move(200, 260), pointed(3), key(plat::key::kReturn)}), 3},
      {"Down from none, skipping slot 1, and wrapping", false,
       seq({move(700, 500), key(plat::key::kDown), pointed(0), key(plat::key::kDown), pointed(2), key(plat::key::kDown),
            pointed(3), key(plat::key::kDown), pointed(4), key(plat::key::kDown), pointed(0), key(plat::key::kRightShift)}),
       0},
      {"Up from none, wrapping back", false,
       seq({move(700, 500), key(plat::key::kUp), pointed(4), key(plat::key::kUp), pointed(3), key(plat::key::kUp),
            pointed(2), key(plat::key::kUp), pointed(0), key(plat::key::kUp), pointed(4), key(plat::key::kNumpadEnter)}),
       4},
      {"keys win while the mouse rests; a move takes it back", false,
       seq({move(120, 110), pointed(0), key(plat::key::kDown), pointed(2), Action([](SlotScreenTest& t) { t.Pass(3); }),
            pointed(2), key(plat::key::kReturn)}),
       2},
      {"a key choice ignores where the mouse is", false,
       seq({move(120, 110), key(plat::key::kUp), pointed(4), button(0)}), 4},
      {"the mouse moving again points anew", false,
       seq({move(120, 110), key(plat::key::kUp), pointed(4), move(121, 110), pointed(0), key(plat::key::kReturn)}), 0},
      {"cancel not allowed: right button and Escape do nothing", false,
       seq({move(120, 110), button(1), still, key(plat::key::kEscape), still, key(plat::key::kReturn)}), 0},
      {"cancel allowed: right button", true, seq({move(120, 110), button(1)}), -1},
      {"cancel allowed: Escape", true, key(plat::key::kEscape), -1},
  };
  std::vector<Stage> stages = {Shown(kColumn)};
  for (const Case& c : cases) stages.push_back(Choose(c.cancel));
  Start(stages);
  // Slot 1 gets no file, which makes it the one the keys skip. The files must exist before
  // Reach(1), as the list reads them when it is built.
  for (int32_t n : {0, 3, 4}) SaveSlot(n, "T", "01/01 00:00");
  Reach(1);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    // Both modes are switched on before each choice so that the checks after EnterChoice can see
    // it turn them off.
    gSystemState.settings.autoMode = 1;
    gSystemState.settings.skipMode = 1;
    // No case gives 99, so a choice that ends without writing its result is noticed.
    gScript->intVars[2] = 99;
    EnterChoice(static_cast<int32_t>(i) + 2);
    EXPECT_EQ(gSystemState.settings.autoMode, 0);
    EXPECT_EQ(gSystemState.settings.skipMode, 0);
    EXPECT_EQ(Pointed(), -1);
    cases[i].act(*this);
    h.RunUntil([&] { return gScript->intVars[0] == static_cast<int32_t>(i) + 2; }, 50);
    EXPECT_EQ(Result(), cases[i].result);
    // Choosing a slot clears the pointing. It is checked only here, not after a cancel.
    if (cases[i].result >= 0) {
      EXPECT_EQ(Pointed(), -1);
    }
    EXPECT_EQ(gScript->operandTop, -1);
  }
  EXPECT_TRUE(h.BoxTexts().empty());
}

// Slot 0 has no file and the button is marked not selectable. The mouse at (10, 10) lies on slot 0
// and still points at nothing, and Return chooses nothing; only the cancel gets out.
TEST_F(SlotScreenTest, KeysWithoutSelectableSlotsChangeNothing) {
  Start({Shown({{{.number = 1}, {.save = false, .x = 200, .selectable = false}}}), Choose(true)});
  Reach(1);
  EnterChoice(2);
  Move(10, 10);
  Tap(plat::key::kUp);
  Tap(plat::key::kDown);
  EXPECT_EQ(Pointed(), -1);
  Tap(plat::key::kReturn);
  EXPECT_TRUE(Choosing());
  TapButton(1);
  h.RunUntil([] { return gScript->intVars[0] == 2; }, 20);
  EXPECT_EQ(Result(), -1);
}

// ---- pixels -----------------------------------------------------------------------------------------

TEST_F(SlotScreenTest, TintButtonsAndThumbnailsOnTheScreen) {
  TDIBSurface thumb;
  ASSERT_TRUE(thumb.Create(20, 10, 24));
  thumb.FillRect(0, 0, 20, 10, 250, 250, 0);
  ListSpec spot = kColumn;
  // Placement 0 has one spot for the whole list, (600, 500), which shows the thumbnail of the slot
  // pointed at.
  spot.placement = 0;
  spot.thumbnailX = 600;
  spot.thumbnailY = 500;
  ListSpec each = kColumn;
  // Placement 1 draws each slot's thumbnail at an offset from its corner. Slot 0 at (100, 100)
  // with (150, 25) puts the 20 x 10 picture at (250, 125), so the pixel (255, 128) lies in it.
  each.placement = 1;
  each.thumbnailX = 150;
  each.thumbnailY = 25;
  // A slot reaching past the right and bottom edges, and one wholly outside.
  ListSpec edge{{{.x = 760, .y = 580, .w = 200, .h = 100, .number = 0}, {.x = -300, .y = -300, .w = 100, .h = 100, .number = 0}}};
  edge.placement = 1;
  // From the slot at (760, 580) this puts the thumbnail at (790, 590). Its 20 columns would run to
  // x = 809, so the half beyond the 800-pixel edge is cut off.
  edge.thumbnailX = 30;
  edge.thumbnailY = 10;
  edge.window = 7;  // no such window: no labels
  Start({Shown(spot), Choose(true), Shown(each), Choose(true), Shown(edge), Choose(true)});
  // Set before the first build, which loads pictures only under these settings. The size is the
  // thumbnail's own, so its flat colour can be compared exactly.
  gSystemState.settings.thumbnailWidth = 20;
  gSystemState.settings.thumbnailHeight = 10;
  for (int32_t n : {0, 3}) SaveSlot(n, "", "", &thumb);
  Reach(1);
  // At rest: the background where no label was drawn, the button's column 1, no thumbnail.
  EXPECT_EQ(Pixel(299, 139), back);
  EXPECT_EQ(Pixel(120, 210), Rgb(0, 0, 200));
  EXPECT_EQ(Pixel(605, 505), back);
  EnterChoice(2);
  Move(299, 139);
  // Blue + 128, green and red - 128, saturated: (10, 20, 30) gives (0, 0, 158).
  EXPECT_EQ(Pixel(299, 139), Rgb(0, 0, 158));
  EXPECT_EQ(Pixel(605, 505), Rgb(250, 250, 0));  // the pointed slot's thumbnail at the spot
  Move(120, 210);
  EXPECT_EQ(Pixel(299, 139), back);
  EXPECT_EQ(Pixel(605, 505), back);  // cleared on leaving
  EXPECT_EQ(Pixel(120, 210), Rgb(0, 200, 0));  // the button's column 2
  // Points at slot 3, whose overlap with slot 4 starts only at x = 150. Its thumbnail appears at
  // the same spot as that of slot 0 did.
  Move(120, 260);
  EXPECT_EQ(Pixel(605, 505), Rgb(250, 250, 0));
  TapButton(1);
  h.RunUntil([] { return gScript->intVars[0] == 2; }, 20);

  Reach(3);
  // Each save slot with a file shows its own thumbnail at rest; slot 1 has none.
  EXPECT_EQ(Pixel(255, 128), Rgb(250, 250, 0));
  EXPECT_EQ(Pixel(255, 278), Rgb(250, 250, 0));
  EXPECT_EQ(Pixel(255, 178), back);
  EnterChoice(4);
  Move(120, 110);
  EXPECT_EQ(Pixel(255, 128), Rgb(250, 250, 0));
  // Leaving the slot takes the tint away but not the thumbnail, which in this placement does not
  // depend on pointing.
  Move(700, 10);
  EXPECT_EQ(Pixel(255, 128), Rgb(250, 250, 0));
  EXPECT_EQ(Pixel(299, 139), back);
  TapButton(1);
  h.RunUntil([] { return gScript->intVars[0] == 4; }, 20);

  Reach(5);
  EXPECT_EQ(Pixel(795, 595), Rgb(250, 250, 0));  // the thumbnail cut at the edges
  EnterChoice(6);
  Move(799, 599);
  EXPECT_EQ(Pointed(), 0);
  EXPECT_EQ(Pixel(770, 585), Rgb(0, 0, 158));
  TapButton(1);
  h.RunUntil([] { return gScript->intVars[0] == 6; }, 20);
}

// ---- sounds -----------------------------------------------------------------------------------------

TEST_F(SlotScreenTest, HoverSoundOnEnteringAndClickSoundOnChoosing) {
  plat::WaveFormat format = fixtures::PcmFormat(2, 16, 44100);
  for (const char* name : {"HOVER.WAV", "CLICK.WAV"}) {
    std::vector<uint8_t> wave = fixtures::WaveFile(format, fixtures::Tone(format, 2205, 1000));
    h.Write(name, std::string(wave.begin(), wave.end()));
  }
  // Empty slots are selectable here, so the test needs no slot files. The hover sound plays on
  // channel 0 and the click sound on channel 1.
  ListSpec sounds{{{.x = 100, .y = 100, .number = 0}, {.x = 300, .y = 100, .number = 1}}, true, 0, 1};
  ListSpec badChannels = sounds;
  badChannels.hoverChannel = 9;  // no such channel: none
  badChannels.clickChannel = 1;
  Start({[](Assembler& a) {
           a.Call(45, {Int(2)}).Pop();
           for (int32_t ch : {0, 1}) a.Call(65, {Int(ch), PersistentInt(0)}).Pop().Call(131, {Int(ch), PersistentInt(1)}).Pop();
           // Both channels take their volume from persistent int 0, so this one assignment sets
           // them both.
           a.PushRef(kKindPersistentInt, 0).Push(Int(100)).Assign().Pop();
         },
         Shown(sounds), Choose(true), Choose(true),
         [badChannels](Assembler& a) { Build(a, ListOperands(badChannels)); },
         [](Assembler& a) {
           std::vector<Operand> o = ListOperands({{{.number = 0}}, true, 0, 1});
           // Index 3 is the hover sound's file name; no file of this name is written.
           o[3] = Text("MISSING");
           Build(a, o);
         }});
  auto playing = [](int32_t ch) { return (gSound->Channel(ch)->GetStatus() & 1) != 0; };
  auto play = [&](uint32_t ms) {
    // 200 ms is longer than the tone, 2205 samples at 44100 a second or 50 ms, so a sound started
    // before has ended by the next check.
    h.platform.clock.Advance(ms);
    Pass(2);
  };
  Reach(2);
  EXPECT_STREQ(gSoundChannels.Info(0)->file, "HOVER");
  EXPECT_STREQ(gSoundChannels.Info(1)->file, "CLICK");
  EnterChoice(3);
  EXPECT_FALSE(playing(0));
  Move(110, 110);
  EXPECT_TRUE(playing(0));
  play(200);
  EXPECT_FALSE(playing(0));
  Move(115, 115);  // the same slot: no new sound
  EXPECT_FALSE(playing(0));
  Move(700, 500);  // leaving plays nothing
  EXPECT_FALSE(playing(0));
  // The mouse has left the slots, so Down goes from none to slot 0. Entering a slot by key plays
  // the hover sound just as the mouse does.
  Tap(plat::key::kDown);
  EXPECT_TRUE(playing(0));
  EXPECT_FALSE(playing(1));
  Tap(plat::key::kReturn);
  EXPECT_TRUE(playing(1));
  h.RunUntil([] { return gScript->intVars[0] == 3; }, 20);
  play(200);
  EnterChoice(4);
  Move(110, 110);
  play(200);
  TapButton(1);  // a cancel plays no click
  EXPECT_FALSE(playing(1));
  h.RunUntil([] { return gScript->intVars[0] == 4; }, 20);
  EXPECT_EQ(Result(), -1);

  Reach(5);
  // A channel number that does not exist is kept as given, and the list builds without a box.
  EXPECT_EQ(gSaveLoadMap.hoverChannel, 9);
  EXPECT_TRUE(h.BoxTexts().empty());
  // A hover sound that fails to load: its box, the click sound not loaded, the command ends.
  gSoundChannels.Info(1)->file[0] = '\0';
  Reach(6);
  EXPECT_EQ(h.BoxTexts(), std::vector<std::string>{"ファイルロードに失敗 in ReadyToSaveLoadClickableMap2()"});
  // The name was cleared before this build, so a click sound loaded after the failed hover sound
  // would show here.
  EXPECT_STREQ(gSoundChannels.Info(1)->file, "");
  EXPECT_FALSE(h.Ended());
}

// ---- the whole engine -------------------------------------------------------------------------------

// The right-click menu: a save screen of slots 2 and 3 that saves into the chosen one, then a
// load screen of the same slots that loads the chosen one.
Assembler SaveThenLoadMenu() {
  const std::vector<SlotSpec> slots = {{.x = 100, .y = 100, .w = 300, .h = 40, .number = 2},
                                       {.x = 100, .y = 150, .w = 300, .h = 40, .number = 3}};
  // The choice gives an index, 0 or 1, and the slots are numbered from 2, so index 1 becomes slot
  // 3. The sum stays on the stack as the operand of the command that follows, which takes no
  // operand count.
  auto chosenSlot = [](Assembler& a) { a.PushValue(kKindIntVar, 2).Push(Int(2)).Add(); };
  Assembler a;
  // Empty slots are selectable on the save screen. The load screen below passes false, which
  // leaves only slots with a readable file to choose.
  Build(a, ListOperands({slots, true}));
  ShowAtOnce(a);
  a.Call(99, {IntVar(2), Int(1)}).Pop();
  chosenSlot(a);
  a.HostCommand(95).Pop();
  ListSpec load{slots, false};
  load.thumbnailX = 600;
  load.thumbnailY = 400;
  Build(a, ListOperands(load));
  ShowAtOnce(a);
  a.Call(99, {IntVar(2), Int(1)}).Pop();
  a.Call(98, {}).Pop();
  chosenSlot(a);
  a.HostCommand(96).Pop();
  return a.Stop();
}

// One pass through the real path: a page wait, the right button, a save into slot 3, the load
// screen and back to the same page wait. Slot 2 is damaged from the start, to show how the two
// screens treat it differently.
TEST_F(SlotScreenTest, ARightClickMenuSavesASlotThatItsLoadScreenShowsAndLoads) {
  h.Qsi({.intVars = 8, .flags = 4, .stringVars = 2, .persistentInts = 8, .persistentFlags = 8});
  h.Script("RCLICK", SaveThenLoadMenu());
  RawSlot(2, std::string("\x89PNG\r\n\x1a\n", 8) + std::string(30, '\0'));  // a thumbnail cut short
  Start({[](Assembler& a) {
    Scene(a);
    a.Call(73, {Int(1)}).Pop();
    a.Call(93, {Text("Chapter")}).Pop();
    // Asks for thumbnails of 80 x 60, the width the load screen must find in the file that the
    // menu saves.
    a.Call(94, {Int(80), Int(60)}).Pop();
    a.Call(136, {Text("SAVETHUMBNAIL_AUTOGENERATE")}).Pop();
    ShowAtOnce(a);
    // The \x02 ends the page after the A, so the message waits there with the B still to come.
    // That wait is what the menu interrupts and the load must bring back.
    a.Push(Int(0)).Push(Text("A\x02" "B")).Push(Int(2)).Push(Int(1)).HostCommand(44).Pop();
  }});
  auto waitFor = [&](int32_t command, int32_t step) {
    h.RunUntil([=] { return gCommand.commandNumber == command && gCommand.step == step; }, 3000);
  };
  const std::string damaged = "ThumbnailLoadに失敗 in SetSaveInfoOne()";
  waitFor(44, 2);
  TapButton(1);
  waitFor(99, 1);
  EXPECT_EQ(std::string(gScript->scriptName.CStr()), "RCLICK");
  EXPECT_EQ(h.BoxTexts(), std::vector<std::string>{damaged});
  ASSERT_EQ(gSaveLoadMap.count, 2);
  EXPECT_EQ(gSaveLoadMap.slots[0].selectable, 1);  // a save screen can write over it
  // The first Down points at index 0 and the second at index 1, so Return saves into slot 3.
  Tap(plat::key::kDown);
  Tap(plat::key::kDown);
  EXPECT_EQ(Pointed(), 1);
  Tap(plat::key::kReturn);

  waitFor(99, 1);
  // Each of the two screens reads slot 2 when it is built and shows the box once.
  EXPECT_EQ(h.BoxTexts(), (std::vector<std::string>{damaged, damaged}));
  const TSaveSlot& saved = gSaveLoadMap.slots[1];
  EXPECT_EQ(saved.comment, TString("Chapter"));
  // Only the form of the date is checked, five characters of day, a space and five of time, since
  // its value depends on the clock.
  EXPECT_EQ(saved.date.Length(), 11);
  EXPECT_EQ(saved.date.CStr()[2], '/');
  ASSERT_TRUE(saved.thumbnail);
  EXPECT_EQ(saved.thumbnail->Width(), 80);
  EXPECT_EQ(saved.selectable, 1);
  EXPECT_EQ(gSaveLoadMap.slots[0].selectable, 0);  // damaged, on a load screen
  EXPECT_EQ(gSaveLoadMap.slots[0].date, TString("--/-- --:--"));
  Tap(plat::key::kDown);
  EXPECT_EQ(Pointed(), 1);  // the damaged slot is passed over
  Tap(plat::key::kReturn);

  // The game resumes at its page wait, in the main script and scene.
  waitFor(44, 2);
  EXPECT_EQ(std::string(gScript->scriptName.CStr()), "INIT");
  EXPECT_EQ(gScene, gNormalScene);
  EXPECT_EQ(gSaveLoadMap.count, 0);
  EXPECT_EQ(h.BoxTexts().size(), 2u);
  // Turns the page and waits for the stage to finish, which shows that the loaded script really
  // runs on.
  Tap(plat::key::kReturn);
  h.RunUntil([] { return gScript->intVars[0] == 1; }, 500);
  EXPECT_FALSE(h.Ended());
}

}  // namespace
