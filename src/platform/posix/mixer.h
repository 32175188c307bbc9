// The software mixer behind every audio backend: secondary buffers of PCM mixed into 16-bit
// stereo at kMixRate with linear-interpolation resampling.
//
// Threads. Buffers are created, controlled and destroyed on engine threads (the main thread and
// stream refill threads); Render runs on the output's thread (the SDL audio callback, or whoever
// pumps an offline output), one call at a time. Render never allocates, never touches a file and
// never takes a lock: each voice publishes its play state (playing, looping, position) in one
// atomic word that both sides change by compare-and-swap, and its gains in another. When an
// engine call and a render pass change the same state at once, the engine call wins and the pass
// drops its advance. The engine-side mutex (slots_) is taken only by engine threads, never by
// Render, so there is no lock order between the two sides; a buffer's destructor unhooks its
// voice and then waits for the render pass in progress, if any, before freeing the memory.
// Sample memory is shared the same way: Lock marks its region and waits out the pass in progress
// (as SetNotificationPositions does), and every pass plays silence where a region is marked, so
// a refill that comes late is heard as a gap, never as a data race.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio.h"

namespace plat {

class Mixer {
 public:
  // At most `maxVoices` buffers exist at once; more fail to create with kOutOfMemory.
  explicit Mixer(uint32_t maxVoices = 4096);
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // A device on this mixer; the mixer must outlive it and every buffer made from it.
  std::unique_ptr<SoundDevice> NewDevice();

  // Mixes `frames` frames of interleaved left/right 16-bit samples into `out`.
  void Render(int16_t* out, uint32_t frames);

  // Whether any buffer plays now (an offline output skips mixing silence).
  bool AnyPlaying() const;

 private:
  struct Voice;
  class Buffer;
  class Primary;
  class Device;

  int32_t CreateBuffer(const BufferDesc& desc, std::unique_ptr<SoundBuffer>& buffer);
  // Takes a voice out of the mix; on return no render pass reads it any more.
  void Unhook(uint32_t slot);
  // Returns once the render pass running now, if any, has ended.
  void WaitForRenderPass();

  std::vector<std::atomic<Voice*>> slots_;
  std::atomic<uint32_t> used_{0};      // slots below this may hold a voice
  std::atomic<uint64_t> renderSeq_{0};  // odd while a render pass runs
  std::atomic<uint64_t> masterGains_;   // two floats, as for a voice
  std::atomic<int32_t> masterVolume_{0};
  std::atomic<int32_t> masterPan_{0};
  std::mutex slotsMutex_;               // engine threads only
};

// The two linear gains of a volume and pan in hundredths of a decibel: exactly 0 at or below
// kVolumeMin, 1 at 0 dB.
void GainsFor(int32_t volume, int32_t pan, float& left, float& right);

}  // namespace plat
