#include "streamed_sound.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "base/pack_builder.h"
#include "sound_fixtures.h"

namespace {

using qsb::Int;
using qsb::PersistentInt;
using qsb::Text;

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kRate = 44100;
constexpr double kMusicSeconds = 4.0;

double Sine(double hz, double t) { return std::sin(2 * kPi * hz * t); }

// Stereo 16-bit samples at 44100 Hz, both sides from `sample` (t in seconds, -1..1).
std::vector<int16_t> Render(double seconds, const std::function<double(double)>& sample) {
  std::vector<int16_t> out;
  uint32_t frames = static_cast<uint32_t>(seconds * kRate);
  out.reserve(size_t{frames} * 2);
  for (uint32_t i = 0; i < frames; ++i) {
    // Clamping before scaling keeps a sum of sines above 1 from overflowing int16_t: 0.5 gives
    // 16000, and 1.3 gives 32000.
    auto v = static_cast<int16_t>(std::clamp(sample(static_cast<double>(i) / kRate), -1.0, 1.0) * 32000);
    out.push_back(v);
    out.push_back(v);
  }
  return out;
}

std::vector<uint8_t> WaveOf(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> pcm;
  pcm.reserve(samples.size() * 2);
  for (int16_t s : samples) {
    // WAV samples are little-endian, so -2 (0xFFFE) becomes FE, FF.
    pcm.push_back(static_cast<uint8_t>(s));
    pcm.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
  }
  return fixtures::WaveFile(fixtures::PcmFormat(2, 16, kRate), pcm);
}

}  // namespace

bool WriteStreamedSounds(const std::string& folder) {
  // A soft A minor chord swelling over 4 s, looped by the stream. Every partial closes whole
  // cycles in the 4 s (a multiple of 0.25 Hz: C and E are a few hundredths of a hertz off their
  // pitch), so the loop's end meets its start without a step.
  std::vector<int16_t> music = Render(kMusicSeconds, [](double t) {
    double swell = 0.75 + 0.25 * std::sin(2 * kPi * t / kMusicSeconds);
    return 0.12 * swell * (Sine(220, t) + Sine(261.5, t) + Sine(329.75, t));
  });
  std::vector<int16_t> chime = Render(0.6, [](double t) {
    return 0.5 * std::exp(-6 * t) * (Sine(1318.5, t) + 0.5 * Sine(1975.5, t));
  });
  // Three rising notes, the last held.
  std::vector<int16_t> jingle = Render(1.2, [](double t) {
    double hz = t < 0.2 ? 523.25 : t < 0.4 ? 659.25 : 783.99;
    double at = t < 0.2 ? t : t < 0.4 ? t - 0.2 : t - 0.4;
    return 0.3 * std::exp(-3 * at) * (Sine(hz, t) + 0.3 * Sine(2 * hz, t));
  });
  // The pack's sources live in a scratch folder that goes once the pack is made.
  std::string scratch = folder + "pack-sources/";
  mkdir(scratch.c_str(), 0755);
  std::string chimePath = scratch + "CHIME.WAV";
  std::string jinglePath = scratch + "JINGLE.WAV";
  std::string pack = folder + "snd/se";
  bool ok = fixtures::WriteFile(folder + "snd/BGM.OGG", fixtures::OggVorbisFile(2, kRate, music)) &&
            fixtures::WriteFile(chimePath, WaveOf(chime)) &&
            fixtures::WriteFile(jinglePath, WaveOf(jingle));
  if (ok) {
    const char* argv[] = {"crvnpack", pack.c_str(), chimePath.c_str(), jinglePath.c_str()};
    std::FILE* quiet = std::fopen("/dev/null", "w");
    ok = RunPackBuilder(4, argv, quiet ? quiet : stdout, stderr) == 0;
    if (quiet) std::fclose(quiet);
  }
  ::unlink(chimePath.c_str());
  ::unlink(jinglePath.c_str());
  ::rmdir(scratch.c_str());
  return ok;
}

void SetUpStreamedSound(qsb::Assembler& a, int32_t musicChannel, int32_t effectChannel,
                        int32_t effectVolumeSetting) {
  a.Call(65, {Int(kJingleChannel), PersistentInt(effectVolumeSetting)}).Pop();
  a.Call(49, {Int(1)}).Pop();
  a.Call(50, {Int(0), Text("snd\\se")}).Pop();
  a.Call(46, {Int(effectChannel), Int(0)}).Pop();
  a.Call(46, {Int(kJingleChannel), Int(0)}).Pop();
  // Only the music and the jingle are streamed; the effect channel gets the pack alone.
  a.Call(47, {Int(musicChannel), Int(1)}).Pop();
  a.Call(47, {Int(kJingleChannel), Int(1)}).Pop();
}

void PlayJingle(qsb::Assembler& a) { a.Call(48, {Int(kJingleChannel), Text("JINGLE"), Int(0)}).Pop(); }
