// Pack lists: reading a list of 10,000 entries, and 10,000 lookups in it. References: memcpy of the
// list's bytes for the load, and a plain std::unordered_map find of the same names for the lookups.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/pack.h"
#include "base/resource.h"
#include "file_fixture.h"
#include "platform/paths.h"

namespace {

// Times list loading, name lookups and file checks on one set of generated files. The first
// benchmark to ask for the shared fixture writes the files, packs them and records the list's
// size; later ones reuse it, so none of that falls inside a timed loop. Each pack benchmark makes
// its own TPack on the result, and the lookup ones load the list before timing starts. One pass of
// a lookup benchmark covers every name, so its time is that of kEntries finds.
constexpr int kEntries = 10000;

std::string EntryName(int i) {
  // Five digits keep the names equally long: 42 gives BG_SCENE_00042, 14 characters plus the
  // terminator.
  char name[32];
  std::snprintf(name, sizeof name, "BG_SCENE_%05d", i);
  return name;
}

struct Fixture {
  TempFolder dir;
  std::string folder;
  std::vector<TString> lowerNames;  // lookups come in any case
  size_t listBytes = 0;

  Fixture() {
    folder = dir.UseAsProgramFolder();
    std::vector<std::pair<std::string, int>> files;
    for (int i = 0; i < kEntries; ++i) {
      dir.Write("in/" + EntryName(i) + ".PNG", "x");
      files.emplace_back("in\\" + EntryName(i) + ".PNG", kPackTypePNG);
      std::string lower = EntryName(i);
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      lowerNames.emplace_back(lower);
    }
    // The pack benchmarks all need this pack, so a failed build ends the program instead of giving
    // figures for nothing.
    if (!BuildPack("crvnbody1", files)) std::abort();
    listBytes = dir.Read("crvnbody1.lst").size();
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void BM_MemcpyList(benchmark::State& state) {
  Fixture& f = Shared();
  std::vector<char> from(f.listBytes, 1), to(f.listBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.listBytes));
}
BENCHMARK(BM_MemcpyList);

void BM_LoadList(benchmark::State& state) {
  Fixture& f = Shared();
  TPack pack(TString(f.folder + "crvnbody1"));
  // The same object is loaded again on each pass, so every pass but the first calls LoadList on a
  // pack that was loaded before.
  for (auto _ : state) benchmark::DoNotOptimize(pack.LoadList());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.listBytes));
  state.counters["entries"] = pack.EntryCount();
}
BENCHMARK(BM_LoadList)->Unit(benchmark::kMillisecond);

void BM_Find10000(benchmark::State& state) {
  Fixture& f = Shared();
  TPack pack(TString(f.folder + "crvnbody1"));
  pack.LoadList();
  for (auto _ : state) {
    for (const TString& name : f.lowerNames) benchmark::DoNotOptimize(pack.Find(name, kPackTypePNG));
  }
  // Counts single finds: a pass of 500 us over 10,000 names is 50 ns each.
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_Find10000)->Unit(benchmark::kMicrosecond);

void BM_FindEither10000(benchmark::State& state) {
  Fixture& f = Shared();
  TPack pack(TString(f.folder + "crvnbody1"));
  pack.LoadList();
  for (auto _ : state) {
    for (const TString& name : f.lowerNames) {
      // All entries were packed as PNG, so BMP is the type without a match here.
      benchmark::DoNotOptimize(pack.FindEither(name, kPackTypePNG, kPackTypeBMP));
    }
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_FindEither10000)->Unit(benchmark::kMicrosecond);

void BM_UnorderedMapFind10000(benchmark::State& state) {
  Fixture& f = Shared();
  std::unordered_map<std::string, int> map;
  std::vector<std::string> names;
  for (int i = 0; i < kEntries; ++i) {
    // Keys and searched names have the same case, so this baseline does no case folding.
    map.emplace(EntryName(i), i);
    names.push_back(EntryName(i));
  }
  (void)f;
  for (auto _ : state) {
    for (const std::string& name : names) benchmark::DoNotOptimize(map.find(name));
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_UnorderedMapFind10000)->Unit(benchmark::kMicrosecond);

// The resolver behind every loose candidate: an existing file in a sub folder, matched in another
// case, and a miss, as each image lookup makes before it reaches the packs.
void BM_FileExistsHit(benchmark::State& state) {
  Fixture& f = Shared();
  TString path(f.folder + "IN\\bg_scene_05000.png");
  for (auto _ : state) benchmark::DoNotOptimize(FileExists(path));
}
BENCHMARK(BM_FileExistsHit);

void BM_FileExistsMiss(benchmark::State& state) {
  Fixture& f = Shared();
  // The file was written only under in, so the same name straight in the program folder is not
  // found.
  TString path(f.folder + "BG_SCENE_05000.PNG");
  for (auto _ : state) benchmark::DoNotOptimize(FileExists(path));
}
BENCHMARK(BM_FileExistsMiss);

}  // namespace

BENCHMARK_MAIN();
