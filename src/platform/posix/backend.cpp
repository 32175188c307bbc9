// The installed platform services, and the defaults before a backend installs its own: the POSIX
// clock and boxes written to standard error.
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/encoding.h"
#include "platform/platform.h"

namespace plat {
namespace {

// Durations come from the monotonic clock, which a change of the system date does not move; Now
// and UnixTime read the wall clock, which can jump.
class PosixClock final : public Clock {
 public:
  PosixClock() : start_(MonotonicNanoseconds()) {}

  // 2,500,000 ns after construction reads 2 + 1 = 3. The value wraps after 2^32 ms (about 49.7
  // days), so compare ticks by unsigned subtraction.
  uint32_t TickCount() override {
    // Counted from start-up and offset by 1, so the first reading is never 0.
    return static_cast<uint32_t>((MonotonicNanoseconds() - start_) / 1000000) + 1u;
  }
  bool PerformanceFrequency(int64_t& countsPerSecond) override {
    countsPerSecond = 1000000000;
    return true;
  }
  bool PerformanceCounter(int64_t& count) override {
    // Not offset by start_, unlike TickCount: only the difference of two counts has a meaning.
    count = MonotonicNanoseconds();
    return true;
  }
  void Sleep(uint32_t milliseconds) override {
    // 1500 ms becomes 1 s and 500,000,000 ns; nanosleep rejects a nanosecond part of a full second
    // or more.
    timespec ts{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000) * 1000000L};
    // A signal ends nanosleep early with the remaining time stored in ts, so the next pass sleeps
    // only the rest.
    while (nanosleep(&ts, &ts) != 0) {
    }
  }
  LocalTime Now() override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm parts{};
    localtime_r(&ts.tv_sec, &parts);
    LocalTime t;
    // tm counts years from 1900 and months from 0.
    t.year = parts.tm_year + 1900;
    t.month = parts.tm_mon + 1;
    t.dayOfWeek = parts.tm_wday;
    t.day = parts.tm_mday;
    t.hour = parts.tm_hour;
    t.minute = parts.tm_min;
    t.second = parts.tm_sec;
    t.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
    return t;
  }
  int64_t UnixTime() override { return static_cast<int64_t>(::time(nullptr)); }

 private:
  static int64_t MonotonicNanoseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
  }
  int64_t start_;
};

// Boxes without a user interface: the text goes to standard error and the box answers at once.
class StderrDialogs final : public Dialogs {
 public:
  BoxAnswer MessageBox(WindowHandle, std::string_view textSjis, std::string_view captionSjis,
                       BoxButtons buttons) override {
    LogBoxToStderr(textSjis, captionSjis);
    return buttons == BoxButtons::kOk ? BoxAnswer::kOk : BoxAnswer::kNo;
  }
};

PosixClock& DefaultClock() {
  // Built on first use, so it is ready even for a call made during static initialisation.
  static PosixClock clock;
  return clock;
}

StderrDialogs& DefaultDialogs() {
  static StderrDialogs dialogs;
  return dialogs;
}

Backend& Active() {
  // shell and modal are not listed and stay null through their member defaults.
  static Backend backend{&DefaultClock(), &DefaultDialogs(), nullptr, nullptr, nullptr};
  return backend;
}

[[noreturn]] void Missing(const char* what) {
  std::fprintf(stderr, "no %s in this platform backend\n", what);
  std::abort();
}

}  // namespace

// Services are held by plain pointer and not owned: they must outlive their installation. The
// returned copy lets a caller put the earlier set back.
Backend Install(const Backend& backend) {
  Backend previous = Active();
  Active() = backend;
  // Keeps both pointers non-null, which clock() and dialogs() rely on when they dereference
  // unchecked.
  if (!Active().clock) Active().clock = &DefaultClock();
  if (!Active().dialogs) Active().dialogs = &DefaultDialogs();
  return previous;
}

const Backend& Current() { return Active(); }
Clock& clock() { return *Active().clock; }
Dialogs& dialogs() { return *Active().dialogs; }

// Code that can do without a window tests Current().windows instead, as the movie player does.
WindowSystem& windows() {
  if (!Active().windows) Missing("window system");
  return *Active().windows;
}

InputSystem& input() {
  if (!Active().input) Missing("input system");
  return *Active().input;
}

AudioSystem& audio() {
  if (!Active().audio) Missing("audio system");
  return *Active().audio;
}

Shell& shell() {
  if (!Active().shell) Missing("shell");
  return *Active().shell;
}

void LogBoxToStderr(std::string_view textSjis, std::string_view captionSjis) {
  // Caption "Error" and text "Disk full" give "[Error] Disk full" and a newline, handed over in
  // one unbuffered write.
  std::string line(1, '[');
  line.append(SjisToUtf8(captionSjis)).append("] ").append(SjisToUtf8(textSjis)).append(1, '\n');
  ssize_t ignored = ::write(2, line.data(), line.size());
  (void)ignored;
}

}  // namespace plat
