// An audio system without a sound card: the mix is rendered on demand, as far as a clock says
// time has passed, and kept in memory (for tests), written to a WAV file (for listening and
// analysis) or dropped (running silent).
//
// Pump renders the frames due since the previous pump; the headless backend pumps whenever its
// virtual clock advances, the silent fallback of a real backend from a thread of its own on the
// real clock. Pumps are serialised by a mutex of their own, which engine threads may hold while
// they pump; it is never taken inside the mixer, so it adds no lock order to the mixer's.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/posix/mixer.h"

namespace plat {

// Writes 16-bit stereo PCM at kMixRate to a WAV file; the sizes in the header are written when
// the file is closed.
class WavFileWriter {
 public:
  WavFileWriter() = default;
  ~WavFileWriter() { Close(); }
  WavFileWriter(const WavFileWriter&) = delete;
  WavFileWriter& operator=(const WavFileWriter&) = delete;

  bool Open(const std::string& path);
  void Write(const int16_t* frames, uint32_t count);
  // Returns false when any write failed.
  bool Close();
  bool IsOpen() const { return file_ != nullptr; }

 private:
  std::FILE* file_ = nullptr;
  uint64_t dataBytes_ = 0;
  bool failed_ = false;
};

class OfflineAudio final : public AudioSystem {
 public:
  explicit OfflineAudio(Clock& clock);
  ~OfflineAudio() override;
  OfflineAudio(const OfflineAudio&) = delete;
  OfflineAudio& operator=(const OfflineAudio&) = delete;

  int32_t CreateDevice(std::unique_ptr<SoundDevice>& device) override;
  bool WantsRealTimeRefills() const override { return false; }

  // Renders every frame due by the clock since the last pump (the first pump starts the count).
  void Pump();
  // Pumps every 10 ms of real time on a thread of its own until StopPumpThread or destruction.
  void StartPumpThread();
  void StopPumpThread();

  // The mixed frames (left, right interleaved) since the start or the last ClearCapture, up to
  // the capture limit (60 s by default); capturing is on unless switched off.
  void SetCapture(bool on);
  void SetCaptureLimit(uint64_t frames);
  const std::vector<int16_t>& Captured() const { return captured_; }
  void ClearCapture();

  // Also writes every rendered frame to a WAV file until StopRecording.
  bool RecordTo(const std::string& path);
  bool StopRecording();

  uint64_t FramesRendered() const { return rendered_; }
  Mixer& mixer() { return mixer_; }

  // The next device or buffer creation fails (for the failure paths of the engine).
  void FailNextDevice() { failDevice_ = true; }
  void FailNextBuffer() { failBuffer_ = true; }
  // The next Play or SetCurrentPosition of any secondary buffer fails.
  void FailNextPlay() { failPlay_ = true; }
  void FailNextSetPosition() { failSetPosition_ = true; }

 private:
  class Device;
  class Buffer;

  Clock& clock_;
  Mixer mixer_;
  std::mutex pumpMutex_;
  bool started_ = false;
  uint32_t lastTick_ = 0;
  uint64_t elapsedMs_ = 0;
  uint64_t rendered_ = 0;
  bool capture_ = true;
  uint64_t captureLimit_ = uint64_t{60} * kMixRate;
  std::vector<int16_t> captured_;
  WavFileWriter recording_;
  bool failDevice_ = false;
  bool failBuffer_ = false;
  std::atomic<bool> failPlay_{false};
  std::atomic<bool> failSetPosition_{false};

  std::thread pumpThread_;
  std::mutex threadMutex_;
  std::condition_variable threadWake_;
  bool threadStop_ = false;
};

}  // namespace plat
