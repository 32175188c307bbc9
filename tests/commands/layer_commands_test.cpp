// The layer commands through assembled scripts on the headless window: loading and showing a
// scene, the operand forms of the transition and animation commands, bad indices, image variants,
// resident chips and the visible switch.
#include "commands/layer_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/msg_box.h"
#include "scenes/screen_redraw.h"
#include "scene_game.h"
#include "script/system_state.h"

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
using scene_game::SceneGameTest;
using scene_game::ShowAtOnce;
using scene_game::Stage;

constexpr const char* kLoadFailed = "画像読み込みに失敗 in LoadLayer()";
constexpr const char* kEffectError = "Effect指定引数が不正です in StartupGraphicEffect()";

// Wraps one host command as a script stage. The lambda copies the operands because the stage is
// assembled after this function has returned. For commands with a variable number of operands the
// caller must give the count as the last operand.
Stage CallStage(int32_t command, std::vector<Operand> operands) {
  return [command, operands](Assembler& a) {
    for (const Operand& o : operands) a.Push(o);
    a.HostCommand(command).Pop();
  };
}

// Emits the assignment into the script, so the value changes at that point of the run and not
// while the test is being set up.
void SetPersistentInt(Assembler& a, int32_t index, int32_t value) {
  a.PushRef(kKindPersistentInt, index).Push(Int(value)).Assign().Pop();
}

// Transitions on: the effect setting bound to persistent int 0, which holds 1.
void TransitionsOn(Assembler& a) {
  // The setting is bound to the variable and not to its value, so a later stage can switch
  // transitions off by storing 0 in persistent int 0.
  a.Call(63, {PersistentInt(0)}).Pop();
  SetPersistentInt(a, 0, 1);
}

struct LayerCommandTest : SceneGameTest {
  const Bgr red = Rgb(200, 0, 0);
  const Bgr green = Rgb(0, 200, 0);
  const Bgr blue = Rgb(0, 0, 200);

  // The base set-up has to come first, since the images are written for the game it prepares. BG
  // is red, BG2 blue and CHR green, so one pixel tells which picture is on top.
  void SetUp() override {
    SceneGameTest::SetUp();
    Png("BG", 800, 600, 200, 0, 0);
    Png("BG2", 800, 600, 0, 0, 200);
    Png("CHR", 100, 80, 0, 200, 0);
  }
  size_t Boxes() const { return h.BoxTexts().size(); }
};

TEST_F(LayerCommandTest, LoadPlaceAndShowTheScene) {
  Start({
      [](Assembler& a) {
        // Commands 16 and 17 make the layer and chip tables, here 4 layers and 2 chips; the
        // indices used afterwards must lie inside them.
        a.Call(16, {Int(4)}).Pop().Call(17, {Int(2)}).Pop();
        a.Call(18, {Int(3), Text("bg")}).Pop().Call(20, {Int(3), Int(1)}).Pop();
        // Negative sides stand for the image's own size, so the whole 800 by 600 picture is drawn.
        a.Call(22, {Int(3), Int(0), Int(0), Int(-1), Int(-1)}).Pop();
        // The visible switch is given 7 here and is stored as 1.
        a.Call(18, {Int(0), Text("Chr")}).Pop().Call(20, {Int(0), Int(7)}).Pop();
        a.Call(21, {Int(0), Int(50), Int(60)}).Pop();
        a.Call(22, {Int(0), Int(0), Int(0), Int(-1), Int(-1)}).Pop();
        ShowAtOnce(a);
      },
      [](Assembler& a) {
        a.Call(28, {Int(0), Int(50)}).Pop();
        ShowAtOnce(a);
      },
      // The same name in another case loads nothing; a missing image keeps its new name.
      [](Assembler& a) { a.Call(18, {Int(3), Text("Bg")}).Pop().Call(18, {Int(0), Text("missing")}).Pop(); },
      [](Assembler& a) { a.Call(18, {Int(0), Text("MISSING")}).Pop(); },
      [](Assembler& a) {
        // Resets the brightness shift and unloads layer 0 before the show, so the scene must be
        // plain red again where the character stood.
        a.Call(28, {Int(-1), Int(0)}).Pop().Call(106, {Int(0)}).Pop();
        ShowAtOnce(a);
        a.Call(127, {Int(3), IntVar(2), IntVar(3)}).Pop().Call(127, {Int(0), IntVar(4), IntVar(5)}).Pop();
      },
  });
  // Reach counts stages from 1. The script stops between stages, which lets the test look at the
  // state, or change it, before the next one runs.
  Reach(1);
  // Names are stored in upper case, and that is what lets a later load in another case be
  // recognised as the same image.
  EXPECT_EQ(Layer(3).name, "BG");
  EXPECT_EQ(Layer(0).name, "CHR");
  EXPECT_EQ(Layer(0).visible, 1);
  EXPECT_EQ(Pixel(10, 10), red);
  EXPECT_EQ(Pixel(50, 60), green);
  // CHR is 100 by 80 at (50, 60), so it covers x 50 to 149 and y 60 to 139: this is its last pixel
  // and (150, 140) the first beyond its corner.
  EXPECT_EQ(Pixel(149, 139), green);
  EXPECT_EQ(Pixel(150, 140), red);
  EXPECT_EQ(Boxes(), 0u);

  Reach(2);
  // The shift of 50 is added to each byte of the finished scene, so red 200, 0, 0 becomes 250, 50,
  // 50, and the character is lightened just the same.
  EXPECT_EQ(Pixel(10, 10), Rgb(250, 50, 50));
  EXPECT_EQ(Pixel(60, 70), Rgb(50, 250, 50));

  // With the file gone, a real reload of "Bg" would fail and show more boxes. Exactly two boxes,
  // both for the missing image, show that the matching name was enough to skip the load.
  std::remove(h.Folder().Native("BG.PNG").c_str());
  Reach(3);
  ASSERT_EQ(Boxes(), 2u);  // the lookup's not-found box, then the command's
  EXPECT_EQ(h.BoxTexts()[1], kLoadFailed);
  EXPECT_EQ(Layer(0).name, "MISSING");
  EXPECT_EQ(Layer(3).image->Width(), 800);
  // The failed name was kept, so asking for it again in another case counts as already loaded and
  // shows no further box.
  Reach(4);
  EXPECT_EQ(Boxes(), 2u);

  // Sets values that are not 0, so that the zeros reported for the unloaded layer are seen to be
  // written by command 127.
  gScript->intVars[4] = gScript->intVars[5] = 77;
  Reach(5);
  EXPECT_TRUE(Layer(0).image->Empty());
  EXPECT_TRUE(Layer(0).name.IsEmpty());
  EXPECT_EQ(Layer(0).visible, 0);
  EXPECT_EQ(Pixel(60, 70), red);
  EXPECT_EQ(gScript->intVars[2], 800);
  EXPECT_EQ(gScript->intVars[3], 600);
  EXPECT_EQ(gScript->intVars[4], 0);
  EXPECT_EQ(gScript->intVars[5], 0);
  // An operand top of -1 is an empty stack: the commands popped all that was pushed for them.
  EXPECT_EQ(gScript->operandTop, -1);
}

TEST_F(LayerCommandTest, SourceRectangleTakesTheImageSizeForNegativeSides) {
  struct Case {
    int32_t w, h, expectW, expectH;
  };
  // Width and height are replaced independently: (30, -1) becomes 30 by 80. Zero is not negative,
  // so it is kept and gives an empty rectangle.
  const Case cases[] = {{-1, -1, 100, 80}, {30, -1, 30, 80}, {-1, 20, 100, 20}, {0, 0, 0, 0}};
  std::vector<Stage> stages{[](Assembler& a) { a.Call(16, {Int(1)}).Pop().Call(18, {Int(0), Text("CHR")}).Pop(); }};
  for (const Case& c : cases) stages.push_back(CallStage(22, {Int(0), Int(5), Int(6), Int(c.w), Int(c.h)}));
  Start(stages);
  Reach(1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Stage 1 is the set-up, so case i runs in stage i + 2. The other tables in these tests count
    // the same way.
    Reach(static_cast<int32_t>(i) + 2);
    EXPECT_EQ(Layer(0).sourceX, 5);
    EXPECT_EQ(Layer(0).sourceY, 6);
    EXPECT_EQ(Layer(0).width, cases[i].expectW) << i;
    EXPECT_EQ(Layer(0).height, cases[i].expectH) << i;
  }
}

// The byte arithmetic of the blends, as a layer is drawn over what lies under it.
int32_t Shift(int32_t s, int32_t delta) { return std::clamp(s + delta, 0, 255); }
// Moves from s towards d by m/256, rounding down. Floor matters when d is below s: for s 200, d 0,
// m 100 the change is -78.125, which becomes -79 and gives 121, where cutting off the fraction
// would give 122.
int32_t Mix(int32_t s, int32_t d, int32_t m) {
  return s + static_cast<int32_t>(std::floor((d - s) * m / 256.0));
}

TEST_F(LayerCommandTest, TheBlendOfALayerDrawsItOverTheSceneByItsFormula) {
  constexpr int32_t kMask = 100;  // the grey of chip 0
  struct Case {
    int32_t mode, parameter, chip;
    std::function<int32_t(int32_t s, int32_t d)> formula;  // one byte of the layer over the scene
  };
  // For mode 1 with parameter 200 and the grey 100 the weight is 100 + 255 - 200 = 155. The green
  // byte goes from 200 towards 0 and ends at 78, the red byte from 0 towards 200 and ends at 121.
  // Mode -1 takes the grey itself as the weight and ignores the parameter.
  const Case cases[] = {
      {0, 40, -1, [](int32_t s, int32_t) { return Shift(s, 40); }},
      {0, -300, -1, [](int32_t s, int32_t) { return Shift(s, -300); }},
      {0, 40, 0, [](int32_t s, int32_t d) { return Mix(Shift(s, 40), d, kMask); }},
      {1, 200, 0, [](int32_t s, int32_t d) { return Mix(s, d, std::clamp(kMask + 255 - 200, 0, 255)); }},
      {-1, 7, 0, [](int32_t s, int32_t d) { return Mix(s, d, kMask); }},
      {1, 200, -1, [](int32_t, int32_t d) { return d; }},  // a rule without a chip draws nothing
      {2, 0, -1, [](int32_t, int32_t d) { return d; }},
  };
  // The chip has the size of CHR, so its grey covers the whole layer, and equal colour bytes make
  // the weight the same whichever byte is read.
  Png("GREY", 100, 80, kMask, kMask, kMask);
  std::vector<Stage> stages{[](Assembler& a) {
    a.Call(16, {Int(2)}).Pop().Call(17, {Int(1)}).Pop().Call(19, {Int(0), Text("GREY")}).Pop();
    a.Call(18, {Int(1), Text("BG")}).Pop().Call(20, {Int(1), Int(1)}).Pop();
    a.Call(22, {Int(1), Int(0), Int(0), Int(-1), Int(-1)}).Pop();
    a.Call(18, {Int(0), Text("CHR")}).Pop().Call(20, {Int(0), Int(1)}).Pop();
    a.Call(21, {Int(0), Int(50), Int(60)}).Pop();
    a.Call(22, {Int(0), Int(0), Int(0), Int(-1), Int(-1)}).Pop();
  }};
  for (const Case& c : cases) {
    stages.push_back([c](Assembler& a) {
      // Chip and blend are both set again for each case, as the layer keeps them from the case
      // before; chip -1 takes the chip away.
      a.Call(23, {Int(0), Int(c.chip)}).Pop().Call(24, {Int(0), Int(c.mode), Int(c.parameter)}).Pop();
      ShowAtOnce(a);
    });
  }
  Start(stages);
  Reach(1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    Reach(static_cast<int32_t>(i) + 2);
    Bgr expected;
    // The layer is the green picture and the scene below it the red one, so each byte is worked
    // out from the pair green[b] and red[b].
    for (size_t b = 0; b < 3; ++b) expected[b] = static_cast<uint8_t>(cases[i].formula(green[b], red[b]));
    EXPECT_EQ(Pixel(100, 100), expected) << "mode " << cases[i].mode << ", case " << i;
    // This point lies left of the layer, whose first column is 50, so a blend reaching outside its
    // rectangle shows here.
    EXPECT_EQ(Pixel(40, 100), red) << i;
  }
}

TEST_F(LayerCommandTest, TheViewRectangleBoundsWhatAShowDrawsOnTheScreen) {
  Start({
      [](Assembler& a) {
        a.Call(16, {Int(1)}).Pop().Call(18, {Int(0), Text("BG")}).Pop().Call(20, {Int(0), Int(1)}).Pop();
        a.Call(22, {Int(0), Int(0), Int(0), Int(-1), Int(-1)}).Pop();
        ShowAtOnce(a);
      },
      [](Assembler& a) {
        // The view starts at (100, 50) and is 200 by 120, so it covers x 100 to 299 and y 50 to
        // 169. Changing the picture to blue makes the redrawn part visible.
        a.Call(25, {Int(100), Int(50), Int(200), Int(120)}).Pop().Call(18, {Int(0), Text("BG2")}).Pop();
        ShowAtOnce(a);
      },
  });
  Reach(1);
  Reach(2);
  // The new picture inside the view only; the last one stays around it.
  for (auto [x, y] : {std::pair{100, 50}, {299, 50}, {100, 169}, {299, 169}}) EXPECT_EQ(Pixel(x, y), blue) << x << "," << y;
  // One point directly outside each side of the view.
  for (auto [x, y] : {std::pair{99, 100}, {300, 100}, {200, 49}, {200, 170}}) EXPECT_EQ(Pixel(x, y), red) << x << "," << y;
}

TEST_F(LayerCommandTest, TheEffectIntervalSetsTheTimeATransitionTakes) {
  const int32_t intervals[] = {20, 50};
  std::vector<Stage> stages{[](Assembler& a) {
    TransitionsOn(a);
    a.Call(16, {Int(1)}).Pop().Call(18, {Int(0), Text("BG")}).Pop().Call(20, {Int(0), Int(1)}).Pop();
    a.Call(22, {Int(0), Int(0), Int(0), Int(-1), Int(-1)}).Pop();
    ShowAtOnce(a);
  }};
  for (size_t i = 0; i < std::size(intervals); ++i) {
    // The pictures alternate so that each transition ends on a colour different from the one it
    // began with; otherwise the wait below would end at once.
    stages.push_back([ms = intervals[i], next = i % 2 == 0 ? "BG2" : "BG"](Assembler& a) {
      a.Call(27, {Int(ms)}).Pop().Call(18, {Int(0), Text(next)}).Pop();
      a.Call(26, {Int(0), Int(4), Bool(true), Int(3)}).Pop();  // a cross-fade of four steps
    });
  }
  Start(stages);
  Reach(1);
  for (size_t i = 0; i < std::size(intervals); ++i) {
    Reach(static_cast<int32_t>(i) + 2);
    // The script runs on during the effect, so the test moves the clock until the new picture shows.
    const Bgr next = i % 2 == 0 ? blue : red;
    const uint32_t start = h.platform.clock.TickCount();
    // Advances one millisecond per pass so that the time is measured finely. The limit of 2000
    // passes ends the loop if the picture never comes; the slowest case needs about 200 ms.
    for (int pass = 0; pass < 2000 && Pixel(400, 300) != next; ++pass) {
      h.platform.clock.Advance(1);
      h.RunPasses(1);
    }
    // Four steps and the tick that finds the end, one interval apart (and a pass's millisecond).
    const uint32_t took = h.platform.clock.TickCount() - start;
    // For an interval of 20 the accepted range is 80 to 88 ms, for 50 it is 200 to 208.
    EXPECT_GE(took, static_cast<uint32_t>(4 * intervals[i])) << intervals[i];
    EXPECT_LE(took, static_cast<uint32_t>(4 * intervals[i] + 8)) << intervals[i];
  }
}

// What the bad-index table compares: every field a command could write.
struct Snapshot {
  // All values are kept as text in a fixed order, so comparing two snapshots is one comparison of
  // vectors.
  std::vector<std::string> fields;
  static Snapshot Of() {
    Snapshot s;
    for (int32_t i = 0; i < gNormalScene->layerCount; ++i) s.Add(gNormalScene->currentLayers[i], gNormalScene->shownLayers[i]);
    for (int32_t i = 0; i < gNormalScene->chipCount; ++i) s.Add(gNormalScene->currentChips[i], gNormalScene->shownChips[i]);
    for (const TString& n : gResidentNames) s.fields.emplace_back(n.View());
    // Variables 2 and 3 are where command 127 would store a size, so a write by a refused call
    // shows up as well.
    s.fields.push_back(std::to_string(gScript->intVars[2]) + "," + std::to_string(gScript->intVars[3]));
    return s;
  }
  void Add(const TLayer& l, const TLayer& shown) {
    fields.push_back(std::string(l.name.View()) + "|" + std::string(shown.name.View()));
    // A layer without an image counts as width -1, which keeps it apart from an image that is
    // present but empty.
    int32_t values[] = {l.chip, l.x, l.y, l.sourceX, l.sourceY, l.width, l.height, l.blendMode,
                        l.blendParameter, l.visible, shown.visible, l.hideWithWindows, l.animating,
                        l.frameCount, l.image ? l.image->Width() : -1};
    for (int32_t v : values) fields.push_back(std::to_string(v));
  }
  bool operator==(const Snapshot& o) const { return fields == o.fields; }
};

TEST_F(LayerCommandTest, BadIndicesAndNamesPopTheirOperandsAndChangeNothing) {
  struct Case {
    int32_t command;
    std::vector<Operand> operands;
  };
  // The tables hold two layers and two chips, so 2 is the first index past the end and negative
  // values lie before the start. The operands are otherwise usable, so a missing check would
  // change something that the snapshot holds.
  const std::vector<Case> cases = {
      {18, {Int(2), Text("BG")}},  {18, {Int(-1), Text("BG")}}, {19, {Int(2), Text("BG")}},
      {18, {Int(0), Int(5)}},  // a name that is not a text
      {20, {Int(2), Int(1)}},      {21, {Int(-1), Int(1), Int(1)}},
      {22, {Int(2), Int(0), Int(0), Int(-1), Int(-1)}},           {23, {Int(2), Int(1)}},
      {24, {Int(2), Int(0), Int(9)}},  {61, {Int(2), Int(1)}},     {106, {Int(2)}},
      {111, {Int(2)}},             {127, {Int(2), IntVar(2), IntVar(3)}},
      {135, {Int(2), Text("BG")}}, {135, {Int(32), Text("BG")}}, {135, {Int(-1), Text("BG")}},
      {142, {Int(2), Int(1), Int(0), Int(16), Int(1), Int(0), Int(0), Int(7)}},
      {142, {Int(-1), Int(0), Int(2)}}, {144, {Int(2)}},       {146, {Int(2)}},
      {146, {Int(-5)}},
  };
  // Gives the commands something to spoil: loaded images, and nonzero values in the variables
  // bound to the variant and visible settings, so that commands 144 and 146 would have work to do
  // on a valid index.
  std::vector<Stage> stages{[](Assembler& a) {
    a.Call(16, {Int(2)}).Pop().Call(17, {Int(2)}).Pop();
    a.Call(18, {Int(0), Text("CHR")}).Pop().Call(19, {Int(1), Text("CHR")}).Pop();
    a.Call(143, {PersistentInt(1)}).Pop().Call(145, {PersistentInt(2)}).Pop();
    SetPersistentInt(a, 1, 3);
    SetPersistentInt(a, 2, 1);
  }};
  for (const Case& c : cases) stages.push_back(CallStage(c.command, c.operands));
  Start(stages);
  gScript->intVars[2] = gScript->intVars[3] = 77;
  Reach(1);
  const Snapshot before = Snapshot::Of();
  for (size_t i = 0; i < cases.size(); ++i) {
    Reach(static_cast<int32_t>(i) + 2);
    // Every case is compared with the one snapshot taken after the set-up, so a change also fails
    // the cases that follow; the first failure is the one to look at.
    EXPECT_TRUE(Snapshot::Of() == before) << "command " << cases[i].command << ", case " << i;
    EXPECT_EQ(gScript->operandTop, -1) << "case " << i;
  }
  EXPECT_EQ(Boxes(), 0u);
  EXPECT_FALSE(h.Ended());
}

// One way of calling the transition command and what it must set up: the progress value at which
// the effect ends, the amount added per step, and whether the script goes on meanwhile. A ruleChip
// of -1 means that it is not checked.
struct EffectForm {
  std::vector<Operand> operands;  // in push order
  int32_t kind, end, step, ruleChip;
  bool runsDuring;
};

TEST_F(LayerCommandTest, TransitionFormsSetThePaceAndEndOnTheNewPicture) {
  Png("RULE", 800, 600, 0, 0, 0, [](TDIBSurface& s) {
    // Fills one column at a time with a value rising from 0 at the left edge to 255 at x 799,
    // which gives the rule wipe a different threshold across the screen.
    for (int32_t x = 0; x < 800; ++x) s.FillRect(x, 0, 1, 600, 0, 0, static_cast<uint8_t>(x * 255 / 799));
  });
  // For kind 0 the pace is the number of steps: 256 / 3 = 85 per step, and 0 or less gives 256, a
  // single step. Kind 1 runs to 511, so pace 10 gives 51, while pace 1 is held at 256. The
  // indirect form reads kind 0 from variable 6 and pace 4 from persistent int 3, giving 64. The
  // remaining kinds have fixed ends and a step of 1.
  const std::vector<EffectForm> forms = {
      {{Int(0), Int(3), Bool(false), Int(3)}, 0, 256, 85, -1, false},
      {{Int(0), Int(0), Bool(false), Int(3)}, 0, 256, 256, -1, false},
      {{Int(0), Int(-4), Bool(false), Int(3)}, 0, 256, 256, -1, false},
      {{Int(1), Int(10), Int(1), Bool(false), Int(4)}, 1, 511, 51, 1, false},
      {{Int(1), Int(1), Int(0), Bool(false), Int(4)}, 1, 511, 256, 0, false},
      {{IntVar(6), PersistentInt(3), Bool(true), Int(3)}, 0, 256, 64, -1, true},
      {{Int(2), FlagVar(1), Int(2)}, 2, 20, 1, -1, false},  // a flag of 2 does not count
      {{Int(3), FlagVar(0), Int(2)}, 3, 20, 1, -1, true},
      {{Int(4), Int(9), Int(8), Int(7), Bool(false), Int(5)}, 4, 60, 1, -1, false},
      {{Int(5), Bool(false), Int(2)}, 5, 50, 1, -1, false},
  };
  std::vector<Stage> stages{[](Assembler& a) {
    TransitionsOn(a);
    a.Call(16, {Int(4)}).Pop().Call(17, {Int(2)}).Pop().Call(19, {Int(1), Text("RULE")}).Pop();
    a.Call(18, {Int(3), Text("BG")}).Pop().Call(20, {Int(3), Int(1)}).Pop();
    a.Call(22, {Int(3), Int(0), Int(0), Int(-1), Int(-1)}).Pop();
    ShowAtOnce(a);
  }};
  // Red and blue alternate, so each form has a real change to show and its last picture can be
  // told from its first.
  for (size_t i = 0; i < forms.size(); ++i) {
    const char* next = i % 2 == 0 ? "BG2" : "BG";
    stages.push_back([next, ops = forms[i].operands](Assembler& a) {
      a.Call(18, {Int(3), Text(next)}).Pop();
      for (const Operand& o : ops) a.Push(o);
      a.HostCommand(26).Pop();
    });
  }
  Start(stages);
  // These values are put in before the stages that read them, because the operands refer to
  // variables and are resolved when the command runs.
  gScript->intVars[6] = 0;
  gScript->flags[0] = 1;
  gScript->flags[1] = 2;
  Reach(1);
  Persistent(3) = 4;
  EXPECT_EQ(Pixel(400, 300), red);
  for (size_t i = 0; i < forms.size(); ++i) {
    const EffectForm& f = forms[i];
    Reach(static_cast<int32_t>(i) + 2);
    EXPECT_EQ(gScene->transitionKind, f.kind) << i;
    EXPECT_EQ(gScene->end, f.end) << i;
    EXPECT_EQ(gScene->step, f.step) << i;
    // The rule chip is compared just for the forms that name one; chip 0 was never loaded, and
    // that form must still end on the new picture.
    if (f.ruleChip >= 0) {
      EXPECT_EQ(gScene->ruleChip, f.ruleChip) << i;
    }
    EXPECT_EQ(gSystemState.scriptRunsDuringTransition, f.runsDuring ? 1 : 0) << i;
    if (f.runsDuring) {
      EXPECT_EQ(gSystemState.transitionRunning, 1) << i;  // the script went on at once
      // The script runs on without sleeping, so the test moves the clock.
      for (int pass = 0; pass < 2000 && gSystemState.transitionRunning; ++pass) {
        h.platform.clock.Advance(1);
        h.RunPasses(1);
      }
      EXPECT_EQ(gSystemState.transitionRunning, 0) << i;
    } else {
      EXPECT_EQ(gSystemState.transitionRunning, 0) << i;
    }
    // A rule wipe ends on the new picture blended at 255/256.
    const Bgr expected = i % 2 == 0 ? blue : red;
    // The last blend of 255/256 can leave a byte one off after rounding, so kind 1 is allowed a
    // difference of 1 and the other kinds none.
    for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(Pixel(400, 300)[c], expected[c], f.kind == 1 ? 1 : 0) << i;
    EXPECT_EQ(gScript->operandTop, -1) << i;
  }
  EXPECT_EQ(Boxes(), 0u);
}

// Two ways to skip an effect: the bound setting at 0, and a held Ctrl key while the setting is on.
TEST_F(LayerCommandTest, TransitionsOffShowTheNewPictureInTheSameFrame) {
  Start({
      [](Assembler& a) {
        TransitionsOn(a);
        a.Call(126, {}).Pop();
        a.Call(16, {Int(1)}).Pop().Call(18, {Int(0), Text("BG")}).Pop().Call(20, {Int(0), Int(1)}).Pop();
        a.Call(22, {Int(0), Int(0), Int(0), Int(-1), Int(-1)}).Pop();
        ShowAtOnce(a);
      },
      [](Assembler& a) {
        SetPersistentInt(a, 0, 0);
        a.Call(18, {Int(0), Text("BG2")}).Pop();
        // With transitions on, pace 50 would add 5 per step and need 52 steps; with the setting at
        // 0 the new picture has to be there without any.
        a.Call(26, {Int(0), Int(50), Bool(false), Int(3)}).Pop();
      },
      [](Assembler& a) {
        // Transitions are on again here, so the quick end of this stage can come only from the
        // key.
        SetPersistentInt(a, 0, 1);
        a.Call(18, {Int(0), Text("BG")}).Pop();
        a.Call(26, {Int(0), Int(50), Bool(false), Int(3)}).Pop();
      },
  });
  Reach(1);
  Reach(2);
  EXPECT_EQ(gScene->progress, 0);  // no step ran
  EXPECT_EQ(Pixel(0, 0), blue);
  // Ctrl held finishes a running effect at once, too.
  h.platform.input.Press(plat::key::kLeftControl);
  Reach(3, 50);
  EXPECT_EQ(Pixel(0, 0), red);
}

TEST_F(LayerCommandTest, WindowsOverTheEffectTakeTheOldPictureFromTheWorkImage) {
  // Just the second box has text, and the first show must therefore present one window and not
  // two.
  gMsgBoxes = std::vector<TMsgBox>(2);
  gMsgBoxes[1].pageText.Assign("x");
  // Static, so that the lambda below can count without capturing anything.
  static int presents = 0;
  gScreenParts.presentMessageWindow = [](int32_t) {
    // Paints a white square in the corner, so pixel (0, 0) tells whether the window is on top and
    // (10, 10) shows the scene directly beside it.
    ++presents;
    gScreen->FillRect(0, 0, 10, 10, 255, 255, 255);
  };
  Start({
      [](Assembler& a) {
        TransitionsOn(a);
        // Command 86 asks for message windows to stay over running effects, which is the case
        // under test.
        a.Call(86, {Bool(true)}).Pop();
        a.Call(16, {Int(1)}).Pop().Call(18, {Int(0), Text("BG")}).Pop().Call(20, {Int(0), Int(1)}).Pop();
        a.Call(22, {Int(0), Int(0), Int(0), Int(-1), Int(-1)}).Pop();
        ShowAtOnce(a);
      },
      [](Assembler& a) {
        a.Call(18, {Int(0), Text("BG2")}).Pop();
        a.Call(26, {Int(0), Int(20), Bool(true), Int(3)}).Pop();
      },
  });
  Reach(1);
  EXPECT_EQ(presents, 1);
  EXPECT_EQ(Pixel(0, 0), Rgb(255, 255, 255));
  EXPECT_EQ(Pixel(10, 10), red);
  Reach(2);
  // The screen itself is white at this point. If the old picture had been taken from there, the
  // window would be blended into the effect as part of the scene.
  const uint8_t* old = gOldScreen->PixelAt(0, 0);
  EXPECT_EQ((Bgr{old[0], old[1], old[2]}), red);  // without the window
  // The window is drawn over every step of the effect, and stays over the final picture.
  const int before = presents;
  for (int pass = 0; pass < 2000 && gSystemState.transitionRunning; ++pass) {
    h.platform.clock.Advance(1);
    h.RunPasses(1);
  }
  // Pace 20 gives 256 / 20 = 12 per step, so about 22 steps are needed, and the window has to be
  // presented again for each.
  EXPECT_GE(presents - before, 20);  // steps of 12 to 256
  EXPECT_EQ(Pixel(0, 0), Rgb(255, 255, 255));
  EXPECT_EQ(Pixel(10, 10), blue);
  // The boxes are global, so they are removed for the tests that run after this one.
  gMsgBoxes.clear();
}

// The parameter is the complete operand list of command 26 in push order, with the count as its
// last entry.
struct EffectErrorTest : SceneGameTest, testing::WithParamInterface<std::vector<Operand>> {};

TEST_P(EffectErrorTest, EndsTheProgramWithTheMessage) {
  Start({[ops = GetParam()](Assembler& a) {
    a.Call(16, {Int(1)}).Pop();
    for (const Operand& o : ops) a.Push(o);
    a.HostCommand(26).Pop();
  }});
  gScript->intVars[1] = 0;
  h.RunUntilQuit(100);
  std::vector<std::string> boxes = h.BoxTexts();
  // An assertion that stops the test, because back() on an empty vector is undefined.
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), kEffectError);
}

// The rows cover the ways a call can be malformed: too few operands for the kind, a kind given as
// a text or a flag, a kind outside 0 to 5, an int where the flag belongs, and a text as the pace.
// An int of 1 is not taken for a true flag; the type has to match.
INSTANTIATE_TEST_SUITE_P(
    Forms, EffectErrorTest,
    testing::Values(std::vector<Operand>{Int(0), Int(1)}, std::vector<Operand>{Int(3), Int(1)},
                    std::vector<Operand>{Text("x"), Int(1)}, std::vector<Operand>{FlagVar(0), Int(1)},
                    std::vector<Operand>{Int(6), Bool(false), Int(2)},
                    std::vector<Operand>{Int(-1), Bool(false), Int(2)},
                    std::vector<Operand>{Int(0), Int(3), Int(1), Int(3)},  // the flag an int
                    std::vector<Operand>{Int(0), Int(3), IntVar(0), Int(3)},
                    std::vector<Operand>{Int(0), Text("a"), Bool(false), Int(3)},
                    std::vector<Operand>{Bool(false), Int(3), Bool(false), Int(3)}));

TEST_F(LayerCommandTest, AnimationFormsPopWhatWasPushed) {
  struct Form {
    std::vector<int32_t> operands;  // in push order, the count last
    int32_t animating, frameCount, mode, interval;
    std::vector<int32_t> frames;  // x0, y0, ...
  };
  // Layer 0, animating, mode 0, interval 16 and 40 frames, followed by frame j at source (j, 100 +
  // j). The closing count is 5 + 2 * 40 = 85.
  std::vector<int32_t> forty{0, 1, 0, 16, 40};
  for (int32_t j = 0; j < 40; ++j) forty.insert(forty.end(), {j, 100 + j});
  forty.push_back(85);
  std::vector<int32_t> expectForty;
  // A layer holds at most 32 frames. The rest are dropped, yet their operands must still be
  // popped.
  for (int32_t j = 0; j < 32; ++j) expectForty.insert(expectForty.end(), {j, 100 + j});
  // The rows run on the same layer and build on each other: the stop keeps mode 3, interval 50 and
  // the frame of the row before. In the third row 5 frames are announced, but the count of 9
  // leaves 4 values after the first five, so 2 frames are stored. With a count of 4 the frame
  // number is missing and the layer stays as it was.
  const std::vector<Form> forms = {
      {{0, 1, 3, 50, 1, 10, 20, 7}, 1, 1, 3, 50, {10, 20}},
      {{0, 9, 2}, 0, 1, 3, 50, {10, 20}},                            // stops
      {{0, 1, 2, 30, 5, 1, 2, 3, 4, 9}, 1, 2, 2, 30, {1, 2, 3, 4}},  // frames: only those given
      {forty, 1, 32, 0, 16, expectForty},
      {{0, 1, 0, 16, 1, 5, 6, 99, 8}, 1, 1, 0, 16, {5, 6}},  // an unpaired value is ignored
      {{0, 0, 4, 70, 4}, 1, 1, 0, 16, {5, 6}},               // too few: nothing changes
      {{0, 0, 0, 20, 0, 5}, 0, 0, 0, 20, {}},
  };
  std::vector<Stage> stages{[](Assembler& a) { a.Call(16, {Int(1)}).Pop(); }};
  for (const Form& f : forms) {
    stages.push_back([ops = f.operands](Assembler& a) {
      for (int32_t v : ops) a.Push(Int(v));
      a.HostCommand(142).Pop();
    });
  }
  Start(stages);
  Reach(1);
  for (size_t i = 0; i < forms.size(); ++i) {
    const Form& f = forms[i];
    Reach(static_cast<int32_t>(i) + 2);
    // Whatever the form, the number popped has to follow the count operand; a mistake there would
    // leave values behind for the next command.
    EXPECT_EQ(gScript->operandTop, -1) << i;
    EXPECT_EQ(Layer(0).animating, f.animating) << i;
    EXPECT_EQ(Layer(0).frameCount, f.frameCount) << i;
    EXPECT_EQ(Layer(0).animationMode, f.mode) << i;
    EXPECT_EQ(Layer(0).animationTimer.interval, static_cast<uint32_t>(f.interval)) << i;
    for (size_t j = 0; j < f.frames.size() / 2; ++j) {
      EXPECT_EQ(Layer(0).frameSourceX[j], f.frames[2 * j]) << i << " frame " << j;
      EXPECT_EQ(Layer(0).frameSourceY[j], f.frames[2 * j + 1]) << i << " frame " << j;
    }
    if (i == 0) {
      // The source position follows the frames only from the first tick on.
      EXPECT_EQ(Layer(0).sourceX, 0);
      // 60 ms is past the first form's interval of 50, so one tick falls due and moves the source
      // to frame 0 at (10, 20).
      h.platform.clock.Advance(60);
      h.RunPasses(2);
      EXPECT_EQ(Layer(0).sourceX, 10);
      EXPECT_EQ(Layer(0).sourceY, 20);
    }
  }
}

TEST_F(LayerCommandTest, ImageVariantsFollowTheVariantSetting) {
  // A variant is a file named like the base image with "_DIFF" and the number added. MASK has no
  // variant 12, so layer and chip can part ways.
  Png("FACE", 10, 10, 200, 0, 0);
  Png("FACE_DIFF12", 10, 10, 0, 200, 0);
  Png("FACE_DIFF2", 10, 10, 0, 0, 200);
  Png("MASK", 10, 10, 1, 1, 1);
  Png("MASK_DIFF2", 10, 10, 2, 2, 2);
  // 60 letters and "_DIFF12" make 67, too long for a variant name.
  const std::string longName(60, 'L');
  Start({
      [&](Assembler& a) {
        a.Call(143, {PersistentInt(1)}).Pop();
        a.Call(16, {Int(2)}).Pop().Call(17, {Int(2)}).Pop();
        a.Call(18, {Int(0), Text("face")}).Pop().Call(19, {Int(0), Text("mask")}).Pop();
        // Chip 0 is attached to layer 0, which is how command 144 on that layer comes to switch
        // the chip along with it.
        a.Call(23, {Int(0), Int(0)}).Pop();
        a.Call(18, {Int(1), Text(longName)}).Pop();
      },
      CallStage(144, {Int(0)}), CallStage(144, {Int(0)}), CallStage(144, {Int(0)}),
      CallStage(144, {Int(0)}), CallStage(144, {Int(0)}), CallStage(144, {Int(0)}),
      CallStage(144, {Int(1)}),
      [](Assembler& a) { a.Call(106, {Int(1)}).Pop().Call(144, {Int(1)}).Pop(); },
  });
  // An empty image gives an all-zero colour, so a failed load shows as a wrong colour and nothing
  // is read from a missing pixel.
  auto colour = [](const TLayer& l) {
    const uint8_t* p = l.image->Empty() ? nullptr : l.image->PixelAt(0, 0);
    return p ? Bgr{p[0], p[1], p[2]} : Bgr{};
  };
  Reach(1);
  const size_t boxes = Boxes();  // the long name's failed load
  struct Step {
    int32_t v;
    const char* layer;
    Bgr layerColour;
    const char* chip;
  };
  // A setting of -1 goes back to the base name. Going from variant 12 to -1 and then to 2 shows
  // that the old suffix is removed before a new one is added.
  const Step steps[] = {
      {12, "FACE_DIFF12", Rgb(0, 200, 0), "MASK"},  // no MASK_DIFF12: the chip keeps its name
      {12, "FACE_DIFF12", Rgb(0, 200, 0), "MASK"},  // every digit counts: nothing to do
      {-1, "FACE", Rgb(200, 0, 0), "MASK"},
      {2, "FACE_DIFF2", Rgb(0, 0, 200), "MASK_DIFF2"},
      {-1, "FACE", Rgb(200, 0, 0), "MASK"},
      {-1, "FACE", Rgb(200, 0, 0), "MASK"},  // no variant to drop
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    Persistent(1) = steps[i].v;
    // The variant's file is deleted before the same setting is applied again, so a needless reload
    // would fail and show a box.
    if (i == 1) std::remove(h.Folder().Native("FACE_DIFF12.PNG").c_str());
    Reach(static_cast<int32_t>(i) + 2);
    EXPECT_EQ(Layer(0).name.View(), steps[i].layer) << i;
    EXPECT_EQ(gScene->shownLayers[0].name.View(), steps[i].layer) << i;
    EXPECT_EQ(colour(Layer(0)), steps[i].layerColour) << i;
    EXPECT_EQ(Chip(0).name.View(), steps[i].chip) << i;
    // The shown record of the chip is empty through the first two steps, in which the chip was not
    // switched, and matches the chip's name from the third on.
    EXPECT_EQ(gScene->shownChips[0].name.View(), i < 2 ? "" : steps[i].chip) << i;
  }
  EXPECT_EQ(colour(Chip(0)), Rgb(1, 1, 1));
  // Only the chip's missing variant was looked up in vain, and silently on the command's side.
  std::vector<std::string> texts = h.BoxTexts();
  // The one extra box comes from the lookup of MASK_DIFF12; the command adds no load failure of
  // its own for a variant that does not exist.
  EXPECT_EQ(texts.size(), boxes + 1);
  for (size_t i = boxes; i < texts.size(); ++i) EXPECT_NE(texts[i], kLoadFailed);

  // A variant name that would not fit is refused; an unloaded layer has nothing to switch.
  Persistent(1) = 12;
  Reach(8);
  // No new box either: the name is refused before a file is looked for.
  EXPECT_EQ(Layer(1).name, longName.c_str());
  EXPECT_EQ(h.BoxTexts().size(), boxes + 1);
  Reach(9);
  EXPECT_TRUE(Layer(1).name.IsEmpty());
  EXPECT_EQ(h.BoxTexts().size(), boxes + 1);
}

TEST_F(LayerCommandTest, ResidentChipsAndTheVisibleSwitchWorkOnTheNormalScene) {
  Start({
      [](Assembler& a) {
        a.Call(16, {Int(4)}).Pop().Call(17, {Int(2)}).Pop();
        a.Call(135, {Int(1), Text("chr")}).Pop();
        a.Call(145, {PersistentInt(2)}).Pop();
        // The bound value is 5, yet the records must hold 1: any nonzero setting counts as
        // visible.
        SetPersistentInt(a, 2, 5);
        // Command 146 switches the layer and the chip of the same index. Index 3 has a layer but
        // no chip, and that must pass without a box.
        a.Call(146, {Int(1)}).Pop().Call(146, {Int(3)}).Pop();
      },
      [](Assembler& a) {
        a.Call(135, {Int(1), Text("Chr")}).Pop();
        SetPersistentInt(a, 2, 0);
        a.Call(146, {Int(1)}).Pop();
      },
  });
  Reach(1);
  EXPECT_EQ(Chip(1).name, "CHR");
  // The resident chip is written to the current and the shown record at once, so it needs no show
  // command to take effect.
  EXPECT_EQ(gScene->shownChips[1].name, "CHR");
  EXPECT_EQ(gResidentNames[1], "CHR");
  EXPECT_EQ(Chip(1).image->Width(), 100);
  for (int i : {1, 3}) {
    EXPECT_EQ(Layer(i).visible, 1);
    EXPECT_EQ(gScene->shownLayers[i].visible, 1);
  }
  EXPECT_EQ(Chip(1).visible, 1);
  EXPECT_EQ(gScene->shownChips[1].visible, 1);
  Reach(2);
  EXPECT_EQ(Boxes(), 0u);
  EXPECT_EQ(Layer(1).visible, 0);
  EXPECT_EQ(gScene->shownChips[1].visible, 0);
  // Only index 1 was switched again, so layer 3 keeps the value it got while the setting was 5.
  EXPECT_EQ(Layer(3).visible, 1);
}

TEST_F(LayerCommandTest, ResidentAndVisibleCommandsStayOnTheNormalScene) {
  Start({
      [](Assembler& a) {
        a.Call(16, {Int(2)}).Pop().Call(17, {Int(2)}).Pop();
        a.Call(145, {PersistentInt(2)}).Pop();
        SetPersistentInt(a, 2, 1);
      },
      // While the right-click scene is current: its own tables, the normal scene's records.
      [](Assembler& a) {
        // The table commands act on the current scene, so they size the right-click scene's
        // tables; the count of -2 leaves it with no chips. Commands 135 and 146 go to the normal
        // scene whichever one is current.
        a.Call(16, {Int(1)}).Pop().Call(17, {Int(-2)}).Pop();
        a.Call(135, {Int(1), Text("chr")}).Pop().Call(146, {Int(1)}).Pop();
      },
      // A negative count only frees.
      [](Assembler& a) { a.Call(16, {Int(-3)}).Pop(); },
  });
  Reach(1);
  // The scene is changed between two stages, while no command is running, and is set back before
  // the last stage so that its count of -3 frees the normal scene's layers.
  gScene = gRClickScene;
  Reach(2);
  EXPECT_EQ(gRClickScene->layerCount, 1);
  EXPECT_EQ(gRClickScene->chipCount, 0);
  EXPECT_EQ(gNormalScene->layerCount, 2);
  EXPECT_EQ(gNormalScene->currentChips[1].name.View(), "CHR");
  EXPECT_EQ(gNormalScene->currentLayers[1].visible, 1);
  // The right-click scene has a layer 0 of its own, which must not be touched by the visible
  // switch.
  EXPECT_EQ(gRClickScene->currentLayers[0].visible, 0);
  gScene = gNormalScene;
  Reach(3);
  EXPECT_EQ(gNormalScene->layerCount, 0);
  EXPECT_EQ(gNormalScene->currentLayers, nullptr);
  // Freeing the layers leaves the chip table of the same scene in place.
  EXPECT_EQ(gNormalScene->chipCount, 2);
  EXPECT_EQ(Boxes(), 0u);
}

}  // namespace
