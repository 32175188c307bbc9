// Clickable maps through assembled scripts on the headless engine: building with every operand
// form and error, the choosing steps under scripted input, the pixels in the window, and the
// map sounds on the null audio output.
#include "scenes/clickable_map.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/platform.h"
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

// The tests compare these box texts in full. 68 shows the first and 107 the second when n does not
// split into the five leading operands and at least one whole region.
constexpr const char* kZeroChoice = "選択肢０個のClickableMapは不正です";
constexpr const char* kZeroChipChoice = "選択肢０個のChip付きClickableMapは不正です";

// The looks image: 40 x 30 cells, look 0 grey, look 1 blue, look 2 green side by side in the top
// row; the chip picture, yellow, below them at (0, 50).
constexpr int32_t kW = 40, kH = 30;
// The looks fill rows 0 to 29, so the chip starts below a gap of 20 rows. With kH = 30 the picture
// is 120 x 80.
constexpr int32_t kChipSourceY = 50;
constexpr int32_t kImageLayer = 0;
constexpr int32_t kBackLayer = 1;

// One region as the tests write it. A sourceX of -1 stands for a region without a picture, and the
// default chip size of -1 x -1 for one without a chip. The field order lets {200, 100, false} give
// a disabled region.
struct Region {
  int32_t x, y;
  bool enabled = true;
  int32_t sourceX = 0;
  int32_t chipX = -1, chipY = -1, chipW = -1, chipH = -1;
};

// A map's operands in push order, without n.
std::vector<Operand> MapOperands(const std::vector<Region>& regions, bool chips, int32_t hoverChannel = -1,
                                 const std::string& hoverFile = "", int32_t clickChannel = -1,
                                 const std::string& clickFile = "") {
  // These five operands come before the regions, which is why the tests find region r at 5 + 7r in
  // a plain map and at 5 + 13r in a chip map.
  std::vector<Operand> o = {Int(kImageLayer), Int(hoverChannel), Text(hoverFile), Int(clickChannel), Text(clickFile)};
  for (const Region& r : regions) {
    // The source y is 0 for every region because the looks lie in the top row of the picture.
    for (int32_t v : {r.x, r.y, r.sourceX, 0, kW, kH}) o.push_back(Int(v));
    if (chips) {
      for (int32_t v : {r.chipX, r.chipY, 0, kChipSourceY, r.chipW, r.chipH}) o.push_back(Int(v));
    }
    // The flag is pushed last, so it closes each group of 7 or 13 operands and is the first of its
    // region to be popped.
    o.push_back(Bool(r.enabled));
  }
  return o;
}

// Pushes the operands and then n, which does not count itself: two plain regions give n = 5 + 2 *
// 7 = 19, two chip regions 5 + 2 * 13 = 31. The command pops n first and uses it to find the rest.
void Build(Assembler& a, const std::vector<Operand>& operands, bool chips) {
  for (const Operand& o : operands) a.Push(o);
  a.Push(Int(static_cast<int32_t>(operands.size()))).HostCommand(chips ? 107 : 68).Pop();
}

// Fixture for a script made of stages. A test releases stage n by setting int variable 1 to n - 1,
// and the script sets int variable 0 to n when that stage is over. Choices store into int variable
// 2. The colours are those of the background, the three looks and the chip, so a pixel tells which
// of them was drawn.
struct MapTest : SceneGameTest {
  const Bgr back = Rgb(10, 20, 30);
  const Bgr disabled = Rgb(60, 60, 60);
  const Bgr normal = Rgb(0, 0, 200);
  const Bgr hover = Rgb(0, 200, 0);
  const Bgr chip = Rgb(200, 200, 0);

  void SetUp() override {
    SceneGameTest::SetUp();
    Png("BG", 800, 600, 10, 20, 30);
    Png("LOOKS", 3 * kW, kChipSourceY + kH, 0, 0, 0, [](TDIBSurface& s) {
      PaintLooks(s, kW, kH);
      s.FillRect(0, kChipSourceY, kW, kH, 200, 200, 0);
    });
  }

  // Input, the scene (the looks image in an invisible layer over the background) and a map.
  static Stage Scene(const std::vector<Operand>& map, bool chips) {
    // The operands are captured by value because the stage is run later, when the caller's
    // temporaries are gone. The map is built before the scene is shown, so its regions are already
    // in the first picture.
    return [map, chips](Assembler& a) {
      Layers(a);
      Build(a, map, chips);
      ShowAtOnce(a);
    };
  }
  // The looks layer is hidden, so its picture reaches the window only through the regions that
  // copy from it.
  static void Layers(Assembler& a) { HiddenImageOverBackground(a, kImageLayer, "LOOKS", kBackLayer); }
  // The second operand says whether Escape or a right click may end the choice with -1. The
  // command has to match the build: 70 goes with 68 and 109 with 107.
  static Stage Choose(bool cancel, bool chips = false) {
    return [cancel, chips](Assembler& a) { a.Call(chips ? 109 : 70, {IntVar(2), Int(cancel ? 1 : 0)}).Pop(); };
  }

  // Lets stage n (a choice) start and waits in its choosing step.
  void EnterChoice(int32_t n) {
    // A choice does not end without input, so waiting for the stage to finish would not work here.
    // This only releases the stage and then waits for the choosing step.
    gScript->intVars[1] = n - 1;
    // Step 1 is awaited as well as the command number, so the command's first step, which turns
    // off auto and skip mode, is over before a test sends input.
    h.RunUntil([] { return gCommand.step == 1 && (gCommand.commandNumber == 70 || gCommand.commandNumber == 109); });
  }
  bool Choosing() const { return gCommand.commandNumber == 70 || gCommand.commandNumber == 109; }
  int32_t Result() const { return gScript->intVars[2]; }
  // Reads through the pointer to the current map, so the answer follows a switch of the objects;
  // -1 means that no region is hovered.
  int32_t Hovered() const { return gClickableMap->hovered; }
  size_t Boxes() const { return h.BoxTexts().size(); }
};

// ---- building ---------------------------------------------------------------------------------------

BuildResult RunBuild(const Stage& script) {
  return scene_game::RunBuild(script, [] { return gClickableMap->count; });
}

// n is accepted only as 5 + 7k for 68 and 5 + 13k for 107, with k at least 1. A remainder refuses
// the whole map instead of dropping the odd operands: n = 13 holds one plain region and one
// operand too many, and builds nothing.
TEST(ClickableMapBuild, OperandCountsMakeWholeRegionsOnly) {
  struct Case {
    bool chips;
    int32_t operands;  // the count given as n; each is an int literal
    bool builds;
  };
  const Case cases[] = {{false, 11, false}, {false, 12, true}, {false, 13, false}, {false, 19, true},
                        {false, 4, false},  {true, 17, false}, {true, 18, true},   {true, 19, false},
                        {true, 31, true}};
  for (const Case& c : cases) {
    BuildResult r = RunBuild([&](Assembler& a) {
      a.Call(45, {Int(1)}).Pop();
      a.Push(Int(0)).Push(Int(-1)).Push(Text("")).Push(Int(-1)).Push(Text(""));
      // The last slot of each group takes a bool, the others ints, so that only the count can be
      // at fault. With n = 4 the loop adds nothing and the stack holds one operand more than n
      // tells.
      for (int32_t i = 5; i < c.operands; ++i) a.Push((i - 5) % (c.chips ? 13 : 7) == (c.chips ? 12 : 6) ? Bool(true) : Int(i));
      a.Push(Int(c.operands)).HostCommand(c.chips ? 107 : 68).Pop();
    });
    SCOPED_TRACE(testing::Message() << (c.chips ? 107 : 68) << " with " << c.operands);
    if (c.builds) {
      EXPECT_TRUE(r.boxes.empty());
      EXPECT_FALSE(r.ended);
      // For example (19 - 5) / 7 = 2 plain regions and (31 - 5) / 13 = 2 chip regions.
      EXPECT_EQ(r.count, (c.operands - 5) / (c.chips ? 13 : 7));
    } else {
      ASSERT_EQ(r.boxes.size(), 1u);
      EXPECT_EQ(r.boxes[0], c.chips ? kZeroChipChoice : kZeroChoice);
      EXPECT_TRUE(r.ended);
      EXPECT_EQ(r.count, 0);
    }
  }
  // A count beyond the operands on the stack is refused the same way.
  BuildResult r = RunBuild([](Assembler& a) { a.Push(Int(0)).Push(Int(1 << 30)).HostCommand(68).Pop(); });
  EXPECT_EQ(r.boxes, std::vector<std::string>{kZeroChoice});
  EXPECT_TRUE(r.ended);
}

// Letters run backwards from the operand pushed last: a is the enabled flag, then height, width
// and so on to x, and after the regions the click channel, the hover channel and the image layer.
// The two file names have no letter, since a value that is not a text is accepted there.
TEST(ClickableMapBuild, EachOperandOfAWrongTypeNamesItsLetter) {
  // Operand positions in push order of a map with two regions, and their letters (68, 107).
  struct Case {
    bool chips;
    int32_t position;  // index into the operands; region 1 is the one popped first
    std::vector<std::string> boxes;
  };
  auto plain = [](char letter) { return std::string(1, letter) + "引数が不正です in ReadyToClickableMap()"; };
  auto chip = [](char letter) { return "引数が不正です" + std::string(1, letter) + " in ReadyToChipClickableMap()"; };
  // In the plain map a wrong enabled flag shows two more boxes, "2" and "1", ahead of the message.
  // The chip map shows its message alone.
  std::vector<Case> cases = {{false, 5 + 7 + 6, {"2", "1", plain('a')}}};
  const char* regionLetters = "gfedcb";  // x, y, source x, source y, width, height
  // k counts in push order from x, so k = 2 is the source x at index 14 and is reported as e.
  for (int32_t k = 0; k < 6; ++k) cases.push_back({false, 5 + 7 + k, {plain(regionLetters[k])}});
  cases.push_back({false, 3, {plain('h')}});
  cases.push_back({false, 1, {plain('i')}});
  cases.push_back({false, 0, {plain('j')}});
  cases.push_back({true, 5 + 13 + 12, {chip('a')}});
  const char* chipLetters = "mlkjihgfedcb";  // x .. height, chip x .. chip height
  for (int32_t k = 0; k < 12; ++k) cases.push_back({true, 5 + 13 + k, {chip(chipLetters[k])}});
  cases.push_back({true, 3, {chip('n')}});
  cases.push_back({true, 1, {chip('o')}});
  cases.push_back({true, 0, {chip('p')}});
  for (const Case& c : cases) {
    std::vector<Operand> operands = MapOperands({{10, 10}, {60, 10}}, c.chips);
    // A text where a number belongs, a number where the enabled flag belongs.
    bool enabledSlot = c.position >= 5 && (c.position - 5) % (c.chips ? 13 : 7) == (c.chips ? 12 : 6);
    // One operand is replaced per case. The error is put into region 1, which is popped before
    // region 0, so nothing else can have been reported earlier.
    operands[static_cast<size_t>(c.position)] = enabledSlot ? Int(1) : Text("x");
    BuildResult r = RunBuild([&](Assembler& a) { Build(a, operands, c.chips); });
    EXPECT_EQ(r.boxes, c.boxes) << (c.chips ? 107 : 68) << " operand " << c.position;
    EXPECT_TRUE(r.ended);
  }
}

// Mixes literals, int variables, persistent ints and a flag in one map, then changes its regions
// with 71 and 110 and empties it with 108. Each stage is checked before the next, because the
// later commands overwrite the same regions.
TEST_F(MapTest, EveryAcceptedOperandFormAndTheRegionCommands) {
  Start({
      [](Assembler& a) {
        a.Call(45, {Int(1)}).Pop();
        // The three variables get values that no literal in the map has, so 40 and 30 in the
        // fields below can only have come through a variable.
        a.PushRef(kKindIntVar, 3).Push(Int(40)).Assign().Pop();
        a.PushRef(kKindPersistentInt, 2).Push(Int(30)).Assign().Pop();
        a.PushRef(kKindFlag, 1).Push(Bool(true)).Assign().Pop();
        // A file that is not a text gives an empty name; channel -1 loads nothing.
        Build(a, {IntVar(3), Int(-1), Int(7), PersistentInt(2), Text("CLICK"), Int(1), IntVar(3), PersistentInt(2), Int(4),
                  Int(5), Int(6), FlagVar(1), Int(-3), Int(-4), Int(8), Int(9), Int(10), Int(11), Bool(false)},
              false);
      },
      [](Assembler& a) { a.Call(71, {Int(1), Int(7), Int(8), Int(9), Int(10), Int(11), Int(12), Int(0)}).Pop(); },
      [](Assembler& a) {
        // The twelve fields get 1 to 12 in operand order, so a swapped pair shows up as a wrong
        // number. The enabled operand is 3 and is stored as 1.
        a.Call(110, {Int(0), Int(1), Int(2), Int(3), Int(4), Int(5), Int(6), Int(7), Int(8), Int(9), Int(10), Int(11),
                     Int(12), Int(3)})
            .Pop();
        // Outside the map: popped, nothing changed.
        a.Call(71, {Int(2), Int(1), Int(1), Int(1), Int(1), Int(1), Int(1), Int(1)}).Pop();
        // Index -1 and, above, index 2 of a map of two lie just outside both ends. Their operands
        // still have to leave the stack.
        a.Call(110, {Int(-1), Int(1), Int(1), Int(1), Int(1), Int(1), Int(1), Int(1), Int(1), Int(1), Int(1), Int(1),
                     Int(1), Int(1)})
            .Pop();
      },
      [](Assembler& a) { a.Call(108, {}).Pop(); },
  });
  Reach(1);
  EXPECT_EQ(Boxes(), 0u);
  TClickableMap& map = gNormalClickableMap;
  ASSERT_EQ(map.count, 2);
  EXPECT_EQ(map.imageLayer, 40);
  EXPECT_EQ(map.hoverChannel, -1);
  EXPECT_TRUE(map.hoverFile.IsEmpty());
  EXPECT_EQ(map.clickChannel, 30);  // outside the channel table: nothing loaded, no box
  EXPECT_EQ(map.clickFile, TString("CLICK"));
  const TClickableMapEntry& r0 = map.regions[0];
  EXPECT_EQ(r0.x, 1);
  EXPECT_EQ(r0.y, 40);
  EXPECT_EQ(r0.sourceX, 30);
  EXPECT_EQ(r0.sourceY, 4);
  EXPECT_EQ(r0.width, 5);
  EXPECT_EQ(r0.hitWidth, 5);
  EXPECT_EQ(r0.height, 6);
  EXPECT_EQ(r0.hitHeight, 6);
  EXPECT_EQ(r0.enabled, 1);
  EXPECT_EQ(r0.chipWidth, 0);  // a plain map's chip fields are zero
  EXPECT_EQ(map.regions[1].x, -3);
  EXPECT_EQ(map.regions[1].enabled, 0);

  Reach(2);
  const TClickableMapEntry& r1 = map.regions[1];
  EXPECT_EQ(r1.x, 7);
  EXPECT_EQ(r1.height, 12);
  EXPECT_EQ(r1.hitHeight, 12);
  EXPECT_EQ(r1.enabled, 0);

  Reach(3);
  const TClickableMapEntry& c0 = map.regions[0];
  int32_t fields[] = {c0.x, c0.y, c0.sourceX, c0.sourceY, c0.width, c0.height, c0.chipX, c0.chipY,
                      c0.chipSourceX, c0.chipSourceY, c0.chipWidth, c0.chipHeight};
  for (int32_t k = 0; k < 12; ++k) EXPECT_EQ(fields[k], k + 1) << k;
  EXPECT_EQ(c0.chipHitWidth, 11);
  EXPECT_EQ(c0.chipHitHeight, 12);
  EXPECT_EQ(c0.enabled, 1);
  // Still the value set by 71 in the stage before, so neither 110 on region 0 nor the calls
  // outside the map touched region 1.
  EXPECT_EQ(map.regions[1].x, 7);
  EXPECT_EQ(gScript->operandTop, -1);

  Reach(4);
  // 108 drops the regions and the image layer.
  EXPECT_EQ(map.count, 0);
  EXPECT_EQ(map.imageLayer, -1);
  EXPECT_EQ(map.clickChannel, 30);  // the sounds stay
}

// ---- choosing ---------------------------------------------------------------------------------------

// Enabled, disabled, enabled, enabled without a picture, enabled after it.
const std::vector<Region> kRow = {{100, 100}, {200, 100, false}, {300, 100}, {400, 100, true, -1}, {500, 100}};
constexpr int32_t kRClickHideVar = 3;

// Each case is one stage on the same map, case i being stage i + 2, so state left by one case
// could reach the next. The loop therefore sets the switches again before each choice.
TEST_F(MapTest, ChoosingByMouseAndKeysAndCancelling) {
  using Action = std::function<void(MapTest&)>;
  struct Case {
    const char* what;
    bool cancel;
    Action act;  // ends with the choice made
    int32_t result;
  };
  auto hovered = [](int32_t expected) {
    return [expected](MapTest& t) { EXPECT_EQ(t.Hovered(), expected); };
  };
  // Shows that the input before it decided nothing: the command still runs and is in its choosing
  // step.
  auto still = [](MapTest& t) {
    EXPECT_TRUE(t.Choosing());
    EXPECT_EQ(gCommand.step, 1);
  };
  auto seq = [](std::vector<Action> steps) {
    return [steps](MapTest& t) {
      for (const Action& s : steps) s(t);
    };
  };
  auto move = [](int32_t x, int32_t y) { return [x, y](MapTest& t) { t.Move(x, y); }; };
  auto key = [](uint8_t k) { return [k](MapTest& t) { t.Tap(k); }; };
  auto button = [](int b) { return [b](MapTest& t) { t.TapButton(b); }; };
  // With the menu on and the hide variable at 0, a right click tries to start the right-click
  // script instead of hiding the windows.
  auto menuOn = [](MapTest& t) {
    gSystemState.settings.rclickEnabled = 1;
    gSystemState.settings.rclickHideVar = kRClickHideVar;
    t.Persistent(kRClickHideVar) = 0;
  };
  // The hit area includes its far edges: region 0 at (100, 100) with 40 x 30 is hit at (140, 130),
  // although its last drawn pixel is (139, 129), and is missed at x = 141. The keys step over
  // disabled region 1 and wrap at both ends.
  const std::vector<Case> cases = {
      {"top-left corner, left button", false, seq({move(100, 100), hovered(0), button(0)}), 0},
      {"far corner, Return", false, seq({move(140, 130), hovered(0), key(plat::key::kReturn)}), 0},
      {"outside, disabled, decide without hover, then Down", false,
       seq({move(141, 130), hovered(-1), key(plat::key::kReturn), still, move(220, 110), hovered(-1),
            key(plat::key::kDown), hovered(0), key(plat::key::kDown), hovered(2), key(plat::key::kRightShift)}),
       2},
      {"Up from none reaches the last enabled region and wraps", false,
       seq({move(700, 500), key(plat::key::kUp), hovered(4), key(plat::key::kUp), hovered(3),
            key(plat::key::kUp), hovered(2), key(plat::key::kUp), hovered(0), key(plat::key::kUp), hovered(4),
            key(plat::key::kNumpadEnter)}),
       4},
      {"the region without a picture is hovered and chosen", false, seq({move(420, 110), hovered(3), button(0)}), 3},
      {"cancel allowed stores -1 even with the menu on", true, seq({menuOn, move(100, 100), button(1)}), -1},
      {"Escape cancels too", true, key(plat::key::kEscape), -1},
      {"menu off, no hide layer: a right click does nothing", false,
       seq({move(300, 100), button(1), still, hovered(2), key(plat::key::kEscape), still, key(plat::key::kReturn)}), 2},
      {"menu on without RCLICK: its boxes, and the choice waits on", false,
       seq({menuOn, move(300, 100), button(1), still, button(0)}), 2},
  };
  std::vector<Stage> stages = {Scene(MapOperands(kRow, false), false)};
  for (const Case& c : cases) stages.push_back(Choose(c.cancel));
  Start(stages);
  Reach(1);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    // An earlier case may have turned the menu on. Auto and skip mode are set so that each choice
    // has something to turn off.
    gSystemState.settings.rclickEnabled = 0;
    gSystemState.settings.autoMode = 1;
    gSystemState.settings.skipMode = 1;
    // No case expects 99, so a result left from the case before cannot pass for a new one.
    gScript->intVars[2] = 99;
    EnterChoice(static_cast<int32_t>(i) + 2);
    EXPECT_EQ(gSystemState.settings.autoMode, 0);
    EXPECT_EQ(gSystemState.settings.skipMode, 0);
    EXPECT_EQ(Hovered(), -1);
    cases[i].act(*this);
    h.RunUntil([&] { return gScript->intVars[0] == static_cast<int32_t>(i) + 2; }, 50);
    EXPECT_EQ(Result(), cases[i].result);
    // Checked only after a decision, not after a cancel.
    if (cases[i].result >= 0) {
      EXPECT_EQ(Hovered(), -1);
    }
    EXPECT_EQ(gScript->operandTop, -1);
  }
  EXPECT_EQ(gNormalClickableMap.count, 5);  // every choice used the one build
  // The one case with the menu on and cancelling not allowed shows both boxes. The choice then
  // goes on, and a left click decides it.
  EXPECT_EQ(h.BoxTexts(), (std::vector<std::string>{"RCLICK.QSBが見つかりません",
                                                    "QSBCallに失敗 in ReadyToJumpRClickProcess()"}));
}

TEST_F(MapTest, KeysWithoutEnabledRegionsChangeNothing) {
  Start({Scene(MapOperands({{100, 100, false}, {200, 100, false}}, false), false), Choose(true),
         [](Assembler& a) { a.Call(69, {}).Pop(); }, Choose(true)});
  Reach(1);
  for (int32_t stage : {2, 4}) {
    if (stage == 4) Reach(3);
    EnterChoice(stage);
    Move(100, 100);
    Tap(plat::key::kUp);
    Tap(plat::key::kDown);
    EXPECT_EQ(Hovered(), -1);
    // Return without a hovered region does not decide, so cancelling by right click is what ends
    // this choice.
    Tap(plat::key::kReturn);
    EXPECT_TRUE(Choosing());
    TapButton(1);
    h.RunUntil([stage] { return gScript->intVars[0] == stage; }, 20);
    EXPECT_EQ(Result(), -1);
  }
}

// Follows a right click into the hidden step and back. The layer marked by 61 disappears and
// returns, while the map stays on the screen without its hover look.
TEST_F(MapTest, ARightClickHidesTheWindowsWhenALayerHidesWithThem) {
  Start({Scene(MapOperands(kRow, false), false),
         [](Assembler& a) {
           // The looks image itself shown at (600, 400), hidden with the windows.
           a.Call(22, {Int(kImageLayer), Int(0), Int(0), Int(-1), Int(-1)}).Pop();
           a.Call(21, {Int(kImageLayer), Int(600), Int(400)}).Pop().Call(20, {Int(kImageLayer), Int(1)}).Pop();
           a.Call(61, {Int(kImageLayer), Int(1)}).Pop();
           ShowAtOnce(a);
         },
         Choose(false)});
  Reach(2);
  EnterChoice(3);
  // The layer shows the whole looks picture from (600, 400), so its corner pixel is the grey of
  // look 0.
  EXPECT_EQ(Pixel(600, 400), disabled);
  Move(100, 100);
  EXPECT_EQ(Pixel(100, 100), hover);
  TapButton(1);
  EXPECT_EQ(gCommand.step, 2);
  EXPECT_EQ(Pixel(600, 400), back);  // the layer hidden with the windows is gone
  EXPECT_EQ(Pixel(100, 100), normal);  // the map stays, in its normal looks
  Tap(plat::key::kSpace);
  EXPECT_EQ(gCommand.step, 1);
  EXPECT_EQ(Pixel(600, 400), disabled);
  EXPECT_EQ(Pixel(100, 100), normal);  // the full redraw drops the hover look
  // The hovered index outlives the hiding even though the hover look is not drawn. The left click
  // below therefore decides region 0 without a mouse move.
  EXPECT_EQ(Hovered(), 0);
  TapButton(0);
  h.RunUntil([] { return gScript->intVars[0] == 3; }, 20);
  EXPECT_EQ(Result(), 0);
}

// A build goes into the map that is current at that moment, so one build on each side leaves
// counts of 5 and 1.
TEST_F(MapTest, SwitchObjectsSwitchesTheMapWithTheScene) {
  Start({Scene(MapOperands(kRow, false), false), [](Assembler& a) { Build(a, MapOperands({{1, 1}}, false), false); }});
  Reach(1);
  SwitchObjectsRC(1);
  EXPECT_EQ(gScene, gRClickScene);
  EXPECT_EQ(gClickableMap, &gRClickClickableMap);
  Reach(2);
  EXPECT_EQ(gRClickClickableMap.count, 1);
  // The map holds the address of the scene pointer, not the scene itself, so it reaches whatever
  // scene that pointer names at the time.
  EXPECT_EQ(gRClickClickableMap.scene, &gRClickScene);
  EXPECT_EQ(gNormalClickableMap.count, 5);
  SwitchObjectsRC(0);
  EXPECT_EQ(gScene, gNormalScene);
  EXPECT_EQ(gClickableMap, &gNormalClickableMap);
  SwitchObjectsRC(2);
  EXPECT_EQ(gClickableMap, &gNormalClickableMap);
}

// ---- pixels -----------------------------------------------------------------------------------------

TEST_F(MapTest, APlainMapDrawsItsLooksAndShowsOnlyTheChangedRectangles) {
  Start({Scene(MapOperands(kRow, false), false), Choose(false)});
  Reach(1);
  EXPECT_EQ(Pixel(100, 100), normal);
  // The last drawn pixel is at 100 + 40 - 1 = 139 and 100 + 30 - 1 = 129; the picture ends one
  // pixel before the inclusive hit area.
  EXPECT_EQ(Pixel(139, 129), normal);
  EXPECT_EQ(Pixel(140, 130), back);
  EXPECT_EQ(Pixel(99, 100), back);
  EXPECT_EQ(Pixel(210, 110), disabled);
  EXPECT_EQ(Pixel(300, 100), normal);
  EXPECT_EQ(Pixel(410, 110), back);  // no picture
  EXPECT_EQ(Pixel(510, 110), back);  // DrawAll stopped at the region before
  EnterChoice(2);
  Move(110, 110);
  EXPECT_EQ(Pixel(100, 100), hover);
  EXPECT_EQ(Pixel(139, 129), hover);
  EXPECT_EQ(Pixel(99, 99), back);
  // A mark on the screen image outside both rectangles stays out of the window.
  gScreen->FillRect(700, 500, 10, 10, 255, 0, 255);
  Move(310, 110);
  EXPECT_EQ(Pixel(100, 100), normal);
  EXPECT_EQ(Pixel(300, 100), hover);
  // The mark is on the screen image but not in the window, which shows that a hover change in a
  // plain map copies only the old and the new region's rectangle.
  EXPECT_EQ(Pixel(705, 505), back);
  TapButton(0);
  h.RunUntil([] { return gScript->intVars[0] == 2; }, 20);
  EXPECT_EQ(Result(), 2);
  EXPECT_EQ(Pixel(300, 100), hover);  // the chosen region keeps its hover look
}

// Moves across a region with a chip, one without, and one with a chip but no picture. Each move
// has to put back the old chip's area as well as the old region's look.
TEST_F(MapTest, AChipMapShowsTheHoveredChipAndRestoresItsArea) {
  const std::vector<Region> regions = {{100, 100, true, 0, 600, 300, kW, kH},
                                       {200, 100},  // no chip (-1 x -1)
                                       {300, 100, true, -1, 600, 400, kW, kH}};
  Start({Scene(MapOperands(regions, true), true), Choose(false, true)});
  Reach(1);
  EXPECT_EQ(Pixel(100, 100), normal);
  EXPECT_EQ(Pixel(600, 300), back);
  EnterChoice(2);
  // The same mark as in the plain map's test, with the opposite outcome: here it reaches the
  // window.
  gScreen->FillRect(700, 500, 10, 10, 255, 0, 255);
  Move(100, 100);
  EXPECT_EQ(Pixel(100, 100), hover);
  EXPECT_EQ(Pixel(600, 300), chip);
  EXPECT_EQ(Pixel(639, 329), chip);
  EXPECT_EQ(Pixel(705, 505), Rgb(255, 0, 255));  // the whole screen was shown
  Move(200, 100);
  EXPECT_EQ(Pixel(600, 300), back);
  EXPECT_EQ(Pixel(100, 100), normal);
  EXPECT_EQ(Pixel(200, 100), hover);
  Move(300, 100);
  EXPECT_EQ(Pixel(200, 100), normal);
  EXPECT_EQ(Pixel(300, 100), back);  // no picture: only its chip
  EXPECT_EQ(Pixel(600, 400), chip);
  Move(700, 100);
  EXPECT_EQ(Pixel(600, 400), back);
  EXPECT_EQ(Hovered(), -1);
}

// Changes the layer's mask and then the layers themselves under a map that was built once. Drawing
// must find the image and mask by number each time, as what it used before may no longer exist.
TEST_F(MapTest, EachDrawLooksTheImageAndItsMaskUpAgain) {
  Png("HALF", 3 * kW, kChipSourceY + kH, 128, 128, 128);
  Start({Scene(MapOperands(kRow, false), false),
         [](Assembler& a) {
           a.Call(17, {Int(1)}).Pop().Call(19, {Int(0), Text("HALF")}).Pop().Call(23, {Int(kImageLayer), Int(0)}).Pop();
           ShowAtOnce(a);
         },
         [](Assembler& a) {
           a.Call(23, {Int(kImageLayer), Int(5)}).Pop();  // a chip that does not exist
           ShowAtOnce(a);
         },
         [](Assembler& a) {
           a.Call(23, {Int(kImageLayer), Int(-1)}).Pop().Call(16, {Int(2)}).Pop();  // the layers made anew
           ShowAtOnce(a);
         },
         Choose(true)});
  Reach(2);
  // Half of the background (10, 20, 30) is (5, 10, 15), and half of the blue (0, 0, 200) adds 100
  // to the last value, giving 115.
  EXPECT_EQ(Pixel(100, 100), Rgb(5, 10, 115));  // blue through the half mask over the background
  Reach(3);
  // Compared with a pixel away from the map rather than a fixed colour, so the check is only that
  // the region draws nothing over the scene, whatever that scene now shows.
  EXPECT_EQ(Pixel(100, 100), Pixel(700, 500));
  Reach(4);
  EXPECT_EQ(Pixel(100, 100), Pixel(700, 500));
  EnterChoice(5);
  Move(100, 100);
  // Hovering tests the region's rectangle alone, so it works without an image to draw.
  EXPECT_EQ(Hovered(), 0);
  EXPECT_EQ(Pixel(100, 100), Pixel(700, 500));
  TapButton(1);
  h.RunUntil([] { return gScript->intVars[0] == 5; }, 20);
  EXPECT_EQ(Result(), -1);
}

// ---- sounds -----------------------------------------------------------------------------------------

struct MapSoundTest : MapTest {
  void SetUp() override {
    MapTest::SetUp();
    plat::WaveFormat format = fixtures::PcmFormat(2, 16, 44100);
    for (const char* name : {"HOVER.WAV", "CLICK.WAV", "LONG.WAV"}) {
      // At 44100 frames a second, 2205 frames last 0.05 s. The short sounds can thus finish within
      // one step of the test clock.
      uint32_t frames = std::string(name) == "LONG.WAV" ? 44100 : 2205;  // 1 s, or 50 ms
      std::vector<uint8_t> wave = fixtures::WaveFile(format, fixtures::Tone(format, frames, 1000));
      h.Write(name, std::string(wave.begin(), wave.end()));
    }
  }
  static void Channels(Assembler& a) {
    a.Call(45, {Int(2)}).Pop();
    for (int32_t ch : {0, 1}) a.Call(65, {Int(ch), PersistentInt(0)}).Pop().Call(131, {Int(ch), PersistentInt(1)}).Pop();
    a.PushRef(kKindPersistentInt, 0).Push(Int(100)).Assign().Pop();
  }
  // A fade-in of LONG on channel 0, then a map whose hover sound loads into channel 0.
  static Stage FadeThenBuild(bool chips, const std::string& hoverFile = "HOVER") {
    return [chips, hoverFile](Assembler& a) {
      a.Call(124, {Int(0), Text("LONG"), Int(1), Int(5000)}).Pop();
      Build(a, MapOperands(kRow, chips, 0, hoverFile, 1, "CLICK"), chips);
    };
  }
  // Bit 0 of the status is set while the channel plays.
  bool Playing(int32_t ch) { return (gSound->Channel(ch)->GetStatus() & 1) != 0; }
  // The clock is virtual, so time passes only by Advance, and the passes after it let the engine
  // act on the new time.
  void Play(uint32_t ms) {
    h.platform.clock.Advance(ms);
    Pass(2);
  }
};

// One stage per build: plain, chip, a choice on the chip map, then a plain map whose hover file
// does not exist. LONG is loaded first each time, so finding HOVER in channel 0 proves that the
// build replaced it.
TEST_F(MapSoundTest, HoverAndClickSoundsAndTheFadeOfTheHoverChannel) {
  Start({[](Assembler& a) {
           Channels(a);
           Layers(a);
         },
         FadeThenBuild(false), FadeThenBuild(true), Choose(false, true), FadeThenBuild(false, "MISSING")});
  Reach(1);
  Reach(2);
  EXPECT_FALSE(gSoundChannels.Fade(0)->active);  // 68 switches the fade off
  EXPECT_STREQ(gSoundChannels.Info(0)->file, "HOVER");
  EXPECT_STREQ(gSoundChannels.Info(1)->file, "CLICK");
  Reach(3);
  EXPECT_TRUE(gSoundChannels.Fade(0)->active);  // 107 leaves it
  EXPECT_EQ(Boxes(), 0u);

  EnterChoice(4);
  EXPECT_FALSE(Playing(0));
  Move(100, 100);
  EXPECT_TRUE(Playing(0));
  // 200 ms is well past the 50 ms of HOVER, so a sound heard later must have been started anew.
  Play(200);
  EXPECT_FALSE(Playing(0));
  Move(105, 105);  // the same region: no new hover, no sound
  Play(1);
  EXPECT_FALSE(Playing(0));
  Move(700, 500);  // leaving plays nothing
  EXPECT_FALSE(Playing(0));
  Move(300, 100);
  EXPECT_TRUE(Playing(0));
  EXPECT_FALSE(Playing(1));
  TapButton(0);
  EXPECT_TRUE(Playing(1));
  h.RunUntil([] { return gScript->intVars[0] == 4; }, 20);

  Reach(5);
  ASSERT_FALSE(h.BoxTexts().empty());
  // A sound that cannot be loaded is reported but does not stop the build: the program goes on,
  // and the regions, the click channel and the image layer are all set.
  EXPECT_EQ(h.BoxTexts().back(), "ファイルロードに失敗 in ReadyToClickableMap()");
  EXPECT_FALSE(h.Ended());
  EXPECT_EQ(gNormalClickableMap.count, 5);
  EXPECT_EQ(gNormalClickableMap.hoverFile, TString("MISSING"));
  EXPECT_EQ(gNormalClickableMap.clickChannel, 1);
  EXPECT_EQ(gNormalClickableMap.imageLayer, kImageLayer);
}

// A map saved with the game hovers and clicks with its sounds after the load, which takes them up
// again without playing them.
TEST_F(MapSoundTest, ALoadedMapHoversAndClicksWithItsSounds) {
  constexpr int32_t kSaves = 3;  // a persistent int: the save below runs again after the load
  Start({[](Assembler& a) {
           Channels(a);
           Scene(MapOperands(kRow, false, 0, "HOVER", 1, "CLICK"), false)(a);
           a.Call(95, {Int(1)}).Pop();
           // Comes after the save, so it runs once in the first pass and once more when the load
           // resumes there, taking the count from 1 to 2. It works because the load does not take
           // persistent ints back.
           a.PushRef(kKindPersistentInt, kSaves).Increment().Pop();
         },
         [](Assembler& a) {
           // With the count at 1 the stage loads; after the load it is 2 and the load is skipped.
           // Without this test the script would load over and over.
           a.PushValue(kKindPersistentInt, kSaves).Push(Int(1)).Compare(0).JumpIfFalse("loaded");
           a.Call(96, {Int(1)}).Pop();
           a.Label("loaded");
         },
         Choose(false)});
  Reach(1);
  // Released by hand, since the first run of stage 2 jumps back into stage 1 and does not finish.
  // The wait is for the second save with stage 1 over again; only then can stage 2 be reached.
  gScript->intVars[1] = 1;
  h.RunUntil([] { return gScript->persistentInts[kSaves] == 2 && gScript->intVars[0] == 1; });
  Reach(2);
  EXPECT_EQ(Boxes(), 0u);
  // Taking the sounds up again after a load must stay silent; the first one is heard at the hover
  // below.
  EXPECT_FALSE(Playing(0));
  EnterChoice(3);
  Move(100, 100);
  EXPECT_TRUE(Playing(0));
  EXPECT_FALSE(Playing(1));
  TapButton(0);
  EXPECT_TRUE(Playing(1));
  h.RunUntil([] { return gScript->intVars[0] == 3; }, 20);
  EXPECT_EQ(Result(), 0);
}

}  // namespace
