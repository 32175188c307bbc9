// The real program on the demo game, on SDL's offscreen video and dummy audio drivers.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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

#include "base/tstring.h"
#include "file_fixture.h"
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
                   const char* videoDriver = "offscreen") {
  char runtime[] = "/tmp/corvane-smoke-XXXXXX";
  EXPECT_NE(mkdtemp(runtime), nullptr);
  std::string errFile = std::string(runtime) + "/stderr.txt";
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    setenv("XDG_RUNTIME_DIR", runtime, 1);
    setenv("SDL_VIDEODRIVER", videoDriver, 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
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
  rmdir(runtime);
  return outcome;
}

// Runs the demo twice on a copy of its folder: the second run starts with what the first kept.
TEST(ProgramSmoke, DemoRunsAndEndsCleanlyAndRemembersItsRuns) {
  char copy[] = "/tmp/corvane-demo-XXXXXX";
  ASSERT_NE(mkdtemp(copy), nullptr);
  std::filesystem::copy(DEMO_GAME, copy, std::filesystem::copy_options::recursive);
  std::filesystem::remove_all(std::string(copy) + "/sav");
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
  std::filesystem::remove_all(copy);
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
  XSession() : display_(XOpenDisplay(nullptr)) {}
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
    if (shown.empty()) return 0;
    XImage* image = XGetImage(display_, shown[0], x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0;
    unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
  }

 private:
  Display* display_;
};

bool OnRealXServer() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return driver && std::string(driver) == "x11" && std::getenv("DISPLAY");
}

// A game whose first instruction is no instruction: the script machine reports it in a box and
// the game ends.
void WriteBrokenGame(const TempFolder& folder) {
  std::vector<uint8_t> qsi = qsb::BuildQsi({.intVars = 1});
  folder.Write("VOLAMEM.QSI", std::string_view(reinterpret_cast<const char*>(qsi.data()), qsi.size()));
  std::vector<uint8_t> init = qsb::Assembler().Emit(0x7FFF).End().Image();
  folder.Write("INIT.QSB", std::string_view(reinterpret_cast<const char*>(init.data()), init.size()));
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

TEST(XvfbProgram, TheCloseQuestionAnsweredYesByReturnEndsTheProgram) {
  if (!OnRealXServer()) GTEST_SKIP() << "needs the x11 driver on an X server";
  XSession x;
  ASSERT_TRUE(x.Open());
  Outcome o = RunProgram(DEMO_GAME, [&](pid_t pid, const std::string& errFile) {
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

#endif

}  // namespace

#endif
