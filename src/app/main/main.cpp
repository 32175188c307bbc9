// The game program: the engine on the SDL backend.
#include <cstdio>

#include "platform/sdl/sdl_platform.h"
#include "app/startup.h"

int main(int argc, char** argv) {
  plat::sdl::Platform platform;
  if (!platform.VideoReady()) {
    std::fprintf(stderr, "cannot open the display: %s\n", platform.VideoError().c_str());
    return 1;
  }
  return ProgramMain(argc, argv);
}
