// Ogg Vorbis decoding of 44.1 kHz stereo: one stream fill (a second of sound into the locked half
// of a stream buffer) and the static load of a 60 s file, each against a plain ov_read loop over
// the same sound and memcpy of the same PCM bytes.
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fastest_reporter.h"
#include "platform/posix/mixer.h"
#include "sound/sound_manager.h"
#include "sound_fixtures.h"

namespace {

constexpr uint32_t kRate = 44100;
// Two channels of 16-bit samples make 4 bytes a frame, so a second is 176,400 bytes.
constexpr uint32_t kSecondBytes = kRate * 4;

// A chord with some movement, so that the encoder has work like music's.
std::vector<int16_t> Music(uint32_t seconds) {
  // Widened to size_t before multiplying; each frame takes two samples, left then right.
  std::vector<int16_t> out(size_t{seconds} * kRate * 2);
  for (size_t i = 0; i < out.size() / 2; ++i) {
    double t = static_cast<double>(i) / kRate;
    // The two sines reach at most 2 and the swell at most 1, so v stays within 0.4. That gives
    // peaks of 12,800 on the left and 12,000 on the right, well inside int16_t.
    double v = 0.2 * (std::sin(2 * 3.14159265 * 220 * t) + std::sin(2 * 3.14159265 * 277.2 * t)) *
               (0.6 + 0.4 * std::sin(t));
    out[2 * i] = static_cast<int16_t>(v * 32000);
    out[2 * i + 1] = static_cast<int16_t>(v * 30000 * std::cos(0.3 * t));
  }
  return out;
}

// Files written once per run.
struct Files {
  // Must stay declared before the two paths, which are built from it during initialization.
  std::string folder = (std::filesystem::temp_directory_path() / "corvane-bench-ogg").string();
  // Holds ten seconds of sound, from which the benchmarks take one second at a time.
  std::string second = folder + "/ten.ogg";
  std::string minute = folder + "/minute.ogg";
  Files() {
    std::filesystem::create_directories(folder);
    fixtures::WriteFile(second, fixtures::OggVorbisFile(2, kRate, Music(10), 0.4f));
    fixtures::WriteFile(minute, fixtures::OggVorbisFile(2, kRate, Music(60), 0.4f));
  }
  ~Files() {
    // With an error code remove_all reports failure without throwing, which matters in a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

Files& TheFiles() {
  // Made on the first call and removed at exit, so a run that touches neither file encodes
  // nothing.
  static Files files;
  return files;
}

// ov_read into `out` until `bytes` are decoded or the stream ends.
uint32_t PlainRead(OggVorbis_File& vf, uint8_t* out, uint32_t bytes) {
  uint32_t done = 0;
  int section = 0;
  while (done < bytes) {
    // ov_read may return far less than asked, hence the loop: after 4,096 of 176,400 bytes the
    // next call asks for 172,304. The arguments 0, 2, 1 request little-endian, 16-bit, signed
    // samples. Zero is the end and a negative value an error; both stop the loop and leave a short
    // count.
    long got = ov_read(&vf, reinterpret_cast<char*>(out + done), static_cast<int>(bytes - done), 0, 2, 1, &section);
    if (got <= 0) break;
    done += static_cast<uint32_t>(got);
  }
  return done;
}

void BM_MemcpySecond(benchmark::State& state) {
  std::vector<uint8_t> in(kSecondBytes, 1), out(kSecondBytes);
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_MemcpySecond);

void BM_PlainOvReadSecond(benchmark::State& state) {
  std::FILE* f = std::fopen(TheFiles().second.c_str(), "rb");
  OggVorbis_File vf;
  // From here the file belongs to vf, and ov_clear closes it, so there is no fclose.
  ov_open(f, &vf, nullptr, 0);
  // Into the halves of a two-second buffer in turn, as a stream fills.
  std::vector<uint8_t> out(2 * kSecondBytes);
  size_t half = 0;
  for (auto _ : state) {
    // A short read means the ten seconds have run out, and the seek lets the next iteration start
    // from the beginning.
    if (PlainRead(vf, out.data() + half * kSecondBytes, kSecondBytes) < kSecondBytes) ov_time_seek(&vf, 0);
    half = 1 - half;
    benchmark::DoNotOptimize(out.data());
  }
  ov_clear(&vf);
}
BENCHMARK(BM_PlainOvReadSecond);

void BM_StreamFillSecond(benchmark::State& state) {
  plat::Mixer mixer;
  std::unique_ptr<plat::SoundDevice> device = mixer.NewDevice();
  TDSBuffer channel;
  if (!channel.OpenOggStreamFile(TheFiles().second.c_str(), device.get())) {
    state.SkipWithError("no stream");
    return;
  }
  int32_t half = 0;
  for (auto _ : state) {
    // The stream is opened but PlayStream is not called; the loop asks for the fills itself, half
    // 0 and half 1 in turn.
    channel.FillOggHalf(half);
    half = 1 - half;
  }
  channel.Unload();
}
BENCHMARK(BM_StreamFillSecond);

void BM_MemcpyMinute(benchmark::State& state) {
  std::vector<uint8_t> in(kSecondBytes * 60, 1), out(kSecondBytes * 60);
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_MemcpyMinute);

void BM_PlainOvReadMinute(benchmark::State& state) {
  std::vector<uint8_t> out(kSecondBytes * 60);
  for (auto _ : state) {
    // Opened and closed inside the timed loop, because the static load it is compared with also
    // starts from a path each time.
    std::FILE* f = std::fopen(TheFiles().minute.c_str(), "rb");
    OggVorbis_File vf;
    ov_open(f, &vf, nullptr, 0);
    PlainRead(vf, out.data(), static_cast<uint32_t>(out.size()));
    ov_clear(&vf);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_PlainOvReadMinute);

void BM_StaticLoadMinute(benchmark::State& state) {
  plat::Mixer mixer;
  std::unique_ptr<plat::SoundDevice> device = mixer.NewDevice();
  TDSBuffer channel;
  for (auto _ : state) {
    if (!channel.LoadOggFile(TheFiles().minute.c_str(), device.get())) state.SkipWithError("no load");
    // Part of the timed work, and it lets each load start from an unloaded channel.
    channel.Unload();
  }
}
BENCHMARK(BM_StaticLoadMinute);

class RatioReporter : public FastestTimesReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto t = [&](const char* name) { return Time(name); };
    struct Row {
      const char* what;
      const char* name;
      const char* plain;
      const char* copy;
    } rows[] = {{"1 s stream fill", "BM_StreamFillSecond", "BM_PlainOvReadSecond", "BM_MemcpySecond"},
                {"60 s static load", "BM_StaticLoadMinute", "BM_PlainOvReadMinute", "BM_MemcpyMinute"}};
    std::printf("\n%-18s %10s %12s %10s\n", "44.1 kHz stereo", "ms", "x ov_read", "x memcpy");
    for (const Row& r : rows) {
      // A benchmark without a time, such as one filtered out, drops its row and avoids a division
      // by zero.
      if (!t(r.name) || !t(r.plain) || !t(r.copy)) continue;
      // These benchmarks keep the default unit, nanoseconds, hence 1e6 for milliseconds: 2,000,000
      // prints as 2.000, and against a plain read of 1,600,000 the ratio is 1.250. Giving one of
      // them another unit would break both.
      std::printf("%-18s %10.3f %12.3f %10.1f\n", r.what, t(r.name) / 1e6, t(r.name) / t(r.plain),
                  t(r.name) / t(r.copy));
    }
  }
};

}  // namespace

int main(int argc, char** argv) { return RunWithReporter<RatioReporter>(argc, argv); }
