// The software mixer behind every audio backend: secondary buffers of PCM mixed into 16-bit stereo
// at kMixRate with linear-interpolation resampling.
#include "platform/posix/mixer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>

namespace plat {
namespace {

// A voice's play state in one word: playing, looping and the position in source frames as a
// 32.32 fixed-point number (frames never exceed kMaxBufferBytes, so 30 integer bits suffice).
constexpr uint64_t kPlayingBit = uint64_t{1} << 63;
constexpr uint64_t kLoopingBit = uint64_t{1} << 62;
// The low 62 bits are the position, 30 bits of whole frames above 32 bits of fraction, so frame
// 3.5 is stored as 0x380000000.
constexpr uint64_t kPositionMask = kLoopingBit - 1;
constexpr uint64_t kOneFrame = uint64_t{1} << 32;

// Frames mixed per pass of the inner loops; the float mix of one chunk lives on the stack.
constexpr uint32_t kChunk = 256;

// Both gains travel in one 64-bit word, left in the low half, so that a single atomic store
// replaces the pair and the render pass never combines an old left with a new right.
uint64_t PackGains(float left, float right) {
  return uint64_t{std::bit_cast<uint32_t>(left)} | uint64_t{std::bit_cast<uint32_t>(right)} << 32;
}

void UnpackGains(uint64_t packed, float& left, float& right) {
  left = std::bit_cast<float>(static_cast<uint32_t>(packed));
  right = std::bit_cast<float>(static_cast<uint32_t>(packed >> 32));
}

// Turns hundredths of a decibel into a linear factor: 0 gives 1.0 and -600 gives 10^-0.3, about
// 0.501. At kVolumeMin and below the result is exactly zero, not merely a very small gain.
float Level(int32_t hundredthsDb) {
  if (hundredthsDb <= kVolumeMin) return 0.0f;
  return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
}

// Eight-bit samples are unsigned with silence at 128; they are widened to the 16-bit scale, so 0
// becomes -32768 and 255 becomes 32512.
inline float Sample8(const uint8_t* p) { return static_cast<float>((int32_t{p[0]} - 128) * 256); }
// Built from single bytes, low byte first, so the pointer needs no alignment and the byte order of
// the host does not matter.
inline float Sample16(const uint8_t* p) {
  return static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))));
}

template <bool k16>
inline float SampleAt(const uint8_t* p) {
  if constexpr (k16) {
    return Sample16(p);
  } else {
    return Sample8(p);
  }
}

// This is 2 to the power -32; it turns the low word of a position into a fraction of a frame for
// the interpolation.
constexpr float kFractionScale = 1.0f / 4294967296.0f;

// Mixes `run` output frames starting at `pos`; every frame read and its successor lie inside the
// buffer (the caller stops the run before the last source frame).
template <bool k16, bool kStereo>
void MixRun(const uint8_t* data, float* mix, uint64_t run, uint64_t pos, uint64_t step, float gl,
            float gr) {
  constexpr size_t kBytes = k16 ? 2 : 1;
  constexpr size_t kBlock = kBytes * (kStereo ? 2 : 1);
  for (uint64_t j = 0; j < run; ++j, pos += step) {
    const uint8_t* p = data + (pos >> 32) * kBlock;
    // The cast to 32 bits drops the whole frames and leaves only the fraction, which weighs the
    // next frame against the current one.
    float t = static_cast<float>(static_cast<uint32_t>(pos)) * kFractionScale;
    if constexpr (kStereo) {
      float l0 = SampleAt<k16>(p), r0 = SampleAt<k16>(p + kBytes);
      float l1 = SampleAt<k16>(p + kBlock), r1 = SampleAt<k16>(p + kBlock + kBytes);
      // Output is added, not stored, because all voices share the same mix buffer; Render clears
      // it before the first voice.
      mix[2 * j] += (l0 + (l1 - l0) * t) * gl;
      mix[2 * j + 1] += (r0 + (r1 - r0) * t) * gr;
    } else {
      float s0 = SampleAt<k16>(p), s1 = SampleAt<k16>(p + kBlock);
      float s = s0 + (s1 - s0) * t;
      mix[2 * j] += s * gl;
      mix[2 * j + 1] += s * gr;
    }
  }
}

using RunFunction = void (*)(const uint8_t*, float*, uint64_t, uint64_t, uint64_t, float, float);

// Clamps before converting, since casting a float outside the range of int16_t is undefined, and
// rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int16_t Saturate(float x) {
  if (x >= 32767.0f) return 32767;
  if (x <= -32768.0f) return -32768;
  return static_cast<int16_t>(x >= 0.0f ? x + 0.5f : x - 0.5f);
}

}  // namespace

// Pan only attenuates the side it moves away from and never boosts the other. With volume 0 and
// pan 1000, left is Level(-1000), about 0.316, and right stays at 1.0.
void GainsFor(int32_t volume, int32_t pan, float& left, float& right) {
  left = Level(volume + std::min(0, -pan));
  right = Level(volume + std::min(0, pan));
}

bool IsPlayableFormat(const WaveFormat& f) {
  bool pcm = f.formatTag == kWaveFormatPcm;
  if (f.formatTag == kWaveFormatExtensible) {
    // The size is tested first: the sub-format counts only when the header declares the 22 extra
    // bytes that an extensible format carries.
    pcm = f.extraSize >= 22 && std::memcmp(f.subFormat, kPcmSubFormat, sizeof kPcmSubFormat) == 0;
  }
  if (!pcm) return false;
  if (f.channels != 1 && f.channels != 2) return false;
  if (f.bitsPerSample != 8 && f.bitsPerSample != 16) return false;
  if (f.samplesPerSec < kMinRate || f.samplesPerSec > kMaxRate) return false;
  // The derived fields must agree with the basic ones, because the mixer later steps through
  // memory by blockAlign. For 16-bit stereo at 44100 the only accepted values are 4 and 176400.
  if (f.blockAlign != f.channels * f.bitsPerSample / 8) return false;
  return f.avgBytesPerSec == f.samplesPerSec * f.blockAlign;
}

// The state shared by a Buffer, which owns it, and the render pass, which reaches it through a raw
// pointer in a slot. The plain fields up to the data pointer are filled in before the slot is set
// and stay fixed afterwards; what changes during playback goes through the atomics.
struct Mixer::Voice {
  WaveFormat format;
  uint32_t flags = 0;
  uint32_t bytes = 0;
  // Whole frames only: when bytes is not a multiple of blockAlign, the bytes left over at the end
  // are never played.
  uint32_t frames = 0;
  uint32_t blockAlign = 0;
  uint32_t leadBytes = 0;  // how far the write cursor runs ahead while playing
  uint64_t step = 0;       // source frames per output frame, 32.32
  // Chosen once from the sample size and channel count, so the inner loop does not test the format
  // for each sample.
  RunFunction mixRun = nullptr;
  std::unique_ptr<uint8_t[]> data;
  std::atomic<uint64_t> state{0};
  std::atomic<uint64_t> gains{PackGains(1.0f, 1.0f)};
  std::atomic<uint32_t> published{0};  // Unlock releases, Render acquires
  // The locked frames, first frame in the low word and count in the high one (0: none). Render
  // plays silence there, so a fill never races a pass that reads the memory.
  std::atomic<uint64_t> locked{0};
  std::atomic<uint64_t> played{0};  // output frames mixed
  // Written only while the voice is stopped and no render pass runs.
  NotifyPosition notify[kMaxNotifyPositions];
  uint32_t notifyCount = 0;

  // Reads one side of a frame, 0 for left and 1 for right. A mono voice returns its single sample
  // for both.
  float Channel(uint64_t frame, int side) const {
    const uint8_t* p = data.get() + frame * blockAlign;
    if (format.channels == 2) p += side * (format.bitsPerSample / 8);
    return format.bitsPerSample == 16 ? Sample16(p) : Sample8(p);
  }

  void SignalStop() const {
    for (uint32_t i = 0; i < notifyCount; ++i) {
      if (notify[i].offset == kNotifyOffsetStop) notify[i].events->Signal(notify[i].index);
    }
  }

  // Signals the offsets whose frame the play cursor reached while moving over `advanced` frames
  // from frame `from`.
  void SignalReached(uint64_t from, uint64_t advanced) const {
    for (uint32_t i = 0; i < notifyCount; ++i) {
      if (notify[i].offset == kNotifyOffsetStop) continue;
      uint64_t frame = notify[i].offset / blockAlign;
      // The distance is measured forwards around the ring. With 1000 frames, a start at 990 and 20
      // frames advanced, frame 5 lies 15 ahead and is signalled. The start frame counts and the
      // frame where the move ends does not, so two consecutive passes do not both signal the same
      // crossing.
      uint64_t distance = frame >= from ? frame - from : frame + frames - from;
      if (advanced >= frames || distance < advanced) notify[i].events->Signal(notify[i].index);
    }
  }

  // Mixes n frames into mix and advances the play state.
  void Mix(float* mix, uint32_t n) {
    // The state is read once, and everything below works from this copy; the exchange at the end
    // detects whether a control call changed it in the meantime.
    uint64_t s = state.load(std::memory_order_acquire);
    if ((s & kPlayingBit) == 0) return;
    // The value itself is not needed. The acquire pairs with the release in Unlock, so bytes
    // written before an Unlock observed here are visible to the reads that follow.
    published.load(std::memory_order_acquire);
    const uint64_t lock = locked.load();
    const uint64_t lockFirst = static_cast<uint32_t>(lock);
    const uint64_t lockCount = lock >> 32;
    auto isLocked = [&](uint64_t frame) {
      // Adding frames before the subtraction keeps the unsigned value from wrapping, and the
      // modulo covers regions that run past the end. With 100 frames and a lock of 20 from frame
      // 90, frame 5 maps to 15 and is locked, while frame 10 maps to 20 and is not.
      return (frame + frames - lockFirst) % frames < lockCount;
    };
    bool looping = (s & kLoopingBit) != 0;
    float gl, gr;
    UnpackGains(gains.load(std::memory_order_relaxed), gl, gr);
    const uint64_t end = uint64_t{frames} * kOneFrame;
    // With a buffer of a single frame this is zero, so every output frame takes the slow path.
    const uint64_t safeEnd = end - kOneFrame;  // below it a frame's successor is inside
    uint64_t pos = s & kPositionMask;
    if (pos >= end) pos %= end;
    const uint64_t startFrame = pos >> 32;
    uint64_t wrappedFrames = 0;
    bool ended = false;
    uint32_t k = 0;
    while (k < n && !ended) {
      if (pos < safeEnd && lockCount == 0) {
        // Rounded up, since a step that starts just below safeEnd may still be taken. With 2.5
        // frames left and a step of 1.0, the run is 3, reading at 0, 1 and 2. The second operand
        // keeps the run inside the chunk.
        uint64_t run = std::min<uint64_t>((safeEnd - pos + step - 1) / step, n - k);
        mixRun(data.get(), mix + 2 * k, run, pos, step, gl, gr);
        pos += run * step;
        k += static_cast<uint32_t>(run);
      } else {
        // One frame at a time: the last source frame (its successor is the first frame when
        // looping), or any frame while a region is locked (locked frames are silence).
        uint64_t i = pos >> 32;
        // Without looping the last frame serves as its own successor, so its value is held until
        // the position passes the end.
        uint64_t next = i + 1 < frames ? i + 1 : (looping ? 0 : i);
        bool quietI = lockCount != 0 && isLocked(i);
        bool quietNext = lockCount != 0 && isLocked(next);
        float t = static_cast<float>(static_cast<uint32_t>(pos)) * kFractionScale;
        float l0 = quietI ? 0.0f : Channel(i, 0), l1 = quietNext ? 0.0f : Channel(next, 0);
        float r0 = quietI ? 0.0f : Channel(i, 1), r1 = quietNext ? 0.0f : Channel(next, 1);
        mix[2 * k] += (l0 + (l1 - l0) * t) * gl;
        mix[2 * k + 1] += (r0 + (r1 - r0) * t) * gr;
        pos += step;
        ++k;
      }
      if (pos >= end) {
        if (looping) {
          // A step can be longer than a very short buffer, so the division counts every lap and
          // the modulo takes them all off, where subtracting end once might not be enough.
          wrappedFrames += (pos / end) * frames;
          pos %= end;
        } else {
          ended = true;
        }
      }
    }
    // Source frames crossed, laps included: with 1000 frames, a start at 990 and a new position of
    // 10, this is 1000 + 10 - 990 = 20. When playback ended, it is the remainder of the buffer.
    uint64_t advanced = ended ? frames - startFrame : wrappedFrames + (pos >> 32) - startFrame;
    // A voice that ran out is stopped and rewound to the start, with both flags cleared, so a
    // later Play begins at frame 0.
    uint64_t next = ended ? 0 : (s & (kPlayingBit | kLoopingBit)) | pos;
    // If Play, Stop or SetCurrentPosition changed the state while this chunk was mixed, their
    // change wins: the new position is dropped and nothing is counted or signalled. The strong
    // form is needed because there is no retry, and a spurious failure would replay the chunk.
    if (!state.compare_exchange_strong(s, next, std::memory_order_acq_rel)) return;
    played.fetch_add(k, std::memory_order_release);
    // Signalled after the new state is stored, so a thread woken by the event reads the advanced
    // cursor.
    SignalReached(startFrame, advanced);
    if (ended) SignalStop();
  }
};

// ---- buffers --------------------------------------------------------------------------------

class Mixer::Buffer final : public SoundBuffer {
 public:
  // The buffer owns the voice and the slot holds only a raw pointer to it. The mixer is kept by
  // reference and must outlive the buffer.
  Buffer(Mixer& mixer, std::unique_ptr<Voice> voice, uint32_t slot)
      : mixer_(mixer), voice_(std::move(voice)), slot_(slot) {}

  ~Buffer() override {
    // Stop comes first so that a playing voice still raises its stop events, which means those
    // event objects must still exist. Unhook returns only when no render pass can hold the
    // pointer, and voice_ is freed after this body.
    Stop();
    mixer_.Unhook(slot_);
  }

  int32_t GetFormat(WaveFormat& format) override {
    format = voice_->format;
    return audio_result::kOk;
  }
  // The format is fixed at creation, because the step and the mixing function were derived from
  // it.
  int32_t SetFormat(const WaveFormat&) override { return audio_result::kInvalidCall; }
  int32_t GetFrequency(uint32_t& samplesPerSec) override {
    samplesPerSec = voice_->format.samplesPerSec;
    return audio_result::kOk;
  }
  int32_t GetVolume(int32_t& volume) override {
    if ((voice_->flags & buffer_flags::kCtrlVolume) == 0) return audio_result::kControlUnavailable;
    volume = volume_.load();
    return audio_result::kOk;
  }
  int32_t GetPan(int32_t& pan) override {
    if ((voice_->flags & buffer_flags::kCtrlPan) == 0) return audio_result::kControlUnavailable;
    pan = pan_.load();
    return audio_result::kOk;
  }
  int32_t SetVolume(int32_t volume) override {
    if ((voice_->flags & buffer_flags::kCtrlVolume) == 0) return audio_result::kControlUnavailable;
    if (volume < kVolumeMin || volume > kVolumeMax) return audio_result::kInvalidParam;
    volume_.store(volume);
    PublishGains();
    return audio_result::kOk;
  }
  int32_t SetPan(int32_t pan) override {
    if ((voice_->flags & buffer_flags::kCtrlPan) == 0) return audio_result::kControlUnavailable;
    if (pan < kPanLeft || pan > kPanRight) return audio_result::kInvalidParam;
    pan_.store(pan);
    PublishGains();
    return audio_result::kOk;
  }

  // Keeps the position, so playback resumes where it stopped. On a voice already playing it only
  // sets or clears looping and does not restart.
  int32_t Play(uint32_t flags) override {
    uint64_t looping = (flags & kPlayLooping) != 0 ? kLoopingBit : 0;
    uint64_t s = voice_->state.load();
    // A failed exchange reloads s, so each retry starts from the position the render pass has just
    // stored instead of moving the voice back.
    while (!voice_->state.compare_exchange_weak(s, (s & kPositionMask) | kPlayingBit | looping)) {
    }
    return audio_result::kOk;
  }
  int32_t Stop() override {
    uint64_t s = voice_->state.load();
    while ((s & kPlayingBit) != 0) {
      // The mask clears the playing and looping bits and keeps the position. Only the call that
      // clears the playing bit signals, so stopping a stopped voice raises no event.
      if (voice_->state.compare_exchange_weak(s, s & kPositionMask)) {
        voice_->SignalStop();
        break;
      }
    }
    return audio_result::kOk;
  }
  int32_t GetStatus(uint32_t& status) override {
    uint64_t s = voice_->state.load();
    status = 0;
    if ((s & kPlayingBit) != 0) {
      status = buffer_status::kPlaying;
      if ((s & kLoopingBit) != 0) status |= buffer_status::kLooping;
    }
    return audio_result::kOk;
  }
  int32_t GetCurrentPosition(uint32_t* play, uint32_t* write) override {
    uint64_t s = voice_->state.load();
    uint32_t cursor = static_cast<uint32_t>((s & kPositionMask) >> 32) * voice_->blockAlign;
    // The cursors wrap at the last whole frame, which may lie before the end of the allocated
    // bytes.
    uint32_t span = voice_->frames * voice_->blockAlign;
    if (play) *play = cursor;
    if (write) {
      *write = (s & kPlayingBit) != 0 ? (cursor + voice_->leadBytes) % span : cursor;
    }
    return audio_result::kOk;
  }
  int32_t SetCurrentPosition(uint32_t offset) override {
    if (offset >= voice_->bytes) return audio_result::kInvalidParam;
    uint64_t frame = offset / voice_->blockAlign;
    // An offset in the leftover bytes has no frame of its own and goes to the start: with 10 bytes
    // of 4-byte frames, offset 9 gives frame 2 of 2 and becomes 0.
    if (frame >= voice_->frames) frame = 0;
    uint64_t s = voice_->state.load();
    // Replaces the position, fraction included, and keeps the flags, so a playing voice continues
    // from the new place.
    while (!voice_->state.compare_exchange_weak(s, (s & ~kPositionMask) | frame << 32)) {
    }
    return audio_result::kOk;
  }
  // One region at a time. The region is marked before the memory is handed out, and the render
  // pass in progress, which may not have seen the mark, is waited out.
  int32_t Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
               uint32_t* secondBytes, uint32_t flags) override {
    if (!first || !firstBytes) return audio_result::kInvalidParam;
    const uint32_t size = voice_->bytes;
    // The write cursor replaces the caller's offset, and this happens before the range checks, so
    // those apply to the offset really used.
    if ((flags & kLockFromWriteCursor) != 0) GetCurrentPosition(nullptr, &offset);
    if ((flags & kLockEntireBuffer) != 0) bytes = size;
    if (offset >= size || bytes == 0 || bytes > size) return audio_result::kInvalidParam;
    uint32_t head = std::min(bytes, size - offset);
    // A region that wraps needs a second pointer; without one the call is refused instead of being
    // silently shortened.
    if (!second && head < bytes) return audio_result::kInvalidParam;
    const uint32_t block = voice_->blockAlign;
    uint64_t firstFrame = offset / block;
    // The mark is widened to whole frames: offset 6 with 4 bytes of 4-byte frames starts at frame
    // 1 and covers (6 + 4 + 3) / 4 - 1 = 2 frames. The minimum stops an unaligned lock of the
    // whole buffer from counting one frame too many.
    uint64_t count = std::min<uint64_t>((offset + bytes + block - 1) / block - firstFrame,
                                        voice_->frames);
    uint64_t none = 0;
    // The exchange succeeds only when no region is marked, so a second Lock before Unlock fails
    // and leaves the first one intact.
    if (!voice_->locked.compare_exchange_strong(none, firstFrame | count << 32)) {
      return audio_result::kInvalidCall;
    }
    mixer_.WaitForRenderPass();
    *first = voice_->data.get() + offset;
    *firstBytes = head;
    if (second) *second = head < bytes ? voice_->data.get() : nullptr;
    if (secondBytes) *secondBytes = bytes - head;
    return audio_result::kOk;
  }
  int32_t Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes) override {
    // When a pointer is rejected the mark stays, so the region remains silent until a valid
    // Unlock.
    if (!Inside(first, firstBytes) || (second && !Inside(second, secondBytes))) {
      return audio_result::kInvalidParam;
    }
    voice_->published.fetch_add(1, std::memory_order_release);
    voice_->locked.store(0);
    return audio_result::kOk;
  }
  int32_t Restore() override { return audio_result::kOk; }
  int32_t SetNotificationPositions(const NotifyPosition* positions, uint32_t count) override {
    if ((voice_->flags & buffer_flags::kCtrlPositionNotify) == 0) {
      return audio_result::kControlUnavailable;
    }
    if (count > kMaxNotifyPositions || (count > 0 && !positions)) return audio_result::kInvalidParam;
    // Every entry is checked before anything is stored, so a rejected list leaves the previous
    // positions in force.
    for (uint32_t i = 0; i < count; ++i) {
      const NotifyPosition& p = positions[i];
      if (!p.events || p.index < 0 || p.index >= AudioEvents::kMaxEvents) {
        return audio_result::kInvalidParam;
      }
      if (p.offset != kNotifyOffsetStop && p.offset >= voice_->bytes) {
        return audio_result::kInvalidParam;
      }
    }
    if ((voice_->state.load() & kPlayingBit) != 0) return audio_result::kInvalidCall;
    // A pass that saw the voice playing just before it stopped may still read the positions.
    mixer_.WaitForRenderPass();
    // A count of zero is valid, even with a null pointer: nothing is copied and the old positions
    // are dropped.
    std::copy(positions, positions + count, voice_->notify);
    voice_->notifyCount = count;
    return audio_result::kOk;
  }
  uint64_t FramesPlayed() const override { return voice_->played.load(std::memory_order_acquire); }

 private:
  bool Inside(const void* p, uint32_t n) const {
    const uint8_t* begin = voice_->data.get();
    const uint8_t* at = static_cast<const uint8_t*>(p);
    // Comparing against the remaining bytes avoids adding n to an offset, which could overflow. A
    // pointer one past the end passes only with a length of zero.
    return at >= begin && at <= begin + voice_->bytes && n <= voice_->bytes - (at - begin);
  }
  void PublishGains() {
    float l, r;
    GainsFor(volume_.load(), pan_.load(), l, r);
    // Relaxed order is enough, because the word is complete in itself and no other data depends on
    // it.
    voice_->gains.store(PackGains(l, r), std::memory_order_relaxed);
  }

  Mixer& mixer_;
  std::unique_ptr<Voice> voice_;
  uint32_t slot_;
  std::atomic<int32_t> volume_{0};
  std::atomic<int32_t> pan_{0};
};

// The primary buffer: its format is the mix format; its volume and pan scale the whole mix.
class Mixer::Primary final : public SoundBuffer {
 public:
  explicit Primary(Mixer& mixer) : mixer_(mixer) {
    format_.formatTag = kWaveFormatPcm;
    format_.channels = kMixChannels;
    format_.samplesPerSec = kMixRate;
    format_.bitsPerSample = kMixBits;
    format_.blockAlign = kMixChannels * kMixBits / 8;
    format_.avgBytesPerSec = kMixRate * format_.blockAlign;
  }
  int32_t GetFormat(WaveFormat& format) override {
    format = format_;
    return audio_result::kOk;
  }
  int32_t SetFormat(const WaveFormat& format) override {
    // Only the mix format itself is accepted, since nothing converts the output; IsPlayableFormat
    // then checks the derived sizes.
    if (format.formatTag != kWaveFormatPcm || format.channels != kMixChannels ||
        format.samplesPerSec != kMixRate || format.bitsPerSample != kMixBits ||
        !IsPlayableFormat(format)) {
      return audio_result::kBadFormat;
    }
    format_ = format;
    format_.extraSize = 0;
    return audio_result::kOk;
  }
  int32_t GetFrequency(uint32_t& samplesPerSec) override {
    samplesPerSec = format_.samplesPerSec;
    return audio_result::kOk;
  }
  int32_t GetVolume(int32_t& volume) override {
    // Volume and pan live in the mixer, not here, so all primary buffers of one mixer show and
    // change the same values.
    volume = mixer_.masterVolume_.load();
    return audio_result::kOk;
  }
  int32_t GetPan(int32_t& pan) override {
    pan = mixer_.masterPan_.load();
    return audio_result::kOk;
  }
  int32_t SetVolume(int32_t volume) override {
    if (volume < kVolumeMin || volume > kVolumeMax) return audio_result::kInvalidParam;
    mixer_.masterVolume_.store(volume);
    PublishGains();
    return audio_result::kOk;
  }
  int32_t SetPan(int32_t pan) override {
    if (pan < kPanLeft || pan > kPanRight) return audio_result::kInvalidParam;
    mixer_.masterPan_.store(pan);
    PublishGains();
    return audio_result::kOk;
  }
  // The mix runs all the time; playing or stopping the primary changes nothing.
  int32_t Play(uint32_t) override { return audio_result::kOk; }
  int32_t Stop() override { return audio_result::kOk; }
  int32_t GetStatus(uint32_t& status) override {
    status = buffer_status::kPlaying | buffer_status::kLooping;
    return audio_result::kOk;
  }
  int32_t GetCurrentPosition(uint32_t* play, uint32_t* write) override {
    if (play) *play = 0;
    if (write) *write = 0;
    return audio_result::kOk;
  }
  // The primary has no sample memory, so seeking, locking and notifications are refused, and its
  // cursors read as zero.
  int32_t SetCurrentPosition(uint32_t) override { return audio_result::kInvalidCall; }
  int32_t Lock(uint32_t, uint32_t, void**, uint32_t*, void**, uint32_t*, uint32_t) override {
    return audio_result::kInvalidCall;
  }
  int32_t Unlock(void*, uint32_t, void*, uint32_t) override { return audio_result::kInvalidCall; }
  int32_t Restore() override { return audio_result::kOk; }
  int32_t SetNotificationPositions(const NotifyPosition*, uint32_t) override {
    return audio_result::kInvalidCall;
  }

 private:
  void PublishGains() {
    float l, r;
    GainsFor(mixer_.masterVolume_.load(), mixer_.masterPan_.load(), l, r);
    mixer_.masterGains_.store(PackGains(l, r), std::memory_order_relaxed);
  }

  Mixer& mixer_;
  WaveFormat format_;
};

class Mixer::Device final : public SoundDevice {
 public:
  explicit Device(Mixer& mixer) : mixer_(mixer) {}
  int32_t SetCooperativeLevel(WindowHandle window, uint32_t level) override {
    // The arguments are only checked; neither the window nor the level is kept.
    if (window == kNoWindow || level < 1 || level > 4) return audio_result::kInvalidParam;
    return audio_result::kOk;
  }
  int32_t CreateSoundBuffer(const BufferDesc& desc, std::unique_ptr<SoundBuffer>& buffer) override {
    return mixer_.CreateBuffer(desc, buffer);
  }

 private:
  Mixer& mixer_;
};

// ---- the mixer ------------------------------------------------------------------------------

Mixer::Mixer(uint32_t maxVoices) : slots_(maxVoices), masterGains_(PackGains(1.0f, 1.0f)) {}

Mixer::~Mixer() = default;

std::unique_ptr<SoundDevice> Mixer::NewDevice() { return std::make_unique<Device>(*this); }

int32_t Mixer::CreateBuffer(const BufferDesc& desc, std::unique_ptr<SoundBuffer>& buffer) {
  if ((desc.flags & buffer_flags::kPrimaryBuffer) != 0) {
    // A primary buffer takes neither a size nor a format, and it uses no voice and no slot.
    if (desc.bytes != 0 || desc.format) return audio_result::kInvalidParam;
    buffer = std::make_unique<Primary>(*this);
    return audio_result::kOk;
  }
  if (!desc.format) return audio_result::kInvalidParam;
  if (!IsPlayableFormat(*desc.format)) return audio_result::kBadFormat;
  if (desc.bytes < kMinBufferBytes || desc.bytes > kMaxBufferBytes) {
    return audio_result::kInvalidParam;
  }
  auto voice = std::make_unique<Voice>();
  voice->format = *desc.format;
  voice->flags = desc.flags;
  voice->bytes = desc.bytes;
  voice->blockAlign = desc.format->blockAlign;
  voice->frames = desc.bytes / voice->blockAlign;
  // Ten milliseconds of audio, at least one frame: 441 frames at 44100, or 1764 bytes in 16-bit
  // stereo.
  voice->leadBytes = std::max(1u, desc.format->samplesPerSec / 100) * voice->blockAlign;
  // A source at half of kMixRate gets a step of 0.5, stored as 2^31, so each source frame spans
  // two output frames.
  voice->step = (uint64_t{desc.format->samplesPerSec} << 32) / kMixRate;
  bool is16 = desc.format->bitsPerSample == 16;
  bool stereo = desc.format->channels == 2;
  voice->mixRun = is16 ? (stereo ? MixRun<true, true> : MixRun<true, false>)
                       : (stereo ? MixRun<false, true> : MixRun<false, false>);
  voice->data.reset(new (std::nothrow) uint8_t[desc.bytes]);
  if (!voice->data) return audio_result::kOutOfMemory;
  // The buffer starts silent, which is 0x80 for unsigned 8-bit samples and 0 for 16-bit ones.
  std::memset(voice->data.get(), is16 ? 0 : 0x80, desc.bytes);

  // The mutex keeps two creations from claiming the same free slot; Render does not take it.
  std::lock_guard<std::mutex> lock(slotsMutex_);
  for (uint32_t slot = 0; slot < slots_.size(); ++slot) {
    if (slots_[slot].load() != nullptr) continue;
    // From here on a render pass may see the voice, so it must be complete by now. It is still
    // stopped, and Mix returns at once.
    slots_[slot].store(voice.get());
    // A high-water mark that bounds the scan in Render. Unhook does not lower it, so the slots
    // below it may be empty.
    if (used_.load() <= slot) used_.store(slot + 1);
    buffer = std::make_unique<Buffer>(*this, std::move(voice), slot);
    return audio_result::kOk;
  }
  return audio_result::kOutOfMemory;
}

void Mixer::Unhook(uint32_t slot) {
  {
    std::lock_guard<std::mutex> lock(slotsMutex_);
    slots_[slot].store(nullptr);
  }
  // Waits outside the block above, so slotsMutex_ is not held while a pass finishes.
  WaitForRenderPass();
}

void Mixer::WaitForRenderPass() {
  // An odd number means a pass is running, and any change of it means that pass is over. Later
  // passes need no wait, because they already see what the caller stored before calling. On the
  // thread that runs Render this would spin for ever during a pass, since the number could not
  // change.
  uint64_t seq = renderSeq_.load();
  if ((seq & 1) == 0) return;
  while (renderSeq_.load() == seq) std::this_thread::yield();
}

bool Mixer::AnyPlaying() const {
  uint32_t used = used_.load();
  for (uint32_t i = 0; i < used; ++i) {
    Voice* v = slots_[i].load();
    if (v && (v->state.load(std::memory_order_relaxed) & kPlayingBit) != 0) return true;
  }
  return false;
}

void Mixer::Render(int16_t* out, uint32_t frames) {
  renderSeq_.fetch_add(1);  // odd: a destructor that unhooked a voice waits for the pass
  float ml, mr;
  // The master gains are read once for the whole call, while each voice reads its own gains again
  // for every chunk.
  UnpackGains(masterGains_.load(std::memory_order_relaxed), ml, mr);
  float mix[2 * kChunk];
  while (frames > 0) {
    uint32_t n = std::min(frames, kChunk);
    std::fill(mix, mix + 2 * n, 0.0f);
    // Read again for each chunk, so a voice created during a long pass can join before it ends.
    uint32_t used = used_.load();
    for (uint32_t i = 0; i < used; ++i) {
      // Sequentially consistent, so that a voice unhooked before this pass began is never seen.
      Voice* v = slots_[i].load();
      if (v) v->Mix(mix, n);
    }
    for (uint32_t k = 0; k < n; ++k) {
      // Clipping comes last, after the voices are summed as floats and scaled by the master gain,
      // so a loud sum that the master brings back into range is not distorted.
      out[2 * k] = Saturate(mix[2 * k] * ml);
      out[2 * k + 1] = Saturate(mix[2 * k + 1] * mr);
    }
    out += 2 * n;
    frames -= n;
  }
  // Even again, which releases the threads in WaitForRenderPass. Passes must not overlap, because
  // two at once would make the number even while both still run.
  renderSeq_.fetch_add(1);
}

}  // namespace plat
