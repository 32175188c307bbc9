// A game folder as it often arrives on Linux: unpacked or copied without converting its names, so
// that its Japanese file and folder names are raw code page 932 bytes. Played headless.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_harness.h"
#include "graphics/layer_set.h"
#include "script/qsb_machine.h"
#include "sound/sound_manager.h"
#include "sound_fixtures.h"

namespace {

using qsb::Assembler;
using qsb::Int;
using qsb::Text;

// Shift-JIS names, as the scripts write them and as the folder stores them.
const std::string kStart = "\x8A\x4A\x8E\x6E";                    // 開始: a script in qsb\.
const std::string kBackground = "\x94\x77\x8C\x69";               // 背景: an image in grp\.
const std::string kPictures = "\x89\xE6\x91\x9C";                 // 画像: a folder of the game...
const std::string kStanding = "\x97\xA7\x82\xBF\x8A\x47";         // 立ち絵: ...holding an image.
const std::string kEffect = "\x8C\xF8\x89\xCA\x89\xB9\x95\x5C";  // 効果音表: a sound in snd\.

void Png(EngineHarness& h, const std::string& relative, int32_t w, int32_t hgt) {
  TDIBSurface s;
  ASSERT_TRUE(s.Create(w, hgt, 24));
  std::vector<uint8_t> png;
  ASSERT_TRUE(s.SavePNG(png));
  h.Write(relative, std::string(png.begin(), png.end()));
}

TEST(RawNamesGame, ScriptsImagesSoundsAndFoldersNamedInCodePage932AreFound) {
  EngineHarness h;
  h.Qsi({.intVars = 1, .persistentInts = 1});
  h.Script("INIT", Assembler().Call(10, {Text(kStart)}));
  Assembler start;
  start.Call(16, {Int(2)}).Pop();
  start.Call(18, {Int(0), Text(kBackground)}).Pop();
  start.Call(18, {Int(1), Text(kPictures + "\\" + kStanding)}).Pop();
  start.Call(45, {Int(1)}).Pop().Call(65, {Int(0), qsb::PersistentInt(0)}).Pop();
  start.Call(48, {Int(0), Text(kEffect), Int(0)}).Pop();
  start.Label("idle").Call(12, {}).Pop().Jump("idle");
  h.Script("qsb/" + kStart, start);
  Png(h, "grp/" + kBackground + ".PNG", 64, 48);
  Png(h, kPictures + "/" + kStanding + ".png", 32, 16);
  plat::WaveFormat format = fixtures::PcmFormat(2, 16, 44100);
  std::vector<uint8_t> wave = fixtures::WaveFile(format, fixtures::Tone(format, 4410, 440));
  h.Write("snd/" + kEffect + ".WAV", std::string(wave.begin(), wave.end()));

  ASSERT_TRUE(h.Start());
  h.RunUntil([] { return gSound->Channel(0) && !gSound->Channel(0)->IsEmpty(); }, 1000);
  EXPECT_EQ(gScript->scriptName, kStart.c_str());
  EXPECT_EQ(h.BoxTexts(), std::vector<std::string>{});
  EXPECT_EQ(gNormalScene->currentLayers[0].image->Width(), 64);
  EXPECT_EQ(gNormalScene->currentLayers[1].image->Width(), 32);
  EXPECT_EQ(gSound->Channel(0)->length, 100u);
  EXPECT_NE(gSound->Channel(0)->GetStatus() & plat::buffer_status::kPlaying, 0u);
}

}  // namespace
