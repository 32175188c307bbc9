// The common-data write of a game with 1,000 persistent ints and 10,000 read marks (about 28 KB):
// masking alone, then the atomic replacement with and without the sync to disk. Reference: memcpy
// of the file's bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <string>
#include <vector>

#include "fastest_reporter.h"
#include "file_fixture.h"
#include "platform/paths.h"
#include "save/common_data.h"
#include "script/qsb_machine.h"

namespace {

// The one set of inputs behind the benchmarks: a machine with the two persistent tables sized, and
// a target path inside a temporary program folder, so no real save is touched.
struct Fixture {
  TempFolder dir;
  TQSBMachine machine;
  std::string path;
  VersionField version = MakeVersionField(TString("1.0"));

  Fixture() {
    std::string folder = dir.UseAsProgramFolder();
    dir.MakeFolder("sav");
    machine.saveFolder.Assign(folder + "sav\\");
    machine.SetTableCount(kTablePersistentInts, 1000);
    machine.SetTableCount(kTablePersistentFlags, 10000);
    path = folder + "sav\\SAVE__.CRV";
  }
  // Repeats the table counts set in the constructor; change both together, or the memcpy reference
  // copies a different size from the file written.
  size_t Bytes() const { return CommonDataSize(1000, 10000); }
};

// Built on the first call and then shared. The benchmarks call it before their timed loop, so the
// folder set-up stays out of the figures.
Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void BM_MemcpyCommonData(benchmark::State& state) {
  // Both buffers are filled here, so their pages are already touched when timing starts.
  std::vector<uint8_t> from(Shared().Bytes(), 1), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyCommonData)->Unit(benchmark::kMicrosecond);

void BM_EncodeCommonData(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) benchmark::DoNotOptimize(EncodeCommonData(f.machine, f.version));
}
BENCHMARK(BM_EncodeCommonData)->Unit(benchmark::kMicrosecond);

// Encodes afresh on every pass, so both write figures include the masking that BM_EncodeCommonData
// times alone. A failed replacement aborts the program, since its time would otherwise count as
// that of a write.
void ReplaceCommonData(benchmark::State& state, bool syncToDisk) {
  Fixture& f = Shared();
  for (auto _ : state) {
    std::vector<uint8_t> bytes = EncodeCommonData(f.machine, f.version);
    plat::FileStep step{};
    std::string error;
    if (!plat::ReplaceFile(f.path, bytes.data(), bytes.size(), step, error, syncToDisk)) std::abort();
  }
}

void BM_WriteCommonDataNoSync(benchmark::State& state) { ReplaceCommonData(state, false); }
BENCHMARK(BM_WriteCommonDataNoSync)->Unit(benchmark::kMicrosecond);

void BM_WriteCommonDataWithSync(benchmark::State& state) { ReplaceCommonData(state, true); }
// The fixed count limits each repetition to 50 synced writes instead of letting the library pick a
// number.
BENCHMARK(BM_WriteCommonDataWithSync)->Unit(benchmark::kMicrosecond)->Iterations(50);

class RatioReporter : public FastestTimesReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    double memcpyUs = Time("BM_MemcpyCommonData");  // times are in microseconds, the unit set
    std::printf("\nmemcpy of the file's %zu bytes: %.4f us\n", Shared().Bytes(), memcpyUs);
    std::printf("%-34s %10s %10s\n", "operation", "us", "x memcpy");
    const char* names[] = {"mask (draws and XOR)", "atomic write, no fsync", "atomic write with fsync"};
    // Paired with names by index. The synced write is found under its bare name because ReportRuns
    // builds keys from function name and arguments, leaving out the iteration count.
    const char* keys[] = {"BM_EncodeCommonData", "BM_WriteCommonDataNoSync", "BM_WriteCommonDataWithSync"};
    for (size_t i = 0; i < std::size(keys); ++i) {
      double t = Time(keys[i]);
      std::printf("%-34s %10.1f %10.0f\n", names[i], t, t / memcpyUs);
    }
  }
};

}  // namespace

int main(int argc, char** argv) { return RunWithReporter<RatioReporter>(argc, argv); }
