// The real program on a real X server when another client takes its window away: it ends
// through its normal shutdown, whatever Xlib would have done by default.
#include <gtest/gtest.h>

#if defined(CORVANE_PROGRAM) && defined(CORVANE_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>

namespace {

// The top-level window that process `pid` owns, or 0.
::Window WindowOf(Display* display, pid_t pid) {
  // False as the last argument makes the atom if nobody has yet, so a real atom is asked for even
  // before the program has set the property. Only direct children of the root are searched, which
  // is where top-level windows sit when no window manager reparents them.
  Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  ::Window found = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    // Success alone does not prove a match: a window without the property also gives Success, with
    // n at 0. Xlib hands back format 32 data as an array of longs, hence the cast to unsigned long
    // before the comparison with the pid.
    if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &n,
                           &after, &data) == Success &&
        data && n == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) {
      XWindowAttributes attributes;
      // The property can be set before the window is mapped. Waiting for IsViewable makes afterMs
      // count from the moment the window shows, give or take the caller's 50 ms poll.
      if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable) {
        found = children[i];
      }
    }
    if (data) XFree(data);
  }
  if (children) XFree(children);
  return found;
}

struct Ending {
  const char* what;
  bool destroyWindow;
  bool killClient;
  int afterMs;  // from the window's showing: the demo's opening movie plays for its first 2 s
  // Ended by SIGTERM with its window intact: then the leak check runs too, as after any play.
  bool terminate = false;
};

// googletest finds this by argument-dependent lookup and uses it in failure messages in place of a
// dump of the struct's bytes.
void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.what; }

class X11ProgramTest : public testing::TestWithParam<Ending> {};

TEST_P(X11ProgramTest, EndsThroughTheNormalShutdown) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (!driver || std::strcmp(driver, "x11") != 0) GTEST_SKIP() << "needs an X server";
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  // Killing the client of a window already destroyed is refused; this test goes on regardless.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  char runtime[] = "/tmp/corvane-x11-XXXXXX";
  ASSERT_NE(mkdtemp(runtime), nullptr);
  const std::string errFile = std::string(runtime) + "/stderr.txt";
  // The program writes its common data into the game folder: it plays a copy.
  const std::string game = std::string(runtime) + "/game";
  std::filesystem::copy(DEMO_GAME_UNATTENDED, game, std::filesystem::copy_options::recursive);
  pid_t pid = fork();
  if (pid == 0) {
    setenv("XDG_RUNTIME_DIR", runtime, 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // A window taken away leaves the display stack's allocations behind (see the smoke test);
    // errors still report.
    setenv("ASAN_OPTIONS", GetParam().terminate ? "detect_leaks=1:abort_on_error=1" : "detect_leaks=0:abort_on_error=1", 1);
    if (!std::freopen(errFile.c_str(), "w", stderr)) _exit(127);
    execl(CORVANE_PROGRAM, CORVANE_PROGRAM, game.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ::Window window = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!window && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    window = WindowOf(display, pid);
  }
  EXPECT_NE(window, 0u) << "the program's window never showed";
  if (window) {
    std::this_thread::sleep_for(std::chrono::milliseconds(GetParam().afterMs));
    if (GetParam().terminate) kill(pid, SIGTERM);
    if (GetParam().destroyWindow) XDestroyWindow(display, window);
    XSync(display, False);
    if (GetParam().killClient) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      XKillClient(display, window);
      XSync(display, False);
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  XCloseDisplay(display);
  std::string err;
  if (std::FILE* f = std::fopen(errFile.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) err.append(buffer, n);
    std::fclose(f);
  }
  std::filesystem::remove_all(runtime);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << err;
  EXPECT_EQ(WEXITSTATUS(status), 0) << err;
  EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
  EXPECT_EQ(err.find("runtime error"), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(Endings, X11ProgramTest,
                         testing::Values(Ending{"DestroyedWindow", true, false, 700},
                                         Ending{"KilledConnection", false, true, 700},
                                         Ending{"DestroyedThenKilled", true, true, 700},
                                         Ending{"KilledConnectionInTheScene", false, true, 3500},
                                         Ending{"TerminatedInTheScene", false, false, 3500, true}),
                         [](const testing::TestParamInfo<Ending>& p) { return p.param.what; });

}  // namespace
#endif
