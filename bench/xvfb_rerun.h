// Benchmarks of the SDL backend want a display: without one the program runs itself again
// under xvfb-run, or, when that is missing, on SDL's offscreen driver.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

inline void RerunUnderXvfb(char** argv) {
  if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("BENCH_XVFB_CHILD")) return;
  setenv("BENCH_XVFB_CHILD", "1", 1);
  std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                             const_cast<char*>("-s"), const_cast<char*>("-screen 0 1280x1024x24 -noreset")};
  for (char** a = argv; *a; ++a) args.push_back(*a);
  args.push_back(nullptr);
  execvp("xvfb-run", args.data());
  std::fprintf(stderr, "xvfb-run not found; using the offscreen driver\n");
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
}
