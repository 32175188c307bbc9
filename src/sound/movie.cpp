// Movie playback: the counted movie-support holders and the player object.
#include "sound/movie.h"

#include <unistd.h>

#include <string>

#include "base/resource.h"
#include "platform/encoding.h"
#include "platform/paths.h"
#include "shell/window.h"
#include "sound/sound_manager.h"

namespace {

int32_t gComUses = 0;

// The decoders need no start-up of their own: support is there once the process runs.
bool StartMovieSupport() { return true; }

constexpr uint32_t kEventWaitMs = 4;

void MovieOpenFailed(const TString& path, const std::string& reason) {
  std::string line = "movie " + plat::SjisToUtf8(path.Text()) + ": " + reason + "\n";
  ssize_t ignored = ::write(2, line.data(), line.size());
  (void)ignored;
}

}  // namespace

int32_t COMInitialize() {
  // Returns the count before the increment: the first successful call gives 0, the next gives 1
  // and leaves 2. A failed start leaves 0, so a later call tries again.
  if (gComUses != 0) return gComUses++;
  if (!StartMovieSupport()) return -1;
  gComUses = 1;
  return 0;
}

void COMUninitialize() {
  // Stops at 0, since a count below it would make COMInitialize skip the start.
  if (gComUses != 0) --gComUses;
}

bool TDefoCOMUse::Init() {
  initResult = COMInitialize();
  initialized = initResult != -1 ? 1 : 0;
  return initialized != 0;
}

void TDefoCOMUse::Done() {
  if (initialized) COMUninitialize();
  // Makes a repeated Done harmless to the count: one Init gives back one use.
  initialized = 0;
}

TDShowObj::TDShowObj() { comAvailable = Init() ? 1 : 0; }

TDShowObj::~TDShowObj() { Done(); }

TDShowObj gDShowObj;
TDShowMovie* gMovie = nullptr;

// ---- the player -----------------------------------------------------------------------------

TDShowMovie::~TDShowMovie() { Close(); }

bool TDShowMovie::Open(const TString& path, plat::WindowHandle owner) {
  if (!gDShowObj.comAvailable) {
    MovieOpenFailed(path, "movie support unavailable");
    return false;
  }
  std::string native;
  // Regular files inside the program folder only: a folder, an empty name or a name that climbs
  // out does not resolve.
  if (!FileExists(path) || !plat::ResolvePath(path.Text(), plat::PathUse::kReadFile, native)) {
    MovieOpenFailed(path, "file not found");
    return false;
  }
  // Runs after the checks, so a bad path leaves a movie that is already open untouched.
  Close();
  player = plat::NewMoviePlayer();
  std::string reason;
  plat::SoundDevice* sound = gSound ? gSound->device.get() : nullptr;
  if (!player->Open(native, owner, sound, reason)) {
    MovieOpenFailed(path, reason);
    // opened is still 0 here, so the player is dropped without a repaint.
    Close();
    return false;
  }
  window = owner;
  opened = 1;
  fileName = path;
  return true;
}

bool TDShowMovie::Play() {
  if (!opened || !player->Play()) return false;
  playing = 1;
  return true;
}

bool TDShowMovie::Stop() {
  if (!opened || !playing || !player->Stop()) return false;
  playing = 0;
  return true;
}

bool TDShowMovie::IsComplete() {
  if (!player) return true;
  int32_t code = 0;
  // Takes one event per call; a timeout or any other event means the movie is still running.
  if (!player->GetEvent(code, kEventWaitMs)) return false;
  return code == plat::kMovieComplete;
}

void TDShowMovie::Close() {
  Stop();
  if (player) {
    player->Close();
    // The player goes before the repaint, and opened is cleared only after it, because the repaint
    // depends on it.
    player.reset();
    // The window shows the screen image again.
    if (gMainWindow && opened) gMainWindow->OnPaint();
  }
  opened = 0;
}

void ReleaseMovie() {
  // Deleting closes the movie, which may repaint the main window, so the window and its surface
  // must still be valid or their pointers null. With no movie this does nothing.
  delete gMovie;
  gMovie = nullptr;
}
