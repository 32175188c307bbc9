// The real SDL audio device, on SDL's disk driver (the mix lands in a file of the test's own
// folder) and without any usable driver (the silent fallback).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/sdl/audio_sdl.h"
#include "platform/sdl/sdl_platform.h"
#include "sound/sound_manager.h"

namespace {

namespace ar = plat::audio_result;

plat::WaveFormat Mono16(uint32_t rate) {
  plat::WaveFormat f;
  f.formatTag = plat::kWaveFormatPcm;
  f.channels = 1;
  f.bitsPerSample = 16;
  f.samplesPerSec = rate;
  f.blockAlign = 2;
  f.avgBytesPerSec = rate * 2;
  return f;
}

// A 1 kHz tone of peak 16000 for `frames` frames, in a buffer at the given volume.
std::unique_ptr<plat::SoundBuffer> Tone(plat::SoundDevice& device, uint32_t rate, uint32_t frames,
                                        int32_t volume) {
  plat::WaveFormat fmt = Mono16(rate);
  plat::BufferDesc desc{plat::buffer_flags::kCtrlVolume, frames * 2, &fmt};
  std::unique_ptr<plat::SoundBuffer> b;
  EXPECT_EQ(device.CreateSoundBuffer(desc, b), ar::kOk);
  if (!b) return b;
  void* p = nullptr;
  uint32_t n = 0;
  EXPECT_EQ(b->Lock(0, 0, &p, &n, nullptr, nullptr, plat::kLockEntireBuffer), ar::kOk);
  auto* bytes = static_cast<uint8_t*>(p);
  for (uint32_t i = 0; i < frames; ++i) {
    auto v = static_cast<int16_t>(std::lround(16000 * std::sin(6.283185307179586 * 1000 * i / rate)));
    bytes[2 * i] = static_cast<uint8_t>(v);
    bytes[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
  }
  EXPECT_EQ(b->Unlock(p, n, nullptr, 0), ar::kOk);
  EXPECT_EQ(b->SetVolume(volume), ar::kOk);
  return b;
}

class Folder {
 public:
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-sdl-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data())) path_ = buffer.data();
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The mix written by SDL's disk driver into `path`, as interleaved stereo samples.
std::vector<int16_t> ReadMix(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> mix(bytes.size() / 2);
  std::memcpy(mix.data(), bytes.data(), mix.size() * 2);
  return mix;
}

// The first and the last frame whose left sample exceeds `level` (first > last when none does).
void LoudSpan(const std::vector<int16_t>& mix, int level, size_t& first, size_t& last) {
  first = mix.size();
  last = 0;
  for (size_t i = 0; i + 1 < mix.size(); i += 2) {
    if (std::abs(mix[i]) > level) {
      first = std::min(first, i / 2);
      last = i / 2;
    }
  }
}

// Sends the mix of SDL's disk driver into `path`.
void UseDiskDriver(const std::string& path) {
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
}

// A streamed Ogg Vorbis tone keeps playing at its level while the main thread does nothing for
// 300 ms: the refill thread alone keeps the buffer ahead.
TEST(SdlAudio, StreamedOggThroughAMainThreadStall) {
  Folder folder;
  std::string wav = folder.File("tone.wav");
  std::string ogg = folder.File("tone.ogg");
  ASSERT_EQ(std::system(("sox -q -n -r 44100 -c 2 -b 16 '" + wav + "' synth 1.3 sine 440 vol 0.5").c_str()), 0);
  ASSERT_EQ(std::system(("oggenc -Q -q 4 -o '" + ogg + "' '" + wav + "'").c_str()), 0);
  std::string out = folder.File("mix.raw");
  UseDiskDriver(out);
  {
    plat::sdl::SdlAudio audio;
    std::unique_ptr<plat::SoundDevice> device;
    ASSERT_EQ(audio.CreateDevice(device), ar::kOk);
    ASSERT_FALSE(audio.Silent());
    TDSBuffer channel;
    ASSERT_TRUE(channel.OpenOggStreamFile(ogg.c_str(), device.get()));
    ASSERT_TRUE(channel.PlayStream(false, true));
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the stall
    std::this_thread::sleep_for(std::chrono::milliseconds(2300));
    EXPECT_EQ(channel.GetStatus(), 5u);
    channel.Unload();
  }
  std::vector<int16_t> mix = ReadMix(out);
  size_t first = 0, last = 0;
  LoudSpan(mix, 4000, first, last);
  ASSERT_LT(first, last);
  ASSERT_GT(last - first, 44100u * 3);  // three seconds and more: over two loops of the tone
  // Every 10 ms from the first to the last loud frame holds the tone at its level.
  const double expected = 0.5 * 32767 / std::sqrt(2.0);
  for (size_t at = first; at + 441 <= last; at += 441) {
    double sum = 0;
    for (size_t i = at; i < at + 441; ++i) sum += static_cast<double>(mix[2 * i]) * mix[2 * i];
    double rms = std::sqrt(sum / 441);
    ASSERT_NEAR(rms / expected, 1.0, 0.1) << "at frame " << at;
  }
}

TEST(SdlAudio, DiskDriverHearsTheToneAtItsLevel) {
  Folder folder;
  std::string out = folder.File("mix.raw");
  UseDiskDriver(out);
  {
    plat::sdl::SdlAudio audio;
    std::unique_ptr<plat::SoundDevice> device;
    ASSERT_EQ(audio.CreateDevice(device), ar::kOk);
    ASSERT_TRUE(audio.DeviceOpen());
    ASSERT_FALSE(audio.Silent());
    ASSERT_EQ(device->SetCooperativeLevel(1, plat::kCooperativePriority), ar::kOk);
    auto tone = Tone(*device, 22050, 22050 / 2, -600);  // half a second, resampled
    ASSERT_EQ(tone->Play(0), ar::kOk);
    for (int i = 0; i < 200; ++i) {
      uint32_t status = 1;
      tone->GetStatus(status);
      if (status == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    uint32_t status = 1;
    tone->GetStatus(status);
    EXPECT_EQ(status, 0u);  // played to its end in real time
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::vector<int16_t> mix = ReadMix(out);
  ASSERT_GE(mix.size(), 44100u);
  // The tone's frames: from the first to the last loud sample.
  size_t first = 0, last = 0;
  LoudSpan(mix, 1000, first, last);
  ASSERT_LT(first, last);
  EXPECT_NEAR(static_cast<double>(last - first), 22050.0, 100.0);
  // The middle half of the tone, both sides at -6 dB of 16000 / sqrt(2).
  size_t from = first + (last - first) / 4, count = (last - first) / 2;
  for (int side = 0; side < 2; ++side) {
    double sum = 0;
    for (size_t i = from; i < from + count; ++i) {
      double v = mix[2 * i + static_cast<size_t>(side)];
      sum += v * v;
    }
    double rms = std::sqrt(sum / static_cast<double>(count));
    EXPECT_NEAR(rms / (16000.0 / std::sqrt(2.0) * std::pow(10.0, -600 / 2000.0)), 1.0, 0.02);
  }
}

TEST(SdlAudio, WithoutADeviceTheEngineRunsSilent) {
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  testing::internal::CaptureStderr();
  plat::sdl::SdlAudio audio;
  std::unique_ptr<plat::SoundDevice> device;
  ASSERT_EQ(audio.CreateDevice(device), ar::kOk);
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(audio.Silent());
  EXPECT_NE(said.find("running silent"), std::string::npos) << said;
  // Buffers still play, in real time, on the null output.
  auto tone = Tone(*device, 44100, 2205, 0);  // 50 ms
  ASSERT_EQ(tone->Play(0), ar::kOk);
  uint32_t status = 0;
  tone->GetStatus(status);
  EXPECT_EQ(status, plat::buffer_status::kPlaying);
  for (int i = 0; i < 100 && status != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    tone->GetStatus(status);
  }
  EXPECT_EQ(status, 0u);
}

// The backend object offers its audio system to the engine.
TEST(SdlAudio, BackendInstallsIt) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  plat::sdl::Platform platform;
  EXPECT_EQ(plat::Current().audio, &platform.audio);
  std::unique_ptr<plat::SoundDevice> device;
  EXPECT_EQ(plat::audio().CreateDevice(device), ar::kOk);
  EXPECT_TRUE(platform.audio.DeviceOpen());
}

}  // namespace
