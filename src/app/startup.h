// The program itself: the single-instance guard, start-up of every global object in a fixed
// order, the main loop, and the release of everything in a fixed order.
#pragma once
#include <string>
#include <vector>

namespace plat {
class InstanceLock;
}

extern plat::InstanceLock* gInstanceMutex;

// The whole program after the platform is installed: returns the exit code.
int ProgramMain(int argc, const char* const* argv);

bool InitSystem();
bool CreateMainWindow();
bool StartScript();
void ReleaseSystem();

// One pass of the main loop: drains the pending events, then runs one frame and presents what it
// drew. Returns true when the pass drained the quit, which makes it the last one.
bool RunMainLoopPass();
void RunMainLoop();

// Tests record the creations and releases of start-up and shutdown here, in order.
void SetLifecycleTrace(std::vector<std::string>* trace);
// Tests make the creation of one screen image fail: its index (0 to 3, in the order start-up
// makes them), or -1 for none.
void SetFailingScreenSurface(int index);
