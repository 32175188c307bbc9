/*
 * Checks how a layer set composes its picture, clips layers, remembers what it last drew, steps
 * animations and manages its records. The drawing tests start from one small scene with a
 * background, a front layer and a chip, change a few fields and compare the work image byte by
 * byte. The blend test computes its expected bytes with its own formulas, independent of the
 * drawing code. Composition copies the current records into the shown ones, and the drawing of
 * shown layers works from those copies. The clipping and animation tests need no images, only
 * records and a view.
 */
#include "graphics/layer_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

#include "picture_helpers.h"

namespace {

constexpr int kW = 12, kH = 8;

// A scene on a 12 x 8 work image, view (1, 1, 10, 6): layer 1 an opaque background over the whole
// image, layer 0 a 10 x 8 front image placed 2 columns left of the image and crossing the view's
// bottom, with chip 0 as large as the front image.
struct Scene {
  // The surfaces are declared before the set, which keeps pointers to them, so they are destroyed
  // after it.
  TDIBSurface screen, work, old;
  TLayerSet set;
  Scene() {
    // The last argument differs for every image of the scene, so a pixel taken from the wrong
    // image does not match.
    Fill(work, kW, kH, 9);
    Fill(screen, kW, kH, 8);
    Fill(old, kW, kH, 7);
    set.Attach(&screen, &work, &old);
    set.SetViewRect(1, 1, 10, 6);
    // The flag chooses the table: false creates layers, true creates chips. Both must exist before
    // their images are filled.
    set.CreateLayers(2, false);
    set.CreateLayers(1, true);
    Fill(*set.currentLayers[1].image, kW, kH, 1);
    Fill(*set.currentLayers[0].image, 10, 8, 2);
    Fill(*set.currentChips[0].image, 10, 8, 3);
    TLayer& back = set.currentLayers[1];
    back.width = kW, back.height = kH, back.visible = 1;
    TLayer& front = set.currentLayers[0];
    // The layer covers columns -2 to 4 and rows 2 to 7; the view leaves columns 1 to 4 and rows 2
    // to 6. Image pixel (1, 2) shows source pixel (1 + 2 + 1, 2 - 2 + 1) = (4, 1), so both the cut
    // and the source offset count.
    front.x = -2, front.y = 2, front.sourceX = 1, front.sourceY = 1, front.width = 7, front.height = 6;
    front.visible = 1;
  }
};

// One setting of the front layer and the scene with the formula for its result. In a formula d is
// the byte already there, s the front image, m the chip and p the parameter.
struct BlendCase {
  const char* name;
  int mode, parameter, chip;
  int sceneFlag, sceneDelta;
  std::function<int(int d, int s, int m, int p)> formula;  // the front layer's byte
};

TEST(LayerSetCompose, EachBlendModeByExactBytes) {
  auto plain = [](int, int s, int, int) { return s; };
  auto keep = [](int d, int, int, int) { return d; };
  // A chip byte of 0 gives the source, and larger bytes move the result back towards the
  // destination. The difference may be negative, so the rounding direction of Floor256 matters to
  // the exact byte.
  auto mask = [](int d, int s, int m, int) { return s + Floor256((d - s) * m); };
  auto bright = [](int, int s, int, int p) { return Clamp255(s + p); };
  auto brightMask = [](int d, int s, int m, int p) {
    // The source is brightened and clamped first, and only then mixed by the chip. The other order
    // would give different bytes wherever the clamp takes effect.
    int t = Clamp255(s + p);
    return t + Floor256((d - t) * m);
  };
  auto rule = [](int d, int s, int m, int p) {
    if (p < 0) return d;
    // With p = 100 a chip byte of 50 gives 205, and bytes from 100 up give 255. With p = 600 even
    // a byte of 255 gives -90, clamped to 0, so the whole source shows.
    int k = Clamp255(m + 255 - p);
    return s + Floor256((d - s) * k);
  };
  // The scene has one chip, so index 5 and negative indexes count as no chip. A plain or
  // brightness layer is then drawn without a mask, while a rule mask draws nothing at all.
  const BlendCase cases[] = {
      {"plain", kBlendPlain, 0, -1, -1, 0, plain},
      {"plain, chip mask", kBlendPlain, 0, 0, -1, 0, mask},
      {"plain, chip outside the table", kBlendPlain, 0, 5, -1, 0, plain},
      {"plain, chip below -1", kBlendPlain, 0, -7, -1, 0, plain},
      {"brightness 0 is a copy", kBlendBrightness, 0, -1, -1, 0, plain},
      {"brightness +60", kBlendBrightness, 60, -1, -1, 0, bright},
      {"brightness -300, chip", kBlendBrightness, -300, 0, -1, 0, brightMask},
      {"brightness +90, chip", kBlendBrightness, 90, 0, -1, 0, brightMask},
      {"rule mask 100", kBlendRuleMask, 100, 0, -1, 0, rule},
      {"rule mask below 0", kBlendRuleMask, -1, 0, -1, 0, rule},
      {"rule mask 600", kBlendRuleMask, 600, 0, -1, 0, rule},
      {"rule mask without chip", kBlendRuleMask, 100, -1, -1, 0, keep},
      {"mode 2", 2, 0, 0, -1, 0, keep},
      {"scene brightness on", kBlendPlain, 0, 0, 0, 45, mask},
      {"scene brightness on, darker", kBlendBrightness, 30, -1, 0, -70, bright},
      {"scene brightness off", kBlendPlain, 0, 0, 1, 45, mask},
  };
  for (const BlendCase& c : cases) {
    Scene scene;
    TLayerSet& set = scene.set;
    set.currentLayers[0].blendMode = c.mode;
    set.currentLayers[0].blendParameter = c.parameter;
    set.currentLayers[0].chip = c.chip;
    set.brightnessFlag = c.sceneFlag;
    set.brightnessDelta = c.sceneDelta;

    // The expected picture, pixel by pixel: the work image as it was, the background over the
    // view, the front layer over its part of the view, then the scene's shift over the view.
    const TDIBSurface& back = *set.currentLayers[1].image;
    const TDIBSurface& front = *set.currentLayers[0].image;
    const TDIBSurface& chip = *set.currentChips[0].image;
    std::vector<uint8_t> expected;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        // The view (1, 1, 10, 6) ends before column 11 and row 7. Pixels outside must keep their
        // old bytes.
        bool inView = x >= 1 && x < 11 && y >= 1 && y < 7;
        bool inFront = inView && x < -2 + 7 && y >= 2;
        for (int ch = 0; ch < 3; ++ch) {
          int v = scene.work.PixelAt(x, y)[ch];
          if (inView) v = back.PixelAt(x, y)[ch];
          if (inFront) {
            int sx = x + 2 + 1, sy = y - 2 + 1;
            v = c.formula(v, front.PixelAt(sx, sy)[ch], chip.PixelAt(sx, sy)[ch], c.parameter);
          }
          // The shift comes after both layers and touches the view only. The flag turns it on with
          // 0; both -1 and 1 leave it off.
          if (inView && c.sceneFlag == 0) v = Clamp255(v + c.sceneDelta);
          expected.push_back(static_cast<uint8_t>(v));
        }
      }
    }
    // Runs after the expected bytes are complete, because those need the work image as it was
    // before the composition.
    set.ComposeCurrent();
    EXPECT_EQ(Bytes(scene.work), expected) << c.name;
  }
}

TEST(LayerSetCompose, FrontLayerIsIndexZero) {
  Scene scene;
  TLayerSet& set = scene.set;
  // Moves the front layer over the tested pixel with no source offset, so the same coordinates
  // apply in both images and on the work image.
  set.currentLayers[0].x = 0, set.currentLayers[0].y = 0;
  set.currentLayers[0].sourceX = 0, set.currentLayers[0].sourceY = 0;
  set.currentLayers[0].width = 10, set.currentLayers[0].height = 8;
  set.ComposeCurrent();
  EXPECT_EQ(scene.work.PixelAt(5, 3)[0], set.currentLayers[0].image->PixelAt(5, 3)[0]);
  EXPECT_NE(scene.work.PixelAt(5, 3)[0], set.currentLayers[1].image->PixelAt(5, 3)[0]);
  // With the front layer hidden the same pixel must show the background, which proves that the
  // background was drawn beneath it.
  set.currentLayers[0].visible = 0;
  set.ComposeCurrent();
  EXPECT_EQ(scene.work.PixelAt(5, 3)[0], set.currentLayers[1].image->PixelAt(5, 3)[0]);
}

TEST(LayerSetClip, EdgesAndLargeCoordinates) {
  TLayerSet set;
  set.CreateLayers(1, false);
  // The view covers columns 0 to 799 and rows 100 to 499. No surface is attached, since clipping
  // uses only the numbers.
  set.SetViewRect(0, 100, 800, 400);
  TLayer& r = set.currentLayers[0];
  struct Case {
    int32_t x, y, sx, sy, w, h;
    bool result;
    TBlitRect clip;  // dx, dy, sx, sy, w, h
  };
  // A cut on the left or top moves the source by the same amount: x = -10 with source 5 loses 10
  // columns, leaving source 15 and width 40. In the last case source INT32_MAX plus 100 would
  // overflow and stays at INT32_MAX.
  const Case cases[] = {
      {0, 450, 0, 0, 100, 100, true, {0, 450, 0, 0, 100, 50}},       // cut at the view's bottom
      {0, 300, 0, 0, 100, 150, true, {0, 300, 0, 0, 100, 150}},      // inside: kept
      {-10, 100, 5, 0, 50, 10, true, {0, 100, 15, 0, 40, 10}},       // left of the view
      {0, 80, 0, 0, 10, 30, true, {0, 100, 0, 20, 10, 10}},          // above the view
      {790, 495, 0, 0, 30, 30, true, {790, 495, 0, 0, 10, 5}},       // right and bottom
      {800, 100, 0, 0, 10, 10, false, {}},                           // just right of the view
      {INT32_MAX - 5, 100, 0, 0, INT32_MAX, 10, false, {}},          // sums beyond int32
      {INT32_MIN, INT32_MIN, 0, 0, INT32_MAX, INT32_MAX, false, {}},
      {-100, 100, INT32_MAX, 0, 200, 10, true, {0, 100, INT32_MAX, 0, 100, 10}},  // saturated
  };
  for (const Case& c : cases) {
    r.x = c.x, r.y = c.y, r.sourceX = c.sx, r.sourceY = c.sy, r.width = c.w, r.height = c.h;
    EXPECT_EQ(set.ClipLayer(0, false), c.result) << c.x << "," << c.y;
    // When nothing of the layer is left, only the result counts and the contents of clip are not
    // checked.
    if (!c.result) continue;
    EXPECT_EQ(set.clip.dx, c.clip.dx);
    EXPECT_EQ(set.clip.dy, c.clip.dy);
    EXPECT_EQ(set.clip.sx, c.clip.sx);
    EXPECT_EQ(set.clip.sy, c.clip.sy);
    EXPECT_EQ(set.clip.w, c.clip.w);
    EXPECT_EQ(set.clip.h, c.clip.h);
  }
  // The set has one layer, so 1 is just past the end; both it and a negative index must be
  // refused.
  EXPECT_FALSE(set.ClipLayer(1, false));
  EXPECT_FALSE(set.ClipLayer(-1, true));
  // A view whose right edge lies beyond int32 still clips.
  set.SetViewRect(INT32_MAX - 10, 0, INT32_MAX, 10);
  // The right edges of the layer and the view both exceed int32. Sums that wrapped would turn
  // negative and lose the layer, whereas its full width of 100 must remain.
  r.x = INT32_MAX - 4, r.y = 0, r.sourceX = 0, r.sourceY = 0, r.width = 100, r.height = 5;
  EXPECT_TRUE(set.ClipLayer(0, false));
  EXPECT_EQ(set.clip.w, 100);
}

TEST(LayerSetShown, RecordsKeepTheLastCompositionAndHideWithWindows) {
  Scene scene;
  TLayerSet& set = scene.set;
  set.currentLayers[0].name.Assign("FRONT");
  set.currentLayers[0].frameCount = 4;
  set.currentLayers[0].animating = 1;
  set.brightnessFlag = 0;
  set.brightnessDelta = 12;
  // This call fills the shown records from the current ones, along with the scene's brightness
  // flag and delta.
  set.ComposeCurrent();
  const std::vector<uint8_t> composed = Bytes(scene.work);
  const TLayer& shown = set.shownLayers[0];
  EXPECT_EQ(shown.x, -2);
  EXPECT_EQ(shown.height, 6);
  EXPECT_EQ(shown.name, "FRONT");
  EXPECT_EQ(shown.frameCount, 0);  // animation fields are not copied
  EXPECT_EQ(shown.animating, 0);
  EXPECT_EQ(shown.image, nullptr);  // nor the image
  EXPECT_EQ(set.shownBrightnessFlag, 0);
  EXPECT_EQ(set.shownBrightnessDelta, 12);

  // Later changes of the current records leave the shown drawing as composed.
  set.currentLayers[0].x = 4;
  set.currentLayers[0].visible = 0;
  set.brightnessFlag = 1;
  // Uses the same fill as the scene, so the border outside the view, which is not drawn, matches
  // the earlier composition again.
  Fill(scene.work, kW, kH, 9);
  set.DrawShownToWork();
  EXPECT_EQ(Bytes(scene.work), composed);

  // A layer hidden with the windows is missing from the screen drawing only.
  Scene fresh;
  fresh.set.ComposeCurrent();
  const std::vector<uint8_t> withFront = Bytes(fresh.work);
  fresh.set.shownLayers[0].hideWithWindows = 1;
  fresh.set.DrawShownToScreen();
  const TDIBSurface& back = *fresh.set.currentLayers[1].image;
  // Pixel (2, 3) lies in the visible part of the front layer, so seeing the background there means
  // the front layer was left out.
  for (int c = 0; c < 3; ++c) EXPECT_EQ(fresh.screen.PixelAt(2, 3)[c], back.PixelAt(2, 3)[c]);
  Fill(fresh.work, kW, kH, 9);
  fresh.set.DrawShownToWork();
  EXPECT_EQ(Bytes(fresh.work), withFront);
}

TEST(LayerSetAnimation, FramesWrapAndBadCountsStay) {
  TLayerSet set;
  set.CreateLayers(1, false);
  TLayer& r = set.currentLayers[0];
  // The source position names the frame: x is 100 and y is 200 plus the frame number, so a mix of
  // two frames would be noticed.
  for (int j = 0; j < kMaxAnimationFrames; ++j) r.frameSourceX[j] = 100 + j, r.frameSourceY[j] = 200 + j;

  r.frameCount = 3;
  std::vector<int32_t> seen;
  for (int k = 0; k < 5; ++k) {
    // A call first applies the current frame and then advances, so the first call shows frame 0.
    // After frame 2 of 3 it wraps back to 0.
    ASSERT_TRUE(set.NextAnimationFrame(0));
    seen.push_back(r.sourceX - 100);
    EXPECT_EQ(r.sourceY - 200, seen.back());
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 0, 1}));

  // Counts below 1 offer no frame to show: the call reports false and the source position stays as
  // it was.
  for (int32_t count : {0, -1, INT32_MIN}) {
    r.frameCount = count;
    r.sourceX = 7;
    EXPECT_FALSE(set.NextAnimationFrame(0));
    EXPECT_EQ(r.sourceX, 7);
  }

  r.frameCount = 40;  // clamped to the 32 frames there are
  // Frame 31 is the last entry of the table. It must be shown, and the next frame must be 0 and
  // not 32, although the count says 40.
  r.currentFrame = 31;
  ASSERT_TRUE(set.NextAnimationFrame(0));
  EXPECT_EQ(r.sourceX, 131);
  EXPECT_EQ(r.currentFrame, 0);

  r.frameCount = 3;
  r.currentFrame = 99;  // out of range: starts again at frame 0
  ASSERT_TRUE(set.NextAnimationFrame(0));
  EXPECT_EQ(r.sourceX, 100);
  r.currentFrame = -5;
  ASSERT_TRUE(set.NextAnimationFrame(0));
  EXPECT_EQ(r.sourceX, 100);

  EXPECT_FALSE(set.NextAnimationFrame(1));
  EXPECT_FALSE(set.NextAnimationFrame(-1));
}

TEST(LayerSetRecords, CreateOnceWithDefaultsAndFreeAll) {
  TLayerSet set;
  EXPECT_EQ(set.transitionKind, -1);
  EXPECT_EQ(set.brightnessFlag, -1);
  // A count of zero or less creates nothing and does not block a later call, so the table of three
  // can still be created afterwards.
  set.CreateLayers(0, false);
  set.CreateLayers(-4, true);
  EXPECT_EQ(set.layerCount, 0);
  EXPECT_EQ(set.chipCount, 0);
  set.CreateLayers(3, false);
  TLayer* first = set.currentLayers.get();
  set.CreateLayers(5, false);  // exists already: nothing happens
  EXPECT_EQ(set.layerCount, 3);
  // The same pointer shows that the first table was kept, and with it any pointers or references
  // into it.
  EXPECT_EQ(set.currentLayers.get(), first);
  set.CreateLayers(2, true);
  EXPECT_EQ(set.chipCount, 2);
  for (int i = 0; i < 3; ++i) {
    const TLayer& c = set.currentLayers[i];
    // Each current layer owns an image object from the start, but an empty one. The shown records
    // have none.
    ASSERT_NE(c.image, nullptr);
    EXPECT_TRUE(c.image->Empty());
    EXPECT_EQ(set.shownLayers[i].image, nullptr);
    EXPECT_EQ(c.chip, -1);
    EXPECT_EQ(c.blendMode, kBlendPlain);
    EXPECT_EQ(c.visible, 0);
    EXPECT_TRUE(c.name.IsEmpty());
  }
  // A layer without pixels is not drawn.
  TDIBSurface screen, work, old;
  Fill(work, 4, 4, 1);
  screen.Create(4, 4, 24), old.Create(4, 4, 24);
  set.Attach(&screen, &work, &old);
  // No view was set, so attaching the 4 x 4 surfaces has to supply it.
  EXPECT_EQ(set.viewWidth, 4);
  // The layer is visible and has a size, so its empty image is the only reason left for not
  // drawing it.
  set.currentLayers[0].visible = 1;
  set.currentLayers[0].width = 4, set.currentLayers[0].height = 4;
  std::vector<uint8_t> before = Bytes(work);
  set.ComposeCurrent();
  EXPECT_EQ(Bytes(work), before);

  // Gives the field a value other than its default, so that the check after FreeAll proves a
  // reset.
  set.transitionKind = 3;
  set.FreeAll();
  EXPECT_EQ(set.layerCount, 0);
  EXPECT_EQ(set.chipCount, 0);
  EXPECT_EQ(set.currentLayers, nullptr);
  EXPECT_EQ(set.workImage, nullptr);
  EXPECT_EQ(set.transitionKind, -1);
  EXPECT_EQ(set.shownBrightnessDelta, -1);
  set.ComposeCurrent();  // detached: draws nothing
}

}  // namespace
