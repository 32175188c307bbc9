// Mixing 16 playing channels (mono and stereo, 8 and 16 bits, some resampled) for one second of
// output, in the callback-sized pieces that a sound card asks for; then 4 of them streams of
// 44.1 kHz stereo Ogg Vorbis, refilled by their threads (whose time counts: process CPU time).
// The counter times_realtime is the seconds of sound mixed per second of CPU (100 /
// times_realtime is the percent of a core that playing takes); memcpy of the second's output
// bytes is the baseline.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/posix/mixer.h"
#include "sound/sound_manager.h"
#include "sound_fixtures.h"

namespace {

constexpr uint32_t kCallbackFrames = 1024;
constexpr uint32_t kSecond = plat::kMixRate;

struct Scene {
  plat::Mixer mixer;
  std::unique_ptr<plat::SoundDevice> device = mixer.NewDevice();
  std::vector<std::unique_ptr<plat::SoundBuffer>> buffers;

  explicit Scene(int count = 16) {
    struct Source {
      uint16_t channels, bits;
      uint32_t rate;
    } sources[] = {{2, 16, 44100}, {1, 16, 44100}, {2, 16, 22050}, {1, 16, 22050},
                   {2, 8, 44100},  {1, 8, 11025},  {2, 16, 48000}, {1, 16, 32000}};
    for (int i = 0; i < count; ++i) {
      const Source& s = sources[i % 8];
      plat::WaveFormat fmt = fixtures::PcmFormat(s.channels, s.bits, s.rate);
      auto pcm = fixtures::Tone(fmt, s.rate * 3 / 2, 220.0 * (i + 1), 2000);
      plat::BufferDesc desc{plat::buffer_flags::kCtrlVolume | plat::buffer_flags::kCtrlPan,
                            static_cast<uint32_t>(pcm.size()), &fmt};
      std::unique_ptr<plat::SoundBuffer> b;
      device->CreateSoundBuffer(desc, b);
      void* p = nullptr;
      uint32_t n = 0;
      b->Lock(0, 0, &p, &n, nullptr, nullptr, plat::kLockEntireBuffer);
      std::memcpy(p, pcm.data(), n);
      b->Unlock(p, n, nullptr, 0);
      b->SetVolume(-100 * i);
      b->SetPan(i % 2 ? 1500 : -1500);
      b->Play(plat::kPlayLooping);
      buffers.push_back(std::move(b));
    }
  }
};

void BM_MemcpyOneSecond(benchmark::State& state) {
  std::vector<int16_t> in(2 * kSecond, 1), out(2 * kSecond);
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), out.size() * sizeof(int16_t));
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["times_realtime"] =
      benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MemcpyOneSecond);

void BM_Mix16ChannelsOneSecond(benchmark::State& state) {
  Scene scene;
  std::vector<int16_t> out(2 * kCallbackFrames);
  for (auto _ : state) {
    for (uint32_t done = 0; done < kSecond; done += kCallbackFrames) {
      scene.mixer.Render(out.data(), std::min(kCallbackFrames, kSecond - done));
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["times_realtime"] =
      benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Mix16ChannelsOneSecond)->Unit(benchmark::kMicrosecond);

void BM_Mix4Streams12StaticOneSecond(benchmark::State& state) {
  std::string folder = (std::filesystem::temp_directory_path() / "corvane-bench-mixer").string();
  std::filesystem::create_directories(folder);
  std::string path = folder + "/music.ogg";
  std::vector<int16_t> music(size_t{10} * kSecond * 2);
  for (size_t i = 0; i < music.size(); ++i) {
    music[i] = static_cast<int16_t>(6000 * std::sin(0.01 * static_cast<double>(i)));
  }
  fixtures::WriteFile(path, fixtures::OggVorbisFile(2, kSecond, music));
  Scene scene(12);
  TDSBuffer streams[4];
  for (TDSBuffer& stream : streams) {
    if (!stream.OpenOggStreamFile(path.c_str(), scene.device.get()) || !stream.PlayStream(false, true)) {
      state.SkipWithError("no stream");
    }
  }
  std::vector<int16_t> out(2 * kCallbackFrames);
  for (auto _ : state) {
    for (uint32_t done = 0; done < kSecond; done += kCallbackFrames) {
      scene.mixer.Render(out.data(), std::min(kCallbackFrames, kSecond - done));
      plat::AwaitIdleEventWaiters();  // the refills a sound card's pace would have allowed
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["times_realtime"] =
      benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
  for (TDSBuffer& stream : streams) stream.Unload();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_Mix4Streams12StaticOneSecond)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
