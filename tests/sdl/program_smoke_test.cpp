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

// A null `videoDriver` starts the program as from a text console: no display and no driver chosen.
Outcome RunProgram(const std::string& gameFolder, const Beside& beside = nullptr,
                   const char* videoDriver = "offscreen", const char* audioDriver = "dummy") {
  char runtime[] = "/tmp/corvane-smoke-XXXXXX";
  EXPECT_NE(mkdtemp(runtime), nullptr);
  std::string errFile = std::string(runtime) + "/stderr.txt";
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    setenv("XDG_RUNTIME_DIR", runtime, 1);
    if (videoDriver) {
      setenv("SDL_VIDEODRIVER", videoDriver, 1);
    } else {
      for (const char* variable : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) unsetenv(variable);
    }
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

// Every entry below `folder` with its size and modification time.
std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    std::string line = entry.path().string();
    if (entry.is_regular_file()) line += " " + std::to_string(entry.file_size());
    line += " " + std::to_string(entry.last_write_time().time_since_epoch().count());
    entries.push_back(line);
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Without a display SDL would pick its off-screen driver and the game would run unseen: the
// program says why it cannot show itself, on one line, and ends before it writes anything.
TEST(ProgramSmoke, WithoutADisplayItSaysSoAndEndsWithExitOne) {
  char copy[] = "/tmp/corvane-nodisplay-XXXXXX";
  ASSERT_NE(mkdtemp(copy), nullptr);
  std::filesystem::copy(DEMO_GAME, copy, std::filesystem::copy_options::recursive);
  std::filesystem::remove_all(std::string(copy) + "/sav");
  const std::vector<std::string> before = Listing(copy);
  Outcome o = RunProgram(copy, nullptr, nullptr);
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_LT(o.seconds, 1.0);
  EXPECT_EQ(std::count(o.stderrText.begin(), o.stderrText.end(), '\n'), 1) << o.stderrText;
  EXPECT_EQ(o.stderrText.rfind("cannot open the display: neither DISPLAY nor WAYLAND_DISPLAY is set", 0), 0u)
      << o.stderrText;
  EXPECT_NE(o.stderrText.find("SDL_VIDEODRIVER"), std::string::npos) << o.stderrText;
  EXPECT_EQ(Listing(copy), before);
  std::filesystem::remove_all(copy);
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
  // The pointer moved to (x, y) of the first shown window.
  void Move(int x, int y) { Pointer(MotionNotify, PointerMotionMask, x, y, 0); }
  // Button `button` (1 left, 3 right, 4 and 5 the wheel) pressed and released at (x, y).
  void Click(int x, int y, unsigned int button = 1) {
    Pointer(ButtonPress, ButtonPressMask, x, y, button);
    // A press and its release in separate frames of the program.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    Pointer(ButtonRelease, ButtonReleaseMask, x, y, button);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
  // Pixels of the first shown window's rectangle (as 0xRRGGBB) for which `match` holds.
  int Count(int x, int y, int w, int h, const std::function<bool(unsigned long)>& match) {
    std::vector<Window> shown = Windows();
    if (shown.empty()) return 0;
    XImage* image = XGetImage(display_, shown[0], x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes,
                              ZPixmap);
    if (!image) return 0;
    int n = 0;
    for (int row = 0; row < h; ++row) {
      for (int col = 0; col < w; ++col) {
        n += match(XGetPixel(image, col, row) & 0xFFFFFF);
      }
    }
    XDestroyImage(image);
    return n;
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
  // A pointer event at (x, y) of the first shown window; motion and button events share the
  // layout of these fields.
  void Pointer(int type, long mask, int x, int y, unsigned int button) {
    std::vector<Window> shown = Windows();
    if (shown.empty()) return;
    XEvent e{};
    e.xbutton.type = type;
    e.xbutton.display = display_;
    e.xbutton.window = shown[0];
    e.xbutton.root = DefaultRootWindow(display_);
    e.xbutton.time = CurrentTime;
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.button = button;
    e.xbutton.same_screen = True;
    XSendEvent(display_, shown[0], True, mask, &e);
    XFlush(display_);
  }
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

// Waits until `done` holds, up to `seconds`.
bool WaitUntil(const std::function<bool()>& done, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return true;
}

// Each colour of 0xRRGGBB within `by` of the other's.
bool Near(unsigned long p, unsigned long q, int by) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF)) > by) return false;
  }
  return true;
}
int Red(unsigned long p) { return static_cast<int>((p >> 16) & 0xFF); }
int Green(unsigned long p) { return static_cast<int>((p >> 8) & 0xFF); }
int Blue(unsigned long p) { return static_cast<int>(p & 0xFF); }

// The player's demo as a player plays it, seen through the window's pixels: where its screens
// and the page waits show, and the clicks and keys that move through them.
class DemoPlayer {
 public:
  DemoPlayer(XSession& x, const std::string& errFile) : x_(x), errFile_(errFile) {}

  // The star of the page wait at the window's lower right.
  bool PageWaits() { return Near(x_.Pixel(731, 555), 0xFFFABE, 12); }
  // The viewer's heading, over the place of the hidden system buttons' left.
  bool ViewerOpen() { return x_.Count(336, 18, 60, 30, [](unsigned long p) { return Near(p, 0xEBEBFA, 40); }) > 60; }
  // The slot screen's heading (SAVE or LOAD, white) and its frames' colour.
  bool SlotScreen(bool saving) {
    return x_.Count(60, 14, 96, 40, [](unsigned long p) { return Near(p, 0xF0F0FA, 16); }) > 200 &&
           Near(x_.Pixel(57, 67), saving ? 0x5A82DC : 0x50B4C8, 8);
  }
  bool MenuOpen() { return Near(x_.Pixel(282, 82), 0x5A8CE6, 8); }

  bool Wait(const std::function<bool()>& done, const char* what, double seconds = 20) {
    if (WaitUntil(done, seconds)) return true;
    ADD_FAILURE() << "never seen: " << what;
    return false;
  }
  bool Said(const std::string& text, double seconds = 10) { return WaitForText(errFile_, text, seconds); }
  // The pointer moves onto (x, y), so that a menu that waits for a move sees one, then clicks.
  void ClickAt(int x, int y, unsigned int button = 1) {
    x_.Move(x + 5, y + 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    x_.Move(x, y);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    x_.Click(x, y, button);
  }
  // The ink of the message text, which differs from page to page.
  int TextInk() {
    return x_.Count(60, 436, 640, 128, [](unsigned long p) { return Red(p) > 0xE0 && Green(p) > 0xD0 && Blue(p) > 0xA0; });
  }
  // The page wait, seen twice a little apart (a redraw draws the icon again on its next tick).
  bool Waits(const char* what, double seconds = 20) {
    return Wait([&] {
      if (!PageWaits()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      return PageWaits();
    }, what, seconds);
  }
  // Turns the page that waits: its text changes.
  bool NextPage(const char* what) {
    if (!Waits(what)) return false;
    const int ink = TextInk();
    x_.Click(400, 300);
    return Wait([&] { return TextInk() != ink; }, what, 5);
  }
  // Picks the choice on row y of the message window once its highlight shows.
  bool Choose(int y, const char* what) {
    bool lit = Wait([&] {
      x_.Move(210, y + 4);
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
      x_.Move(200, y);
      std::this_thread::sleep_for(std::chrono::milliseconds(80));
      unsigned long p = x_.Pixel(600, y);
      return Blue(p) > 0x90 && Red(p) < 0x50;
    }, what);
    if (lit) x_.Click(200, y);
    return lit;
  }
  // MENU, then LOAD or SAVE; the slot screen shows.
  bool OpenSlots(bool saving) {
    ClickAt(748, 24);
    if (!Wait([&] { return MenuOpen(); }, "the menu")) return false;
    ClickAt(400, saving ? 290 : 342);
    return Wait([&] { return SlotScreen(saving); }, saving ? "the save screen" : "the load screen");
  }

 private:
  XSession& x_;
  std::string errFile_;
};

// Rows of the choices in the message window: below a question of one line, or of two.
constexpr int kFirstRowUnderOneLine = 488, kRowStep = 30, kFirstRowUnderTwoLines = 518;

// The whole demo played on a copy of the player's build, reaching everything a player can: the
// menu's load screen on the first page, the backlog from its button with the wheel and the
// arrow keys, the button presses, the backlog offered, both roads of the fork (the second
// through the load of the slot saved before it), the timed question, the Yes/No box,
// the name entry, both maps and a save that asks before it overwrites.
TEST(XvfbProgram, TheDemoPlayedThroughByAPlayer) {
  if (!OnRealXServer()) GTEST_SKIP() << "needs the x11 driver on an X server";
  XSession x;
  ASSERT_TRUE(x.Open());
  DemoCopy demo(DEMO_GAME);
  std::filesystem::remove_all(demo.Path() + "/sav");
  Outcome o = RunProgram(demo.Path(), [&](pid_t pid, const std::string& errFile) {
    DemoPlayer p(x, errFile);
    auto played = [&] {
      // The title, after the opening movie: its sky's top left.
      if (!p.Wait([&] { return Near(x.Pixel(10, 10), 0x281E6D, 14); }, "the title")) return false;
      // A click during its fade-in comes before the title waits: clicks until it goes.
      if (!p.Wait([&] {
            x.Click(400, 300);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return !Near(x.Pixel(10, 10), 0x281E6D, 14);
          }, "the title left")) return false;
      if (!p.Waits("the first page", 30)) return false;
      // MENU, LOAD (no slot written yet), CLOSE: back on the first page.
      if (!p.OpenSlots(false)) return false;
      p.ClickAt(700, 496);
      if (!p.Wait([&] { return !p.SlotScreen(false); }, "the first page again") || !p.Waits("the first page again")) return false;
      if (!p.NextPage("page 1") || !p.NextPage("page 2") || !p.NextPage("page 2, its second half")) return false;
      // Page 3: LOG opens the viewer over the two pages read; the wheel turned down on the
      // newest page closes it.
      if (!p.Waits("page 3")) return false;
      p.ClickAt(448, 24);
      if (!p.Wait([&] { return p.ViewerOpen(); }, "the viewer from LOG")) return false;
      x.Click(400, 300, 5);
      if (!p.Wait([&] { return !p.ViewerOpen(); }, "page 3 after the viewer")) return false;
      // The buttons once more: LOG and back, MENU and BACK.
      {
        p.ClickAt(448, 24);
        if (!p.Wait([&] { return p.ViewerOpen(); }, "the viewer")) return false;
        x.Click(400, 300, 3);
        if (!p.Wait([&] { return !p.ViewerOpen(); }, "the viewer closed")) return false;
        p.ClickAt(748, 24);
        if (!p.Wait([&] { return p.MenuOpen(); }, "the menu")) return false;
        p.ClickAt(400, 134);
        if (!p.Wait([&] { return !p.MenuOpen(); }, "the page after the menu") || !p.Waits("the page after the menu")) return false;
      }
      x.Key(XK_l);  // the L key opens the viewer too
      if (!p.Wait([&] { return p.ViewerOpen(); }, "the viewer from the L key")) return false;
      x.Click(400, 300, 3);
      if (!p.NextPage("page 3") || !p.NextPage("the page of the buttons")) return false;
      // The backlog offered: taken, then closed.
      if (!p.Choose(kFirstRowUnderTwoLines, "the backlog's offer")) return false;
      if (!p.Wait([&] { return p.ViewerOpen(); }, "the viewer offered")) return false;
      x.Click(400, 300, 3);
      // The fork: the mountain road; on its page, the menu's load of slot 1 goes back to the
      // fork, and the sea road.
      if (!p.Choose(kFirstRowUnderOneLine, "the fork")) return false;
      if (!p.Waits("the mountain road's page")) return false;
      // Over more pages than it shows at once: the wheel and the arrows scroll the viewer, a
      // right click closes it.
      p.ClickAt(448, 24);
      if (!p.Wait([&] { return p.ViewerOpen(); }, "the viewer over six pages")) return false;
      const int newest = p.TextInk();
      x.Click(400, 300, 4);
      x.Click(400, 300, 4);
      if (!p.Wait([&] { return p.TextInk() != newest; }, "the viewer scrolled by the wheel", 5)) return false;
      x.Key(XK_Up);
      x.Key(XK_Down);
      x.Click(400, 300, 5);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      x.Click(400, 300, 3);
      if (!p.Wait([&] { return !p.ViewerOpen(); }, "the mountain road's page again")) return false;
      // Saved into slot 2, which is new; saved there again, after the question; then the
      // switch to the load screen and slot 1.
      if (!p.OpenSlots(true)) return false;
      p.ClickAt(300, 300);
      if (!WaitUntil([&] { return std::filesystem::exists(demo.Path() + "/sav/SAVE02.CRV"); }, 5)) {
        ADD_FAILURE() << "slot 2 not saved";
        return false;
      }
      p.ClickAt(300, 290);
      if (!p.Said("[上書きの確認] No:02")) return false;
      x.Key(XK_Return);
      if (!p.Wait([&] { return p.SlotScreen(true); }, "the save screen after the question")) return false;
      p.ClickAt(700, 424);
      if (!p.Wait([&] { return p.SlotScreen(false); }, "the load screen from the switch")) return false;
      p.ClickAt(300, 140);
      if (!p.Choose(kFirstRowUnderOneLine + kRowStep, "the fork again")) return false;
      if (!p.NextPage("the sea road's page")) return false;
      // The timed question, answered before its star turns red; the answer's page waits.
      if (!p.Choose(kFirstRowUnderOneLine, "the timed question")) return false;
      if (!p.NextPage("the page after the answer")) return false;
      // The question: Yes, then the answer's box.
      if (!p.Choose(kFirstRowUnderTwoLines, "the question's offer")) return false;
      if (!p.Said("[質問]")) return false;
      x.Key(XK_Return);
      if (!p.Said("[答え]")) return false;
      x.Key(XK_Return);
      // The name entry with its defaults, confirmed; the greeting waits.
      if (!p.Choose(kFirstRowUnderTwoLines, "the name's offer")) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(800));
      x.Key(XK_Return);
      if (!p.Said("[確認]")) return false;
      x.Key(XK_Return);
      if (!p.NextPage("the greeting by name")) return false;
      // The plain map: the mountain; the chip map: the lake, its preview beside it. A page
      // before each says what to do.
      if (!p.NextPage("the plain map's page")) return false;
      if (!p.Wait([&] { return Near(x.Pixel(61, 91), 0x28283C, 6); }, "the plain map")) return false;
      p.ClickAt(120, 130);
      if (!p.NextPage("the chip map's page")) return false;
      if (!p.Wait([&] { return Near(x.Pixel(381, 91), 0x28283C, 6); }, "the chip map", 5)) return false;
      x.Move(285, 133);
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      x.Move(280, 130);
      if (!p.Wait([&] { return Near(x.Pixel(660, 337), 0x285AC8, 8); }, "the lake's preview", 5)) return false;
      x.Click(280, 130);
      // After the full screen and back, the last page; its click ends the demo.
      if (!p.Waits("the last page")) return false;
      x.Click(400, 300);
      return true;
    };
    if (!played()) kill(pid, SIGTERM);
  }, "x11");
  EXPECT_EQ(o.exitCode, 0) << o.stderrText;
  EXPECT_EQ(o.stderrText.find("[error]"), std::string::npos) << o.stderrText;
  std::printf("the demo played through in %.1f s\n", o.seconds);
  // The slot saved before the fork, and the overwrite asked once.
  EXPECT_TRUE(std::filesystem::exists(demo.Path() + "/sav/SAVE01.CRV"));
  EXPECT_NE(o.stderrText.find("[上書きの確認]"), std::string::npos) << o.stderrText;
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
