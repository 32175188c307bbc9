// The host commands that build the scene: layer and chip tables, images, positions, blends, the
// view, the brightness shift, cell animations, image variants and the transition.
#include "commands/layer_commands.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "base/message_box.h"
#include "base/resource.h"
#include "graphics/layer_set.h"
#include "scenes/screen_redraw.h"
#include "save/title_data.h"
#include "script/command_table.h"
#include "script/frame_driver.h"
#include "script/int_operand.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "script/text_expansion.h"
#include "shell/input_manager.h"
#include "shell/window.h"

namespace {

constexpr size_t kNameBufferSize = 64;  // at most 63 bytes of name
constexpr int32_t kMaxNameLength = static_cast<int32_t>(kNameBufferSize) - 1;
constexpr const char* kDiffMarker = "_DIFF";
constexpr int32_t kDiffMarkerLength = 5;

int32_t PopInt() { return gScript->Pop().value; }

TLayer* Record(TLayerSet* scene, int32_t i, bool chip) {
  if (!scene) return nullptr;
  if (chip) return (i >= 0 && i < scene->chipCount) ? &scene->currentChips[i] : nullptr;
  return (i >= 0 && i < scene->layerCount) ? &scene->currentLayers[i] : nullptr;
}

TLayer* ShownRecord(TLayerSet* scene, int32_t i, bool chip) {
  if (!Record(scene, i, chip)) return nullptr;
  return chip ? &scene->shownChips[i] : &scene->shownLayers[i];
}

TDIBSurface& ImageOf(TLayer& record) {
  if (!record.image) record.image = std::make_unique<TDIBSurface>();
  return *record.image;
}

// Applies `change` to layer i of gScene when it exists, and finishes.
template <typename Change>
int32_t ChangeLayer(int32_t i, Change change) {
  if (TLayer* layer = Record(gScene, i, false)) change(*layer);
  return FinishCommand();
}

// Loads the image of an expanded name into the record unless it already has that name; the
// stored name becomes the upper-cased one, also when the load fails. True when the name changed.
bool LoadNamedImage(TLayer& record, const char* expanded, TString& upper) {
  upper = TString(expanded).ToUpper();
  if (upper == record.name) return false;
  if (!LoadImageFile(TString(expanded), &ImageOf(record))) {
    ShowBox(MainWindowHandle(), SJ("画像読み込みに失敗 in LoadLayer()"), "error");
  }
  record.name = upper;
  return true;
}

int32_t LoadRecord(bool chip) {
  TQSBValue name = gScript->Pop();
  int32_t i = PopInt();
  char expanded[kNameBufferSize];
  TLayer* record = Record(gScene, i, chip);
  TString upper;
  if (record && ExpandStringOperand(name, expanded, sizeof expanded)) {
    LoadNamedImage(*record, expanded, upper);
  }
  return FinishCommand();
}

int32_t CreateRecords(bool chip) {
  int32_t n = PopInt();
  if (gScene) {
    if (chip) {
      gScene->FreeChipLayers();
    } else {
      gScene->FreeLayers();
    }
    gScene->CreateLayers(n, chip);  // n of 0 or less makes none
  }
  return FinishCommand();
}

// ---- StartupGraphicEffect -------------------------------------------------------------------------


// A bool literal, or a flag variable that counts only when it is exactly 1.
bool PopRunDuringFlag(bool& out) {
  TQSBValue v = gScript->Pop();
  if (v.type == kValBool) {
    out = v.value != 0;
    return true;
  }
  if (v.type == kValFlagRef) {
    out = gScript->GetFlag(v.value) == 1;
    return true;
  }
  return false;
}

int32_t EffectArgumentError() {
  ShowBox(MainWindowHandle(), SJ("Effect指定引数が不正です in StartupGraphicEffect()"), "error");
  return FailCommand();
}

bool ScreenImagesReady() { return gScene && gScreen && gWorkSurface && gOldScreen && gCleanSurface; }

// The composed scene with buttons and maps into the work image, its clean copy kept.
void ComposeScene() {
  gScene->ComposeCurrent();
  gCleanSurface->CopyFrom(*gWorkSurface);
  DrawButtonsAndMaps(*gWorkSurface);
}

void ShowSceneAtOnce() {
  ComposeScene();
  gScreen->CopyFrom(*gWorkSurface);
  if (gCommand.overEffect) {
    DrawChoiceMenuIfUp();
    PresentMessageWindowsWithText();
  }
  PresentScreen();
}

bool TransitionsSuppressed() {
  const TSettingSlots& slots = gSystemState.settings;
  return (gInput && IsSkipHeld()) || slots.skipMode || gScript->GetPersistentInt(slots.effectVar) == 0;
}

// The number of operands a command may still pop: a count from a script never reaches below the
// operand stack.
int32_t Stacked(int32_t wanted) { return std::clamp(wanted, 0, gScript->operandTop + 1); }

// ---- ApplyLayerDiff ---------------------------------------------------------------------------------

// The byte offset of the last "_DIFF" (on a character boundary), -1 when there is none.
int32_t DiffMarkerAt(const TString& name) { return name.ReverseFind(kDiffMarker) - 1; }

// The number written by every digit right after the marker; -1 when no digit follows.
int32_t VariantAfter(const TString& name, int32_t marker) {
  std::string_view text = name.View();
  size_t at = static_cast<size_t>(marker + kDiffMarkerLength);
  int64_t value = -1;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = std::min<int64_t>((value < 0 ? 0 : value) * 10 + (text[at] - '0'), INT32_MAX);
  }
  return static_cast<int32_t>(value);
}

// The name of variant v >= 0 of `name`; false when it would not fit a name field.
bool VariantName(const TString& name, int32_t v, TString& out) {
  out = name.ConcatText(kDiffMarker).Concat(TString::CreateFromInt(v)).ToUpper();
  return out.Length() <= kMaxNameLength;
}

}  // namespace

int32_t CreateLayers() { return CreateRecords(false); }
int32_t CreateChipLayers() { return CreateRecords(true); }
int32_t LoadLayer() { return LoadRecord(false); }
int32_t LoadChipLayer() { return LoadRecord(true); }

int32_t SetLayerVisible() {
  uint8_t flag = PopInt() != 0 ? 1 : 0;
  return ChangeLayer(PopInt(), [&](TLayer& l) { l.visible = flag; });
}

int32_t SetLayerPosition() {
  int32_t y = PopInt();
  int32_t x = PopInt();
  return ChangeLayer(PopInt(), [&](TLayer& l) {
    l.x = x;
    l.y = y;
  });
}

int32_t SetLayerSource() {
  int32_t h = PopInt();
  int32_t w = PopInt();
  int32_t sy = PopInt();
  int32_t sx = PopInt();
  return ChangeLayer(PopInt(), [&](TLayer& l) {
    l.sourceX = sx;
    l.sourceY = sy;
    l.width = w < 0 ? ImageOf(l).Width() : w;
    l.height = h < 0 ? ImageOf(l).Height() : h;
  });
}

int32_t SetLayerChip() {
  int32_t chip = PopInt();
  return ChangeLayer(PopInt(), [&](TLayer& l) { l.chip = chip; });
}

int32_t SetLayerBlend() {
  int32_t parameter = PopInt();
  int32_t mode = PopInt();
  return ChangeLayer(PopInt(), [&](TLayer& l) {
    l.blendMode = mode;
    l.blendParameter = parameter;
  });
}

int32_t SetViewRect() {
  int32_t h = PopInt();
  int32_t w = PopInt();
  int32_t y = PopInt();
  int32_t x = PopInt();
  if (gScene) gScene->SetViewRect(x, y, w, h);
  return FinishCommand();
}

int32_t StartupGraphicEffect() {
  // With windows drawn over the effect, the old picture is the last composition without them.
  TDIBSurface* oldPicture = gScreen;
  if (gCommand.overEffect && AnyMessageWindowHasText()) oldPicture = gWorkSurface;
  ReadInputIfActive();
  int32_t n = PopInt();
  if (n == 1) {
    int32_t kind = 0;
    if (!PopIntValue(kind) || kind >= 0) return EffectArgumentError();
    if (ScreenImagesReady()) ShowSceneAtOnce();
    return FinishCommand();
  }
  bool runDuring = false;
  if (!PopRunDuringFlag(runDuring)) return EffectArgumentError();
  int32_t parameters[2] = {0, 0};  // a parameter the count does not supply is 0
  const int32_t count = Stacked(n - 2);
  for (int32_t j = 0; j < count; ++j) {
    int32_t p = 0;
    if (!PopIntValue(p)) return EffectArgumentError();
    if (j < 2) parameters[j] = p;
  }
  int32_t kind = 0;
  if (!PopIntValue(kind) || kind < 0 || kind > 5) return EffectArgumentError();
  if (!ScreenImagesReady() || !oldPicture) return FinishCommand();

  gScene->SetTransition(kind);
  gScene->SetTransitionPace(parameters[0], parameters[1]);
  gOldScreen->CopyFrom(*oldPicture);
  ComposeScene();
  if (TransitionsSuppressed()) {
    gScreen->CopyFrom(*gWorkSurface);
    if (gCommand.overEffect) {
      if (ChoiceMenuIsUp()) {
        gScreenParts.drawChoiceMenu();
      } else {
        PresentMessageWindowsWithText();
      }
    }
    PresentScreen();
    return FinishCommand();
  }
  gSystemState.transitionRunning = 1;
  gSystemState.scriptRunsDuringTransition = runDuring ? 1 : 0;
  return FinishCommand();
}

int32_t SetEffectInterval() {
  int32_t ms = PopInt();
  if (gScene) gScene->effectTimer.SetInterval(static_cast<uint32_t>(ms));
  return FinishCommand();
}

int32_t SetSceneBrightness() {
  int32_t delta = PopInt();
  int32_t mode = PopInt();
  if (gScene) {
    gScene->brightnessFlag = mode;
    gScene->brightnessDelta = delta;
  }
  return FinishCommand();
}

int32_t SetLayerHideWithWindows() {
  uint8_t flag = PopInt() != 0 ? 1 : 0;
  return ChangeLayer(PopInt(), [&](TLayer& l) { l.hideWithWindows = flag; });
}

int32_t UnloadLayer() {
  return ChangeLayer(PopInt(), [](TLayer& l) {
    ImageOf(l).Release();
    l.name.Clear();
    l.visible = 0;
    l.hideWithWindows = 0;
  });
}

int32_t UnloadChipLayer() {
  if (TLayer* chip = Record(gScene, PopInt(), true)) {
    ImageOf(*chip).Release();
    chip->name.Clear();
  }
  return FinishCommand();
}

int32_t GetLayerSize() {
  int32_t heightVar = PopInt();
  int32_t widthVar = PopInt();
  return ChangeLayer(PopInt(), [&](TLayer& l) {
    gScript->SetIntVar(widthVar, l.image ? l.image->Width() : 0);
    gScript->SetIntVar(heightVar, l.image ? l.image->Height() : 0);
  });
}

int32_t LoadResidentChipLayer() {
  TQSBValue name = gScript->Pop();
  int32_t i = PopInt();
  char expanded[kNameBufferSize];
  TLayer* chip = i < kResidentChipCount ? Record(gNormalScene, i, true) : nullptr;
  TString upper;
  if (chip && ExpandStringOperand(name, expanded, sizeof expanded) &&
      LoadNamedImage(*chip, expanded, upper)) {
    gNormalScene->shownChips[i].name = upper;
    gResidentNames[i] = upper;
    SetTitleDataChipName(i, upper);
  }
  return FinishCommand();
}

int32_t SetLayerAnimation() {
  int32_t n = PopInt();
  // Every operand the count names is popped, whatever it is; values[0] was pushed first.
  std::vector<int32_t> values(static_cast<size_t>(Stacked(n)));
  for (size_t j = values.size(); j-- > 0;) values[j] = PopInt();
  TLayer* layer = values.empty() ? nullptr : Record(gScene, values[0], false);
  if (!layer) return FinishCommand();
  if (n < 3) {
    layer->animating = 0;
    return FinishCommand();
  }
  if (values.size() < 5) return FinishCommand();  // too few for an animation
  const int32_t pairs = static_cast<int32_t>((values.size() - 5) / 2);
  const int32_t frames = std::clamp(values[4], 0, std::min(pairs, kMaxAnimationFrames));
  layer->animating = values[1] != 0 ? 1 : 0;
  layer->animationMode = values[2];
  layer->frameCount = frames;
  layer->animationTimer.SetInterval(static_cast<uint32_t>(values[3]));
  layer->currentFrame = 0;
  for (int32_t j = 0; j < frames; ++j) {
    layer->frameSourceX[j] = values[5 + 2 * static_cast<size_t>(j)];
    layer->frameSourceY[j] = values[6 + 2 * static_cast<size_t>(j)];
  }
  return FinishCommand();
}

int32_t ApplyLayerDiff() {
  int32_t v = gScript->GetPersistentInt(gSystemState.settings.layerDiffVar);
  int32_t i = PopInt();
  TLayer* layer = Record(gNormalScene, i, false);
  if (!layer || layer->name.IsEmpty()) return FinishCommand();
  const TString name = layer->name;
  const int32_t marker = DiffMarkerAt(name);
  TString newName;
  if (v < 0) {
    if (marker < 0) return FinishCommand();
    newName = name.Mid(1, marker);
  } else {
    if (marker >= 0 && VariantAfter(name, marker) == v) return FinishCommand();
    if (!VariantName(name, v, newName)) return FinishCommand();
  }
  LoadImageFile(newName, &ImageOf(*layer));  // a missing variant is not reported
  layer->name = newName;
  ShownRecord(gNormalScene, i, false)->name = newName;

  // The chip with the layer's own index follows the layer.
  TLayer* chip = Record(gNormalScene, i, true);
  if (layer->chip < 0 || !chip) return FinishCommand();
  TString chipName;
  if (v < 0) {
    chipName = chip->name.Mid(1, marker);  // Mid keeps a shorter name whole
  } else if (!VariantName(chip->name, v, chipName)) {
    return FinishCommand();
  }
  if (LoadImageFile(chipName, &ImageOf(*chip))) {
    chip->name = chipName;
    ShownRecord(gNormalScene, i, true)->name = chipName;
  }
  return FinishCommand();
}

int32_t ApplyLayerVisible() {
  uint8_t visible = gScript->GetPersistentInt(gSystemState.settings.layerVisibleVar) != 0 ? 1 : 0;
  int32_t i = PopInt();
  for (bool chip : {false, true}) {
    if (TLayer* current = Record(gNormalScene, i, chip)) {
      current->visible = visible;
      ShownRecord(gNormalScene, i, chip)->visible = visible;
    }
  }
  return FinishCommand();
}
