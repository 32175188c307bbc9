// DirectSound-style sound output: a device, its primary buffer (which fixes the mix format) and
// secondary buffers of PCM that play once or looped, with volume and pan in hundredths of a
// decibel, play and write cursors, position notifications and lock/unlock of the sample memory.
//
// Results are HRESULT-style codes: 0 is success, negative values are failures. Every backend mixes
// with the same mixer (platform_posix); the backends differ only in where the mix goes.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/types.h"

namespace plat {

namespace audio_result {
constexpr int32_t kOk = 0;
constexpr int32_t kFailed = -2147467259;          // 0x80004005
constexpr int32_t kUnsupported = -2147467263;     // 0x80004001
constexpr int32_t kOutOfMemory = -2147024882;     // 0x8007000E
constexpr int32_t kInvalidParam = -2147024809;    // 0x80070057
constexpr int32_t kAllocated = -2005401590;       // 0x8878000A
constexpr int32_t kControlUnavailable = -2005401570;  // 0x8878001E
constexpr int32_t kInvalidCall = -2005401550;     // 0x88780032
constexpr int32_t kBadFormat = -2005401500;       // 0x88780064
constexpr int32_t kNoDriver = -2005401480;        // 0x88780078
constexpr int32_t kBufferLost = -2005401450;      // 0x88780096
}  // namespace audio_result

constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint16_t kWaveFormatExtensible = 0xFFFE;
// The sub-format GUID of PCM inside an extensible header, as its 16 bytes appear in a file.
constexpr uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                       0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// A wave format, the fields of a format chunk; the extensible fields are meaningful only when
// formatTag is kWaveFormatExtensible and extraSize is at least 22.
struct WaveFormat {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  uint16_t extraSize = 0;
  uint16_t validBitsPerSample = 0;
  uint32_t channelMask = 0;
  uint8_t subFormat[16] = {};
};

// What a secondary buffer accepts: PCM (or extensible PCM), 1 or 2 channels, 8-bit unsigned or
// 16-bit signed little-endian, 100..200000 Hz, blockAlign = channels x bytes per sample and
// avgBytesPerSec = rate x blockAlign.
bool IsPlayableFormat(const WaveFormat& format);
constexpr uint32_t kMinBufferBytes = 4;
constexpr uint32_t kMaxBufferBytes = 0x0FFFFFFF;
constexpr uint32_t kMinRate = 100;
constexpr uint32_t kMaxRate = 200000;

// The mix format: what the primary buffer accepts and every output renders.
constexpr uint32_t kMixRate = 44100;
constexpr uint16_t kMixChannels = 2;
constexpr uint16_t kMixBits = 16;

namespace buffer_flags {
constexpr uint32_t kPrimaryBuffer = 0x00000001;
constexpr uint32_t kStatic = 0x00000002;
constexpr uint32_t kCtrlFrequency = 0x00000020;
constexpr uint32_t kCtrlPan = 0x00000040;
constexpr uint32_t kCtrlVolume = 0x00000080;
constexpr uint32_t kCtrlPositionNotify = 0x00000100;
constexpr uint32_t kGlobalFocus = 0x00008000;
constexpr uint32_t kGetCurrentPosition2 = 0x00010000;
constexpr uint32_t kLocDefer = 0x00040000;
}  // namespace buffer_flags

namespace buffer_status {
constexpr uint32_t kPlaying = 1;
constexpr uint32_t kBufferLost = 2;
constexpr uint32_t kLooping = 4;
}  // namespace buffer_status

constexpr uint32_t kPlayLooping = 1;
constexpr uint32_t kLockFromWriteCursor = 1;
constexpr uint32_t kLockEntireBuffer = 2;
constexpr uint32_t kCooperativeNormal = 1;
constexpr uint32_t kCooperativePriority = 2;

constexpr int32_t kVolumeMin = -10000;  // silence
constexpr int32_t kVolumeMax = 0;
constexpr int32_t kPanLeft = -10000;
constexpr int32_t kPanRight = 10000;

struct BufferDesc {
  uint32_t flags = 0;
  uint32_t bytes = 0;                  // 0 for the primary buffer
  const WaveFormat* format = nullptr;  // null for the primary buffer
};

// A group of up to 30 auto-reset events that one thread waits on. Signal never blocks and never
// allocates, so the mixer may call it from an audio callback. The word also says whether the
// waiter is parked in Wait and whether it has retired, so that a test clock can wait until every
// waiter has caught up with what was signalled (AwaitIdleEventWaiters).
class AudioEvents {
 public:
  static constexpr int kMaxEvents = 30;

  void Signal(int index) {
    word_.fetch_or(1u << index);
    word_.notify_all();
  }
  // Waits for any event, resets it and returns its index; the lowest index wins when several
  // are set.
  int Wait() {
    for (;;) {
      uint32_t word = word_.load();
      uint32_t pending = word & kEventBits;
      if (pending == 0) {
        if ((word & kParked) == 0) {
          word_.compare_exchange_weak(word, word | kParked);
        } else {
          word_.wait(word);
        }
        continue;
      }
      uint32_t lowest = pending & (~pending + 1u);
      if (word_.compare_exchange_weak(word, word & ~(lowest | kParked))) {
        return __builtin_ctz(lowest);
      }
    }
  }
  // The index of a set event, reset, or -1 when none is set; never waits.
  int Poll() {
    uint32_t word = word_.load();
    while ((word & kEventBits) != 0) {
      uint32_t pending = word & kEventBits;
      uint32_t lowest = pending & (~pending + 1u);
      if (word_.compare_exchange_weak(word, word & ~lowest)) return __builtin_ctz(lowest);
    }
    return -1;
  }
  // The waiter's last call: it waits no more.
  void Retire() { word_.fetch_or(kRetired); }
  // Retired, or parked in Wait with nothing pending.
  bool IsIdle() const {
    uint32_t word = word_.load();
    return (word & kRetired) != 0 || word == kParked;
  }

 private:
  static constexpr uint32_t kEventBits = (1u << kMaxEvents) - 1;
  static constexpr uint32_t kRetired = 1u << 30;
  static constexpr uint32_t kParked = 1u << 31;
  std::atomic<uint32_t> word_{0};
};

// Event groups whose waiting threads (stream refills) an offline output's clock waits for after
// each advance, so that tests see every fill that the rendered time asked for. A group is
// watched from the start of its thread until after the join; the waiters never take the
// registry's lock.
void WatchEventWaiter(AudioEvents* events);
void UnwatchEventWaiter(AudioEvents* events);
// Returns once every watched group is idle.
void AwaitIdleEventWaiters();

// Where a buffer signals an event: at a byte offset reached by the play cursor, or when it stops.
constexpr uint32_t kNotifyOffsetStop = 0xFFFFFFFF;
struct NotifyPosition {
  uint32_t offset = 0;
  AudioEvents* events = nullptr;
  int index = 0;
};
constexpr uint32_t kMaxNotifyPositions = 8;

// A secondary buffer (or the primary). Destroying it releases it: it stops at once and the mixer
// no longer touches its memory when the destructor returns.
class SoundBuffer {
 public:
  virtual ~SoundBuffer() = default;
  virtual int32_t GetFormat(WaveFormat& format) = 0;
  // Primary only: the mix format (kMixRate, 2 channels, 16 bits, PCM); anything else fails.
  virtual int32_t SetFormat(const WaveFormat& format) = 0;
  virtual int32_t GetFrequency(uint32_t& samplesPerSec) = 0;
  virtual int32_t GetVolume(int32_t& volume) = 0;
  virtual int32_t GetPan(int32_t& pan) = 0;
  // kInvalidParam outside kVolumeMin..kVolumeMax or kPanLeft..kPanRight (the value stays);
  // kControlUnavailable when the buffer was created without the control.
  virtual int32_t SetVolume(int32_t volume) = 0;
  virtual int32_t SetPan(int32_t pan) = 0;
  // From the current position; on a playing buffer only the looping flag changes. A buffer
  // played once stops at its end and goes back to position 0.
  virtual int32_t Play(uint32_t flags) = 0;
  // Keeps the position.
  virtual int32_t Stop() = 0;
  virtual int32_t GetStatus(uint32_t& status) = 0;
  // Byte offsets; the write cursor runs a short lead ahead of the play cursor while playing.
  virtual int32_t GetCurrentPosition(uint32_t* play, uint32_t* write) = 0;
  virtual int32_t SetCurrentPosition(uint32_t offset) = 0;
  // A region of `bytes` from `offset` (wrapping into a second region at the end), or the whole
  // buffer with kLockEntireBuffer. The pointers address the buffer's own memory until Unlock.
  virtual int32_t Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes,
                       void** second, uint32_t* secondBytes, uint32_t flags) = 0;
  virtual int32_t Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes) = 0;
  virtual int32_t Restore() = 0;
  // Only on a stopped buffer created with kCtrlPositionNotify; replaces earlier positions.
  virtual int32_t SetNotificationPositions(const NotifyPosition* positions, uint32_t count) = 0;
};

class SoundDevice {
 public:
  virtual ~SoundDevice() = default;
  virtual int32_t SetCooperativeLevel(WindowHandle window, uint32_t level) = 0;
  virtual int32_t CreateSoundBuffer(const BufferDesc& desc, std::unique_ptr<SoundBuffer>& buffer) = 0;
};

class AudioSystem {
 public:
  virtual ~AudioSystem() = default;
  // A device on the default output. The system outlives every device and buffer made from it.
  virtual int32_t CreateDevice(std::unique_ptr<SoundDevice>& device) = 0;
  // Whether the threads that refill streams should ask for real-time scheduling: true where an
  // output consumes the mix on its own clock, false where the mix is rendered on demand.
  virtual bool WantsRealTimeRefills() const { return true; }
};

}  // namespace plat
