// The movie command: opens and plays the movie over the main window until it ends or is skipped.
#include "commands/movie_commands.h"

#include <string>

#include "base/message_box.h"
#include "base/startup_config.h"
#include "platform/paths.h"
#include "script/command_table.h"
#include "script/frame_driver.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "script/text_expansion.h"
#include "shell/input_manager.h"
#include "shell/window.h"
#include "sound/movie.h"

namespace {

constexpr size_t kMovieNameBytes = 64;

int32_t EndMovieCommand(int32_t result) {
  delete gMovie;
  gMovie = nullptr;
  return FinishCommand(result);
}

void MovieErrorBox(const char* textUtf8) { ShowBox(MainWindowHandle(), SJ(textUtf8), "error"); }

int32_t ReadyToPlayMovie() {
  char name[kMovieNameBytes] = {};
  ExpandStringOperand(gScript->Pop(), name, sizeof name);
  TString path = (gConfig ? gConfig->programFolder : TString(plat::ProgramFolder())).ConcatText(name);
  gMovie = new TDShowMovie;
  if (!gMovie->Open(path, MainWindowHandle())) {
    MovieErrorBox("ムービーロードに失敗 inReadyToPlayMovie()");
    return EndMovieCommand(0);
  }
  if (!gMovie->Play()) {
    MovieErrorBox("ムービー再生に失敗 inReadyToPlayMovie()");
    return EndMovieCommand(0);
  }
  gCommand.data[1] = 0;
  gCommand.step = 1;
  return 0;
}

// Polls once per pass without a sleep of its own: the completion test waits up to 4 ms.
int32_t PlayMovieWait() {
  if (gMovie->IsComplete()) {
    gCommand.data[1] = 0;
  } else {
    // Before the input command there is nothing to read: the movie only ends by itself.
    ReadInputIfActive();
    if (!gInput || !(IsDecideReleased() || gInput->currentWheel < 0)) return 0;
    gCommand.data[1] = 1;
  }
  gMovie->Stop();
  gCommand.step = 2;
  return 0;
}

int32_t PlayMovieEnd() { return EndMovieCommand(gCommand.data[1]); }

}  // namespace

int32_t PlayMovie() {
  static constexpr TCommandHandler steps[] = {ReadyToPlayMovie, PlayMovieWait, PlayMovieEnd};
  return RunCommandSteps(steps);
}
