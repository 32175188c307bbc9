// The per-frame fade step with every one of 32 loaded channels in a running fade: bound level,
// decibel conversion and a volume set per channel. The counter frame_share is the part of one
// 16 ms frame that a step takes; memcpy of the channel records and fades is the baseline.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "file_fixture.h"
#include "headless/headless.h"
#include "platform/platform.h"
#include "script/qsb_machine.h"
#include "script/sound_channels.h"
#include "sound/sound_manager.h"
#include "sound_fixtures.h"

namespace {

constexpr int32_t kChannels = 32;
constexpr double kFrameSeconds = 0.016;

struct Scene {
  plat::headless::Platform platform;
  TempFolder folder;

  Scene() {
    platform.boxes.SetEcho(false);
    plat::WaveFormat fmt = fixtures::PcmFormat(2, 16, 44100);
    std::string path = folder.Native("tone.wav");
    fixtures::WriteFile(path, fixtures::WaveFile(fmt, fixtures::Tone(fmt, 4410, 440)));
    gScript = new TQSBMachine;
    gScript->SetTableCount(kTablePersistentInts, 1);
    gScript->persistentInts[0] = 90;
    CreateSoundManager(1);
    gSound->CreateChannels(kChannels);
    gSoundChannels.Create(kChannels);
    uint32_t now = plat::TickCount();
    for (int32_t i = 0; i < kChannels; ++i) {
      gSound->Channel(i)->LoadWaveFile(path.c_str(), gSound->device.get());
      *gSoundChannels.VolumeVariable(i) = 0;
      // Started a second ago and far from its end, so every step computes a level.
      *gSoundChannels.Fade(i) = TSoundFade{1, i % 2 ? kFadeOut : kFadeIn, now - 1000, 1u << 30};
    }
  }
  ~Scene() {
    ReleaseSoundChannels();
    ReleaseSoundManager();
    delete gScript;
    gScript = nullptr;
  }
};

void BM_MemcpyChannelTables(benchmark::State& state) {
  std::vector<uint8_t> in(kChannels * (sizeof(TSoundChannelInfo) + sizeof(TSoundFade)), 1);
  std::vector<uint8_t> out(in.size());
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["frame_share"] =
      benchmark::Counter(kFrameSeconds, benchmark::Counter::kIsIterationInvariantRate |
                                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_MemcpyChannelTables);

void BM_StepSoundFades32Channels(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    StepSoundFades();
    benchmark::ClobberMemory();
  }
  state.counters["frame_share"] =
      benchmark::Counter(kFrameSeconds, benchmark::Counter::kIsIterationInvariantRate |
                                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_StepSoundFades32Channels)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
