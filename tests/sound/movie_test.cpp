// Movies through command 101 on the headless harness: files made by ffmpeg at test time, played
// in virtual time with the overlay recorded frame by frame, skipped, failing, and heard in the
// captured mix.
#include "sound/movie.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/startup_config.h"
#include "engine_harness.h"
#include "platform/input.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "shell/input_manager.h"
#include "shell/window.h"
#include "sound/sound_manager.h"
#include "sound_fixtures.h"

namespace {

using qsb::Assembler;
using qsb::Int;
using qsb::Text;

struct Container {
  const char* file;
  const char* arguments;
};
const Container kMpeg1 = {"MOVIE.MPG", "-c:v mpeg1video -c:a mp2 -b:a 192k -f mpeg"};
const Container kAvi = {"MOVIE.AVI", "-c:v mpeg4 -c:a pcm_s16le"};
const Container kWmv = {"MOVIE.WMV", "-c:v wmv2 -c:a wmav2 -ar 22050 -ac 1"};
const Container kPictureOnly = {"PICTURE.MPG", "-an -c:v mpeg1video -f mpeg"};
const Container kSoundOnly = {"SOUND.MPG", "-vn -c:a mp2 -f mpeg"};

// The bytes of a 1 s 160 x 120 25 fps test picture with a 440 Hz tone in a container, made by
// ffmpeg once per process.
const std::string& MovieBytes(const Container& c) {
  static std::map<std::string, std::string> made;
  auto found = made.find(c.file);
  if (found != made.end()) return found->second;
  std::string path = testing::TempDir() + "corvane_movie_" + std::to_string(::getpid()) + "_" + c.file;
  bool ok = fixtures::Run(
      "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=duration=1:size=160x120:rate=25 "
      "-f lavfi -i sine=frequency=440:duration=1:sample_rate=44100 " + std::string(c.arguments) +
      " '" + path + "'");
  EXPECT_TRUE(ok) << c.file;
  std::vector<uint8_t> bytes = fixtures::ReadFile(path);
  std::remove(path.c_str());
  return made[c.file] = std::string(bytes.begin(), bytes.end());
}

// The threads of this process.
int ThreadCount() {
  int n = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (dirent* e = readdir(tasks)) n += e->d_name[0] != '.';
    closedir(tasks);
  }
  return n;
}

// A game whose INIT (after the input command unless told otherwise) plays a movie into v0 and
// counts the plays in v1; it plays again once the test sets v2 to the count.
struct MovieGame {
  EngineHarness h;

  MovieGame() {
    h.Qsi({.intVars = 4, .persistentInts = 4});
    h.platform.boxes.SetEcho(false);
  }
  std::string Folder() const { return h.Folder().Path(); }
  void Add(const Container& c, const std::string& as = "") {
    h.Write(as.empty() ? c.file : as, MovieBytes(c));
  }
  bool Start(const std::string& name, bool withInput = true,
             const std::function<void(Assembler&)>& before = {}) {
    Assembler a;
    if (withInput) a.Call(126, {}).Pop();
    if (before) before(a);
    a.Label("top").PushRef(kKindIntVar, 0).Call(101, {Text(name)}).Assign().Pop();
    a.PushRef(kKindIntVar, 1).PushValue(kKindIntVar, 1).Push(Int(1)).Add().Assign().Pop();
    a.Label("wait").Call(12, {}).Pop();
    a.PushValue(kKindIntVar, 2).PushValue(kKindIntVar, 1).Compare(0).JumpIfFalse("wait");
    a.Jump("top");
    h.Script("INIT", a);
    if (!h.Start()) return false;
    gScript->intVars[0] = -1;
    return true;
  }
  int32_t Result() const { return gScript->intVars[0]; }
  int32_t Plays() const { return gScript->intVars[1]; }
  void PlayAgain() { gScript->intVars[2] = gScript->intVars[1]; }
  const plat::headless::HeadlessWindow& Window() const {
    return *h.platform.windows.Find(MainWindowHandle());
  }
  // Runs until the movie has started.
  void RunToMovie() {
    h.RunUntil([] { return gMovie != nullptr && gCommand.step == 1; }, 100);
  }
  // Runs until play `n` has ended; `beforePass` gets the virtual milliseconds since the call.
  uint32_t RunToEnd(int32_t n = 1, const std::function<void(uint32_t)>& beforePass = {}) {
    uint32_t start = plat::TickCount();
    h.RunUntil([&] {
      if (Plays() >= n) return true;
      if (beforePass) beforePass(plat::TickCount() - start);
      return false;
    }, 20000);
    return plat::TickCount() - start;
  }
};

TEST(Movie, MovieSupportIsCountedAndHeldForTheProcess) {
  EXPECT_EQ(gDShowObj.comAvailable, 1);
  EXPECT_EQ(gDShowObj.initResult, 0);
  EXPECT_EQ(COMInitialize(), 1);
  TDefoCOMUse use;
  EXPECT_TRUE(use.Init());
  EXPECT_EQ(use.initResult, 2);
  use.Done();
  EXPECT_EQ(use.initialized, 0);
  COMUninitialize();
  EXPECT_EQ(COMInitialize(), 1);  // the static object's use stays
  COMUninitialize();
}

TEST(Movie, EachContainerPlaysToItsEndInTime) {
  MovieGame g;
  const Container containers[] = {kMpeg1, kAvi, kWmv, kPictureOnly};
  for (const Container& c : containers) g.Add(c);
  // The first through the whole command; the others by the player on the same window.
  ASSERT_TRUE(g.Start(kMpeg1.file));
  g.RunToMovie();
  EXPECT_TRUE(g.Window().movieOverlay);
  uint32_t took = g.RunToEnd();
  EXPECT_EQ(g.Result(), 0);
  EXPECT_GE(took, 950u);
  EXPECT_LE(took, 1200u);
  EXPECT_EQ(gMovie, nullptr);
  EXPECT_FALSE(g.Window().movieOverlay);
  EXPECT_TRUE(g.h.platform.boxes.Boxes().empty());
  // The screen image is shown again.
  EXPECT_EQ(g.h.platform.windows.Pixel(MainWindowHandle(), 10, 10), (std::array<uint8_t, 3>{0, 0, 0}));

  for (const Container& c : containers) {
    SCOPED_TRACE(c.file);
    auto& frames = const_cast<plat::headless::HeadlessWindow&>(g.Window()).movieFrames;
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

TEST(Movie, TheFirstFrameEqualsADirectDecodeAndScale) {
  MovieGame g;
  g.Add(kMpeg1);
  // ffmpeg's own decode and bilinear stretch of the first picture, stored bottom-up.
  ASSERT_TRUE(fixtures::Run("ffmpeg -nostdin -loglevel error -y -i '" + g.Folder() + kMpeg1.file +
                            "' -frames:v 1 -vf scale=800:600:flags=bilinear,vflip -pix_fmt bgr24 "
                            "-f rawvideo '" + g.Folder() + "first.raw'"));
  std::vector<uint8_t> direct = fixtures::ReadFile(g.Folder() + "first.raw");
  ASSERT_EQ(direct.size(), 800u * 600 * 3);
  ASSERT_TRUE(g.Start(kMpeg1.file));
  g.h.RunUntil([&] { return !g.Window().movieFrames.empty(); }, 1000);
  ASSERT_FALSE(g.Window().movieFrames.empty());
  EXPECT_EQ(g.Window().movieFrames[0].hash, plat::headless::PictureHash(direct.data(), direct.size()));
}

enum class Act { kKey, kHoldKey, kButton, kWheel, kInactive };

struct SkipCase {
  const char* name;
  Act act;
  int32_t code = 0;  // key or button
  bool withInput = true;
  int32_t result = 1;
};

// Input at 0.3 s of the movie.
TEST(Movie, SkipTable) {
  const SkipCase cases[] = {
      {"return", Act::kKey, plat::key::kReturn},
      {"keypad enter", Act::kKey, plat::key::kNumpadEnter},
      {"left shift", Act::kKey, plat::key::kLeftShift},
      {"right shift", Act::kKey, plat::key::kRightShift},
      {"left button", Act::kButton, 0},
      {"wheel down", Act::kWheel, -120},
      {"space does not skip", Act::kKey, plat::key::kSpace, true, 0},
      {"right button does not skip", Act::kButton, 1, true, 0},
      {"wheel up does not skip", Act::kWheel, 120, true, 0},
      {"held, not released", Act::kHoldKey, plat::key::kReturn, true, 0},
      {"inactive window", Act::kInactive, plat::key::kReturn, true, 0},
      {"before the input command", Act::kKey, plat::key::kReturn, false, 0},
  };
  for (const SkipCase& c : cases) {
    SCOPED_TRACE(c.name);
    MovieGame g;
    g.Add(kMpeg1);
    ASSERT_TRUE(g.Start(kMpeg1.file, c.withInput));
    g.RunToMovie();
    auto& input = g.h.platform.input;
    int stage = 0;
    size_t skippedAt = 0;
    uint32_t took = g.RunToEnd(1, [&](uint32_t ms) {
      if (stage == 0 && ms >= 300) {
        stage = 1;
        if (c.act == Act::kInactive) gMainWindow->active = 0;
        if (c.act == Act::kButton) {
          input.SetButton(c.code, true);
        } else if (c.act == Act::kWheel) {
          input.TurnWheel(c.code);
        } else {
          input.Press(static_cast<uint8_t>(c.code));
        }
      } else if (stage == 1 && ms >= 340) {
        stage = 2;
        if (c.act == Act::kButton) input.SetButton(c.code, false);
        if (c.act == Act::kKey || c.act == Act::kInactive) input.Release(static_cast<uint8_t>(c.code));
      }
      if (gCommand.step == 2 && skippedAt == 0) {
        skippedAt = 1;
        g.h.platform.audio.ClearCapture();
      }
    });
    EXPECT_EQ(g.Result(), c.result);
    if (c.result == 1) {
      EXPECT_LT(took, 400u);
      // Silent from the pass that skipped.
      const std::vector<int16_t>& mix = g.h.platform.audio.Captured();
      EXPECT_EQ(fixtures::PeakAbs(mix, 0, 0, mix.size() / 2), 0);
    } else {
      EXPECT_GE(took, 950u);
    }
    EXPECT_EQ(gMovie, nullptr);
  }
}

TEST(Movie, AReleaseInThePassOfCompletionGivesZero) {
  // The run is deterministic: the first finds the pass that completes, the second releases there.
  int completingPass = 0;
  {
    MovieGame g;
    g.Add(kMpeg1);
    ASSERT_TRUE(g.Start(kMpeg1.file));
    g.RunToMovie();
    g.RunToEnd(1, [&](uint32_t) { ++completingPass; });
    ASSERT_EQ(g.Result(), 0);
  }
  MovieGame g;
  g.Add(kMpeg1);
  ASSERT_TRUE(g.Start(kMpeg1.file));
  g.RunToMovie();
  int pass = 0;
  g.h.platform.input.Press(plat::key::kReturn);
  g.RunToEnd(1, [&](uint32_t) {
    if (++pass == completingPass) g.h.platform.input.Release(plat::key::kReturn);
  });
  EXPECT_EQ(pass, completingPass);
  EXPECT_EQ(g.Result(), 0);
}

struct FailureCase {
  const char* name;
  std::string movie;                         // the name the script gives
  std::function<void(MovieGame&)> prepare;  // makes the files and the fault
  const char* box;
  const char* reason;  // part of the standard-error line; null: none expected
};

TEST(Movie, FailureTable) {
  const char* const kLoad = "ムービーロードに失敗 inReadyToPlayMovie()";
  const char* const kPlay = "ムービー再生に失敗 inReadyToPlayMovie()";
  const FailureCase cases[] = {
      {"missing", "NONE.MPG", [](MovieGame&) {}, kLoad, "NONE.MPG: file not found"},
      {"a folder", "DIR.MPG", [](MovieGame& g) { g.h.Folder().MakeFolder("DIR.MPG"); }, kLoad,
       "file not found"},
      {"outside the program folder", "..\\OUT.MPG", [](MovieGame&) {}, kLoad, "file not found"},
      {"empty name", "", [](MovieGame&) {}, kLoad, "file not found"},
      {"sound only", kSoundOnly.file, [](MovieGame& g) { g.Add(kSoundOnly); }, kLoad,
       "SOUND.MPG: no video stream"},
      {"not a movie", "TEXT.MPG", [](MovieGame& g) { g.h.Write("TEXT.MPG", "just some text\n"); },
       kLoad, "TEXT.MPG: Invalid data"},
      {"support unavailable", kMpeg1.file,
       [](MovieGame& g) {
         g.Add(kMpeg1);
         gDShowObj.comAvailable = 0;
       },
       kLoad, "movie support unavailable"},
      {"a start that fails", kMpeg1.file,
       [](MovieGame& g) {
         g.Add(kMpeg1);
         g.h.platform.audio.FailNextPlay();
       },
       kPlay, nullptr},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    MovieGame g;
    c.prepare(g);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(g.Start(c.movie));
    g.RunToEnd();
    std::string errors = testing::internal::GetCapturedStderr();
    gDShowObj.comAvailable = 1;
    EXPECT_EQ(g.Result(), 0);
    EXPECT_EQ(gMovie, nullptr);
    ASSERT_EQ(g.h.BoxTexts().size(), 1u);
    EXPECT_EQ(g.h.BoxTexts()[0], c.box);
    EXPECT_EQ(g.h.platform.boxes.Boxes()[0].caption, "error");
    EXPECT_EQ(g.h.platform.boxes.Boxes()[0].owner, MainWindowHandle());
    EXPECT_FALSE(g.Window().movieOverlay);
    if (c.reason) {
      EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
      EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    }
  }
}

TEST(Movie, ATruncatedFilePlaysWhatDecodesAndCompletes) {
  MovieGame g;
  const std::string& whole = MovieBytes(kMpeg1);
  g.h.Write("CUT.MPG", whole.substr(0, whole.size() / 2));
  ASSERT_TRUE(g.Start("CUT.MPG"));
  g.RunToMovie();
  uint32_t took = g.RunToEnd();
  EXPECT_EQ(g.Result(), 0);
  EXPECT_LT(took, 1000u);
  EXPECT_GE(g.Window().movieFrames.size(), 5u);
  EXPECT_TRUE(g.h.platform.boxes.Boxes().empty());
}

TEST(Movie, TheToneIsHeardAtFullLevelBesideAQuieterChannel) {
  MovieGame g;
  g.Add(kMpeg1);
  // Channel 0 bound to a persistent volume of 50.
  ASSERT_TRUE(g.Start(kMpeg1.file, true, [](Assembler& a) {
    a.Call(45, {Int(1)}).Pop();
    a.PushRef(kKindPersistentInt, 0).Push(Int(50)).Assign().Pop();
    a.Call(65, {Int(0), qsb::PersistentInt(0)}).Pop();
  }));
  g.RunToMovie();
  g.h.platform.audio.ClearCapture();
  g.h.RunUntil([] { return plat::TickCount() > 0 && gMovie == nullptr; }, 20000);
  std::vector<int16_t> mix = g.h.platform.audio.Captured();
  // 0.2 s to 0.8 s of the movie: lavfi's sine has an amplitude of 1/8 of full scale.
  const size_t from = 44100 / 5, frames = 44100 * 3 / 5;
  ASSERT_GE(mix.size() / 2, from + frames);
  EXPECT_NEAR(fixtures::Rms(mix, 0, from, frames), 32768 / 8 / 1.41421356, 300);
  EXPECT_NEAR(fixtures::Rms(mix, 1, from, frames), 32768 / 8 / 1.41421356, 300);
  EXPECT_NEAR(fixtures::ZeroCrossings(mix, 0, from, frames), 2 * 440 * 3 / 5, 10);
}

TEST(Movie, TheCloseQuestionShowsOverTheLastFrameInTheWindow) {
  MovieGame g;
  g.Add(kMpeg1);
  ASSERT_TRUE(g.Start(kMpeg1.file));
  g.h.platform.UseModalPump(true);
  g.RunToMovie();
  std::vector<uint8_t> frameAtClose;
  std::array<uint8_t, 3> besideTheBox{}, inFrame{};
  int stage = 0;
  g.RunToEnd(1, [&](uint32_t ms) {
    if (stage == 0 && ms >= 400) {
      stage = 1;
      frameAtClose = g.Window().movieFrame;
      g.h.platform.windows.PushEvent(plat::Event{plat::EventType::kClose, MainWindowHandle()});
      plat::ModalEvent no;
      no.type = plat::ModalEventType::kKey;
      no.key = 0x31;  // N
      no.down = true;
      g.h.platform.windows.QueueModalEvent(no);
    } else if (stage == 1) {
      // The pass that asked has run: the box came and went over the frame of that moment.
      stage = 2;
      besideTheBox = g.h.platform.windows.Pixel(MainWindowHandle(), 250, 100);
      const uint8_t* p = &frameAtClose[(static_cast<size_t>(599 - 100) * 800 + 250) * 3];
      inFrame = {p[0], p[1], p[2]};
      EXPECT_TRUE(g.Window().movieOverlay);
    }
  });
  EXPECT_EQ(stage, 2);
  EXPECT_EQ(g.h.platform.windows.PendingModalEvents(), 0u);
  EXPECT_TRUE(g.h.platform.boxes.Boxes().empty());  // drawn in the window
  EXPECT_EQ(g.Result(), 0);
  ASSERT_EQ(frameAtClose.size(), 800u * 600 * 3);
  EXPECT_EQ(besideTheBox, inFrame);
  EXPECT_NE(besideTheBox, (std::array<uint8_t, 3>{0, 0, 0}));
}

TEST(Movie, PlayAndSkipCyclesAndAShutdownMidMovieLeaveNothing) {
  int threadsBefore = 0;
  MovieGame g;
  g.Add(kMpeg1);
  ASSERT_TRUE(g.Start(kMpeg1.file));
  auto& input = g.h.platform.input;
  for (int32_t n = 1; n <= 50; ++n) {
    g.RunToMovie();
    g.h.RunPasses(3);
    input.Press(plat::key::kReturn);
    g.h.RunPasses(1);
    input.Release(plat::key::kReturn);
    g.RunToEnd(n);
    ASSERT_EQ(g.Result(), 1) << n;
    // Counted once a movie has come and gone: a sanitizer's runtime starts a thread of its own.
    if (n == 1) threadsBefore = ThreadCount();
    g.PlayAgain();
  }
  g.RunToMovie();
  g.h.RunPasses(20);
  ASSERT_NE(gMovie, nullptr);
  g.h.Shutdown();
  EXPECT_EQ(gMovie, nullptr);
  EXPECT_FALSE(g.h.platform.audio.mixer().AnyPlaying());
  EXPECT_EQ(ThreadCount(), threadsBefore);
}

}  // namespace
