// Movies: the decode and stretch of one 640 x 480 MPEG-1 picture to the 800 x 600 BGR24 client
// frame, against memcpy of that frame; then a 3 s 640 x 480 30 fps movie with sound played
// through the player in real time (window and sound output headless), with the main thread's CPU
// time per pass (besides the wait), the process's CPU share and how late the latest frame came
// against the 30 fps timeline of the first as counters.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "fastest_reporter.h"
#include "headless/headless.h"
#include "memcpy_screen.h"
#include "platform/movie.h"
#include "platform/movie/picture_scale.h"
#include "sound_fixtures.h"

namespace {

// A 640 x 480 30 fps MPEG-1 movie with MP2 sound, made once.
const std::string& MovieFile() {
  // The lambda runs on the first call only, and later calls return the same path, so the
  // benchmarks and the final removal share one file.
  static const std::string path = [] {
    // The process id keeps two runs at the same time from writing over each other's movie.
    std::string p = "/tmp/corvane_bench_movie_" + std::to_string(::getpid()) + ".mpg";
    fixtures::Run("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=640x480:rate=30:duration=3 "
                  "-f lavfi -i sine=frequency=440:duration=3:sample_rate=44100 -c:v mpeg1video "
                  "-q:v 4 -c:a mp2 -b:a 192k -f mpeg '" + p + "'");
    return p;
  }();
  return path;
}

// Reads whichever clock it is given, not just CPU clocks: the playback benchmark also passes
// CLOCK_MONOTONIC to get wall time.
double CpuSeconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void BM_DecodeAndScaleFrame(benchmark::State& state) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, MovieFile().c_str(), nullptr, nullptr) < 0 ||
      avformat_find_stream_info(format, nullptr) < 0) {
    state.SkipWithError("no movie");
    return;
  }
  const AVCodec* codec = nullptr;
  int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  AVCodecContext* decoder = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(decoder, format->streams[video]->codecpar);
  // Keeps the decoding on the calling thread, whose CPU time the benchmark reports; work on other
  // threads would go uncounted. It must be set before avcodec_open2.
  decoder->thread_count = 1;
  avcodec_open2(decoder, codec, nullptr);
  AVPacket* packet = av_packet_alloc();
  AVFrame* picture = av_frame_alloc();
  SwsContext* scaler = nullptr;
  std::vector<uint8_t> frame(plat::kMovieFrameBytes);
  for (auto _ : state) {
    bool got = false;
    // One iteration is one decoded picture, however many packets that takes: sound packets are
    // read and dropped, and the decoder may want more input before it gives a picture.
    while (!got) {
      if (av_read_frame(format, packet) < 0) {
        // At the end of the file the movie starts over, so the benchmark can run for more
        // iterations than the 90 pictures of 3 s at 30 fps. The flush clears what the decoder
        // still holds from the end, which must not be mixed with the first pictures.
        av_seek_frame(format, video, 0, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(decoder);
        continue;
      }
      if (packet->stream_index == video && avcodec_send_packet(decoder, packet) >= 0) {
        got = avcodec_receive_frame(decoder, picture) >= 0;
      }
      // av_read_frame hands over a reference each time, so it is released for skipped packets too.
      av_packet_unref(packet);
    }
    plat::ScaleMoviePicture(scaler, *picture, frame.data());
    av_frame_unref(picture);
    benchmark::DoNotOptimize(frame.data());
  }
  sws_freeContext(scaler);
  av_frame_free(&picture);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  avformat_close_input(&format);
}
BENCHMARK(BM_DecodeAndScaleFrame)->Unit(benchmark::kMicrosecond);

// The posix clock with headless windows and a silent output pumped in real time.
class RealTimeMovie {
 public:
  RealTimeMovie() {
    Backend current = plat::Current();
    // Kept before the window and audio parts are replaced, so that the destructor can put the old
    // backend back. The other parts, the clock among them, stay as they were.
    previous_ = current;
    current.windows = &windows_;
    current.audio = &audio_;
    plat::Install(current);
    windows_.RegisterClass(plat::WindowClass{"BENCH"});
    window_ = windows_.CreateWindow("BENCH", "", 0, 0, 0, 800, 600);
    audio_.CreateDevice(device_);
    audio_.StartPumpThread();
  }
  ~RealTimeMovie() {
    // The pump thread stops before the device goes away. The old backend is restored before
    // windows_ and audio_ are destroyed, so the installed one never points at dead members.
    audio_.StopPumpThread();
    device_.reset();
    plat::Install(previous_);
  }
  plat::WindowHandle window() const { return window_; }
  plat::SoundDevice* device() { return device_.get(); }
  size_t FramesShown() const { return windows_.Find(window_)->movieFrames.size(); }
  // How far the latest frame came after its place at 30 fps from the first one, in ms.
  double LatestFrameMs() const {
    const auto& frames = windows_.Find(window_)->movieFrames;
    double latest = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
      // A frame's due time comes from its index: frame 30 is due 1000 ms after frame 0, so at 1040
      // ms it is 40 ms late. If the player skips a picture, the ones after it move down one index
      // and count as about 33 ms later. Early frames and an empty list give 0.
      double late = static_cast<double>(frames[i].tick - frames[0].tick) - static_cast<double>(i) * 1000.0 / 30;
      latest = std::max(latest, late);
    }
    return latest;
  }

 private:
  using Backend = plat::Backend;
  Backend previous_;
  plat::headless::HeadlessWindows windows_;
  plat::OfflineAudio audio_{plat::clock()};
  std::unique_ptr<plat::SoundDevice> device_;
  plat::WindowHandle window_ = plat::kNoWindow;
};

void BM_PlayMovieRealTime(benchmark::State& state) {
  for (auto _ : state) {
    RealTimeMovie output;
    // Declared after output, so it is destroyed first, while the window and device it plays to
    // still exist.
    std::unique_ptr<plat::MoviePlayer> player = plat::NewMoviePlayer();
    std::string error;
    if (!player->Open(MovieFile(), output.window(), output.device(), error) || !player->Play()) {
      state.SkipWithError(error.c_str());
      return;
    }
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const double wallStart = CpuSeconds(CLOCK_MONOTONIC);
    double mainCpu = 0;
    int passes = 0;
    int32_t code = 0;
    for (;;) {
      // The thread's CPU clock stands still while the thread sleeps, so waiting inside GetEvent
      // adds nothing to mainCpu.
      double t0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
      bool event = player->GetEvent(code, 4);
      mainCpu += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - t0;
      ++passes;
      // Only the completion event ends the loop; other events and timeouts just count as passes.
      // There is at least one pass, so the division below is defined.
      if (event && code == plat::kMovieComplete) break;
    }
    const double wall = CpuSeconds(CLOCK_MONOTONIC) - wallStart;
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    // User and system time of the whole process, its other threads included, so the share can pass
    // 100 when several cores are busy. For example, 0.15 s of CPU over 3 s of wall time gives 5.
    double cpu = seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) -
                 seconds(before.ru_stime);
    player->Close();
    state.counters["main_ms_per_pass"] = mainCpu * 1000 / passes;
    state.counters["cpu_share_pct"] = 100 * cpu / wall;
    state.counters["frames_shown"] = static_cast<double>(output.FramesShown());
    state.counters["latest_frame_ms"] = output.LatestFrameMs();
    state.counters["seconds"] = wall;
  }
}
// An iteration plays the whole movie in real time, so the count is fixed at one.
BENCHMARK(BM_PlayMovieRealTime)->Iterations(1)->Unit(benchmark::kMillisecond);

class RatioReporter : public FastestTimesReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    // Both in microseconds.
    double frame = Time("BM_DecodeAndScaleFrame"), copy = Time("BM_MemcpyScreen");
    // A time of zero means there is no figure to compare, and the line is left out rather than
    // divided by zero. With 2500 and 125 microseconds it prints 2.500 ms and 20.0 x.
    if (frame && copy) {
      std::printf("\n640 x 480 MPEG-1 picture to 800 x 600 BGR24: %.3f ms, %.1f x memcpy\n",
                  frame / 1e3, frame / copy);
    }
    // Done last, when no benchmark needs the movie any more.
    std::remove(MovieFile().c_str());
  }
};

}  // namespace

int main(int argc, char** argv) { return RunWithReporter<RatioReporter>(argc, argv); }
