// Movies through command 101 on the headless harness: files made by ffmpeg at test time, played
// in virtual time with the overlay recorded frame by frame, skipped, failing, and heard in the
// captured mix.
#include "sound/movie.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/startup_config.h"
#include "engine_harness.h"
#include "graphics/dib_surface.h"
#include "platform/input.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "shell/window.h"
#include "sound/sound_manager.h"
#include "sound_fixtures.h"

namespace {

using qsb::Assembler;
using qsb::Int;
using qsb::Text;

constexpr const char* kTestPicture = "-f lavfi -i testsrc=duration=1:size=160x120:rate=25";
constexpr const char* kTestTone = "-f lavfi -i sine=frequency=440:duration=1:sample_rate=44100";

// Makes `file` in `folder` with ffmpeg from the given inputs and output options.
bool Ffmpeg(const std::string& folder, const std::string& file, const std::string& arguments) {
  return fixtures::Run("ffmpeg -nostdin -loglevel error -y " + arguments + " '" + folder + file + "'");
}

struct Container {
  const char* file;
  const char* arguments;
};
const Container kMpeg1 = {"MOVIE.MPG", "-c:v mpeg1video -c:a mp2 -b:a 192k -f mpeg"};
const Container kAvi = {"MOVIE.AVI", "-c:v mpeg4 -c:a pcm_s16le"};
const Container kWmv = {"MOVIE.WMV", "-c:v wmv2 -c:a wmav2 -ar 22050 -ac 1"};

// A game whose INIT (after the input command unless told otherwise) plays one movie into v0,
// sets v1 = 1 and idles.
struct MovieTest : testing::Test {
  EngineHarness h;

  void SetUp() override {
    h.Qsi({.intVars = 4, .persistentInts = 4});
    h.platform.boxes.SetEcho(false);
  }
  std::string Folder() const { return h.Folder().Path(); }
  bool Make(const Container& c, const std::string& file = "") {
    return Ffmpeg(Folder(), file.empty() ? c.file : file,
                  std::string(kTestPicture) + " " + kTestTone + " " + c.arguments);
  }
  void Start(const std::string& name, bool withInput = true,
             const std::function<void(Assembler&)>& before = {}) {
    Assembler a;
    if (withInput) a.Call(126, {}).Pop();
    if (before) before(a);
    a.PushRef(kKindIntVar, 0).Call(101, {Text(name)}).Assign().Pop();
    a.PushRef(kKindIntVar, 1).Push(Int(1)).Assign().Pop();
    a.Label("idle").Call(12, {}).Pop().Jump("idle");
    h.Script("INIT", a);
    gScript = nullptr;
    ASSERT_TRUE(h.Start());
    gScript->intVars[0] = -1;
  }
  bool Done() const { return gScript->intVars[1] == 1; }
  const plat::headless::HeadlessWindow& Window() const {
    return *h.platform.windows.Find(MainWindowHandle());
  }
  // Runs until the command has ended; returns the virtual milliseconds it took.
  uint32_t RunToEnd(const std::function<void(uint32_t)>& beforePass = {}) {
    uint32_t start = plat::TickCount();
    h.RunUntil([&] {
      if (beforePass) beforePass(plat::TickCount() - start);
      return Done();
    }, 20000);
    return plat::TickCount() - start;
  }
};

TEST_F(MovieTest, EachContainerPlaysToItsEndInTime) {
  const Container containers[] = {kMpeg1, kAvi, kWmv, {"PICTURE.MPG", "-an -c:v mpeg1video -f mpeg"}};
  for (const Container& c : containers) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(Make(c));
  }
  // The first container through the whole command; the others by the player on the same window.
  Start(kMpeg1.file);
  h.RunUntil([] { return gMovie != nullptr; }, 10);
  EXPECT_TRUE(Window().movieOverlay);
  EXPECT_EQ(gCommand.step, 1);
  uint32_t took = RunToEnd();
  EXPECT_EQ(gScript->intVars[0], 0);
  EXPECT_GE(took, 950u);
  EXPECT_LE(took, 1200u);
  EXPECT_EQ(gMovie, nullptr);
  EXPECT_FALSE(Window().movieOverlay);
  EXPECT_TRUE(h.platform.boxes.Boxes().empty());
  // The screen image is shown again.
  EXPECT_EQ(h.platform.windows.Pixel(MainWindowHandle(), 10, 10), (std::array<uint8_t, 3>{0, 0, 0}));

  for (const Container& c : containers) {
    SCOPED_TRACE(c.file);
    auto& frames = const_cast<plat::headless::HeadlessWindow&>(Window()).movieFrames;
    frames.clear();
    TDShowMovie movie;
    ASSERT_TRUE(movie.Open(gConfig->programFolder.ConcatText(c.file), MainWindowHandle()));
    uint32_t start = plat::TickCount();
    ASSERT_TRUE(movie.Play());
    int passes = 0;
    while (!movie.IsComplete() && ++passes < 2000) {
    }
    uint32_t played = plat::TickCount() - start;
    EXPECT_GE(played, 950u);
    EXPECT_LE(played, 1200u);
    movie.Close();
    // About 25 frames in time order, none later than a frame period after its time (the
    // containers start their pictures up to a frame after the sound).
    ASSERT_GE(frames.size(), 23u);
    EXPECT_LE(frames.size(), 26u);
    EXPECT_LE(frames[0].tick - start, 80u);
    for (size_t i = 0; i < frames.size(); ++i) {
      uint32_t at = frames[i].tick - frames[0].tick;
      EXPECT_LE(at, static_cast<uint32_t>(i) * 40 + 40) << i;
      if (i > 0) {
        EXPECT_NE(frames[i].hash, frames[i - 1].hash) << i;
      }
    }
  }
}

TEST_F(MovieTest, TheFirstFrameEqualsADirectDecodeAndScale) {
  ASSERT_TRUE(Make(kMpeg1));
  // ffmpeg's own decode and bilinear stretch of the first picture, stored bottom-up.
  ASSERT_TRUE(fixtures::Run("ffmpeg -nostdin -loglevel error -y -i '" + Folder() + kMpeg1.file +
                            "' -frames:v 1 -vf scale=800:600:flags=bilinear,vflip -pix_fmt bgr24 "
                            "-f rawvideo '" + Folder() + "first.raw'"));
  std::vector<uint8_t> direct = fixtures::ReadFile(Folder() + "first.raw");
  ASSERT_EQ(direct.size(), 800u * 600 * 3);
  Start(kMpeg1.file);
  h.RunUntil([&] { return !Window().movieFrames.empty(); }, 1000);
  ASSERT_FALSE(Window().movieFrames.empty());
  EXPECT_EQ(Window().movieFrames[0].hash, plat::headless::PictureHash(direct.data(), direct.size()));
}

}  // namespace
