// The whole run of the engine on a game whose script ends at once (start-up, the first present,
// the release), against a bare SDL window that is made, presented once and closed; both started
// as processes, alternately, in the same run. The fastest of the runs counts.
//
//   bench_startup [runs]   (default 15). Without a display it re-runs itself under xvfb-run.
#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "file_fixture.h"
#include "qsb_assembler.h"
#include "sound_fixtures.h"
#include "xvfb_rerun.h"

namespace {

// What the bare reference does: an 800 x 600 window with a renderer and a streaming texture,
// one present, then the end.
int BareWindow() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        800, 600, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                                      SDL_TEXTUREACCESS_STREAMING, 800, 600)
                                  : nullptr;
  if (!texture) return 1;
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  SDL_RenderPresent(renderer);
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}

// Seconds from the start of the process to its end; negative when it failed. A non-empty
// `audioDriver` names SDL's audio driver for the run.
double TimeRun(const std::vector<std::string>& command, const char* audioDriver = "") {
  std::vector<char*> args;
  for (const std::string& a : command) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    // The runs' messages (no sound device, say) would bury the figures.
    if (std::freopen("/dev/null", "w", stderr) == nullptr) _exit(126);
    if (*audioDriver) setenv("SDL_AUDIODRIVER", audioDriver, 1);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--bare") == 0) return BareWindow();
  RerunUnderXvfb(argv);
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;

  TempFolder game;
  qsb::Assembler init;
  init.End();
  if (!fixtures::WriteFile(game.Native("VOLAMEM.QSI"), qsb::BuildQsi({.intVars = 1})) ||
      !fixtures::WriteFile(game.Native("INIT.QSB"), init.Image())) {
    std::fprintf(stderr, "cannot write the game into %s\n", game.Native("").c_str());
    return 1;
  }
  // Each run gets the instance lock of its own runtime folder.
  TempFolder runtime;
  setenv("XDG_RUNTIME_DIR", runtime.Native("").c_str(), 1);

  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  self[n] = '\0';
  std::vector<std::string> engine = {CORVANE_PROGRAM, game.Native("")};
  std::vector<std::string> bare = {self, "--bare"};
  // The engine once more on SDL's dummy audio driver: what the sound device's start and end
  // (with the system's driver) add to the run.
  std::vector<double> engineTimes, silentTimes, bareTimes;
  for (int i = 0; i < runs; ++i) {
    double e = TimeRun(engine), s = TimeRun(engine, "dummy"), b = TimeRun(bare);
    if (e < 0 || s < 0 || b < 0) {
      std::fprintf(stderr, "a run failed (engine %s)\n", e < 0 || s < 0 ? "failed" : "ran");
      return 1;
    }
    engineTimes.push_back(e);
    silentTimes.push_back(s);
    bareTimes.push_back(b);
  }
  for (auto* times : {&engineTimes, &silentTimes, &bareTimes}) std::sort(times->begin(), times->end());
  auto median = [](const std::vector<double>& v) { return v[v.size() / 2]; };
  std::printf("video driver %s, %d runs each\n",
              std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "default", runs);
  std::printf("whole run, script ends at once: fastest %.3f s, median %.3f s\n", engineTimes[0],
              median(engineTimes));
  std::printf("the same on the dummy audio driver: fastest %.3f s, median %.3f s\n",
              silentTimes[0], median(silentTimes));
  std::printf("bare SDL window, present, quit: fastest %.3f s, median %.3f s\n", bareTimes[0],
              median(bareTimes));
  std::printf("engine / bare window: %.2f x (fastest), %.2f x (median); on the dummy audio "
              "driver %.2f x (fastest), %.2f x (median)\n",
              engineTimes[0] / bareTimes[0], median(engineTimes) / median(bareTimes),
              silentTimes[0] / bareTimes[0], median(silentTimes) / median(bareTimes));
  return 0;
}
