// A scene: numbered layers (images placed on the screen) and chips (images used as masks or rule
// images), and their composition into the work image.
#include "graphics/layer_set.h"

#include <algorithm>
#include <limits>
#include <new>

namespace {

std::unique_ptr<TLayer[]> MakeRecords(int32_t n) {
  // Counts come from scripts: a count that cannot be had makes no records.
  return std::unique_ptr<TLayer[]>(new (std::nothrow) TLayer[static_cast<size_t>(n)]);
}

// Values beyond the 32-bit range stop at its ends instead of wrapping round to the other side.
int32_t Saturate(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

TLayerSet::~TLayerSet() {
  FreeAll();
  effectTimer.Reset();
}

// Null images make composing and drawing skip their targets, and a brightness flag of -1 keeps
// ApplyBrightness idle. The view rectangle and the effect's progress are not touched.
void TLayerSet::Clear() {
  currentLayers.reset();
  shownLayers.reset();
  layerCount = 0;
  currentChips.reset();
  shownChips.reset();
  chipCount = 0;
  screenImage = workImage = oldScreenImage = nullptr;
  transitionKind = -1;
  brightnessFlag = brightnessDelta = shownBrightnessFlag = shownBrightnessDelta = -1;
}

void TLayerSet::FreeAll() {
  FreeLayers();
  FreeChipLayers();
  Clear();
}

// Existing records are never resized: a second call does nothing until that kind has been freed.
void TLayerSet::CreateLayers(int32_t n, bool chips) {
  std::unique_ptr<TLayer[]>& current = chips ? currentChips : currentLayers;
  if (current || n <= 0) return;
  std::unique_ptr<TLayer[]> made = MakeRecords(n);
  std::unique_ptr<TLayer[]> shown = MakeRecords(n);
  // Both tables must exist before either is stored, so a failed allocation leaves the set without
  // records and its count unchanged.
  if (!made || !shown) return;
  for (int32_t i = 0; i < n; ++i) made[i].image = std::make_unique<TDIBSurface>();
  current = std::move(made);
  (chips ? shownChips : shownLayers) = std::move(shown);
  (chips ? chipCount : layerCount) = n;
}

void TLayerSet::FreeLayers() {
  currentLayers.reset();
  shownLayers.reset();
  // The index checks elsewhere compare against this count, so it has to fall to zero together with
  // the tables.
  layerCount = 0;
}

void TLayerSet::FreeChipLayers() {
  currentChips.reset();
  shownChips.reset();
  chipCount = 0;
}

// The images are only pointed to and must outlive their use here. The view is reset, so a narrower
// one has to be set after attaching.
void TLayerSet::Attach(TDIBSurface* screen, TDIBSurface* work, TDIBSurface* oldScreen) {
  screenImage = screen;
  workImage = work;
  oldScreenImage = oldScreen;
  viewX = 0;
  viewY = 0;
  viewWidth = work ? work->Width() : 0;
  viewHeight = work ? work->Height() : 0;
}

void TLayerSet::SetViewRect(int32_t x, int32_t y, int32_t w, int32_t h) {
  viewX = x;
  viewY = y;
  viewWidth = w;
  viewHeight = h;
}

// Visibility, blend mode, the view and the shared clip play no part here; only the image and chip
// of the current record count.
void TLayerSet::DrawLayerPiece(TDIBSurface& target, int32_t i, int32_t x, int32_t y, int32_t w, int32_t h,
                               int32_t sx, int32_t sy) const {
  if (i < 0 || i >= layerCount) return;
  const TLayer& layer = currentLayers[i];
  if (!layer.image || layer.image->Empty()) return;
  if (layer.chip < 0) {
    target.CopyRectFrom(*layer.image, x, y, w, h, sx, sy);
    return;
  }
  // A chip number past the table draws nothing here, whereas DrawClippedLayer treats it as no chip
  // and draws without a mask.
  if (layer.chip >= chipCount) return;
  const TLayer& chip = currentChips[layer.chip];
  if (!chip.image || chip.image->Empty()) return;
  target.MaskBlend(*layer.image, x, y, w, h, sx, sy, *chip.image);
}

// The result goes into the shared clip, which DrawClippedLayer reads, so each call replaces the
// rectangle of the layer clipped before.
bool TLayerSet::ClipLayer(int32_t i, bool shown) {
  if (i < 0 || i >= layerCount) {
    clip = TBlitRect{};
    return false;
  }
  const TLayer& r = shown ? shownLayers[i] : currentLayers[i];
  // 64-bit sums: positions and sizes come from scripts.
  int64_t x = r.x, y = r.y, w = r.width, h = r.height, sx = r.sourceX, sy = r.sourceY;
  const int64_t vx = viewX, vy = viewY, vr = vx + viewWidth, vb = vy + viewHeight;
  // Cutting the left edge moves the source along with it: with the view at 0, x = -50, width 200
  // and source 10 become x = 0, width 150 and source 60.
  if (x < vx) {
    w -= vx - x;
    sx += vx - x;
    x = vx;
  }
  // The right edge is cut after the left one, so the test uses the position and width that remain.
  if (x + w > vr) w = vr - x;
  if (y < vy) {
    h -= vy - y;
    sy += vy - y;
    y = vy;
  }
  if (y + h > vb) h = vb - y;
  clip = TBlitRect{Saturate(x), Saturate(y), Saturate(sx), Saturate(sy), Saturate(w), Saturate(h)};
  return w > 0 && h > 0;
}

// A shown drawing prefers the image kept in the shown record and otherwise uses the current one.
// An existing but empty chip image is still returned, so the blend draws nothing rather than
// falling back to a plain copy.
const TDIBSurface* TLayerSet::ChipImage(int32_t c, bool shown) const {
  if (c < 0 || c >= chipCount) return nullptr;  // names no chip: drawn without one
  if (shown && shownChips[c].image) return shownChips[c].image.get();
  return currentChips[c].image.get();
}

// ClipLayer must have returned true for the same layer and the same kind of records just before,
// since the rectangle comes from clip.
void TLayerSet::DrawClippedLayer(int32_t i, bool shown, TDIBSurface& target, bool blendedOnly) {
  if (i < 0 || i >= layerCount) return;
  const TLayer& r = shown ? shownLayers[i] : currentLayers[i];
  // Shown records often hold no image; the last composed settings are then applied to the current
  // record's image.
  const TDIBSurface* image = r.image ? r.image.get() : currentLayers[i].image.get();
  if (!image || image->Empty()) return;
  const TDIBSurface* chip = ChipImage(r.chip, shown);
  const TBlitRect& c = clip;
  switch (r.blendMode) {
    case kBlendBrightness:
      if (chip) {
        target.BrightnessMaskBlend(*image, c.dx, c.dy, c.w, c.h, c.sx, c.sy, *chip, r.blendParameter);
      } else {
        target.AddBrightness(*image, c.dx, c.dy, c.w, c.h, c.sx, c.sy, r.blendParameter);
      }
      return;
    case kBlendRuleMask:
      // Without a chip there is no rule image, so the layer is left out instead of being copied.
      if (chip) target.RuleMask(*image, c.dx, c.dy, c.w, c.h, c.sx, c.sy, *chip, r.blendParameter);
      return;
    default:
      // Every negative mode counts as plain, not just -1, and is skipped when only blended layers
      // are wanted.
      if (r.blendMode >= 0 || blendedOnly) return;  // 2 and above draw nothing
      if (chip) {
        target.MaskBlend(*image, c.dx, c.dy, c.w, c.h, c.sx, c.sy, *chip);
      } else {
        target.CopyRectFrom(*image, c.dx, c.dy, c.w, c.h, c.sx, c.sy);
      }
  }
}

void TLayerSet::DrawBlendedLayer(int32_t i, bool shown, TDIBSurface& target) {
  DrawClippedLayer(i, shown, target, true);
}

// Source and target are the same image at the same position, so the view is shifted in place, and
// a second call would shift it again.
void TLayerSet::ApplyBrightness(TDIBSurface& target, int32_t flag, int32_t delta) {
  if (flag != 0) return;
  target.AddBrightness(target, viewX, viewY, viewWidth, viewHeight, viewX, viewY, delta);
}

void TLayerSet::ComposeCurrent() {
  if (workImage) {
    // Layers are drawn from the highest number down, which leaves layer 0 on top.
    for (int32_t i = layerCount - 1; i >= 0; --i) {
      if (currentLayers[i].visible && ClipLayer(i, false)) DrawClippedLayer(i, false, *workImage, false);
    }
    ApplyBrightness(*workImage, brightnessFlag, brightnessDelta);
  }
  // Images and animation fields are left out: an image has a single owner, and animation runs on
  // the current records alone.
  auto copySettings = [](const TLayer* from, TLayer* to, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      const TLayer& f = from[i];
      TLayer& t = to[i];
      t.chip = f.chip;
      t.x = f.x;
      t.y = f.y;
      t.sourceX = f.sourceX;
      t.sourceY = f.sourceY;
      t.width = f.width;
      t.height = f.height;
      t.name = f.name;
      t.blendMode = f.blendMode;
      t.blendParameter = f.blendParameter;
      t.visible = f.visible;
      t.hideWithWindows = f.hideWithWindows;
    }
  };
  // The settings are copied even when no work image is attached.
  copySettings(currentLayers.get(), shownLayers.get(), layerCount);
  copySettings(currentChips.get(), shownChips.get(), chipCount);
  shownBrightnessFlag = brightnessFlag;
  shownBrightnessDelta = brightnessDelta;
}

void TLayerSet::DrawShown(TDIBSurface* target, bool withHidden) {
  if (!target) return;
  for (int32_t i = layerCount - 1; i >= 0; --i) {
    const TLayer& r = shownLayers[i];
    if (!r.visible || (r.hideWithWindows && !withHidden)) continue;
    if (ClipLayer(i, true)) DrawClippedLayer(i, true, *target, false);
  }
  // The shift comes after the layers so that it covers all of them, using the values saved at the
  // last composition.
  ApplyBrightness(*target, shownBrightnessFlag, shownBrightnessDelta);
}

void TLayerSet::DrawShownToScreen() { DrawShown(screenImage, false); }

void TLayerSet::DrawShownToWork() { DrawShown(workImage, true); }

bool TLayerSet::NextAnimationFrame(int32_t i) {
  if (i < 0 || i >= layerCount) return false;
  TLayer& r = currentLayers[i];
  // The frame arrays hold 32 entries, so a larger count is cut to that.
  int32_t count = std::min(r.frameCount, kMaxAnimationFrames);
  if (count <= 0) return false;
  // The index can be out of range when the frame count has shrunk; the animation then restarts at
  // frame 0.
  if (r.currentFrame < 0 || r.currentFrame >= count) r.currentFrame = 0;
  r.sourceX = r.frameSourceX[r.currentFrame];
  r.sourceY = r.frameSourceY[r.currentFrame];
  // currentFrame names the frame to show next: with three frames and index 2, this call shows
  // frame 2 and leaves 0.
  if (++r.currentFrame >= count) r.currentFrame = 0;
  return true;
}
