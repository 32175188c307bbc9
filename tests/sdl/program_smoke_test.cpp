// The real program on the demo game, on SDL's offscreen video and dummy audio drivers.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "base/message_box.h"
#include "base/tstring.h"
#include "file_fixture.h"
#include "forms/message_form.h"
#include "graphics/dib_surface.h"
#include "qsb_assembler.h"
#include "save/common_data.h"
#include "script/qsb_machine.h"

// After the engine's headers: Xlib defines macros such as Bool.
#ifdef CORVANE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#endif

#ifdef CORVANE_PROGRAM

namespace {

// Runs beside the program with its process id and the file its standard error goes to.
using Beside = std::function<void(pid_t, const std::string& errFile)>;

struct Outcome {
  int exitCode = -1;
  std::string stderrText;
  double seconds = 0;
  uintmax_t audioBytes = 0;  // what the disk audio driver wrote
};

std::string ReadFile(const std::string& path) {
  std::string text;
  if (std::FILE* f = std::fopen(path.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

// Waits until the file holds `text`; false after `seconds`.
bool WaitForText(const std::string& path, const std::string& text, double seconds = 20) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (ReadFile(path).find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

Outcome RunProgram(const std::string& gameFolder, const Beside& beside = nullptr,
                   const char* videoDriver = "offscreen", const char* audioDriver = "dummy") {
  char runtime[] = "/tmp/corvane-smoke-XXXXXX";
  EXPECT_NE(mkdtemp(runtime), nullptr);
  std::string errFile = std::string(runtime) + "/stderr.txt";
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    setenv("XDG_RUNTIME_DIR", runtime, 1);
    setenv("SDL_VIDEODRIVER", videoDriver, 1);
    setenv("SDL_AUDIODRIVER", audioDriver, 1);
    // The disk driver's output stays in the run's own folder.
    setenv("SDL_DISKAUDIOFILE", (std::string(runtime) + "/audio.raw").c_str(), 1);
    // The display stack SDL loads (and unloads) keeps allocations of its own; the engine's own
    // memory is checked by the in-process tests.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    if (!std::freopen(errFile.c_str(), "w", stderr)) _exit(127);
    execl(CORVANE_PROGRAM, CORVANE_PROGRAM, gameFolder.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  Outcome outcome;
  if (beside) beside(pid, errFile);
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.stderrText = ReadFile(errFile);
  std::remove(errFile.c_str());
  outcome.audioBytes = std::filesystem::exists(std::string(runtime) + "/audio.raw")
                           ? std::filesystem::file_size(std::string(runtime) + "/audio.raw")
                           : 0;
  std::remove((std::string(runtime) + "/audio.raw").c_str());
  rmdir(runtime);
  return outcome;
}

// A copy of a built demo game in a fresh temporary folder, removed with it: the runs of the tests
// never write into the built folders, whose first run stays a new player's.
class DemoCopy {
 public:
  explicit DemoCopy(const char* built) {
    char folder[] = "/tmp/corvane-demo-XXXXXX";
    if (mkdtemp(folder)) path_ = folder;
    if (!path_.empty()) std::filesystem::copy(built, path_, std::filesystem::copy_options::recursive);
  }
  ~DemoCopy() {
    if (!path_.empty()) std::filesystem::remove_all(path_);
  }
  DemoCopy(const DemoCopy&) = delete;
  DemoCopy& operator=(const DemoCopy&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Runs the unattended demo twice on a copy of its folder: the second run starts with what the
// first kept.
TEST(ProgramSmoke, DemoRunsAndEndsCleanlyAndRemembersItsRuns) {
  DemoCopy demo(DEMO_GAME_UNATTENDED);
  const char* copy = demo.Path().c_str();
  std::filesystem::remove_all(std::string(copy) + "/sav");  // a player's runs of the built folder
  for (int run = 1; run <= 2; ++run) {
    Outcome o = RunProgram(copy);
    EXPECT_EQ(o.exitCode, 0) << o.stderrText;
    // Every box is echoed to standard error; a clean run shows none.
    EXPECT_EQ(o.stderrText.find('['), std::string::npos) << o.stderrText;
    std::printf("demo run %d took %.2f s\n", run, o.seconds);
  }
  // The demo's tables: 16 persistent ints (the run count is number 7), 64 read marks (1 to 3 its
  // pages, 4 the greeting of the second run).
  TQSBMachine m;
  m.SetTableCount(kTablePersistentInts, 16);
  m.SetTableCount(kTablePersistentFlags, 64);
  std::ifstream in(std::string(copy) + "/sav/SAVE__.CRV", std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(DecodeCommonData(file.data(), file.size(), MakeVersionField(TString()), m), CommonDataRead::kApplied);
  EXPECT_EQ(m.persistentInts[7], 2);
  for (int mark = 1; mark <= 4; ++mark) EXPECT_EQ(m.persistentFlags[mark], 1) << mark;
}

TEST(ProgramSmoke, MissingGameFolderContentsEndWithExitOne) {
  char folder[] = "/tmp/corvane-empty-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  // The box waits in the window for an answer that never comes; the system then ends the program,
  // which answers the box and every later one with its default.
  Outcome o = RunProgram(folder, [](pid_t pid, const std::string& errFile) {
    EXPECT_TRUE(WaitForText(errFile, "VOLAMEM.QSI"));
    kill(pid, SIGTERM);
  });
  rmdir(folder);
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.stderrText.find("VOLAMEM.QSI"), std::string::npos) << o.stderrText;
}

#ifdef CORVANE_X11

// The X server the tests run on, without a window manager: keys and close requests are sent to
// the program's windows as a desktop would deliver them.
class XSession {
 public:
  XSession() : display_(XOpenDisplay(nullptr)) {
    // A window listed by the query may be gone before it is looked at: it is skipped.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~XSession() {
    if (display_) XCloseDisplay(display_);
  }
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;
  bool Open() const { return display_ != nullptr; }

  // The shown top-level windows; waits up to 20 s for one.
  std::vector<Window> Windows() {
    for (int tries = 0; tries < 1000; ++tries) {
      std::vector<Window> shown;
      Window root, parent, *children = nullptr;
      unsigned int n = 0;
      XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &n);
      for (unsigned int i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(display_, children[i], &a) && a.map_state == IsViewable) shown.push_back(children[i]);
      }
      if (children) XFree(children);
      if (!shown.empty()) return shown;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
  }
  void Key(KeySym sym) {
    for (Window w : Windows()) {
      for (int type : {KeyPress, KeyRelease}) {
        XEvent e{};
        e.xkey.type = type;
        e.xkey.display = display_;
        e.xkey.window = w;
        e.xkey.root = DefaultRootWindow(display_);
        e.xkey.time = CurrentTime;
        e.xkey.same_screen = True;
        e.xkey.keycode = XKeysymToKeycode(display_, sym);
        XSendEvent(display_, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
      }
    }
    XFlush(display_);
  }
  void RequestClose() {
    for (Window w : Windows()) {
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = w;
      e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
      e.xclient.format = 32;
      e.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
      e.xclient.data.l[1] = CurrentTime;
      XSendEvent(display_, w, False, NoEventMask, &e);
    }
    XFlush(display_);
  }
  // The pixel at (x, y) of the first shown window as 0xRRGGBB.
  unsigned long Pixel(int x, int y) {
    std::vector<Window> shown = Windows();
    return shown.empty() ? 0 : PixelOf(shown[0], x, y);
  }
  // The pixel at (x, y) of the display as the player sees it.
  unsigned long RootPixel(int x, int y) { return PixelOf(DefaultRootWindow(display_), x, y); }
  int ScreenWidth() const { return DisplayWidth(display_, DefaultScreen(display_)); }
  int ScreenHeight() const { return DisplayHeight(display_, DefaultScreen(display_)); }

 private:
  unsigned long PixelOf(Window w, int x, int y) {
    XImage* image = XGetImage(display_, w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0;
    unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
  }

  Display* display_;
};

bool OnRealXServer() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return driver && std::string(driver) == "x11" && std::getenv("DISPLAY");
}

void WriteGame(const TempFolder& folder, const qsb::QsiSpec& tables, qsb::Assembler& init) {
  std::vector<uint8_t> qsi = qsb::BuildQsi(tables);
  folder.Write("VOLAMEM.QSI", std::string_view(reinterpret_cast<const char*>(qsi.data()), qsi.size()));
  std::vector<uint8_t> image = init.Image();
  folder.Write("INIT.QSB", std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
}

// A game whose first instruction is no instruction: the script machine reports it in a box and
// the game ends.
void WriteBrokenGame(const TempFolder& folder) {
  qsb::Assembler init;
  init.Emit(0x7FFF).End();
  WriteGame(folder, {.intVars = 1}, init);
}

TEST(XvfbProgram, AScriptErrorShowsInTheWindowAndReturnAnswersIt) {
  if (!OnRealXServer()) GTEST_SKIP() << "needs the x11 driver on an X server";
  XSession x;
  ASSERT_TRUE(x.Open());
  TempFolder game;
  WriteBrokenGame(game);
  unsigned long body = 0;
  Outcome o = RunProgram(game.Path(), [&](pid_t pid, const std::string& errFile) {
    if (!WaitForText(errFile, "[")) {
      ADD_FAILURE() << "no box";
      kill(pid, SIGTERM);
      return;
    }
    // The box's face shows in the middle of the window.
    for (int tries = 0; tries < 100 && body != 0xF0F0F0; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      body = x.Pixel(400, 300);
    }
    x.Key(XK_Return);
  }, "x11");
  EXPECT_EQ(body, 0xF0F0F0u);
  EXPECT_EQ(o.exitCode, 0) << o.stderrText;
}

TEST(XvfbProgram, AQuestionInFullScreenShowsScaledWithTheGameAndReturnAnswersIt) {
  if (!OnRealXServer()) GTEST_SKIP() << "needs the x11 driver on an X server";
  XSession x;
  ASSERT_TRUE(x.Open());
  const std::string text = SJ(u8"全画面で表示しています。\nよろしいですか？");
  const std::string caption = SJ(u8"確認");
  // Where the box lies in the 800 x 600 picture.
  TMessageForm layout(text, caption, plat::BoxButtons::kYesNo, 800, 600);
  ASSERT_TRUE(layout.HasFace()) << "no face for the box's text";
  TempFolder game;
  // The game's picture: one colour, so that it shows apart from the bars.
  TDIBSurface background;
  ASSERT_TRUE(background.Create(800, 600, 24));
  background.FillRect(0, 0, 800, 600, 0x20, 0x60, 0x40);
  std::FILE* png = std::fopen(game.Native("BG.PNG").c_str(), "wb");
  ASSERT_NE(png, nullptr);
  ASSERT_TRUE(background.SavePNG(png));
  std::fclose(png);
  qsb::Assembler init;
  init.Call(16, {qsb::Int(1)}).Pop().Call(18, {qsb::Int(0), qsb::Text("BG")}).Pop();
  init.Call(22, {qsb::Int(0), qsb::Int(0), qsb::Int(0), qsb::Int(-1), qsb::Int(-1)}).Pop();
  init.Call(20, {qsb::Int(0), qsb::Int(1)}).Pop().Call(26, {qsb::Int(-1), qsb::Int(1)}).Pop();
  init.PushRef(kKindPersistentInt, 0).Push(qsb::Int(1)).Assign().Pop();
  init.Call(62, {qsb::PersistentInt(0)}).Pop().Call(66, {}).Pop();
  init.Call(77, {qsb::Text(text), qsb::Text(caption), qsb::Int(1), qsb::IntVar(0)}).Pop();
  // The answer is kept in persistent int 1, which the program saves as it ends.
  init.PushRef(kKindPersistentInt, 1).PushValue(kKindIntVar, 0).Assign().Pop().End();
  WriteGame(game, {.intVars = 1, .persistentInts = 2}, init);

  // The picture fills the display's height, centred between bars.
  const int sw = x.ScreenWidth(), sh = x.ScreenHeight();
  const double scale = std::min(sw / 800.0, sh / 600.0);
  const int left = (sw - static_cast<int>(800 * scale)) / 2, top = (sh - static_cast<int>(600 * scale)) / 2;
  ASSERT_GT(left, 8) << "the test needs a display wider than 4:3";
  auto at = [&](int lx, int ly) {
    return x.RootPixel(left + static_cast<int>(lx * scale), top + static_cast<int>(ly * scale));
  };
  const TSurfaceRect box = layout.Bounds();
  const TSurfaceRect yes = layout.ButtonRects()[0], no = layout.ButtonRects()[1];
  // Points a few pixels inside each part, clear of the texts: caption strip, body, button faces,
  // the game's picture beside the box and the bars.
  auto looks = [&] {
    return std::vector<unsigned long>{at(box.x + 4, box.y + 4),        at(box.x + box.w - 4, box.y + 4),
                                      at(box.x + 6, box.y + box.h - 6), at(yes.x + 6, yes.y + 5),
                                      at(no.x + 6, no.y + 5),           at(box.x - 4, box.y + 4),
                                      at(4, 4),                         x.RootPixel(left / 2, sh / 2),
                                      x.RootPixel(sw - 1 - left / 2, sh / 2)};
  };
  const std::vector<unsigned long> expected{0x2B4F8C, 0x2B4F8C, 0xF0F0F0, 0xE1E1E1, 0xE1E1E1,
                                            0x206040, 0x206040, 0,        0};
  std::vector<unsigned long> seen;
  Outcome o = RunProgram(game.Path(), [&](pid_t pid, const std::string& errFile) {
    if (!WaitForText(errFile, "[")) {
      ADD_FAILURE() << "no box";
      kill(pid, SIGTERM);
      return;
    }
    for (int tries = 0; tries < 250 && seen != expected; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      seen = looks();
    }
    x.Key(XK_Return);
  }, "x11");
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(o.exitCode, 0) << o.stderrText;
  EXPECT_NE(o.stderrText.find("[確認] 全画面で表示しています。"), std::string::npos) << o.stderrText;
  TQSBMachine m;
  m.SetTableCount(kTablePersistentInts, 2);
  const std::string saved = game.Read("sav/SAVE__.CRV");
  ASSERT_EQ(DecodeCommonData(reinterpret_cast<const uint8_t*>(saved.data()), saved.size(),
                             MakeVersionField(TString()), m),
            CommonDataRead::kApplied);
  EXPECT_EQ(m.persistentInts[1], 1);  // Yes
}

TEST(XvfbProgram, TheCloseQuestionAnsweredYesByReturnEndsTheProgram) {
  if (!OnRealXServer()) GTEST_SKIP() << "needs the x11 driver on an X server";
  XSession x;
  ASSERT_TRUE(x.Open());
  DemoCopy demo(DEMO_GAME);
  Outcome o = RunProgram(demo.Path(), [&](pid_t pid, const std::string& errFile) {
    x.RequestClose();
    if (!WaitForText(errFile, "終了確認")) {
      ADD_FAILURE() << "no close question";
      kill(pid, SIGTERM);
      return;
    }
    x.Key(XK_Return);
  }, "x11");
  EXPECT_EQ(o.exitCode, 0) << o.stderrText;
  EXPECT_NE(o.stderrText.find("[終了確認] 終了します。よろしいですか？"), std::string::npos);
  EXPECT_LT(o.seconds, 10);  // long before the demo would have ended by itself
}

// A movie of a red picture with a tone, the whole game: it shows in the window, plays its sound
// on the disk driver and ends, and the program with it.
TEST(XvfbProgram, AMoviePlaysInTheWindowAndEnds) {
  if (!OnRealXServer()) GTEST_SKIP() << "needs the x11 driver on an X server";
  XSession x;
  ASSERT_TRUE(x.Open());
  TempFolder game;
  std::vector<uint8_t> qsi = qsb::BuildQsi({.intVars = 1});
  game.Write("VOLAMEM.QSI", std::string_view(reinterpret_cast<const char*>(qsi.data()), qsi.size()));
  std::vector<uint8_t> init =
      qsb::Assembler().Call(126, {}).Pop().Call(101, {qsb::Text("RED.MPG")}).Pop().End().Image();
  game.Write("INIT.QSB", std::string_view(reinterpret_cast<const char*>(init.data()), init.size()));
  ASSERT_EQ(std::system(("ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=red:s=320x240:d=2 "
                         "-f lavfi -i sine=frequency=440:duration=2 -c:v mpeg1video -c:a mp2 -f mpeg '" +
                         game.Path() + "RED.MPG'").c_str()),
            0);
  unsigned long shown = 0;
  Outcome o = RunProgram(game.Path(), [&](pid_t, const std::string&) {
    for (int tries = 0; tries < 200; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      shown = x.Pixel(400, 300);
      if ((shown >> 16) > 0xC0 && (shown & 0xFFFF) < 0x4040) break;
    }
  }, "x11", "disk");
  EXPECT_GT(shown >> 16, 0xC0u) << std::hex << shown;
  EXPECT_LT(shown & 0xFFFF, 0x4040u) << std::hex << shown;
  EXPECT_EQ(o.exitCode, 0) << o.stderrText;
  EXPECT_EQ(o.stderrText.find("[error]"), std::string::npos) << o.stderrText;
  EXPECT_GT(o.seconds, 1.9);
  EXPECT_LT(o.seconds, 8);
  // Two seconds of 44100 Hz stereo went to the device at least.
  EXPECT_GT(o.audioBytes, 2u * 44100 * 4 * 9 / 10);
}

#endif

}  // namespace

#endif
