// The real program on the demo game, on SDL's offscreen video and dummy audio drivers.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/tstring.h"
#include "save/common_data.h"
#include "script/qsb_machine.h"

#ifdef CORVANE_PROGRAM

namespace {

struct Outcome {
  int exitCode = -1;
  std::string stderrText;
  double seconds = 0;
};

Outcome RunProgram(const std::string& gameFolder) {
  char runtime[] = "/tmp/corvane-smoke-XXXXXX";
  EXPECT_NE(mkdtemp(runtime), nullptr);
  std::string errFile = std::string(runtime) + "/stderr.txt";
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    setenv("XDG_RUNTIME_DIR", runtime, 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The display stack SDL loads (and unloads) keeps allocations of its own; the engine's own
    // memory is checked by the in-process tests.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    if (!std::freopen(errFile.c_str(), "w", stderr)) _exit(127);
    execl(CORVANE_PROGRAM, CORVANE_PROGRAM, gameFolder.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  Outcome outcome;
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (std::FILE* f = std::fopen(errFile.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) outcome.stderrText.append(buffer, n);
    std::fclose(f);
  }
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
  Outcome o = RunProgram(folder);
  rmdir(folder);
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.stderrText.find("VOLAMEM.QSI"), std::string::npos) << o.stderrText;
}

}  // namespace

#endif
