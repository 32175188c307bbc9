// The movie player on FFmpeg: libavformat demuxes, libavcodec decodes, libswscale stretches each
// picture to the client (picture_scale.h) and libswresample turns the sound into the mix format.
//
// Threads. One decode thread per movie demuxes, decodes (one codec thread each), scales and
// resamples; it touches no window, engine global or SDL call. It hands pictures to the main
// thread through a bounded frame queue and sound to the refill thread through a PCM queue; both
// queues and the end flags live under one mutex (`mutex_`), a leaf: nothing else is locked or
// called while it is held, except that the refill thread copies samples into the sound region
// it has already locked. The main thread presents the newest due frame in GetEvent after letting
// go of the mutex. The refill thread wakes on the sound buffer's position notifications, like a
// streaming channel's. Stop sets the stop flag, stops the buffer (which wakes the refill), wakes
// the decode thread and joins both holding no lock.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "platform/movie.h"
#include "platform/movie/picture_scale.h"
#include "platform/platform.h"

namespace plat {
namespace {

// About a third of a second of pictures ahead; while the sound waits for samples that lie
// behind more pictures (a file that stores its pictures well ahead of its sound), up to the
// hard bound.
constexpr size_t kMaxQueuedFrames = 10;
constexpr size_t kHardMaxQueuedFrames = 40;
// Two seconds of sound ahead.
constexpr size_t kMaxQueuedSamples = size_t{kMixRate} * kMixChannels * 2;
// The sound buffer: a quarter second, its halves of whole frames, refilled one half ahead.
constexpr uint32_t kSoundBytes = kMixRate / 8 * 8;
constexpr uint32_t kHalfBytes = kSoundBytes / 2;
constexpr uint32_t kHalfFrames = kHalfBytes / 4;
// How long (real time) a deterministic run waits for the decoder to reach the clock.
constexpr auto kCatchUpWait = std::chrono::milliseconds(250);

enum SoundEvent { kStartReached = 0, kHalfReached = 1, kStopped = 2 };

std::string Reason(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// A mono sound plays at its own level on both sides (the resampler's own upmix lowers it by 3 dB).
bool PlayMonoAtFullLevel(SwrContext* resampler, int inputChannels) {
  if (inputChannels != 1) return true;
  const double both[2] = {1.0, 1.0};
  return swr_set_matrix(resampler, both, 1) >= 0;
}

struct Frame {
  int64_t timeUs = 0;
  int64_t durationUs = 0;
  std::vector<uint8_t> pixels;  // kMovieFrameBytes
};

class FfmpegPlayer final : public MoviePlayer {
 public:
  ~FfmpegPlayer() override { Close(); }

  bool Open(const std::string& nativePath, WindowHandle window, SoundDevice* sound,
            std::string& error) override;
  bool Play() override;
  bool Stop() override;
  bool GetEvent(int32_t& code, uint32_t timeoutMs) override;
  void Close() override;

 private:
  bool OpenVideo(std::string& error);
  void OpenAudio(SoundDevice* sound);
  void FreeDecoders();
  void DecodeLoop();
  void Drain(AVCodecContext* codec, bool video);
  void PushFrame(const AVFrame* picture);
  void PushSound(const AVFrame* samples);
  void PushSamples(const int16_t* samples, int frames);
  void RefillLoop();
  void FillHalf(int index);
  int64_t ClockUs() const;
  // Presents the newest frame due now and posts the completion once.
  void PresentDue();

  // FFmpeg state: made by Open, then the decode thread's alone until it is joined.
  AVFormatContext* format_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  SwsContext* scaler_ = nullptr;
  SwrContext* resampler_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* decoded_ = nullptr;
  int videoStream_ = -1;
  int audioStream_ = -1;
  int64_t startUs_ = 0;
  int64_t frameDurationUs_ = 40000;

  WindowHandle window_ = kNoWindow;
  bool opened_ = false;
  bool playing_ = false;
  bool overlay_ = false;
  bool deterministic_ = false;  // the output renders on demand: wait for the decoder
  uint32_t startTick_ = 0;

  std::unique_ptr<SoundBuffer> sound_;
  AudioEvents soundEvents_;
  uint64_t fills_ = 0;  // the refill thread's alone

  std::thread decoder_;
  std::thread refill_;
  std::atomic<bool> stop_{false};

  // Under mutex_.
  std::mutex mutex_;
  std::condition_variable spaceFreed_;
  std::condition_variable dataAdded_;
  std::deque<Frame> frames_;
  std::deque<int16_t> samples_;
  bool decodeDone_ = false;
  bool soundStarving_ = false;  // the refill waits for samples
  std::vector<std::vector<uint8_t>> spare_;  // pixel buffers to reuse

  // Set by the refill thread once the last decoded sample is in the buffer.
  std::atomic<bool> soundDone_{false};
  std::atomic<uint64_t> soundEndFrame_{0};

  // The main thread's.
  Frame shown_;
  bool anyShown_ = false;
  int64_t shownEndUs_ = 0;
  bool completePosted_ = false;
  bool completePending_ = false;
};

bool FfmpegPlayer::Open(const std::string& nativePath, WindowHandle window, SoundDevice* sound,
                        std::string& error) {
  Close();
  int result = avformat_open_input(&format_, nativePath.c_str(), nullptr, nullptr);
  if (result < 0) {
    error = Reason(result);
    return false;
  }
  result = avformat_find_stream_info(format_, nullptr);
  if (result < 0) {
    error = Reason(result);
    FreeDecoders();
    return false;
  }
  if (!OpenVideo(error)) {
    FreeDecoders();
    return false;
  }
  OpenAudio(sound);
  packet_ = av_packet_alloc();
  decoded_ = av_frame_alloc();
  if (!packet_ || !decoded_) {
    error = "out of memory";
    FreeDecoders();
    return false;
  }
  startUs_ = format_->start_time == AV_NOPTS_VALUE ? 0 : format_->start_time;
  window_ = window;
  AudioSystem* output = Current().audio;
  deterministic_ = output && !output->WantsRealTimeRefills();
  opened_ = true;
  return true;
}

bool FfmpegPlayer::OpenVideo(std::string& error) {
  const AVCodec* codec = nullptr;
  videoStream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (videoStream_ < 0 || !codec) {
    error = videoStream_ == AVERROR_DECODER_NOT_FOUND ? "no decoder for the video stream"
                                                      : "no video stream";
    return false;
  }
  AVStream* stream = format_->streams[videoStream_];
  video_ = avcodec_alloc_context3(codec);
  if (!video_) {
    error = "out of memory";
    return false;
  }
  avcodec_parameters_to_context(video_, stream->codecpar);
  video_->thread_count = 1;
  int result = avcodec_open2(video_, codec, nullptr);
  if (result < 0) {
    error = Reason(result);
    return false;
  }
  if (video_->width <= 0 || video_->height <= 0 || video_->pix_fmt == AV_PIX_FMT_NONE) {
    error = "video stream without a picture size";
    return false;
  }
  AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
  if (rate.num > 0 && rate.den > 0) frameDurationUs_ = av_rescale(1000000, rate.den, rate.num);
  return true;
}

// Sound is optional: without a decoder, a device or a buffer the movie plays silent.
void FfmpegPlayer::OpenAudio(SoundDevice* sound) {
  const AVCodec* codec = nullptr;
  int index = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (index < 0 || !codec || !sound) return;
  audio_ = avcodec_alloc_context3(codec);
  if (!audio_) return;
  avcodec_parameters_to_context(audio_, format_->streams[index]->codecpar);
  audio_->thread_count = 1;
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  bool ok = avcodec_open2(audio_, codec, nullptr) >= 0 && audio_->sample_rate > 0 &&
            audio_->ch_layout.nb_channels > 0 &&
            swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_S16, kMixRate,
                                &audio_->ch_layout, audio_->sample_fmt, audio_->sample_rate, 0,
                                nullptr) >= 0 &&
            PlayMonoAtFullLevel(resampler_, audio_->ch_layout.nb_channels) &&
            swr_init(resampler_) >= 0;
  WaveFormat mix;
  mix.formatTag = kWaveFormatPcm;
  mix.channels = kMixChannels;
  mix.samplesPerSec = kMixRate;
  mix.bitsPerSample = kMixBits;
  mix.blockAlign = kMixChannels * kMixBits / 8;
  mix.avgBytesPerSec = kMixRate * mix.blockAlign;
  BufferDesc desc{buffer_flags::kCtrlVolume | buffer_flags::kCtrlPan |
                      buffer_flags::kCtrlPositionNotify | buffer_flags::kGlobalFocus |
                      buffer_flags::kGetCurrentPosition2,
                  kSoundBytes, &mix};
  ok = ok && sound->CreateSoundBuffer(desc, sound_) == audio_result::kOk;
  const NotifyPosition positions[] = {{0, &soundEvents_, kStartReached},
                                      {kHalfBytes, &soundEvents_, kHalfReached},
                                      {kNotifyOffsetStop, &soundEvents_, kStopped}};
  // Level with the mix whatever the channels' volumes.
  ok = ok && sound_->SetNotificationPositions(positions, 3) == audio_result::kOk &&
       sound_->SetVolume(kVolumeMax) == audio_result::kOk && sound_->SetPan(0) == audio_result::kOk;
  if (ok) {
    audioStream_ = index;
    return;
  }
  sound_.reset();
  swr_free(&resampler_);
  avcodec_free_context(&audio_);
}

void FfmpegPlayer::FreeDecoders() {
  sws_freeContext(scaler_);
  scaler_ = nullptr;
  swr_free(&resampler_);
  av_frame_free(&decoded_);
  av_packet_free(&packet_);
  avcodec_free_context(&video_);
  avcodec_free_context(&audio_);
  avformat_close_input(&format_);
  videoStream_ = audioStream_ = -1;
}

bool FfmpegPlayer::Play() {
  if (!opened_ || playing_) return false;
  stop_ = false;
  startTick_ = TickCount();
  try {
    decoder_ = std::thread(&FfmpegPlayer::DecodeLoop, this);
  } catch (const std::system_error&) {
    return false;
  }
  playing_ = true;
  if (sound_) {
    FillHalf(0);
    if (sound_->SetCurrentPosition(0) != audio_result::kOk ||
        sound_->Play(kPlayLooping) != audio_result::kOk) {
      Stop();
      return false;
    }
    WatchEventWaiter(&soundEvents_);
    try {
      refill_ = std::thread(&FfmpegPlayer::RefillLoop, this);
    } catch (const std::system_error&) {
      UnwatchEventWaiter(&soundEvents_);
      Stop();
      return false;
    }
  }
  WindowSystem* windows = Current().windows;
  if (windows) windows->SetMovieOverlay(window_, true);
  overlay_ = windows != nullptr;
  return true;
}

bool FfmpegPlayer::Stop() {
  if (!opened_ || !playing_) return false;
  stop_ = true;
  if (sound_) sound_->Stop();  // silent at once; the stop notification ends the refill
  {
    std::lock_guard<std::mutex> lock(mutex_);
    spaceFreed_.notify_all();
    dataAdded_.notify_all();
  }
  if (decoder_.joinable()) decoder_.join();
  if (refill_.joinable()) {
    refill_.join();
    UnwatchEventWaiter(&soundEvents_);
  }
  sound_.reset();
  playing_ = false;
  return true;
}

void FfmpegPlayer::Close() {
  Stop();
  WindowSystem* windows = Current().windows;
  if (overlay_ && windows) windows->SetMovieOverlay(window_, false);
  overlay_ = false;
  sound_.reset();
  FreeDecoders();
  frames_.clear();
  samples_.clear();
  spare_.clear();
  decodeDone_ = false;
  soundDone_ = false;
  soundEndFrame_ = 0;
  fills_ = 0;
  anyShown_ = false;
  shownEndUs_ = 0;
  completePosted_ = completePending_ = false;
  opened_ = false;
}

// ---- the decode thread ------------------------------------------------------------------------

void FfmpegPlayer::DecodeLoop() {
  // A read error (a truncated or damaged file) ends the input like its end.
  while (!stop_ && av_read_frame(format_, packet_) >= 0) {
    AVCodecContext* codec = packet_->stream_index == videoStream_   ? video_
                            : packet_->stream_index == audioStream_ ? audio_
                                                                    : nullptr;
    // A packet the decoder refuses is skipped; the next ones may decode.
    if (codec && avcodec_send_packet(codec, packet_) >= 0) Drain(codec, codec == video_);
    av_packet_unref(packet_);
  }
  if (!stop_) {
    avcodec_send_packet(video_, nullptr);
    Drain(video_, true);
    if (audio_) {
      avcodec_send_packet(audio_, nullptr);
      Drain(audio_, false);
      // What the resampler still holds.
      int16_t tail[4096 * 2];
      uint8_t* out[1] = {reinterpret_cast<uint8_t*>(tail)};
      int n;
      while (!stop_ && (n = swr_convert(resampler_, out, 4096, nullptr, 0)) > 0) PushSamples(tail, n);
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  decodeDone_ = true;
  dataAdded_.notify_all();
}

void FfmpegPlayer::Drain(AVCodecContext* codec, bool video) {
  while (!stop_ && avcodec_receive_frame(codec, decoded_) >= 0) {
    video ? PushFrame(decoded_) : PushSound(decoded_);
    av_frame_unref(decoded_);
  }
}

void FfmpegPlayer::PushFrame(const AVFrame* picture) {
  Frame frame;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!spare_.empty()) {
      frame.pixels = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  frame.pixels.resize(kMovieFrameBytes);
  if (!ScaleMoviePicture(scaler_, *picture, frame.pixels.data())) return;
  int64_t pts = picture->best_effort_timestamp;
  AVRational base = format_->streams[videoStream_]->time_base;
  frame.timeUs =
      pts == AV_NOPTS_VALUE ? 0 : av_rescale_q(pts, base, AVRational{1, 1000000}) - startUs_;
  frame.timeUs = std::max<int64_t>(frame.timeUs, 0);
  frame.durationUs = frameDurationUs_;
  std::unique_lock<std::mutex> lock(mutex_);
  spaceFreed_.wait(lock, [&] {
    return stop_ || frames_.size() < kMaxQueuedFrames ||
           (soundStarving_ && frames_.size() < kHardMaxQueuedFrames);
  });
  if (stop_) return;
  frames_.push_back(std::move(frame));
  dataAdded_.notify_all();
}

void FfmpegPlayer::PushSound(const AVFrame* samples) {
  int capacity = swr_get_out_samples(resampler_, samples->nb_samples);
  if (capacity <= 0) return;
  std::vector<int16_t> out(static_cast<size_t>(capacity) * kMixChannels);
  uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(out.data())};
  int n = swr_convert(resampler_, planes, capacity,
                      const_cast<const uint8_t**>(samples->extended_data), samples->nb_samples);
  if (n > 0) PushSamples(out.data(), n);
}

void FfmpegPlayer::PushSamples(const int16_t* samples, int frames) {
  std::unique_lock<std::mutex> lock(mutex_);
  spaceFreed_.wait(lock, [&] { return stop_ || samples_.size() < kMaxQueuedSamples; });
  if (stop_) return;
  samples_.insert(samples_.end(), samples, samples + size_t(frames) * kMixChannels);
  dataAdded_.notify_all();
}

// ---- the sound ---------------------------------------------------------------------------------

void FfmpegPlayer::RefillLoop() {
  bool expectStart = true;
  for (;;) {
    int event = soundEvents_.Wait();
    if (event == kStopped || stop_) break;
    // A wake that does not fit the alternation or the cursor is ignored.
    uint32_t play = 0, write = 0;
    sound_->GetCurrentPosition(&play, &write);
    bool acts = event == kStartReached ? write <= kHalfBytes && expectStart
                                       : write > kHalfBytes && !expectStart;
    if (!acts) continue;
    FillHalf(expectStart ? 1 : 0);
    expectStart = !expectStart;
  }
  soundEvents_.Retire();
}

// Fills half `index` with what the decoder has, silence after it. Fill n covers frames
// n x kHalfFrames onwards of the buffer's played count.
void FfmpegPlayer::FillHalf(int index) {
  void* first = nullptr;
  void* second = nullptr;
  uint32_t firstBytes = 0, secondBytes = 0;
  uint64_t fill = fills_++;
  if (sound_->Lock(static_cast<uint32_t>(index) * kHalfBytes, kHalfBytes, &first, &firstBytes,
                   &second, &secondBytes, 0) != audio_result::kOk) {
    return;
  }
  int16_t* out = static_cast<int16_t*>(first);
  const size_t wanted = firstBytes / 2;
  size_t copied = 0;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (deterministic_ || fill == 0) {
      soundStarving_ = true;
      spaceFreed_.notify_all();
      dataAdded_.wait_for(lock, kCatchUpWait,
                          [&] { return stop_ || decodeDone_ || samples_.size() >= wanted; });
    }
    // Short of samples: the decoder may queue more pictures to reach them.
    soundStarving_ = !decodeDone_ && samples_.size() < wanted;
    copied = std::min(wanted, samples_.size());
    std::copy(samples_.begin(), samples_.begin() + static_cast<ptrdiff_t>(copied), out);
    samples_.erase(samples_.begin(), samples_.begin() + static_cast<ptrdiff_t>(copied));
    if (copied > 0) soundEndFrame_ = fill * kHalfFrames + copied / kMixChannels;
    if (decodeDone_ && samples_.empty()) soundDone_ = true;
    spaceFreed_.notify_all();
  }
  std::fill(out + copied, out + wanted, int16_t{0});
  sound_->Unlock(first, firstBytes, second, secondBytes);
}

// ---- the main thread ---------------------------------------------------------------------------

int64_t FfmpegPlayer::ClockUs() const {
  if (sound_) {
    return static_cast<int64_t>(sound_->FramesPlayed() * 1000000 / kMixRate);
  }
  return int64_t{static_cast<uint32_t>(TickCount() - startTick_)} * 1000;
}

void FfmpegPlayer::PresentDue() {
  if (!playing_) return;
  const int64_t now = ClockUs();
  bool got = false;
  bool done = false;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (deterministic_) {
      // Every frame due by now is known before one is chosen.
      dataAdded_.wait_for(lock, kCatchUpWait, [&] {
        return decodeDone_ || frames_.size() >= kMaxQueuedFrames ||
               (!frames_.empty() && frames_.back().timeUs > now);
      });
    }
    while (!frames_.empty() && frames_.front().timeUs <= now) {
      // The picture replaced goes back to the decoder for reuse.
      if (!shown_.pixels.empty() && spare_.size() < kMaxQueuedFrames) {
        spare_.push_back(std::move(shown_.pixels));
      }
      shown_ = std::move(frames_.front());
      frames_.pop_front();
      got = true;
    }
    if (got) spaceFreed_.notify_all();
    done = decodeDone_ && frames_.empty();
  }
  if (got) {
    anyShown_ = true;
    shownEndUs_ = shown_.timeUs + shown_.durationUs;
    WindowSystem* windows = Current().windows;
    if (windows) {
      windows->ShowMovieFrame(window_, ImageView{shown_.pixels.data(), kMovieFrameWidth,
                                                  kMovieFrameHeight, kMovieFrameWidth * 3});
    }
  }
  bool soundOut = !sound_ || (soundDone_ && sound_->FramesPlayed() >= soundEndFrame_);
  if (!completePosted_ && done && now >= shownEndUs_ && soundOut) {
    completePosted_ = true;
    completePending_ = true;
  }
}

bool FfmpegPlayer::GetEvent(int32_t& code, uint32_t timeoutMs) {
  for (uint32_t waited = 0;; ++waited) {
    PresentDue();
    if (completePending_) {
      completePending_ = false;
      code = kMovieComplete;
      return true;
    }
    if (waited >= timeoutMs) return false;
    Sleep(1);
  }
}

}  // namespace

std::unique_ptr<MoviePlayer> NewMoviePlayer() {
  // A failed open reports its one line through the engine; damaged packets are not news.
  av_log_set_level(AV_LOG_QUIET);
  return std::make_unique<FfmpegPlayer>();
}

}  // namespace plat
