// An audio system without a sound card.
#include "platform/posix/offline_audio.h"

#include <algorithm>
#include <chrono>

namespace plat {
namespace {

// Bounds the stack buffers of Write and Pump: 1024 frames of two 16-bit samples take 4096 bytes.
constexpr uint32_t kPumpChunk = 1024;  // frames rendered per mixer call
constexpr uint32_t kWavHeaderBytes = 44;

// Stores the low `bytes` bytes lowest first, whatever the host's byte order: 0x1234 with 2 bytes
// gives 34 12. `bytes` must not exceed 4, since a 32-bit value cannot be shifted by 32 or more.
void PutLe(uint8_t* p, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

void WavHeader(uint8_t (&h)[kWavHeaderBytes], uint32_t dataBytes) {
  const uint32_t blockAlign = kMixChannels * kMixBits / 8;
  std::copy_n("RIFF", 4, h);
  // The RIFF size leaves out its own 8 bytes, hence 44 - 8 = 36 plus the data. The sum wraps if
  // dataBytes exceeds 0xFFFFFFFF - 36, which Close rules out by clamping.
  PutLe(h + 4, 36 + dataBytes, 4);
  std::copy_n("WAVEfmt ", 8, h + 8);
  PutLe(h + 16, 16, 4);
  PutLe(h + 20, kWaveFormatPcm, 2);
  PutLe(h + 22, kMixChannels, 2);
  PutLe(h + 24, kMixRate, 4);
  PutLe(h + 28, kMixRate * blockAlign, 4);
  PutLe(h + 32, blockAlign, 2);
  PutLe(h + 34, kMixBits, 2);
  std::copy_n("data", 4, h + 36);
  PutLe(h + 40, dataBytes, 4);
}

}  // namespace

// ---- WAV file writer ------------------------------------------------------------------------

bool WavFileWriter::Open(const std::string& path) {
  // Finishes a recording still in progress, so that its header gets its sizes before the handle is
  // replaced.
  Close();
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  dataBytes_ = 0;
  failed_ = false;
  uint8_t header[kWavHeaderBytes];
  // Reserves the header's 44 bytes with a data size of 0; Close seeks back and overwrites them.
  WavHeader(header, 0);
  failed_ = std::fwrite(header, 1, sizeof header, file_) != sizeof header;
  return !failed_;
}

void WavFileWriter::Write(const int16_t* frames, uint32_t count) {
  // Pump passes every chunk it produces here, recording or not, so a closed writer has to ignore
  // the call.
  if (!file_) return;
  uint8_t bytes[kPumpChunk * 4];
  while (count > 0) {
    uint32_t n = std::min(count, kPumpChunk);
    // Going through uint16_t keeps the two's complement bits: -2 becomes 0xFFFE and is stored as
    // FE FF.
    for (uint32_t i = 0; i < 2 * n; ++i) PutLe(bytes + 2 * i, static_cast<uint16_t>(frames[i]), 2);
    // Items are whole 4-byte frames, so the result compares with n. A failure stays set until the
    // next Open and is reported by Close.
    failed_ |= std::fwrite(bytes, 4, n, file_) != n;
    dataBytes_ += uint64_t{n} * 4;
    frames += 2 * n;
    count -= n;
  }
}

bool WavFileWriter::Close() {
  if (!file_) return !failed_;
  // A RIFF file cannot describe more than 4 GiB; longer recordings keep the largest size.
  uint32_t size = static_cast<uint32_t>(std::min<uint64_t>(dataBytes_, 0xFFFFFFFFu - 36));
  uint8_t header[kWavHeaderBytes];
  WavHeader(header, size);
  failed_ |= std::fseek(file_, 0, SEEK_SET) != 0;
  failed_ |= std::fwrite(header, 1, sizeof header, file_) != sizeof header;
  // `|=` does not short-circuit, so the file is closed even after a failed seek or write. fclose
  // also flushes, so a late write error can first show here.
  failed_ |= std::fclose(file_) != 0;
  file_ = nullptr;
  return !failed_;
}

// ---- the output -----------------------------------------------------------------------------

// A mixer buffer whose Play and SetCurrentPosition can be made to fail once.
class OfflineAudio::Buffer final : public SoundBuffer {
 public:
  Buffer(OfflineAudio& owner, std::unique_ptr<SoundBuffer> inner)
      : owner_(owner), inner_(std::move(inner)) {}
  int32_t GetFormat(WaveFormat& format) override { return inner_->GetFormat(format); }
  int32_t SetFormat(const WaveFormat& format) override { return inner_->SetFormat(format); }
  int32_t GetFrequency(uint32_t& rate) override { return inner_->GetFrequency(rate); }
  int32_t GetVolume(int32_t& volume) override { return inner_->GetVolume(volume); }
  int32_t GetPan(int32_t& pan) override { return inner_->GetPan(pan); }
  int32_t SetVolume(int32_t volume) override { return inner_->SetVolume(volume); }
  int32_t SetPan(int32_t pan) override { return inner_->SetPan(pan); }
  int32_t Play(uint32_t flags) override {
    // exchange reads and clears the flag in one step, so when several threads play at once a
    // single call fails. The inner buffer is not touched.
    if (owner_.failPlay_.exchange(false)) return audio_result::kFailed;
    return inner_->Play(flags);
  }
  int32_t Stop() override { return inner_->Stop(); }
  int32_t GetStatus(uint32_t& status) override { return inner_->GetStatus(status); }
  int32_t GetCurrentPosition(uint32_t* play, uint32_t* write) override {
    return inner_->GetCurrentPosition(play, write);
  }
  int32_t SetCurrentPosition(uint32_t offset) override {
    if (owner_.failSetPosition_.exchange(false)) return audio_result::kFailed;
    return inner_->SetCurrentPosition(offset);
  }
  int32_t Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
               uint32_t* secondBytes, uint32_t flags) override {
    return inner_->Lock(offset, bytes, first, firstBytes, second, secondBytes, flags);
  }
  int32_t Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes) override {
    return inner_->Unlock(first, firstBytes, second, secondBytes);
  }
  int32_t Restore() override { return inner_->Restore(); }
  int32_t SetNotificationPositions(const NotifyPosition* positions, uint32_t count) override {
    return inner_->SetNotificationPositions(positions, count);
  }
  uint64_t FramesPlayed() const override { return inner_->FramesPlayed(); }

 private:
  OfflineAudio& owner_;
  std::unique_ptr<SoundBuffer> inner_;
};

class OfflineAudio::Device final : public SoundDevice {
 public:
  Device(OfflineAudio& owner, std::unique_ptr<SoundDevice> inner)
      : owner_(owner), inner_(std::move(inner)) {}
  int32_t SetCooperativeLevel(WindowHandle window, uint32_t level) override {
    return inner_->SetCooperativeLevel(window, level);
  }
  int32_t CreateSoundBuffer(const BufferDesc& desc, std::unique_ptr<SoundBuffer>& buffer) override {
    if (owner_.failBuffer_) {
      owner_.failBuffer_ = false;
      return audio_result::kOutOfMemory;
    }
    std::unique_ptr<SoundBuffer> inner;
    int32_t result = inner_->CreateSoundBuffer(desc, inner);
    if (result != audio_result::kOk) return result;
    // A primary buffer is handed out unwrapped, so playing it cannot use up a failure meant for a
    // secondary buffer.
    if ((desc.flags & buffer_flags::kPrimaryBuffer) != 0) {
      buffer = std::move(inner);
    } else {
      buffer = std::make_unique<Buffer>(owner_, std::move(inner));
    }
    return result;
  }

 private:
  OfflineAudio& owner_;
  std::unique_ptr<SoundDevice> inner_;
};

OfflineAudio::OfflineAudio(Clock& clock) : clock_(clock) {}

OfflineAudio::~OfflineAudio() {
  // The thread uses the mixer and the recording, so it must be joined before either goes away;
  // destroying a joinable std::thread would also end the program.
  StopPumpThread();
  recording_.Close();
}

int32_t OfflineAudio::CreateDevice(std::unique_ptr<SoundDevice>& device) {
  if (failDevice_) {
    failDevice_ = false;
    return audio_result::kNoDriver;
  }
  device = std::make_unique<Device>(*this, mixer_.NewDevice());
  return audio_result::kOk;
}

void OfflineAudio::Pump() {
  std::lock_guard<std::mutex> lock(pumpMutex_);
  uint32_t now = clock_.TickCount();
  if (!started_) {
    started_ = true;
    lastTick_ = now;
    return;
  }
  // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 gives 32 ms. It
  // holds as long as pumps are less than 2^32 ms apart.
  elapsedMs_ += static_cast<uint32_t>(now - lastTick_);
  lastTick_ = now;
  // Worked out from the total time, so rounding never accumulates. At 44100 Hz, for example, ten
  // pumps 1 ms apart give 441 frames, where rounding each one down would give 440.
  uint64_t due = elapsedMs_ * kMixRate / 1000 - rendered_;
  int16_t frames[2 * kPumpChunk];
  while (due > 0) {
    uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(due, kPumpChunk));
    // Checked again for each chunk, since the capture may reach its limit midway; captured_ holds
    // two samples per frame.
    bool keep = (capture_ && captured_.size() / 2 < captureLimit_) || recording_.IsOpen();
    if (mixer_.AnyPlaying()) {
      mixer_.Render(frames, n);
    } else if (keep) {
      // The array is uninitialised or still holds the previous chunk, so silence has to be written
      // out.
      std::fill(frames, frames + 2 * n, int16_t{0});
    } else {
      // Nothing plays and nothing keeps the mix: the rest of the stretch is silence.
      rendered_ += due;
      // rendered_ already counts the skipped frames, so the next pump does not find them due
      // again.
      break;
    }
    if (capture_) {
      // The inner min keeps the subtraction from wrapping when the limit was lowered below what is
      // held: limit 100 with 150 captured leaves room 0.
      uint64_t room = captureLimit_ - std::min<uint64_t>(captureLimit_, captured_.size() / 2);
      uint64_t take = std::min<uint64_t>(room, n);
      captured_.insert(captured_.end(), frames, frames + 2 * take);
    }
    recording_.Write(frames, n);
    rendered_ += n;
    due -= n;
  }
}

void OfflineAudio::StartPumpThread() {
  // Assigning to a thread that is still joinable would end the program, so a second start does
  // nothing.
  if (pumpThread_.joinable()) return;
  threadStop_ = false;
  pumpThread_ = std::thread([this] {
    std::unique_lock<std::mutex> lock(threadMutex_);
    while (!threadStop_) {
      // Pump runs without threadMutex_, so StopPumpThread can set its flag during a long render.
      lock.unlock();
      Pump();
      lock.lock();
      // The predicate is tested before sleeping, so a stop requested during Pump is not missed. A
      // late wake-up loses no audio, as Pump catches up by the clock.
      threadWake_.wait_for(lock, std::chrono::milliseconds(10), [this] { return threadStop_; });
    }
  });
}

void OfflineAudio::StopPumpThread() {
  if (!pumpThread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(threadMutex_);
    threadStop_ = true;
  }
  threadWake_.notify_all();
  // Waits for a pump in progress and leaves the thread startable again. The pump thread itself
  // must not call this, as it cannot join itself.
  pumpThread_.join();
}

void OfflineAudio::SetCapture(bool on) {
  std::lock_guard<std::mutex> lock(pumpMutex_);
  // Frames rendered while capturing is off are left out without a gap, so the captured stretches
  // join up.
  capture_ = on;
}

void OfflineAudio::SetCaptureLimit(uint64_t frames) {
  std::lock_guard<std::mutex> lock(pumpMutex_);
  // A lower limit does not trim frames already captured; it only stops more from being added.
  captureLimit_ = frames;
}

void OfflineAudio::ClearCapture() {
  std::lock_guard<std::mutex> lock(pumpMutex_);
  captured_.clear();
}

bool OfflineAudio::RecordTo(const std::string& path) {
  // Pump holds this mutex for its whole run, so a recording starts and stops between pumps, never
  // inside one.
  std::lock_guard<std::mutex> lock(pumpMutex_);
  return recording_.Open(path);
}

bool OfflineAudio::StopRecording() {
  std::lock_guard<std::mutex> lock(pumpMutex_);
  return recording_.Close();
}

}  // namespace plat
