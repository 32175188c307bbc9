// A slot save and a slot load of a large state: the capture joined behind a 160 x 120 thumbnail
// and written atomically (without and with the sync to disk), and the whole file read, searched,
// unscrambled, split, checked against the engine (with the check's load of a 20,000-instruction
// script) and restored. The scramble alone against memcpy of the body's bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "base/startup_config.h"
#include "fastest_reporter.h"
#include "file_fixture.h"
#include "large_save_state.h"
#include "base/little_endian.h"
#include "save/load_check.h"
#include "save/save_slot.h"

namespace {

// Times a slot save and a slot load from end to end, and the scramble and the load check alone.
// One shared game adds a temporary program folder, a script, a configuration and slot file 1 to
// the large state, all made before the first timed loop. Saves write slot 2, so the file that the
// load reads stays as the constructor wrote it.
struct SlotGame : LargeSaveState {
  TempFolder dir;
  std::unique_ptr<TStartupConfig> config;
  SlotGame() {
    dir.UseAsProgramFolder();
    dir.MakeFolder("sav");
    // The record's script: its program counter (0) stands on a host call.
    constexpr int32_t kInstructions = 20000;
    // An 8-byte head and 12 bytes per instruction, 240,008 bytes in all; the count goes to offset
    // 0 and the first instruction's code to offset 8.
    std::vector<uint8_t> script(8 + 12 * kInstructions, 0);
    StoreLE32(script.data(), kInstructions);
    StoreLE32(script.data() + 8, OpHostCommand);
    // The size is passed explicitly because the data holds zero bytes: 20000 is stored as 20 4E 00
    // 00, where a C string would end after two.
    dir.Write("INIT.QSB", std::string_view(reinterpret_cast<const char*>(script.data()), script.size()));
    config = std::make_unique<TStartupConfig>();
    gConfig = config.get();
    // Must precede the write below, which takes the surface this call fills.
    SaveGameStateBeforeRCMenu();  // the thumbnail
    if (WriteSlotFile(SlotFilePath(1), gThumbnailSurface, body, false) != SlotWrite::kWritten) std::abort();
  }
};

SlotGame& Shared() {
  static SlotGame game;
  return game;
}

void BM_MemcpyBody(benchmark::State& state) { MemcpyBytes(state, Shared().body); }
BENCHMARK(BM_MemcpyBody)->Unit(benchmark::kMicrosecond);

void BM_Scramble(benchmark::State& state) {
  // The scramble works in place, so it gets a copy; the shared body has to stay plain for the load
  // check's split.
  std::vector<uint8_t> body(Shared().body);
  for (auto _ : state) {
    ScrambleSlotBody(body.data(), body.size());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Scramble)->Unit(benchmark::kMicrosecond);

void Save(benchmark::State& state, bool syncToDisk) {
  Shared();
  TSaveHeader header;
  auto record = std::make_unique<TSaveRecord>();
  TSaveBufferSet set;
  for (auto _ : state) {
    // Zero or less counts as a failed capture.
    if (SaveGameState(header, *record, set) <= 0) std::abort();
    std::vector<uint8_t> body = JoinBody(header, *record, set);
    // The thumbnail is still the constructor's, so taking it is not part of the save's time.
    if (WriteSlotFile(SlotFilePath(2), gThumbnailSurface, body, syncToDisk) != SlotWrite::kWritten) std::abort();
  }
}
void BM_SaveNoSync(benchmark::State& state) { Save(state, false); }
BENCHMARK(BM_SaveNoSync)->Unit(benchmark::kMicrosecond);
void BM_SaveWithSync(benchmark::State& state) { Save(state, true); }
// A fixed 30 passes, in place of a count the library would choose by running time.
BENCHMARK(BM_SaveWithSync)->Unit(benchmark::kMicrosecond)->Iterations(30);

void BM_Load(benchmark::State& state) {
  Shared();
  TSaveHeader header;
  auto record = std::make_unique<TSaveRecord>();
  TSaveBufferSet set;
  std::vector<uint8_t> file;
  for (auto _ : state) {
    size_t offset = 0;
    if (ReadSlotFile(SlotFilePath(1), file, offset) != SlotRead::kRead) std::abort();
    // The same call that scrambles also unscrambles. It changes the buffer from offset to the end,
    // so each pass needs a fresh read; a second call on the same bytes would scramble them again.
    ScrambleSlotBody(file.data() + offset, file.size() - offset);
    if (SplitBody(file.data() + offset, file.size() - offset, header, *record, set) != SaveBodyError::kNone) {
      std::abort();
    }
    // Checked before the restore, which overwrites the running engine's state.
    if (!SavedGameFits(*record, set, LiveLoadLimits())) std::abort();
    LoadGameState(header, *record, set);
  }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMicrosecond);

void BM_LoadCheck(benchmark::State& state) {
  Shared();
  TSaveHeader header;
  auto record = std::make_unique<TSaveRecord>();
  TSaveBufferSet set;
  const std::vector<uint8_t>& body = Shared().body;
  if (SplitBody(body.data(), body.size(), header, *record, set) != SaveBodyError::kNone) std::abort();
  // Taken once outside the loop, unlike in BM_Load, so that only the check is timed.
  const TLoadLimits limits = LiveLoadLimits();
  for (auto _ : state) {
    if (!SavedGameFits(*record, set, limits)) std::abort();
  }
}
BENCHMARK(BM_LoadCheck)->Unit(benchmark::kMicrosecond);

class RatioReporter : public FastestTimesReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    double memcpyUs = Time("BM_MemcpyBody");  // microseconds, the unit set
    std::printf("\nmemcpy of the body's %zu bytes: %.2f us\n", Shared().body.size(), memcpyUs);
    std::printf("%-40s %10s %10s\n", "operation", "ms", "x memcpy");
    const char* names[] = {"scramble", "save (capture, join, PNG, write)", "save with the sync to disk",
                           "load (read, search, split, check, restore)"};
    // BM_LoadCheck has no row here; its time appears only in the console listing.
    const char* keys[] = {"BM_Scramble", "BM_SaveNoSync", "BM_SaveWithSync", "BM_Load"};
    for (size_t i = 0; i < std::size(keys); ++i) {
      double t = Time(keys[i]);
      std::printf("%-40s %10.3f %10.1f\n", names[i], t / 1000, t / memcpyUs);
    }
  }
};

}  // namespace

int main(int argc, char** argv) { return RunWithReporter<RatioReporter>(argc, argv); }
