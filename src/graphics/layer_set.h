// A scene: numbered layers (images placed on the screen) and chips (images used as masks or rule
// images), each kept twice: the current records that the layer commands edit and the shown
// records that describe what was last composed. The scene composes its layers into the work
// image and runs the transition effects from the old-screen image to the screen image.
#pragma once
#include <cstdint>
#include <memory>

#include "base/tstring.h"
#include "graphics/clip.h"
#include "graphics/dib_surface.h"
#include "base/interval_timer.h"

constexpr int32_t kMaxAnimationFrames = 32;
constexpr int32_t kStripCounterCount = 128;

// Blend modes of a layer; every other value draws nothing.
constexpr int32_t kBlendPlain = -1;
constexpr int32_t kBlendBrightness = 0;
constexpr int32_t kBlendRuleMask = 1;

// One layer or chip record.
struct TLayer {
  // Current records own an image from creation on (empty until loaded); shown records hold one
  // only while a redraw needs the image of the last composition.
  std::unique_ptr<TDIBSurface> image;
  int32_t chip = -1;  // the chip whose image masks this layer; -1 none
  int32_t x = 0, y = 0;
  int32_t sourceX = 0, sourceY = 0;
  int32_t width = 0, height = 0;
  TString name;
  int32_t blendMode = kBlendPlain;
  int32_t blendParameter = 0;  // brightness delta (mode 0) or rule level (mode 1)
  uint8_t visible = 0;
  uint8_t hideWithWindows = 0;
  uint8_t animating = 0;
  int32_t animationMode = 0;  // kept and saved, not used in drawing
  int32_t frameCount = 0;
  int32_t currentFrame = 0;
  TIntervalTimer animationTimer;
  int32_t frameSourceX[kMaxAnimationFrames] = {};
  int32_t frameSourceY[kMaxAnimationFrames] = {};
  uint8_t frameChanged = 0;
};

class TLayerSet {
 public:
  using StepOperation = bool (TLayerSet::*)();

  TLayerSet() { Clear(); }
  ~TLayerSet();
  TLayerSet(const TLayerSet&) = delete;
  TLayerSet& operator=(const TLayerSet&) = delete;

  // No records, the images detached, no transition, brightness never set.
  void Clear();
  // Frees every record (and its image), then Clear: the set must be attached again.
  void FreeAll();
  // Makes n current and n shown records of layers, or of chips, when that kind has none yet.
  void CreateLayers(int32_t n, bool chips);
  void FreeLayers();
  void FreeChipLayers();
  // Stores the three images; the view becomes the whole work image.
  void Attach(TDIBSurface* screen, TDIBSurface* work, TDIBSurface* oldScreen);
  void SetViewRect(int32_t x, int32_t y, int32_t w, int32_t h);

  // The rectangle (sx, sy, w, h) of current layer i's image onto the target at (x, y): copied
  // when the layer names no chip, blended through the chip's image when it does. Nothing when the
  // layer, its image or its chip is gone or empty, so that pieces drawn by index survive a freed
  // or re-created layer.
  void DrawLayerPiece(TDIBSurface& target, int32_t i, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx,
                      int32_t sy) const;
  // Clips layer i of the shown or current records against the view into `clip`; true when
  // something remains. A layer index outside the table clips to nothing.
  bool ClipLayer(int32_t i, bool shown);
  // Draws the clipped layer i with blend mode 0 or 1 onto the target.
  void DrawBlendedLayer(int32_t i, bool shown, TDIBSurface& target);
  // The visible current layers into the work image (not cleared first), the brightness shift,
  // and the current settings into the shown records.
  void ComposeCurrent();
  // The shown layers onto the screen image, without those hidden with the message windows.
  void DrawShownToScreen();
  // The shown layers onto the work image, those hidden with the windows included.
  void DrawShownToWork();
  // Advances the animation of current layer i; false when it has no frames to advance to.
  bool NextAnimationFrame(int32_t i);

  // Transitions. SetTransition selects the kind and restarts it; SetTransitionPace sets the end
  // value, the step per tick and the rule chip from the effect parameters of the selected kind.
  void SetTransition(int32_t kind);
  void SetTransitionPace(int32_t p0, int32_t p1);
  // One step of the selected effect; true when it has finished. A scene without a selected
  // effect, or without its images, is finished at once.
  bool StepTransition();
  bool StepCrossFade();
  bool StepRuleWipe();
  bool StepVerticalBlinds();
  bool StepHorizontalBlinds();
  bool StepStaggeredColumns();
  bool StepStaggeredRows();

  std::unique_ptr<TLayer[]> currentLayers;
  std::unique_ptr<TLayer[]> shownLayers;
  int32_t layerCount = 0;
  std::unique_ptr<TLayer[]> currentChips;
  std::unique_ptr<TLayer[]> shownChips;
  int32_t chipCount = 0;
  TIntervalTimer effectTimer;
  int32_t viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
  TDIBSurface* screenImage = nullptr;
  TDIBSurface* workImage = nullptr;
  TDIBSurface* oldScreenImage = nullptr;
  TBlitRect clip;  // the last clipped layer
  int32_t transitionKind = -1;
  int32_t progress = 0;
  int32_t end = 0;
  int32_t ruleChip = 0;
  int32_t step = 0;
  int32_t stripCounters[kStripCounterCount] = {};
  int32_t brightnessFlag = -1;  // 0 on, -1 never set, anything else off
  int32_t brightnessDelta = -1;
  int32_t shownBrightnessFlag = -1;
  int32_t shownBrightnessDelta = -1;
  StepOperation stepOperation = nullptr;

 private:
  // The image of chip c for the shown or current drawing; null when c names no chip.
  const TDIBSurface* ChipImage(int32_t c, bool shown) const;
  void DrawClippedLayer(int32_t i, bool shown, TDIBSurface& target, bool blendedOnly);
  void DrawShown(TDIBSurface* target, bool withHidden);
  void ApplyBrightness(TDIBSurface& target, int32_t flag, int32_t delta);
  // The common end of every step: true at the end value, else the progress moves on.
  bool FinishStep();
  bool StepStrips(bool rows, bool staggered);
};

extern TLayerSet* gNormalScene;
extern TLayerSet* gRClickScene;
extern TLayerSet* gScene;  // the scene in use: the normal one, or the right-click menu's
// &gRClickScene while the right-click scene is current, else &gNormalScene: what objects that
// draw from a scene's layers by index keep, so that they follow the scene as it is re-created.
TLayerSet* const* CurrentSceneSlot();

// The images of the screen, all 800 x 600 x 24 but the thumbnail, which stays empty until a
// thumbnail is taken.
extern TDIBSurface* gScreen;         // what the window shows
extern TDIBSurface* gWorkSurface;    // the composed scene
extern TDIBSurface* gOldScreen;      // the picture before a transition
extern TDIBSurface* gCleanSurface;   // the scene before buttons, maps and windows
extern TDIBSurface* gThumbnailSurface;

// Points the frame driver's layer and transition services at gScene and the screen images.
void InstallSceneServices();
// The services themselves, for tests that wrap them.
void AnimateSceneLayers();
bool SceneTransitionTimerTicked();
bool StepSceneTransition();
void ShowTransitionFinalImage();
void PresentScreen();
void RedrawAnimatedSceneLayers(bool windowsHidden);
void SelectScene(int32_t mode);
