// The six transition effects of a scene: each step draws the picture for the current progress
// onto the screen image (S) from the old-screen image (O, the old picture) and the work image
// (W, the new picture), then moves the progress on by the step.
#include <algorithm>
#include <cstring>

#include "graphics/layer_set.h"

namespace {

constexpr int32_t kBlindWidth = 20;  // columns (rows) per strip
constexpr int32_t kColumnBlinds = 40;
constexpr int32_t kRowBlinds = 30;

// Copies single columns of the source into the target over rows y .. y + h - 1. One pass over the
// rows costs far less than one pass over the rows per column.
void CopyColumns(TDIBSurface& target, const TDIBSurface& source, int32_t* xs, int32_t count,
                 int32_t y, int32_t h) {
  if (count == 0 || target.Empty() || source.Empty()) return;
  if (target.BytesPerPixel() != source.BytesPerPixel()) {
    for (int32_t i = 0; i < count; ++i) target.CopyRectFrom(source, xs[i], y, 1, h, xs[i], y);
    return;
  }
  const int32_t width = std::min(target.Width(), source.Width());
  TBlitRect r{0, y, 0, y, width, h};
  if (!ClipBlit(r, target.Extent(), {source.Extent()})) return;
  int32_t inside = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (xs[i] >= 0 && xs[i] < width) xs[inside++] = xs[i];
  }
  const size_t bytes = static_cast<size_t>(target.BytesPerPixel());
  for (int32_t row = r.dy; row < r.dy + r.h; ++row) {
    uint8_t* d = target.PixelAt(0, row);
    const uint8_t* s = source.PixelAt(0, row);
    for (int32_t i = 0; i < inside; ++i) {
      const size_t at = static_cast<size_t>(xs[i]) * bytes;
      if (bytes == 3) {  // the drawing surfaces: a fixed-size move, not a library call
        d[at] = s[at];
        d[at + 1] = s[at + 1];
        d[at + 2] = s[at + 2];
      } else {
        std::memcpy(d + at, s + at, bytes);
      }
    }
  }
}

}  // namespace

void TLayerSet::SetTransition(int32_t kind) {
  static constexpr StepOperation kOperations[] = {
      &TLayerSet::StepCrossFade,        &TLayerSet::StepRuleWipe,
      &TLayerSet::StepVerticalBlinds,   &TLayerSet::StepHorizontalBlinds,
      &TLayerSet::StepStaggeredColumns, &TLayerSet::StepStaggeredRows,
  };
  transitionKind = kind;
  progress = 0;
  std::memset(stripCounters, 0, sizeof stripCounters);
  if (kind >= 0 && kind < 6) stepOperation = kOperations[kind];
}

void TLayerSet::SetTransitionPace(int32_t p0, int32_t p1) {
  // A step that rounds to 0 would never reach the end: it is at least 1.
  auto stepOf = [](int32_t ticks) { return ticks > 0 ? std::max(256 / ticks, 1) : 256; };
  switch (transitionKind) {
    case 0:
      end = 256;
      step = stepOf(p0);
      break;
    case 1:
      end = 511;
      step = stepOf(p1 / 2);
      ruleChip = p0;
      break;
    case 2:
    case 3:
      end = 20;
      step = 1;
      break;
    case 4:
      end = 60;
      step = 1;
      break;
    case 5:
      end = 50;
      step = 1;
      break;
    default:
      break;
  }
}

bool TLayerSet::StepTransition() {
  if (transitionKind < 0 || transitionKind > 5 || !stepOperation) return true;
  if (!screenImage || !workImage || !oldScreenImage) return true;
  return (this->*stepOperation)();
}

bool TLayerSet::FinishStep() {
  if (progress >= end) return true;
  int64_t next = int64_t{progress} + std::max(step, 1);
  progress = static_cast<int32_t>(std::min<int64_t>(next, end));
  return false;
}

bool TLayerSet::StepCrossFade() {
  screenImage->CrossFade(*oldScreenImage, *workImage, viewX, viewY, viewWidth, viewHeight, viewX,
                         viewY, std::clamp(progress, 0, 256));
  return FinishStep();
}

bool TLayerSet::StepRuleWipe() {
  const int32_t level = std::clamp(progress, 0, 511);
  // The rule chip is looked up at every step: a script running during the wipe may free it.
  const TDIBSurface* rule = nullptr;
  if (ruleChip >= 0 && ruleChip < chipCount && currentChips[ruleChip].image &&
      !currentChips[ruleChip].image->Empty() &&
      currentChips[ruleChip].image->BitsPerPixel() == screenImage->BitsPerPixel()) {
    rule = currentChips[ruleChip].image.get();
  }
  // Where there is no rule byte it counts as 0, which is a cross-fade over the second half.
  TBlitRect view{viewX, viewY, viewX, viewY, viewWidth, viewHeight};
  bool anyView = ClipBlit(view, screenImage->Extent(), {oldScreenImage->Extent(), workImage->Extent()});
  bool ruleCovers = rule && rule->Width() >= int64_t{view.sx} + view.w &&
                    rule->Height() >= int64_t{view.sy} + view.h;
  if (anyView && !ruleCovers) {
    screenImage->CrossFade(*oldScreenImage, *workImage, view.dx, view.dy, view.w, view.h, view.sx,
                           view.sy, std::clamp(level - 256, 0, 255));
  }
  if (anyView && rule) {
    screenImage->RuleWipe(*workImage, *oldScreenImage, view.dx, view.dy, view.w, view.h, view.sx,
                          view.sy, *rule, level);
  }
  return FinishStep();
}

bool TLayerSet::StepStrips(bool rows, bool staggered) {
  TDIBSurface& o = *oldScreenImage;
  const int32_t first = rows ? viewY : viewX;  // lines before the view are skipped
  int32_t columns[kStripCounterCount];
  int32_t columnCount = 0;
  auto copyLine = [&](int64_t at) {
    if (at < first || at > INT32_MAX) return;
    const int32_t p = static_cast<int32_t>(at);
    if (rows) {
      o.CopyRectFrom(*workImage, viewX, p, viewWidth, 1, viewX, p);
    } else {
      columns[columnCount++] = p;  // copied together below
    }
  };
  if (!staggered) {
    // Strips of the end value's width, laid from line 0.
    const int32_t blinds = rows ? kRowBlinds : kColumnBlinds;
    for (int32_t i = 0; i < blinds; ++i) copyLine(int64_t{i} * end + progress);
  } else {
    // Strip k starts at progress k and reveals one line per step.
    const int32_t strips =
        std::clamp((rows ? viewHeight : viewWidth) / kBlindWidth, 0, kStripCounterCount);
    const int32_t active = std::min(progress, strips - 1);
    for (int32_t k = 0; k <= active; ++k) {
      if (stripCounters[k] >= kBlindWidth) continue;
      copyLine(int64_t{kBlindWidth} * k + stripCounters[k]);
      ++stripCounters[k];
    }
  }
  CopyColumns(o, *workImage, columns, columnCount, viewY, viewHeight);
  // The staggered strips leave out the lines of an offset view beyond them and those of a size
  // that is not a multiple of 20: the last step shows the whole view.
  if (staggered && progress >= end) o.CopyRectFrom(*workImage, viewX, viewY, viewWidth, viewHeight, viewX, viewY);
  screenImage->CopyFrom(o);
  return FinishStep();
}

bool TLayerSet::StepVerticalBlinds() { return StepStrips(false, false); }
bool TLayerSet::StepHorizontalBlinds() { return StepStrips(true, false); }
bool TLayerSet::StepStaggeredColumns() { return StepStrips(false, true); }
bool TLayerSet::StepStaggeredRows() { return StepStrips(true, true); }
