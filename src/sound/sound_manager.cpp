// The sound device and its channels.
#include "sound/sound_manager.h"

#include <pthread.h>
#include <unistd.h>

#include <cstring>
#include <system_error>

#include "base/message_box.h"
#include "platform/platform.h"
#include "sound/ogg_decoder.h"
#include "sound/wave_reader.h"

// Turns WAV and Ogg Vorbis sources into device buffers. A static load runs a short-lived reader or
// decoder through CreateStatic, which copies the PCM into a locked buffer, so the source is not
// needed afterwards. A stream keeps its source in the channel: an open call makes the buffer and
// its events, PlayStream fills half 0 and starts a thread, and StreamLoop then refills one half
// per accepted wake through FillHalf and ReadWave or ReadOgg. Unload is the common way back to an
// empty channel, and its order (stop, signal, join, free) is what lets the thread use the
// channel's fields without a lock.
TDirectSoundManager* gSound = nullptr;

namespace {

// Shared by static and stream buffers; CreateStream adds kLocDefer to it.
constexpr uint32_t kStaticFlags =
    plat::buffer_flags::kCtrlFrequency | plat::buffer_flags::kCtrlPan |
    plat::buffer_flags::kCtrlVolume | plat::buffer_flags::kCtrlPositionNotify |
    plat::buffer_flags::kGlobalFocus | plat::buffer_flags::kGetCurrentPosition2;

// Accepts every non-negative code. Calls compared with kOk directly are stricter: there a
// non-negative code other than kOk is a failure too.
bool Succeeded(int32_t result) { return result >= 0; }

// Reads back what the buffer was created with.
void ReadBack(TDSBuffer& b) {
  uint32_t rate = 0;
  int32_t value = 0;
  // A getter that fails leaves the field at the value it had, which is 0 after Init.
  if (Succeeded(b.buffer->GetFrequency(rate))) b.frequency = static_cast<int32_t>(rate);
  if (Succeeded(b.buffer->GetVolume(value))) b.volume = value;
  if (Succeeded(b.buffer->GetPan(value))) b.pan = value;
}

// CreateStream registers these numbers with the buffer positions and events->Wait() hands them
// back, so both ends must use the same values. StreamLoop ends on any value other than the first
// two.
enum StreamEvent { kStartReached = 0, kHalfReached = 1, kStopped = 2 };

// The thread holds a bare pointer to its channel, so the channel must outlive it; the destructor's
// Unload joins it first.
void WaveStreamThreadProc(TDSBuffer* channel) { channel->WaveStreamLoop(); }
void OggStreamThreadProc(TDSBuffer* channel) { channel->OggStreamLoop(); }

// Refills must not fall behind playback: ask for real-time scheduling, and go on without it
// where the system refuses.
void RaisePriority(std::thread& thread) {
  sched_param param{};
  param.sched_priority = sched_get_priority_min(SCHED_FIFO);
  // The result is dropped on purpose: a refused request leaves the thread with the scheduling it
  // already had.
  pthread_setschedparam(thread.native_handle(), SCHED_FIFO, &param);
}

}  // namespace

// ---- channels -------------------------------------------------------------------------------

TDSBuffer::TDSBuffer() { Init(); }

TDSBuffer::~TDSBuffer() { Unload(); }

// Only resets fields: it neither stops playback, joins the thread nor closes fileHandle. On a
// channel in use, Unload must do those things first, and it calls this last.
void TDSBuffer::Init() {
  buffer.reset();
  frequency = 0;
  volume = 0;
  pan = 0;
  streaming = 0;
  loop = 1;
  bufferSize = 0;
  halfSize = 0;
  nextHalf = 1;
  length = 0;
  waveSource.reset();
  oggSource.reset();
  events.reset();
  fileHandle = -1;
  sourceEnded_ = false;
  tailSilent_ = false;
}

bool TDSBuffer::CreatePrimary(uint32_t rate, plat::SoundDevice* device) {
  if (!device) return false;
  // The primary buffer is described with size 0 and no format; its format is set separately below.
  plat::BufferDesc desc{plat::buffer_flags::kPrimaryBuffer | plat::buffer_flags::kCtrlVolume |
                            plat::buffer_flags::kCtrlPan,
                        0, nullptr};
  if (device->CreateSoundBuffer(desc, buffer) != plat::audio_result::kOk) return false;
  plat::WaveFormat format;
  format.formatTag = plat::kWaveFormatPcm;
  format.channels = 2;
  format.samplesPerSec = rate;
  format.bitsPerSample = 16;
  format.blockAlign = 4;
  // Four bytes per stereo 16-bit frame: 44100 Hz gives 176400 bytes per second.
  format.avgBytesPerSec = rate * 4;
  if (!Succeeded(buffer->SetFormat(format))) return false;
  ReadBack(*this);
  return true;
}

template <typename Fill>
bool TDSBuffer::CreateStatic(const plat::WaveFormat* format, uint32_t bytes, uint32_t lengthMs,
                             plat::SoundDevice* device, Fill fill) {
  if (!device || !format) return false;
  if (buffer) Unload();
  // Set after Unload, whose Init would zero it again.
  length = lengthMs;
  plat::BufferDesc desc{kStaticFlags, bytes, format};
  if (device->CreateSoundBuffer(desc, buffer) != plat::audio_result::kOk) {
    buffer.reset();
    length = 0;
    return false;
  }
  ReadBack(*this);
  void* first = nullptr;
  void* second = nullptr;
  uint32_t firstBytes = 0, secondBytes = 0;
  if (!Succeeded(LockRegion(0, 0, plat::kLockEntireBuffer, &first, &firstBytes, &second,
                            &secondBytes))) {
    return false;
  }
  bool filled = fill(static_cast<uint8_t*>(first), firstBytes, static_cast<uint8_t*>(second),
                     secondBytes);
  // Unlock stands first in the condition so that the region is released even when the fill failed.
  if (!Succeeded(buffer->Unlock(first, firstBytes, second, secondBytes)) || !filled) return false;
  streaming = 0;
  return true;
}

bool TDSBuffer::CreateFromWave(TWaveReader& reader, plat::SoundDevice* device) {
  const plat::WaveFormat* format = reader.Format();
  if (!format) return false;
  // The reader admits only playable formats, so the divisors are not zero; 64 bits keep long
  // sounds from wrapping.
  uint64_t bytesPerFrame = uint64_t{format->bitsPerSample / 8u} * format->channels;
  // For example, 176400 bytes at 44100 Hz, 16-bit stereo: 176400000 / 44100 / 4 = 1000 ms. In 32
  // bits the product would already wrap at 4294968 bytes, about 24 seconds of that format.
  auto ms = static_cast<uint32_t>(uint64_t{reader.DataSize()} * 1000 / format->samplesPerSec /
                                  bytesPerFrame);
  auto read = [&](uint8_t* first, uint32_t firstBytes, uint8_t* second, uint32_t secondBytes) {
    bool ok = reader.Read(firstBytes, first);
    // The second region continues where the first read stopped. Putting the read before `&& ok`
    // runs it even after a failed first read, while the failure is still reported.
    if (second) ok = reader.Read(secondBytes, second) && ok;
    return ok;
  };
  return CreateStatic(format, reader.DataSize(), ms, device, read);
}

bool TDSBuffer::LoadWaveFile(const char* path, plat::SoundDevice* device) {
  TWaveReader reader;
  return reader.OpenFile(path) && reader.FindData() && CreateFromWave(reader, device);
}

bool TDSBuffer::LoadWaveHandle(int fd, int64_t offset, plat::SoundDevice* device, int64_t size) {
  TWaveReader reader;
  return reader.OpenHandle(fd, offset, size) && reader.FindData() &&
         CreateFromWave(reader, device);
}

int32_t TDSBuffer::LockRegion(uint32_t offset, uint32_t bytes, uint32_t flags, void** first,
                              uint32_t* firstBytes, void** second, uint32_t* secondBytes) {
  int32_t locked = buffer->Lock(offset, bytes, first, firstBytes, second, secondBytes, flags);
  if (locked == plat::audio_result::kBufferLost) {
    buffer->Restore();
    // One retry only: if the buffer is lost again, that result goes back to the caller.
    locked = buffer->Lock(offset, bytes, first, firstBytes, second, secondBytes, flags);
  }
  return locked;
}

bool TDSBuffer::CreateFromOgg(TOggDecoder& decoder, plat::SoundDevice* device) {
  const plat::WaveFormat* format = decoder.Format();
  if (!format) return false;
  // For example, 66150 bytes of 22050 Hz mono (44100 bytes per second) give 1500 ms. Total is set
  // only by a whole-mode load, so a decoder opened for streaming does not fit here.
  auto ms = static_cast<uint32_t>(uint64_t{decoder.Total()} * 1000 / format->avgBytesPerSec);
  // The decode's result does not fail the load: a short stream leaves silence at the end.
  return CreateStatic(format, decoder.Total(), ms, device,
                      [&](uint8_t* first, uint32_t firstBytes, uint8_t*, uint32_t) {
                        // Only the first region is decoded; this relies on a lock of the whole
                        // buffer from offset 0 coming back in one piece.
                        return decoder.DecodeAll(first, firstBytes);
                      });
}

bool TDSBuffer::LoadOggFile(const char* path, plat::SoundDevice* device) {
  TOggDecoder decoder;
  return decoder.LoadFile(path) && CreateFromOgg(decoder, device);
}

bool TDSBuffer::LoadOggHandle(std::FILE* file, uint32_t size, plat::SoundDevice* device) {
  TOggDecoder decoder;
  return decoder.LoadFromHandle(file, size) && CreateFromOgg(decoder, device);
}

// ---- streams --------------------------------------------------------------------------------

bool TDSBuffer::OpenWaveStreamFile(const char* path, plat::SoundDevice* device) {
  // Must come before the source is replaced, because a running refill thread still reads from the
  // old one until Unload has joined it.
  Unload();
  waveSource = std::make_unique<TWaveReader>();
  if (!waveSource->OpenFile(path) || !waveSource->FindData()) return false;
  // Two seconds of sound, one per half: 44100 Hz 16-bit stereo gives 352800 bytes in halves of
  // 176400.
  return CreateWaveStream(2 * waveSource->Format()->avgBytesPerSec, device);
}

bool TDSBuffer::OpenWaveStreamHandle(int fd, int64_t offset, plat::SoundDevice* device,
                                     int64_t size) {
  Unload();
  waveSource = std::make_unique<TWaveReader>();
  if (!waveSource->OpenHandle(fd, offset, size) || !waveSource->FindData()) return false;
  if (!CreateWaveStream(2 * waveSource->Format()->avgBytesPerSec, device)) return false;
  // Taken over only once everything has succeeded. After a failure fileHandle is still -1, so
  // Unload will not close a descriptor that remains the caller's.
  fileHandle = fd;
  return true;
}

bool TDSBuffer::OpenOggStreamFile(const char* path, plat::SoundDevice* device) {
  Unload();
  oggSource = std::make_unique<TOggDecoder>();
  if (!oggSource->OpenStream(path)) return false;
  return CreateOggStream(2 * oggSource->Format()->avgBytesPerSec, device);
}

bool TDSBuffer::CreateWaveStream(uint32_t size, plat::SoundDevice* device) {
  return waveSource && CreateStream(waveSource->Format(), size, device);
}

bool TDSBuffer::CreateOggStream(uint32_t size, plat::SoundDevice* device) {
  return oggSource && CreateStream(oggSource->Format(), size, device);
}

bool TDSBuffer::CreateStream(const plat::WaveFormat* format, uint32_t size,
                             plat::SoundDevice* device) {
  if (!device || !format) return false;
  plat::BufferDesc desc{kStaticFlags | plat::buffer_flags::kLocDefer, size, format};
  if (device->CreateSoundBuffer(desc, buffer) != plat::audio_result::kOk) {
    buffer.reset();
    return false;
  }
  ReadBack(*this);
  // The notification positions below hold bare pointers to this object, so it has to exist first
  // and outlast the buffer.
  events = std::make_unique<plat::AudioEvents>();
  const plat::NotifyPosition positions[] = {{0, events.get(), kStartReached},
                                            {size / 2, events.get(), kHalfReached},
                                            {plat::kNotifyOffsetStop, events.get(), kStopped}};
  bufferSize = static_cast<int32_t>(size);
  halfSize = static_cast<int32_t>(size / 2);
  streaming = 1;
  return Succeeded(buffer->SetNotificationPositions(positions, 3));
}

bool TDSBuffer::PlayStream(bool noPrefill, bool loopPlay) {
  // A thread that has finished stays joinable until Unload joins it, so a stream that played to
  // its end cannot be started again without being reopened.
  if (!buffer || !streaming || thread.joinable()) return false;
  // The fills need the flag when they reach the end of the source.
  loop = loopPlay ? 1 : 0;
  bool ogg = !waveSource;
  // Runs on the calling thread while no refill thread exists, so the source and fill state still
  // have one user. The thread's first fill is then half 1.
  if (!noPrefill) ogg ? FillOggHalf(0) : FillWaveHalf(0);
  nextHalf = 1;
  if (buffer->SetCurrentPosition(0) != plat::audio_result::kOk) return false;
  // A stream buffer always plays looped; the refill thread ends a stream that does not loop.
  if (!Succeeded(buffer->Play(plat::kPlayLooping))) return false;
  plat::WatchEventWaiter(events.get());
  try {
    thread = std::thread(ogg ? OggStreamThreadProc : WaveStreamThreadProc, this);
  } catch (const std::system_error&) {
    // With no thread to join, Unload will skip its own unwatch, so the watch is undone here.
    plat::UnwatchEventWaiter(events.get());
    buffer->Stop();
    return false;
  }
  plat::AudioSystem* output = plat::Current().audio;
  if (output && output->WantsRealTimeRefills()) RaisePriority(thread);
  return true;
}

void TDSBuffer::WaveStreamLoop() { StreamLoop(&TDSBuffer::FillWaveHalf); }
void TDSBuffer::OggStreamLoop() { StreamLoop(&TDSBuffer::FillOggHalf); }

// Runs on the refill thread. Playback entering half 0 triggers the fill of half 1, and entering
// half 1 the fill of half 0, so each fill has about one half's playing time to finish.
void TDSBuffer::StreamLoop(void (TDSBuffer::*fill)(int32_t)) {
  const uint32_t half = static_cast<uint32_t>(bufferSize) / 2;
  bool expectStart = true;
  for (;;) {
    int event = events->Wait();
    if (event != kStartReached && event != kHalfReached) break;
    // A wake that does not fit the alternation or the cursor is ignored.
    uint32_t play = 0, write = 0;
    buffer->GetCurrentPosition(&play, &write);
    // With halves of 176400 bytes, a start wake counts only while the write cursor is at most
    // 176400, and a half wake only beyond it. A repeated start wake fails on expectStart; acting
    // on it would fill the wrong half and skip part of the source.
    bool acts = event == kStartReached ? write <= half && expectStart
                                       : write > half && !expectStart;
    if (!acts) continue;
    // Checked before filling. If the source ends inside half 1, the next wake fills half 0 with
    // silence and sets the flag; the wake after that, as playback enters half 0, stops. The end of
    // the sound is thus heard in full.
    if (tailSilent_) {
      // Playback has entered the half of silence after the whole source.
      buffer->Stop();
      break;
    }
    (this->*fill)(nextHalf);
    nextHalf = 1 - nextHalf;
    expectStart = !expectStart;
  }
  events->Retire();
}

void TDSBuffer::FillWaveHalf(int32_t n) { FillHalf(n, &TDSBuffer::ReadWave); }
void TDSBuffer::FillOggHalf(int32_t n) { FillHalf(n, &TDSBuffer::ReadOgg); }

// 8-bit WAV samples are unsigned with their midpoint at 0x80; 16-bit samples are signed and rest
// at 0. An Ogg stream has no waveSource and decodes to 16 bits, so it gets 0.
void TDSBuffer::Silence(uint8_t* destination, uint32_t bytes) const {
  const plat::WaveFormat* format = waveSource ? waveSource->Format() : nullptr;
  std::memset(destination, format && format->bitsPerSample == 8 ? 0x80 : 0, bytes);
}

// n is 0 or 1 and selects the byte offset n * halfSize.
void TDSBuffer::FillHalf(int32_t n, SourceRead read) {
  void* region[2] = {nullptr, nullptr};
  uint32_t bytes[2] = {0, 0};
  uint32_t half = static_cast<uint32_t>(halfSize);
  // A half that cannot be locked keeps what it held.
  if (!Succeeded(LockRegion(static_cast<uint32_t>(n) * half, half, 0, &region[0], &bytes[0],
                            &region[1], &bytes[1]))) {
    return;
  }
  for (int i = 0; i < 2; ++i) {
    if (!region[i]) continue;
    uint8_t* at = static_cast<uint8_t*>(region[i]);
    // Once the end was reached the source must not be read again, since it would go on from its
    // start and the sound would be heard twice.
    if (sourceEnded_) {
      Silence(at, bytes[i]);
      tailSilent_ = true;
    } else {
      (this->*read)(at, bytes[i]);
    }
  }
  buffer->Unlock(region[0], bytes[0], region[1], bytes[1]);
}

// A source's end: when the stream is not to start again (or cannot, the source holding nothing),
// silence follows the end; a half that is silent from its start is the tail itself.
void TDSBuffer::ReadWave(uint8_t* destination, uint32_t bytes) {
  // Taken before the read, which moves the position it depends on.
  uint32_t beforeEnd = waveSource->BytesLeft();
  waveSource->ReadLooped(bytes, destination);
  bool empty = waveSource->DataSize() == 0;
  // A looping stream keeps the wrapped data, which joins the end to the start without a gap. An
  // empty source has nothing to repeat, so it ends even when looping.
  if (!waveSource->Wrapped() || (loop && !empty)) return;
  // With 1000 bytes left and 176400 asked, bytes 0 to 999 stay and the other 175400 become
  // silence.
  Silence(destination + beforeEnd, bytes - beforeEnd);
  sourceEnded_ = true;
  tailSilent_ = beforeEnd == 0;
}

void TDSBuffer::ReadOgg(uint8_t* destination, uint32_t bytes) {
  oggSource->StreamRead(destination, bytes);
  if (!oggSource->Wrapped() || (loop && !oggSource->Exhausted())) return;
  // The offset of the first end within this read, so a very short sound that went round several
  // times is still cut after its first pass.
  uint32_t beforeEnd = oggSource->EndOffset();
  Silence(destination + beforeEnd, bytes - beforeEnd);
  sourceEnded_ = true;
  tailSilent_ = beforeEnd == 0;
}

bool TDSBuffer::Play(bool loopPlay) {
  if (!buffer) return true;
  // loopPlay matters only for the call that starts the stream.
  if (streaming) return thread.joinable() || PlayStream(false, loopPlay);
  return Succeeded(buffer->Play(loopPlay ? plat::kPlayLooping : 0));
}

bool TDSBuffer::Stop() {
  if (!buffer) return false;
  // On a stream this also raises the stop notification, which ends the refill thread; a later Play
  // does not revive it.
  return Succeeded(buffer->Stop());
}

uint32_t TDSBuffer::GetStatus() {
  if (!buffer) return 0;
  uint32_t status = 0;
  // A failed query reads as not playing, so Unload then skips Stop and relies on its own signal to
  // end the thread.
  if (!Succeeded(buffer->GetStatus(status))) return 0;
  return status;
}

bool TDSBuffer::SetVolume(int32_t value) {
  if (!buffer || !Succeeded(buffer->SetVolume(value))) return false;
  volume = value;
  return true;
}

bool TDSBuffer::SetPan(int32_t value) {
  if (!buffer || !Succeeded(buffer->SetPan(value))) return false;
  pan = value;
  return true;
}

void TDSBuffer::Unload() {
  if (buffer && (GetStatus() & plat::buffer_status::kPlaying) != 0) buffer->Stop();
  // Also ends a thread whose buffer never stopped (a failed start, a lost buffer).
  if (events) events->Signal(kStopped);
  if (thread.joinable()) {
    // Everything below frees what the refill thread uses, so nothing may move above this join.
    thread.join();
    plat::UnwatchEventWaiter(events.get());
  }
  waveSource.reset();
  oggSource.reset();
  // The mixer's voice points at the events until the buffer goes.
  buffer.reset();
  events.reset();
  // Closed after the reader that used it is gone. Init then sets it back to -1, so a second Unload
  // does not close the same number again.
  if (fileHandle >= 0) ::close(fileHandle);
  Init();
}

// ---- the manager ----------------------------------------------------------------------------

TDirectSoundManager::~TDirectSoundManager() {
  // Channels go first, then the primary, then the device that created their buffers. count is 0
  // while no array exists, so the loop never indexes a null one.
  for (int32_t i = 0; i < count; ++i) {
    if (channels[static_cast<size_t>(i)]) channels[static_cast<size_t>(i)]->Unload();
    channels[static_cast<size_t>(i)].reset();
  }
  channels.reset();
  count = 0;
  if (primary) primary->Unload();
  primary.reset();
  device.reset();
}

bool TDirectSoundManager::Create(plat::WindowHandle window) {
  plat::AudioSystem* audio = plat::Current().audio;
  // A second call on a manager that already has a device fails rather than replacing it.
  if (!audio || device) return false;
  if (audio->CreateDevice(device) != plat::audio_result::kOk) {
    device.reset();
    return false;
  }
  return device->SetCooperativeLevel(window, plat::kCooperativePriority) == plat::audio_result::kOk;
}

bool TDirectSoundManager::CreatePrimary(uint32_t rate) {
  if (primary) return false;
  primary = std::make_unique<TDSBuffer>();
  return primary->CreatePrimary(rate, device.get());
}

bool TDirectSoundManager::CreateChannels(int32_t n) {
  // Zero is allowed and still uses up the one call; Channel then returns null for every index.
  if (channels || n < 0) return false;
  channels = std::make_unique<std::unique_ptr<TDSBuffer>[]>(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) channels[static_cast<size_t>(i)] = std::make_unique<TDSBuffer>();
  count = n;
  return true;
}

TDSBuffer* TDirectSoundManager::Channel(int32_t index) {
  if (!channels || index < 0 || index >= count) return nullptr;
  // The manager keeps ownership; the pointer is good until the manager is deleted.
  return channels[static_cast<size_t>(index)].get();
}

bool CreateSoundManager(plat::WindowHandle window) {
  // An existing manager is reused, but if it already has a device, Create refuses and the first
  // box is shown. Channels are not made here: Channel returns null until CreateChannels has run.
  if (!gSound) gSound = new TDirectSoundManager;
  if (!gSound->Create(window)) {
    ShowBox(plat::kNoWindow, SJ("DirectSoundマネージャ生成に失敗"), "error");
    return false;
  }
  if (!gSound->CreatePrimary(44100)) {
    ShowBox(plat::kNoWindow, SJ("PrimaryDirectSoundBuffer生成に失敗"), "error");
    return false;
  }
  return true;
}

void ReleaseSoundManager() {
  // Deleting null does nothing, so this may run without a manager. The destructor joins running
  // refill threads before the pointer is cleared.
  delete gSound;
  gSound = nullptr;
}
